#pragma once

#include <QWidget>

class QVBoxLayout;

namespace drovenkel {

class AppState;
class RecommendationRow;

// Every recommendation of the last scan in three graded panels (safe, review first, not
// recommended), each in the user's profile order; an empty state when there are none.
class RecommendationsView : public QWidget {
    Q_OBJECT
public:
    explicit RecommendationsView(AppState& state, QWidget* parent = nullptr);

    QList<RecommendationRow*> rows() const;
    bool showsEmptyState() const { return m_empty; }

private:
    void rebuild();

    AppState& m_state;
    QVBoxLayout* m_column;
    QWidget* m_content = nullptr;
    bool m_empty = false;
};

} // namespace drovenkel

#pragma once

#include <QUuid>
#include <QWidget>

class QAbstractButton;
class QVBoxLayout;

namespace drovenkel {

class AppState;
class FittedListView;

// The clean-up protocol: one entry per clean-up run with what was freed, when and how many
// items. An entry or the whole protocol can be deleted after a confirmation; a deletion the
// store could not write is reported and the entries stay.
class CleanupHistoryView : public QWidget {
    Q_OBJECT
public:
    explicit CleanupHistoryView(AppState& state, QWidget* parent = nullptr);

    FittedListView* list() const { return m_list; }
    QAbstractButton* clearAllButton() const { return m_clearAll; }
    // The failure shown, empty when none.
    QString failureText() const { return m_failure; }
    // What the context menu's entry does for a row: confirm, then delete.
    void deleteEntry(int row);
    void clearAll();

private:
    void rebuild();
    void finishEdit(const QString& failureKey, bool failed);

    AppState& m_state;
    QVBoxLayout* m_column;
    QWidget* m_content = nullptr;
    FittedListView* m_list = nullptr;
    QAbstractButton* m_clearAll = nullptr;
    QString m_failure;
};

} // namespace drovenkel

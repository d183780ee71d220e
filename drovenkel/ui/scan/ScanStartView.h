#pragma once

#include <QAbstractButton>
#include <QWidget>

class QLabel;
class QPushButton;

namespace drovenkel {

class AppState;

// The invitation to the first analysis: the logo as a start button, the heading, the privacy
// hint, the primary button and, after a failed scan, its error. Both buttons open the folder
// panel; a chosen folder is scanned, a cancelled panel changes nothing.
class ScanStartView : public QWidget {
    Q_OBJECT
public:
    explicit ScanStartView(AppState& state, QWidget* parent = nullptr);

    QAbstractButton* glyphButton() const { return m_glyph; }
    QPushButton* analyzeButton() const { return m_analyze; }
    QWidget* errorNotice() const { return m_notice; }
    QString errorText() const;

private:
    void refreshError();

    AppState& m_state;
    QAbstractButton* m_glyph;
    QPushButton* m_analyze;
    QWidget* m_notice;
    QLabel* m_noticeText;
};

} // namespace drovenkel

#pragma once

#include <QWidget>

class QPushButton;
class QAbstractButton;

namespace drovenkel {

class AppState;

// Offers a scheduled scan that fell due while the window was in use: start it now (the last
// scanned folder) or put the offer away. Both clear the pending flag first.
class ScheduledScanBanner : public QWidget {
    Q_OBJECT
public:
    explicit ScheduledScanBanner(AppState& state, QWidget* parent = nullptr);
    QPushButton* startButton() const { return m_start; }
    QAbstractButton* dismissButton() const { return m_dismiss; }

    // What the start button does.
    static void startPendingScan(AppState& state);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppState& m_state;
    QPushButton* m_start;
    QAbstractButton* m_dismiss;
};

} // namespace drovenkel

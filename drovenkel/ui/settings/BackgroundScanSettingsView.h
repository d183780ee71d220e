#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace drovenkel {

class AppState;
class ElidedLabel;
class SettingsSwitch;

// Scheduled background scans: the main switch, and while it is on the interval, the power and
// quit-alert conditions, the login item, the folder, the last run and the last skip.
class BackgroundScanSettingsView : public QWidget {
    Q_OBJECT
public:
    explicit BackgroundScanSettingsView(AppState& state, QWidget* parent = nullptr);

    QCheckBox* mainSwitch() const { return m_main; }
    QComboBox* intervalPicker() const { return m_interval; }
    QCheckBox* powerSwitch() const;
    QCheckBox* quitAlertSwitch() const;
    QCheckBox* loginItemSwitch() const;
    QPushButton* folderButton() const { return m_folderButton; }
    QWidget* details() const { return m_details; }
    QString folderText() const;
    QString lastRunText() const;
    QString skipText() const; // empty without a skip row
    QString loginHintText() const; // empty without a hint row

    void refresh();

private:
    AppState& m_state;
    QCheckBox* m_main;
    QWidget* m_details;
    QComboBox* m_interval;
    SettingsSwitch* m_power;
    SettingsSwitch* m_quitAlert;
    SettingsSwitch* m_loginItem;
    QWidget* m_hintRow;
    QLabel* m_hint;
    ElidedLabel* m_folderPath;
    QLabel* m_folderState;
    QPushButton* m_folderButton;
    QLabel* m_lastRun;
    QWidget* m_skipRow;
    QLabel* m_skip;
};

} // namespace drovenkel

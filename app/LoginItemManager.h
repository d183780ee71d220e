#pragma once

#include "platform/AutostartEntry.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace drovenkel {

class AppState;

// The program's login item: an autostart entry that starts it with "--autostart". The entry's
// presence is the truth; the state mirrors it. Only the user's switch (a change of
// `AppState::loginItemEnabled` that differs from the entry) writes or removes the entry; the
// manager's own writes into the state, and the mirror at start, never call back into it.
class LoginItemManager : public QObject {
    Q_OBJECT
public:
    // `entryPath` is the autostart entry; `command` the program and its arguments.
    LoginItemManager(QString entryPath, QStringList command, QObject* parent = nullptr);

    static QString defaultEntryPath();
    static QStringList defaultCommand();
    static constexpr const char* kDesktopId = "app.drovenkel.Drovenkel";

    // Whether the entry starts the program at login now.
    bool isEnabled() const;
    // Writes or removes the entry, then sets the state's flag from the entry and its hint
    // from the outcome (none, or why the write failed).
    void setEnabled(bool enabled, AppState& state);
    // Mirrors the entry into the state and follows the user's switch from now on.
    void attach(AppState& state);

    int writes() const { return m_writes; }

private:
    void setFlag(AppState& state, bool value);
    void switchChanged();

    QString m_path;
    QStringList m_command;
    QPointer<AppState> m_state;
    bool m_applying = false;
    int m_writes = 0;
};

} // namespace drovenkel

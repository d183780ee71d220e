/*
 * Keeps the login item switch in AppState and the autostart entry on disk in step, with the entry
 * as the authority. A changed switch arrives through the state's signal and leads to a write or a
 * removal; afterwards the flag is set again from what the entry says. The m_applying guard keeps
 * that update from being taken for another request.
 */
#include "app/LoginItemManager.h"

#include "l10n/L10n.h"
#include "platform/AppPaths.h"
#include "state/AppState.h"
#include "ui/design/UiText.h"

#include <QCoreApplication>

namespace drovenkel {

LoginItemManager::LoginItemManager(QString entryPath, QStringList command, QObject* parent)
    : QObject(parent), m_path(std::move(entryPath)), m_command(std::move(command))
{
}

QString LoginItemManager::defaultEntryPath()
{
    return AutostartEntry::path(AppPaths::autostartDirectory(), QString::fromLatin1(kDesktopId));
}

// Names the running executable, so a QCoreApplication must exist before this is called.
QStringList LoginItemManager::defaultCommand()
{
    return {QCoreApplication::applicationFilePath(), QStringLiteral("--autostart")};
}

// Asked anew on each call; no copy is kept here that could go stale.
bool LoginItemManager::isEnabled() const
{
    return AutostartEntry::isEnabled(m_path);
}

void LoginItemManager::setFlag(AppState& state, bool value)
{
    // The state's own announcement of this write is not a user's switch.
    const bool was = m_applying;
    m_applying = true;
    state.setLoginItemEnabled(value);
    // Restores the earlier value instead of false, so a nested call does not lift the guard of the
    // outer one.
    m_applying = was;
}

void LoginItemManager::setEnabled(bool enabled, AppState& state)
{
    ++m_writes;
    QString reason;
    bool ok = false;
    if (enabled) {
        const AutostartEntry::Entry entry{QStringLiteral("Drovenkel"), UiText::t("loginItem.entry.comment"),
                                          QString::fromLatin1(kDesktopId), m_command};
        ok = AutostartEntry::write(m_path, entry, &reason);
    } else {
        ok = AutostartEntry::remove(m_path, &reason);
    }
    // Done after failures too: if enabling fails and no entry exists, the switch goes back to off.
    setFlag(state, isEnabled());
    if (ok) {
        state.setLoginItemStatusHint(std::nullopt);
        return;
    }
    const char* key = enabled ? "loginItem.error.write" : "loginItem.error.remove";
    state.setLoginItemStatusHint(L10n::format(UiText::t(key), {m_path, reason}));
}

void LoginItemManager::attach(AppState& state)
{
    // Drops the connections to the previous state, so attaching again does not handle a change
    // twice.
    if (m_state)
        disconnect(m_state, nullptr, this, nullptr);
    m_state = &state;
    // Set before connecting, so this first update does not reach switchChanged() through the new
    // connection.
    setFlag(state, isEnabled());
    connect(&state, &AppState::changed, this, [this](AppState::Field field) {
        if (field == AppState::Field::loginItemEnabled)
            switchChanged();
    });
}

void LoginItemManager::switchChanged()
{
    if (m_applying || !m_state)
        return;
    // Asking for what the entry already does writes nothing.
    if (m_state->loginItemEnabled() == isEnabled())
        return;
    setEnabled(m_state->loginItemEnabled(), *m_state);
}

} // namespace drovenkel

/*
 * Answers whether the interface should be dark by joining three sources: the user's preference,
 * the desktop portal's setting and the platform palette. The constructor samples the palette, asks
 * the portal once and then subscribes to its change signal, which keeps the stored answer current.
 * An explicit light or dark preference wins over both others.
 */
#include "ui/design/SystemAppearance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>

namespace drovenkel {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

// The portal wraps the value in one or two variants depending on its version.
uint unwrap(QVariant v)
{
    // Peels nested variants until a plain value is left; one that does not convert to a number
    // becomes 0, which counts as no preference.
    while (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    return v.toUInt();
}

} // namespace

SystemAppearance::SystemAppearance(QObject* parent) : QObject(parent)
{
    // Lightness runs from 0 to 255, so 128 splits it in the middle.
    m_platformPaletteDark = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    m_portal = readPortal();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected())
        bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                    SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
}

std::optional<bool> SystemAppearance::darkFromColorScheme(uint value)
{
    if (value == 1)
        return true;
    if (value == 2)
        return false;
    return std::nullopt;
}

// Every failure, be it no bus, no registered service, a timeout or an error reply, ends as no
// answer, so prefersDark() falls back to the palette.
std::optional<bool> SystemAppearance::readPortal() const
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(kService))
        return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    call << kGroup << kKey;
    // A portal that does not answer at once must not hold up the first frame.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 250);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return darkFromColorScheme(unwrap(reply.arguments().constFirst()));
}

void SystemAppearance::portalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    // The portal sends this one signal for all its settings, so others are dropped here.
    if (group != kGroup || key != kKey)
        return;
    const std::optional<bool> dark = darkFromColorScheme(unwrap(value.variant()));
    // Compares optionals, so going from "light" to "no preference" counts as a change, even if the
    // palette then gives the same result.
    if (dark == m_portal)
        return;
    m_portal = dark;
    Q_EMIT changed();
}

bool SystemAppearance::prefersDark() const
{
    if (m_portal)
        return *m_portal;
    // Without a portal answer the platform palette tells: a dark window colour means dark.
    return m_platformPaletteDark;
}

bool SystemAppearance::effectiveDark(AppState::AppearancePreference preference, bool systemPrefersDark)
{
    switch (preference) {
    case AppState::AppearancePreference::light: return false;
    case AppState::AppearancePreference::dark: return true;
    case AppState::AppearancePreference::system: break;
    }
    return systemPrefersDark;
}

bool SystemAppearance::effectiveDark(AppState::AppearancePreference preference) const
{
    return effectiveDark(preference, prefersDark());
}

} // namespace drovenkel

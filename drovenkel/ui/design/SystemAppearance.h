#pragma once

#include "state/AppState.h"

#include <QDBusVariant>
#include <QObject>
#include <optional>

namespace drovenkel {

// Whether the desktop prefers dark: the freedesktop portal's "org.freedesktop.appearance
// color-scheme" over D-Bus where a portal answers, else the lightness of the platform palette.
// Create it before the application's palette is replaced. Announces changes of the portal's setting while it lives. Main thread.
class SystemAppearance : public QObject {
    Q_OBJECT
public:
    explicit SystemAppearance(QObject* parent = nullptr);

    bool prefersDark() const;

    // The appearance a preference resolves to on this desktop.
    bool effectiveDark(AppState::AppearancePreference preference) const;
    static bool effectiveDark(AppState::AppearancePreference preference, bool systemPrefersDark);

    // The portal's value: 1 prefers dark, 2 prefers light, 0 (and anything else) no preference.
    static std::optional<bool> darkFromColorScheme(uint value);

Q_SIGNALS:
    void changed();

private Q_SLOTS:
    void portalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    std::optional<bool> readPortal() const;
    std::optional<bool> m_portal;
    bool m_platformPaletteDark = false; // read before the application's own palette is set
};

} // namespace drovenkel

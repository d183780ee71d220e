#include "ui/shell/AppearanceController.h"

#include "state/AppState.h"
#include "ui/design/Design.h"
#include "ui/design/StyleSheet.h"
#include "ui/design/SystemAppearance.h"

#include <QApplication>

namespace drovenkel {

AppearanceController::AppearanceController(AppState& state, QObject* parent)
    : QObject(parent), m_state(state), m_system(new SystemAppearance(this))
{
    Design::setSettings(&state.defaults());
    connect(m_system, &SystemAppearance::changed, this, &AppearanceController::applyIfChanged);
    connect(&state, &AppState::changed, this, [this](AppState::Field f) {
        using F = AppState::Field;
        if (f == F::appearancePreference || f == F::visualTheme || f == F::fontFamily || f == F::textSize || f == F::languageCode)
            applyIfChanged();
    });
    apply();
}

AppearanceController::~AppearanceController()
{
    // The state's store goes with the state: the design tokens must not read it afterwards.
    if (&Design::settings() == &m_state.defaults())
        Design::setSettings(nullptr);
}

QString AppearanceController::currentToken() const
{
    // The state's four words, the language, and the appearance the desktop gives "system".
    return m_state.appearanceRefreshKey() + QLatin1Char(':') + m_state.languageCode() + QLatin1Char(':')
           + (m_system->effectiveDark(m_state.appearancePreference()) ? QStringLiteral("dark") : QStringLiteral("light"));
}

void AppearanceController::apply()
{
    Design::setDark(m_system->effectiveDark(m_state.appearancePreference()));
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        StyleSheet::apply(*app);
    m_token = currentToken();
}

void AppearanceController::applyIfChanged()
{
    // Choosing the value already active changes nothing and rebuilds nothing.
    if (currentToken() == m_token)
        return;
    apply();
    Q_EMIT applied();
}

} // namespace drovenkel

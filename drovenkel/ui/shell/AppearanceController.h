#pragma once

#include <QObject>

namespace drovenkel {

class AppState;
class SystemAppearance;

// Applies the appearance to the whole application: light or dark from the preference and
// the desktop, the theme's palette and style sheet, the base font. Runs again when the
// appearance token, the language or the desktop's colour scheme changes, and then announces
// that every column must be built anew.
class AppearanceController : public QObject {
    Q_OBJECT
public:
    explicit AppearanceController(AppState& state, QObject* parent = nullptr);
    ~AppearanceController() override;
    void apply();
    QString appliedToken() const { return m_token; }

Q_SIGNALS:
    void applied();

private:
    void applyIfChanged();
    QString currentToken() const;

    AppState& m_state;
    SystemAppearance* m_system;
    QString m_token;
};

} // namespace drovenkel

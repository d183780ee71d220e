#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace drovenkel {

// One page of the first-run introduction. Texts written as dotted keys are looked up in
// the string tables; the others are German display texts that serve as their own keys.
struct OnboardingStep {
    struct Bullet {
        QString icon; // symbol name
        QString text;
    };

    QString icon; // symbol name
    QString title;
    QString subtitle;
    std::vector<Bullet> bullets;
    std::optional<QString> footnote;
    bool isProfileStep = false;
    bool isAppearanceStep = false;
    bool isPermissionsStep = false;

    // The six steps of the introduction, in order; built once on first use.
    static const std::vector<OnboardingStep>& steps();
};

} // namespace drovenkel

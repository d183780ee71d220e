/*
 * Moves the first-run flow between its first and last step. At either end back() or forward()
 * returns completed and leaves m_step as it is, so the step never leaves 0 … m_count - 1.
 */
#include "ui/onboarding/OnboardingFlow.h"

namespace drovenkel {

QString OnboardingFlow::backTitleKey() const
{
    return isFirst() ? QStringLiteral("Überspringen") : QStringLiteral("Zurück");
}

QString OnboardingFlow::forwardTitleKey() const
{
    return isLast() ? QStringLiteral("Los geht's") : QStringLiteral("Weiter");
}

OnboardingFlow::Outcome OnboardingFlow::back()
{
    if (isFirst())
        return Outcome::completed;
    --m_step;
    return Outcome::moved;
}

OnboardingFlow::Outcome OnboardingFlow::forward()
{
    if (isLast())
        return Outcome::completed;
    ++m_step;
    return Outcome::moved;
}

} // namespace drovenkel

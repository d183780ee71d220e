#pragma once

#include <QString>

namespace drovenkel {

// The first-run flow's steps: one step at a time between the first and the last; skipping is
// only offered on the first, finishing only on the last. The flow stores nothing; completing
// is the presenter's to handle.
class OnboardingFlow {
public:
    enum class Outcome { moved, completed };

    explicit OnboardingFlow(int stepCount = 6) : m_count(stepCount < 1 ? 1 : stepCount) {}

    int currentStep() const { return m_step; }
    int stepCount() const { return m_count; }
    bool isFirst() const { return m_step < 1; }
    bool isLast() const { return m_step >= m_count - 1; }

    // "Überspringen" on the first step (completes), else "Zurück".
    QString backTitleKey() const;
    // "Weiter", on the last step "Los geht's" (completes).
    QString forwardTitleKey() const;

    Outcome back();
    Outcome forward();

private:
    int m_count;
    int m_step = 0;
};

} // namespace drovenkel

#pragma once

#include "core/OnboardingStep.h"
#include "ui/onboarding/OnboardingFlow.h"

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace drovenkel {

class AppState;

// One page of the first-run flow: a symbol in a circle, the title and the subtitle, then the
// bullets (with the access card on the permissions page), the appearance or the profile
// choice, and the footnote. The appearance and profile pages are compact.
class OnboardingStepView : public QWidget {
    Q_OBJECT
public:
    OnboardingStepView(const OnboardingStep& step, AppState& state, QWidget* parent = nullptr);
    bool isCompact() const { return m_compact; }
    QString titleText() const;
    QWidget* accessCard() const { return m_accessCard; }

    // The access card of the permissions page: what this system asks for (read access to the
    // chosen folder) in the direct build, the folder-grant notice in the store build.
    static QString accessCardTitleKey(bool isDirectBuild);
    static QString accessCardDetailKey(bool isDirectBuild);

private:
    bool m_compact;
    QLabel* m_title;
    QWidget* m_accessCard = nullptr;
};

// The first-run flow: six pages with a step indicator, skipped from the first page or
// finished on the last through `onComplete`; it stores nothing itself. A change of appearance
// rebuilds the whole sheet in the new look and keeps the page.
class OnboardingView : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize kSize{680, 640};

    OnboardingView(AppState& state, std::function<void()> onComplete, QWidget* parent = nullptr);

    int currentStep() const { return m_flow.currentStep(); }
    OnboardingStepView* page() const { return m_page; }
    QPushButton* backButton() const { return m_back; }
    QPushButton* forwardButton() const { return m_forward; }
    int builds() const { return m_builds; }

    void goBack();
    void goForward();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    void showPage(bool animated);
    void scheduleRebuild();

    AppState& m_state;
    std::function<void()> m_onComplete;
    OnboardingFlow m_flow;
    QVBoxLayout* m_column;
    QWidget* m_indicator = nullptr;
    QWidget* m_pageHost = nullptr;
    OnboardingStepView* m_page = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_forward = nullptr;
    QWidget* m_buttons = nullptr;
    bool m_rebuildPending = false;
    int m_builds = 0;
};

} // namespace drovenkel

/*
 * Shows the first-run flow one page at a time and calls back once it is skipped or finished. A
 * button click runs goBack() or goForward(), which ask m_flow to move; after a move showPage()
 * replaces the page widget, refreshes the button texts and the step indicator, and animates the
 * new page in. rebuild() creates the indicator, the page host and the buttons, so it has to run
 * before showPage() can fill them. A change of look in AppState queues one rebuild; m_flow lives
 * outside the rebuilt widgets, so the current step survives.
 */
#include "ui/onboarding/OnboardingView.h"

#include "state/AppState.h"
#include "ui/design/Design.h"
#include "ui/design/IconTable.h"
#include "ui/design/Icons.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"
#include "ui/shared/AppearanceSelectionView.h"
#include "ui/shared/ProfileSelectionView.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;

namespace {

// The symbol of a page in a faint circle of the signal colour.
class StepSymbol : public QWidget {
public:
    StepSymbol(const QString& symbol, bool compact, QWidget* parent)
        : QWidget(parent), m_path(IconTable::symbolResourcePathOrQuestionMark(symbol)), m_symbol(compact ? 24 : 30)
    {
        const int d = compact ? 56 : 72;
        setFixedSize(d, d);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Design::color(R::signal, 0.12));
        p.drawEllipse(QRectF(rect()));
        // Centres the symbol in the circle: at full size (72 - 30) / 2 leaves 21 pixels on each
        // side, on a compact page (56 - 24) / 2 leaves 16.
        const QRectF r((width() - m_symbol) / 2.0, (height() - m_symbol) / 2.0, m_symbol, m_symbol);
        Icons::paint(p, r, m_path, Design::color(R::signal));
    }

private:
    QString m_path;
    int m_symbol;
};

// Six thin segments; the ones up to the current step in the signal colour.
class StepIndicator : public QWidget {
public:
    StepIndicator(int count, int current, QWidget* parent) : QWidget(parent), m_count(count), m_current(current)
    {
        setFixedHeight(3);
    }
    void setCurrent(int current)
    {
        m_current = current;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const double gap = 8;
        // The gaps lie only between segments, so six segments have five: at a width of 600 each is
        // (600 - 40) / 6, about 93.3 wide. The count comes from OnboardingFlow, which keeps it at
        // 1 or more, so the division has no zero case.
        const double w = (width() - gap * (m_count - 1)) / m_count;
        for (int i = 0; i < m_count; ++i) {
            // Steps count from 0 and the current one is included: at step 2 the first three
            // segments are lit.
            p.setBrush(Design::color(i <= m_current ? R::signal : R::panel));
            p.drawRoundedRect(QRectF(i * (w + gap), 0, w, height()), 2, 2);
        }
    }

private:
    int m_count;
    int m_current;
};

// The access card: a symbol beside a title and a detail, on a faint signal tint.
class AccessCard : public QWidget {
public:
    AccessCard(const QString& titleKey, const QString& detailKey, QWidget* parent) : QWidget(parent)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(12);
        auto* icon = new IconView(this);
        icon->setSymbol(QStringLiteral("folder.badge.plus"));
        icon->setIconSize(20);
        icon->setColor(Design::color(R::signal));
        row->addWidget(icon, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(4);
        texts->addWidget(UiText::label(UiText::t(titleKey), Typography::brandBody(12, QFont::DemiBold), R::text, 1.0, this));
        auto* detail = UiText::label(UiText::t(detailKey), Typography::brandBody(11), R::muted, 1.0, this);
        detail->setWordWrap(true);
        texts->addWidget(detail);
        row->addLayout(texts, 1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Design::color(R::signal, 0.08));
        p.drawRoundedRect(QRectF(rect()), 10, 10);
    }
};

// Holds the page and gives it all its room; the page may slide inside it.
class PageHost : public QWidget {
public:
    using QWidget::QWidget;
    // Takes over a page as its child. setParent() hides a widget, hence the show() at the end. The
    // previous page is not deleted here; showPage() does that before it hands over the next one.
    void setPage(QWidget* page)
    {
        m_page = page;
        page->setParent(this);
        page->setGeometry(rect());
        page->show();
    }

protected:
    // A host that rebuild() has just made gets its page before the column has laid it out, so the
    // page's final size arrives here. No layout manages the page, because a layout would compete
    // with the slide animation for its position.
    void resizeEvent(QResizeEvent*) override
    {
        if (m_page)
            m_page->setGeometry(rect());
    }

private:
    QWidget* m_page = nullptr;
};

// Adds a nested column with side margins to the parent layout, which then owns it. Each caller
// picks its own inset, so titles, bullets and footnote can have different widths on the same page.
QVBoxLayout* inset(QVBoxLayout* parent, int horizontal)
{
    auto* box = new QVBoxLayout;
    box->setContentsMargins(horizontal, 0, horizontal, 0);
    parent->addLayout(box);
    return box;
}

} // namespace

// ---------------------------------------------------------------- OnboardingStepView

QString OnboardingStepView::accessCardTitleKey(bool isDirectBuild)
{
    return isDirectBuild ? QStringLiteral("onboarding.permissions.readAccess.title")
                         : QStringLiteral("onboarding.permissions.sandbox.title");
}

QString OnboardingStepView::accessCardDetailKey(bool isDirectBuild)
{
    return isDirectBuild ? QStringLiteral("onboarding.permissions.readAccess.detail")
                         : QStringLiteral("onboarding.permissions.sandbox.detail");
}

// Builds the page once from the step's data; nothing here updates it later. Another step or a new
// look therefore needs a new instance, which showPage() creates.
OnboardingStepView::OnboardingStepView(const OnboardingStep& step, AppState& state, QWidget* parent)
    : QWidget(parent), m_compact(step.isProfileStep || step.isAppearanceStep)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(m_compact ? 10 : 24);
    // The same fixed spacing and stretch stand at the top and at the bottom: the stretches centre
    // the content vertically, and the spacing keeps a minimum distance when no room is left to
    // share.
    const int flexMinimum = m_compact ? 4 : 16;
    column->addSpacing(flexMinimum);
    column->addStretch(1);
    column->addWidget(new StepSymbol(step.icon, m_compact, this), 0, Qt::AlignHCenter);

    auto* titles = inset(column, 32);
    titles->setSpacing(6);
    m_title = UiText::label(UiText::t(step.title), Typography::brandDisplay(m_compact ? 19 : 22, QFont::Bold), R::text, 1.0, this);
    m_title->setAlignment(Qt::AlignHCenter);
    m_title->setWordWrap(true);
    titles->addWidget(m_title);
    auto* subtitle = UiText::label(UiText::t(step.subtitle), Typography::brandBody(13), R::muted, 1.0, this);
    subtitle->setAlignment(Qt::AlignHCenter);
    subtitle->setWordWrap(true);
    titles->addWidget(subtitle);

    // Exactly one kind of body is built, and the profile choice wins if a step carries both flags.
    // Bullets and the access card belong to the last branch, so a profile or appearance step shows
    // neither, even if it has them.
    if (step.isProfileStep) {
        inset(column, 36)->addWidget(new ProfileSelectionView(state, true, this));
    } else if (step.isAppearanceStep) {
        inset(column, 36)->addWidget(new AppearanceSelectionView(state, true, this));
    } else {
        auto* bullets = inset(column, 48);
        bullets->setSpacing(12);
        for (const auto& b : step.bullets) {
            auto* row = new QHBoxLayout;
            row->setSpacing(12);
            auto* icon = new IconView(this);
            icon->setSymbol(b.icon);
            icon->setIconSize(16);
            icon->setBoxSize(QSize(20, 18));
            icon->setColor(Design::color(R::signal));
            row->addWidget(icon, 0, Qt::AlignTop);
            auto* text = UiText::label(UiText::t(b.text), Typography::brandBody(13), R::text, 1.0, this);
            text->setWordWrap(true);
            row->addWidget(text, 1);
            bullets->addLayout(row);
        }
        // On every other page m_accessCard stays null, and accessCard() returns that null to its
        // callers.
        if (step.isPermissionsStep) {
            const bool direct = state.services().isDirectBuild;
            m_accessCard = new AccessCard(accessCardTitleKey(direct), accessCardDetailKey(direct), this);
            bullets->addWidget(m_accessCard);
        }
    }
    if (step.footnote) {
        auto* footnote = UiText::label(UiText::t(*step.footnote), Typography::brandBody(11), R::muted, 1.0, this);
        footnote->setAlignment(Qt::AlignHCenter);
        footnote->setWordWrap(true);
        inset(column, 40)->addWidget(footnote);
    }
    column->addStretch(1);
    column->addSpacing(flexMinimum);
}

QString OnboardingStepView::titleText() const { return m_title->text(); }

// ---------------------------------------------------------------- OnboardingView

OnboardingView::OnboardingView(AppState& state, std::function<void()> onComplete, QWidget* parent)
    : QWidget(parent), m_state(state), m_onComplete(std::move(onComplete)),
      m_flow(static_cast<int>(OnboardingStep::steps().size()))
{
    // The flow was sized from the same list that showPage() indexes, which keeps currentStep() a
    // valid index as long as that list is not empty.
    setFixedSize(kSize);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // Button fonts and style sheets are fixed when the widgets are built, so a repaint alone would
    // not bring in a new look. Other fields of the state are ignored, otherwise unrelated changes
    // would replace the page under the user.
    connect(&state, &AppState::changed, this, [this](AppState::Field f) {
        using F = AppState::Field;
        if (f == F::appearancePreference || f == F::visualTheme || f == F::fontFamily || f == F::textSize)
            scheduleRebuild();
    });
    rebuild();
}

// Several changes in one turn of the event loop end in a single rebuild: the first sets the flag
// and starts the timer, the others return early. rebuild() clears the flag, so a timer that finds
// it cleared does nothing.
void OnboardingView::scheduleRebuild()
{
    // Queued: the change may come from a control on the page that is about to be replaced.
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    QTimer::singleShot(0, this, [this] {
        if (m_rebuildPending)
            rebuild();
    });
}

void OnboardingView::rebuild()
{
    m_rebuildPending = false;
    ++m_builds;
    // deleteLater() only takes effect back in the event loop. Until then the old widgets must be
    // hidden and out of the column, or they would show and take up room beside the new ones. On
    // the first build all three are null.
    for (QWidget* w : {m_indicator, m_pageHost, m_buttons})
        if (w) {
            w->hide();
            m_column->removeWidget(w);
            w->deleteLater();
        }
    // The old page is a child of the old host and goes with it. Clearing the pointer keeps
    // showPage() from treating it as a page it still has to remove.
    m_page = nullptr;

    auto* indicatorBox = new QWidget(this);
    auto* indicatorLayout = new QVBoxLayout(indicatorBox);
    indicatorLayout->setContentsMargins(40, 32, 40, 0);
    indicatorLayout->addWidget(new StepIndicator(m_flow.stepCount(), m_flow.currentStep(), indicatorBox));
    m_indicator = indicatorBox;
    m_column->addWidget(m_indicator);

    m_pageHost = new PageHost(this);
    // The host takes the stretch, so the indicator stays at the top and the buttons at the bottom
    // whatever the height of the page.
    m_column->addWidget(m_pageHost, 1);

    m_buttons = new QWidget(this);
    auto* bar = new QHBoxLayout(m_buttons);
    bar->setContentsMargins(40, 8, 40, 36);
    m_back = new QPushButton(m_buttons);
    m_back->setProperty("dkStyle", QStringLiteral("plain"));
    m_back->setFont(Typography::brandBody(13));
    m_back->setCursor(Qt::PointingHandCursor);
    m_back->setStyleSheet(QStringLiteral("color: %1;").arg(Design::color(R::muted).name()));
    bar->addWidget(m_back);
    bar->addStretch(1);
    m_forward = new QPushButton(m_buttons);
    m_forward->setFont(Typography::brandBody(14, QFont::DemiBold));
    m_forward->setCursor(Qt::PointingHandCursor);
    m_forward->setDefault(true);
    m_forward->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 10px; padding: 10px 28px; }"
                                            "QPushButton:pressed { background: %3; }")
                                 .arg(Design::color(R::base).name(), Design::color(R::signal).name(),
                                      Design::color(R::signal, 0.8).name(QColor::HexArgb)));
    bar->addWidget(m_forward);
    m_column->addWidget(m_buttons);
    connect(m_back, &QPushButton::clicked, this, &OnboardingView::goBack);
    connect(m_forward, &QPushButton::clicked, this, &OnboardingView::goForward);
    // Comes last because showPage() writes to the host, both buttons and the indicator. It runs
    // without animation, as the step has not changed.
    showPage(false);
}

// Replaces the page with a new one for the flow's current step, so the flow has to be moved before
// this call. Texts and indicator are set from the same step and cannot drift from the page.
void OnboardingView::showPage(bool animated)
{
    if (m_page) {
        m_page->hide();
        m_page->deleteLater();
    }
    const auto& steps = OnboardingStep::steps();
    // Created without a parent; setPage() makes the host its owner.
    m_page = new OnboardingStepView(steps[static_cast<size_t>(m_flow.currentStep())], m_state);
    static_cast<PageHost*>(m_pageHost)->setPage(m_page);
    m_back->setText(UiText::t(m_flow.backTitleKey()));
    m_forward->setText(UiText::t(m_flow.forwardTitleKey()));
    if (auto* indicator = m_indicator->findChild<StepIndicator*>())
        indicator->setCurrent(m_flow.currentStep());
    // The page already stands in its final place here, so leaving early simply skips the movement.
    if (!animated || Design::reduceMotion())
        return;
    // The new page moves in from the trailing edge while it fades in, whichever way the user went.
    auto* fade = new QGraphicsOpacityEffect(m_page);
    m_page->setGraphicsEffect(fade);
    // The animations are children of the page: if the user moves on within the 250 ms, they are
    // destroyed together with it and cannot touch the next page.
    auto* group = new QParallelAnimationGroup(m_page);
    auto* opacity = new QPropertyAnimation(fade, "opacity", group);
    opacity->setDuration(250);
    opacity->setStartValue(0.0);
    opacity->setEndValue(1.0);
    opacity->setEasingCurve(QEasingCurve::InOutQuad);
    auto* slide = new QPropertyAnimation(m_page, "pos", group);
    slide->setDuration(250);
    slide->setStartValue(QPoint(40, 0));
    // Ends at the host's origin, the same position that setPage() and the host's resize give the
    // page.
    slide->setEndValue(QPoint(0, 0));
    slide->setEasingCurve(QEasingCurve::InOutQuad);
    group->addAnimation(opacity);
    group->addAnimation(slide);
    OnboardingStepView* page = m_page;
    // Removing the effect also deletes it, and the page paints directly again instead of through
    // an offscreen image. With the page as context, the connection ends if the page goes first.
    connect(group, &QAbstractAnimation::finished, page, [page] { page->setGraphicsEffect(nullptr); });
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

// On the first step this is the skip button: the flow reports completed and the page stays as it
// is. No member is touched after the callback, so the owner decides what happens to the view.
void OnboardingView::goBack()
{
    if (m_flow.back() == OnboardingFlow::Outcome::completed) {
        if (m_onComplete)
            m_onComplete();
        return;
    }
    showPage(true);
}

// The counterpart of goBack(), completing on the last step. Both ways out use the same callback,
// which therefore cannot tell a skipped flow from a finished one.
void OnboardingView::goForward()
{
    if (m_flow.forward() == OnboardingFlow::Outcome::completed) {
        if (m_onComplete)
            m_onComplete();
        return;
    }
    showPage(true);
}

// The colour is read on each paint, unlike those in the button style sheets.
void OnboardingView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Design::color(R::base));
}

} // namespace drovenkel

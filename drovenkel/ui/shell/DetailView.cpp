/*
 * Keeps the detail pane in step with the state: each relevant signal leads to update(), which
 * takes a snapshot through inputs(), lets DetailRouter decide, and compares the answer with the
 * last one. Only what differs is replaced, so a banner can come and go while the screen below
 * keeps its widgets. The column runs header, divider, failure notice, banner, body, and some of
 * them may be absent. Replaced widgets leave the layout at once and are deleted later.
 */
#include "ui/shell/DetailView.h"

#include "core/Capabilities.h"
#include "state/AppState.h"
#include "ui/design/Banners.h"
#include "ui/design/Design.h"
#include "ui/shell/Destinations.h"
#include "ui/registry/ScreenRegistry.h"
#include "ui/shell/StandIns.h"

#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;

namespace {

// A widget may be discarded from inside one of its own signals (a banner's button that
// changes the state): take it out now, delete it once control has returned.
template <typename W>
void discard(W*& w)
{
    if (!w)
        return;
    w->hide();
    // update() inserts by position, so a widget awaiting deletion must not still count in the
    // layout.
    if (auto* parent = w->parentWidget(); parent && parent->layout())
        parent->layout()->removeWidget(w);
    w->deleteLater();
    w = nullptr;
}

} // namespace

DetailView::DetailView(AppState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    // The scan start and progress screens come from the catalogue, also without a window.
    ScreenRegistry::registerBuiltScreens();
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    connect(&state, &AppState::changed, this, [this](AppState::Field f) {
        using F = AppState::Field;
        // Fields that feed inputs(); a new input needs its field here, or the pane would not
        // notice the change. Several signals for one change cost little, as update() returns when
        // the decision is the same.
        switch (f) {
        case F::lastScanDate:
        case F::lastScanRoot:
        case F::scanPhase:
        case F::lastError:
        case F::failedScan:
        case F::activeScanRunID:
        case F::cacheDate:
        case F::skippedDirectories:
        case F::isSkippedDirectoriesBannerDismissed:
        case F::trashSize:
            update(false);
            break;
        default:
            break;
        }
    });
    connect(&state.navigation(), &NavigationCoordinator::currentChanged, this, [this] { update(false); });
    update(true);
}

DetailRouter::Inputs DetailView::inputs(const AppState& state)
{
    DetailRouter::Inputs in;
    in.target = state.navigation().current().target;
    in.isDirectBuild = Capabilities::isDirectBuild();
    in.hasScanResult = state.hasScanResult();
    in.isScanning = state.isScanning();
    in.isShowingCachedResults = state.isShowingCachedResults();
    in.hasVisibleSkippedDirectories = !state.visibleSkippedDirectories().empty();
    in.isSkippedBannerDismissed = state.isSkippedDirectoriesBannerDismissed();
    in.trashSize = state.trashSize();
    // While another scan runs the notice is off, even if lastError still holds the old failure.
    in.hasScanFailure = !state.isScanning() && state.scanPhase().kind() == ScanPhase::Kind::failed && state.lastError();
    return in;
}

QWidget* DetailView::makeSectionScreen(AppSection section)
{
    // The factory gets no parent; the frame layout in update() adopts the screen. A section
    // without a factory gets the pending screen.
    if (const auto* factory = ScreenRegistry::section(section))
        return (*factory)(m_state, nullptr);
    return makePendingScreen(section, nullptr);
}

void DetailView::update(bool force)
{
    const DetailRouter::Inputs in = inputs(m_state);
    const DetailRouter::Decision next = DetailRouter::decide(in);
    // m_built keeps the first pass from matching the default values in m_decision.
    const bool sameScreen = m_built && next.body == m_decision.body && next.section == m_decision.section
                            && in.target == m_target && next.fallback == m_decision.fallback;
    // During a scan, repeated phase changes give the same decision and end here, so the progress
    // screen is not rebuilt with each one.
    if (!force && sameScreen && next.banner == m_decision.banner && next.showsScanFailure == m_decision.showsScanFailure)
        return;

    // The banner alone changed: the screen keeps its state.
    const bool rebuildBody = force || !sameScreen;
    // Only a new target moves the focus; a context written by the screen (a search text, an
    // opened group) or a change of the state leaves it where the user is.
    const bool targetChanged = m_built && !(in.target == m_target);
    discard(m_banner);
    discard(m_failureNotice);
    if (rebuildBody) {
        discard(m_body);
        discard(m_header);
        discard(m_divider);
    }
    // Stored only now, because sameScreen and targetChanged above compare with the previous
    // values.
    m_decision = next;
    m_target = in.target;
    m_built = true;

    if (rebuildBody && next.showsHeader) {
        m_header = new DetailHeader(m_state, this);
        m_column->addWidget(m_header);
        m_divider = new QWidget(this);
        m_divider->setFixedHeight(1);
        // A plain child QWidget does not paint its palette's window colour by itself; this makes
        // it fill the line.
        m_divider->setAutoFillBackground(true);
        QPalette p = m_divider->palette();
        p.setColor(QPalette::Window, Design::color(R::divider));
        m_divider->setPalette(p);
        m_column->addWidget(m_divider);
        // Only a freshly built header gets here; targetChanged is false on the first build, so
        // opening the pane does not move the focus.
        if (targetChanged)
            m_header->navigationTargetChanged();
    }

    if (next.body == DetailRouter::Body::section) {
        switch (next.banner) {
        case DetailRouter::Banner::cachedResults: m_banner = new CacheResultsBanner(m_state, this); break;
        case DetailRouter::Banner::skippedPaths: m_banner = new SkippedPathsBanner(m_state, this); break;
        case DetailRouter::Banner::trash: m_banner = new TrashInfoBanner(m_state, this); break;
        case DetailRouter::Banner::none: break;
        }
        // With a header, positions 0 and 1 are header and divider, so 2 is right below them and
        // above a body that was kept.
        const int below = m_header ? 2 : 0;
        if (m_banner)
            m_column->insertWidget(below, m_banner);
        if (next.showsScanFailure) {
            m_failureNotice = new ScanFailureBanner(m_state, this);
            // Inserted at the same position after the banner, it pushes the banner from 2 to 3 and
            // so stands above it.
            m_column->insertWidget(below, m_failureNotice);
        }
    }
    if (!rebuildBody)
        return;

    QWidget* body = nullptr;
    switch (next.body) {
    case DetailRouter::Body::detailReport:
        body = makeDetailDestination(m_state, *in.target.detail, this);
        break;
    case DetailRouter::Body::unavailable:
        body = new NavigationUnavailableView(m_state, in.target, this);
        break;
    case DetailRouter::Body::scanProgress:
        // An empty widget stands in when no screen is registered, so the column gets a body either
        // way.
        body = ScreenRegistry::scanProgress() ? (*ScreenRegistry::scanProgress())(m_state, this) : new QWidget(this);
        break;
    case DetailRouter::Body::scanStart:
        body = ScreenRegistry::scanStart() ? (*ScreenRegistry::scanStart())(m_state, this) : new QWidget(this);
        break;
    case DetailRouter::Body::section: {
        // 24 points around every screen; a screen that scrolls itself gets no second scroll view.
        QWidget* screen = makeSectionScreen(next.section);
        auto* framed = new QWidget;
        auto* frame = new QVBoxLayout(framed);
        frame->setContentsMargins(24, 24, 24, 24);
        frame->addWidget(screen);
        if (next.scrollsItself) {
            framed->setParent(this);
            body = framed;
        } else {
            auto* scroll = new QScrollArea(this);
            scroll->setWidgetResizable(true);
            scroll->setFrameShape(QFrame::NoFrame);
            // The scroll area takes ownership of the frame, which is why that was created without
            // a parent.
            scroll->setWidget(framed);
            body = scroll;
        }
        break;
    }
    }
    m_body = body;
    m_column->addWidget(m_body, 1);
}

void DetailView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Design::color(R::content));
}

} // namespace drovenkel

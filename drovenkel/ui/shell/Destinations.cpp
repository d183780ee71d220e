/*
 * Builds the title row of the detail pane and the widgets shown for a detail target or an
 * unavailable section. DetailHeader fills its labels from AppState and follows the signals of the
 * state and the coordinator, so it stays current without being rebuilt. makeDetailDestination asks
 * ScreenRegistry first, then looks the object up in the state's lists, and ends in a pending or
 * unavailable notice when no report can be made. The plain app and browser reports share one
 * layout fed by DestinationModels. DetailHeader and NavigationUnavailableView keep a reference to
 * the state, which must outlive them.
 */
#include "ui/shell/Destinations.h"

#include "core/Capabilities.h"
#include "l10n/L10n.h"
#include "state/AppState.h"
#include "ui/design/Design.h"
#include "ui/design/Dot.h"
#include "ui/design/PanelParts.h"
#include "ui/design/SharedViews.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"
#include "ui/shell/DestinationModels.h"
#include "ui/registry/ScreenRegistry.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;

namespace {

QWidget* unavailableReport(QWidget* parent)
{
    return new DetailReportStateView(DetailReportState::empty, QStringLiteral("detail.unavailable.title"),
                                     QStringLiteral("detail.unavailable.subtitle"), std::nullopt, {}, parent);
}

// Header and divider sit outside the scroll area, so they stay in place while the fact rows
// scroll.
QWidget* plainReport(const QString& title, const QString& subtitleKey, DKIcon icon, const std::optional<QUrl>& url,
                     const DestinationModels::Facts& facts, QWidget* parent)
{
    auto* report = new QWidget(parent);
    auto* column = new QVBoxLayout(report);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new DetailReportHeader(title, UiText::t(subtitleKey), icon, url, report));
    column->addWidget(dividerLine(report));
    auto* scroll = new QScrollArea(report);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Created without a parent because setWidget below hands it to the scroll area, which then
    // owns it.
    auto* body = new QWidget;
    auto* rows = new QVBoxLayout(body);
    rows->setContentsMargins(20, 20, 20, 20);
    rows->setSpacing(0);
    for (const auto& [key, value] : facts)
        rows->addWidget(new DetailFactRow(key, value, body));
    // Takes the spare height, so a short list of facts stays at the top instead of spreading out.
    rows->addStretch(1);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
    return report;
}

// An object whose report belongs to a screen not built yet.
QWidget* pendingReport(QWidget* parent)
{
    return new EmptyStateView(std::nullopt, DKIcon::info, QStringLiteral("report.pending.title"),
                              QStringLiteral("report.pending.subtitle"), parent);
}

} // namespace

// ---------------------------------------------------------------- DetailHeader

DetailHeader::DetailHeader(AppState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(24, 14, 24, 14);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_title = UiText::label(QString(), Typography::brandDisplay(17, QFont::DemiBold), R::text, 1, this);
    // A label takes no focus by default; with this, Tab reaches the title but a click does not
    // focus it.
    m_title->setFocusPolicy(Qt::TabFocus);
    titles->addWidget(m_title);
    m_subtitle = UiText::label(QString(), Typography::scaledSystemFont(11), R::muted, 1, this);
    titles->addWidget(m_subtitle);
    row->addLayout(titles);
    row->addStretch(1);

    m_pill = new QWidget(this);
    m_pill->setObjectName(QStringLiteral("usedPill"));
    auto* pill = new QHBoxLayout(m_pill);
    pill->setContentsMargins(12, 6, 12, 6);
    pill->setSpacing(6);
    pill->addWidget(new Dot(8, Design::color(R::signal), m_pill), 0, Qt::AlignVCenter);
    m_pillText = UiText::label(QString(), Typography::scaledSystemFont(12, QFont::Medium), R::muted, 1, m_pill);
    pill->addWidget(m_pillText);
    row->addWidget(m_pill, 0, Qt::AlignVCenter);

    connect(&state, &AppState::changed, this, [this](AppState::Field f) {
        using F = AppState::Field;
        // Fields behind the subtitle and the pill; a new value read in refresh() needs its field
        // here, or the header goes stale. The title follows navigation through the connection
        // below.
        if (f == F::lastScanDate || f == F::lastScanRoot || f == F::scanPhase || f == F::totalDiskCapacity
            || f == F::availableDiskSpace || f == F::activeScanRunID)
            refresh();
    });
    connect(&state.navigation(), &NavigationCoordinator::currentChanged, this, &DetailHeader::refresh);
    refresh();
}

// Reads the transition and the focus context from the coordinator, so the navigation must already
// be recorded when this is called. The label is the timer's context object: if it is deleted
// before the event loop gets there, the call is dropped.
void DetailHeader::navigationTargetChanged()
{
    const auto& navigation = m_state.navigation();
    if (!DestinationModels::shouldFocusTitle(m_state.isScanning(), navigation.lastTransition(),
                                             navigation.current().context.focusedElementID))
        return;
    // Once the new screen is in place: a screen that focuses a control of its own on opening
    // (the search field) does so after this and keeps it.
    QTimer::singleShot(0, m_title, [title = m_title] {
        if (title->isVisible()) // not a header already replaced by a later navigation
            title->setFocus(Qt::OtherFocusReason);
    });
}

void DetailHeader::refresh()
{
    const AppSection section = m_state.navigation().current().target.appSection();
    m_title->setText(UiText::t(rawValue(section)));
    m_title->setAccessibleName(m_title->text());
    // All three must hold, and the date test guards the dereference below. In a phase other than
    // complete the date is left out even though a result exists.
    const bool subtitle = m_state.hasScanResult() && m_state.scanPhase().kind() == ScanPhase::Kind::complete && m_state.lastScanDate();
    m_subtitle->setText(subtitle ? L10n::lastAnalyzed(L10n::formatAbbreviatedDateTime(*m_state.lastScanDate(), UiText::locale()),
                                                      UiText::locale())
                                 : QString());
    m_subtitle->setVisible(subtitle);
    const QString used = UiText::bytes(DestinationModels::usedSpace(m_state.totalDiskCapacity(), m_state.availableDiskSpace()));
    m_pillText->setText(used + QLatin1Char(' ') + UiText::t(QStringLiteral("belegt")));
    m_pill->setAccessibleName(m_pillText->text());
    // A drive whose size is not known has no used space to show, as on the overview.
    m_pill->setVisible(m_state.hasScanResult() && m_state.totalDiskCapacity() > 0);
}

QString DetailHeader::titleText() const { return m_title->text(); }
// isHidden() reports an explicit hide, so the text can be read before the window is shown;
// isVisible() would be false until then.
QString DetailHeader::subtitleText() const { return m_subtitle->isHidden() ? QString() : m_subtitle->text(); }
QString DetailHeader::pillText() const { return m_pill->isHidden() ? QString() : m_pillText->text(); }

void DetailHeader::paintEvent(QPaintEvent*)
{
    // The pill's background is painted here, beneath the child widget; without this return a
    // hidden pill would leave an empty shape at its last geometry.
    if (m_pill->isHidden())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Design::color(R::panel));
    const QRectF r(m_pill->geometry());
    // Half the height as radius rounds the ends fully: a pill 28 high gets a radius of 14.
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
}

// ---------------------------------------------------------------- destinations

QWidget* makeBasicAppReport(const AppUsageInfo& app, QWidget* parent)
{
    return plainReport(app.name, QStringLiteral("detail.app.subtitle"), DKIcon::apps, app.url, DestinationModels::appFacts(app),
                       parent);
}

QWidget* makeBasicBrowserReport(const BrowserEntry& browser, QWidget* parent)
{
    return plainReport(browser.name, QStringLiteral("detail.browser.subtitle"), DKIcon::globe, browser.appURL,
                       DestinationModels::browserFacts(browser), parent);
}

// A registered factory has the first say; one that returns null passes the target on to the cases
// below. Apps, browsers and backups are looked up by the key in the target, so one gone from its
// list ends in the unavailable report.
QWidget* makeDetailDestination(AppState& state, const NavigationDetailTarget& detail, QWidget* parent)
{
    using K = NavigationDetailTarget::Kind;
    if (const auto* factory = ScreenRegistry::detail(detail.kind))
        if (QWidget* w = (*factory)(state, detail, parent))
            return w;
    switch (detail.kind) {
    case K::app:
        if (const auto* app = DestinationModels::findApp(state.installedApps(), detail.text))
            return makeBasicAppReport(*app, parent);
        break;
    case K::browser:
        if (const auto* browser = DestinationModels::findBrowser(state.browserEntries(), detail.text))
            return makeBasicBrowserReport(*browser, parent);
        break;
    case K::backup:
        for (const auto& entry : state.backupEntries())
            if (entry.id == detail.backupID)
                return pendingReport(parent);
        break;
    case K::virtualMachine:
        // Without a factory the pending notice appears and no list is searched. With one, getting
        // here means it returned null, so the object counts as unavailable.
        if (ScreenRegistry::detail(K::virtualMachine) == nullptr)
            return pendingReport(parent);
        break;
    }
    // Reached by each case that breaks without a match, and by a kind that has no case above.
    return unavailableReport(parent);
}

// ---------------------------------------------------------------- NavigationUnavailableView

NavigationUnavailableView::NavigationUnavailableView(AppState& state, NavigationTarget target, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setSpacing(0);
    column->addWidget(new EmptyStateView(QStringLiteral("lock"), std::nullopt, QStringLiteral("navigation.unavailable.title"),
                                         QStringLiteral("navigation.unavailable.variant"), this), 1);
    // m_button stays null when no fallback is offered, which callers of fallbackButton() must
    // expect.
    if (DestinationModels::offersFallback(target, Capabilities::isDirectBuild())) {
        auto* button = new QPushButton(UiText::t("navigation.unavailable.fallback"), this);
        button->setProperty("dkStyle", QStringLiteral("borderedProminent"));
        button->setCursor(Qt::PointingHandCursor);
        // The target is captured by value, since the constructor's parameter is gone by the time
        // of a click; the state is captured by reference.
        connect(button, &QPushButton::clicked, this, [&state, target] {
            // Recomputed at the moment of the tap.
            state.navigate(DestinationModels::unavailableFallback(target, Capabilities::isDirectBuild()),
                           NavigationSource::programmatic);
        });
        column->addWidget(button, 0, Qt::AlignHCenter);
        column->addSpacing(24);
        m_button = button;
    }
}

} // namespace drovenkel

/*
 * Builds the security report as a stack of panels and replaces the whole stack when its data
 * changes. Showing the widget starts the loads; a scheduled rebuild then asks SecurityReportModel
 * for the panels' states and rows and turns them into widgets. The signature report is held here,
 * while apps, updates and services are read from AppState at each rebuild. A generation number
 * ties each signature load to its start, so a late result cannot replace a newer one.
 */
#include "ui/apps/SecurityReportView.h"

#include "l10n/L10n.h"
#include "l10n/SourceStatusText.h"
#include "state/AppState.h"
#include "ui/apps/AppScreenParts.h"
#include "ui/design/Icons.h"
#include "ui/design/IconTable.h"
#include "ui/apps/SecurityReportModel.h"
#include "ui/design/DeferredRebuild.h"
#include "ui/design/Design.h"
#include "ui/design/SharedViews.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;
namespace P = AppScreenParts;

namespace {

// Warning box that stands above the panels whatever their states are. It paints its own tinted
// background, and the layout margins keep the texts clear of the border.
class ScopeNote : public QWidget {
public:
    explicit ScopeNote(QWidget* parent) : QWidget(parent)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(14, 14, 14, 14);
        row->setSpacing(12);
        row->addWidget(P::symbol(QStringLiteral("exclamationmark.triangle"), 16, Design::color(R::warning), this), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(4);
        auto* title = UiText::label(UiText::t("security.scope.title"), Typography::systemFont(13, QFont::DemiBold), R::text, 1.0, this);
        title->setWordWrap(true);
        texts->addWidget(title);
        texts->addWidget(P::note(UiText::t("security.scope.body"), 12, this));
        row->addLayout(texts, 1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Design::color(R::warning, 0.3), 1));
        p.setBrush(Design::color(R::warning, 0.08));
        // Half a pixel in on each side keeps the 1-pixel border inside the widget: at a width of
        // 200 the outline runs from 0.5 to 199.5, and the pen covers 0 to 200.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    }
};

// Only for a check that was made and found nothing; whatever could not be decided goes through
// cannotCheck, whose muted question mark keeps the two apart.
QWidget* allClear(const char* key, QWidget* parent)
{
    return P::symbolLine(QStringLiteral("checkmark.circle"), Design::color(R::success), UiText::t(key), parent);
}

// Takes finished text and not a key as allClear does, because callers append a reason or pass a
// plural form with a count.
QWidget* cannotCheck(const QString& text, QWidget* parent)
{
    return P::symbolLine(QStringLiteral("questionmark.circle"), Design::color(R::muted), text, parent);
}

// Cells belong to columns by position, so both lists need the same order. The persistence table
// passes a null cell where a row has no badge.
QWidget* tableRow(const std::vector<P::Column>& columns, const std::vector<QWidget*>& cells, std::optional<QColor> tint)
{
    auto* row = new P::HoverRow(tint);
    auto* layout = P::rowLayout(columns, cells);
    layout->setContentsMargins(4, 6, 4, 6);
    // The cells are made without a parent; setting the layout makes the row the parent of the
    // widgets in it, so they are deleted with the row.
    row->setLayout(layout);
    return row;
}

QLabel* cell(const QString& text, const QFont& font, R role)
{
    auto* l = UiText::label(text, font, role);
    // With the width ignored, a long text does not ask for more room than its column gives, and
    // the cells stay in line with the header.
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // A text longer than its column goes on over more lines instead of being cut off.
    l->setWordWrap(true);
    return l;
}

} // namespace

SecurityReportView::SecurityReportView(AppState& state, ReportLoaders loaders, QWidget* parent)
    : QWidget(parent), m_state(state), m_loaders(ReportLoaders::withDefaults(std::move(loaders)))
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    using F = AppState::Field;
    // These are the AppState fields that rebuild() reads. The signature report is not one of them,
    // so loadProfiles schedules its own rebuild. The object must exist before the first rebuild(),
    // which calls settle() on it.
    m_rebuild = new DeferredRebuild(state, {F::installedApps, F::appUpdates, F::systemServices, F::isLoadingSystemServices}, this, [this] { rebuild(); });
    // With this view as the context object, Qt drops the connection when the view is destroyed, so
    // the state never calls into a dead view.
    connect(&state, &AppState::changed, this, [this](AppState::Field f) {
        // The profiles describe the applications of their moment: build them again.
        if (f == AppState::Field::installedApps)
            loadProfiles();
    });
    // Gives the widget content before any load has started; m_isLoading begins as true, so the
    // unsigned panel shows its loading row.
    rebuild();
}

void SecurityReportView::scheduleRebuild()
{
    m_rebuild->schedule();
}

// Runs at each showing, so coming back to the screen starts the loads again.
void SecurityReportView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    load();
}

// The two loads do not wait for each other: signatures come back through the callback in
// loadProfiles, services are read from AppState when the panels are rebuilt.
void SecurityReportView::load()
{
    loadProfiles();
    m_loaders.services(m_state);
}

void SecurityReportView::loadProfiles()
{
    // Remembered at the start of the load, so that the unsigned panel judges the report by the
    // list it was built for.
    m_hadApps = !m_state.installedApps().empty();
    // Taken before the test for an empty list, so that emptying the list also overtakes a running
    // load. If load 4 is pending when the last app goes, 5 becomes current and the callback of 4
    // returns without touching the report.
    const quint64 id = m_generation.next();
    // No callback follows on this path, so the flag is cleared and the rebuild scheduled here;
    // otherwise the loading row would stay.
    if (!m_hadApps) {
        m_isLoading = false;
        m_report.reset();
        scheduleRebuild();
        return;
    }
    // The load may finish after the view is gone. The pointer is null by then, which is why the
    // callback tests it before reading any member.
    QPointer<SecurityReportView> self(this);
    m_loaders.profiles(m_state, [self, id](std::optional<AppSecurityProfiles::Report> report) {
        // Only the newest build is shown; one overtaken by a later start is dropped.
        if (!self || !self->m_generation.isCurrent(id))
            return;
        // An empty result is stored as it is; with apps present, the model turns it into the
        // failed state.
        self->m_report = std::move(report);
        self->m_isLoading = false;
        self->scheduleRebuild();
    });
}

// Reads the widgets as last built, so data still waiting for a rebuild does not show up here. An
// unknown key, or a panel that was not built, gives an empty list.
QStringList SecurityReportView::panelTexts(const QString& titleKey) const
{
    QStringList texts;
    if (!m_content)
        return texts;
    for (auto* panel : m_content->findChildren<PanelBox*>()) {
        if (panel->objectName() != titleKey)
            continue;
        for (auto* label : panel->findChildren<QLabel*>())
            if (!label->isHidden())
                texts << label->text();
    }
    return texts;
}

// The model decides each panel's state, and the blocks below only choose widgets for it. Every
// case must set w, since it becomes the panel's body; a new state in the model needs its case
// here.
void SecurityReportView::rebuild()
{
    m_rebuild->settle();
    retireBody(m_content, m_column);
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    column->addWidget(new ScopeNote(content));

    const auto addPanel = [&](const char* title, const char* subtitle, QWidget* body) {
        auto* panel = new PanelBox(QString::fromLatin1(title), QString::fromLatin1(subtitle), body, nullptr, content);
        // The title key doubles as the name that panelTexts() searches for, so changing a key
        // changes what its callers must pass.
        panel->setObjectName(QString::fromLatin1(title));
        column->addWidget(panel);
    };
    // Returns the widget together with its row layout, header and divider already in place, so
    // callers only append. Rows must be made with the same columns, or they no longer line up with
    // the header.
    const auto table = [](const std::vector<P::Column>& columns) {
        auto* w = new QWidget;
        auto* rows = new QVBoxLayout(w);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        rows->addWidget(P::headerRow(columns, 4, w));
        rows->addWidget(P::divider(w));
        return std::pair{w, rows};
    };
    const QFont body = Typography::brandBody(12);

    // Unsigned applications.
    {
        const auto panel = SecurityReportModel::unsignedPanel(m_isLoading, m_report, m_hadApps);
        QWidget* w = nullptr;
        switch (panel.state) {
        case SecurityReportModel::UnsignedState::loading: w = P::loadingRow(QStringLiteral("security.loading")); break;
        case SecurityReportModel::UnsignedState::failed: w = cannotCheck(UiText::t("security.unsigned.failed"), nullptr); break;
        case SecurityReportModel::UnsignedState::noApps: w = cannotCheck(UiText::t("security.unsigned.noapps"), nullptr); break;
        case SecurityReportModel::UnsignedState::allClear: w = allClear("security.unsigned.empty", nullptr); break;
        case SecurityReportModel::UnsignedState::cannotCheck: {
            QString text = UiText::t("security.unsigned.unavailable");
            // The reason is added only when signature checking as a whole was unavailable; a
            // report that is merely without profiles keeps the plain sentence.
            if (m_report && !m_report->codeSigningStatus.isAvailable()) {
                const QString reason = SourceStatusText::reason(m_report->codeSigningStatus, UiText::locale());
                if (!reason.isEmpty())
                    text += QLatin1Char(' ') + reason;
            }
            w = cannotCheck(text, nullptr);
            break;
        }
        case SecurityReportModel::UnsignedState::table: {
            const std::vector<P::Column> columns{{QStringLiteral("security.col.app"), 0}, {QStringLiteral("security.col.origin"), 130}};
            auto [t, rows] = table(columns);
            for (const auto& p : panel.rows) {
                rows->addWidget(tableRow(columns, {cell(p.app.name, body, R::text), cell(SecurityReportModel::originLabel(p.app.origin), body, R::muted)},
                                         std::nullopt));
            }
            rows->addSpacing(8);
            rows->addWidget(P::divider(t));
            rows->addSpacing(6);
            rows->addWidget(P::note(UiText::t("security.unsigned.note"), 11, t));
            // Unchecked apps have no row, so their number is given below the table; without it the
            // listed apps would look like the full result.
            if (panel.unchecked > 0) {
                rows->addSpacing(6);
                rows->addWidget(cannotCheck(L10n::plural(QStringLiteral("security.unsigned.unchecked"), panel.unchecked, UiText::locale()), t));
            }
            w = t;
            break;
        }
        }
        addPanel("security.unsigned.title", "security.unsigned.subtitle", w);
    }

    // Applications of unknown origin.
    {
        const auto apps = SecurityReportModel::unknownOriginApps(m_state.installedApps());
        QWidget* w = nullptr;
        // Tests the whole list before the filtered one. Both are empty when there are no apps, and
        // the all-clear line would then speak for a check of nothing.
        if (m_state.installedApps().empty()) {
            w = cannotCheck(UiText::t("security.origin.noapps"), nullptr);
        } else if (apps.empty()) {
            w = allClear("security.origin.empty", nullptr);
        } else {
            const std::vector<P::Column> columns{{QStringLiteral("security.col.app"), 0}, {QStringLiteral("security.col.origin"), 130}};
            auto [t, rows] = table(columns);
            // Each app here has an unknown origin, so a dash takes the place of the label.
            for (const auto& app : apps)
                rows->addWidget(tableRow(columns, {cell(app.name, body, R::text), cell(QStringLiteral("\u2014"), body, R::muted)},
                                         std::nullopt));
            w = t;
        }
        addPanel("security.origin.title", "security.origin.subtitle", w);
    }

    // Available updates.
    {
        const auto panel = SecurityReportModel::updatesPanel(m_state.appUpdates());
        QWidget* w = nullptr;
        switch (panel.state) {
        // An empty update list counts as no check made, so it gets a neutral note and not the
        // all-clear line.
        case SecurityReportModel::UpdatesState::noCheck: w = P::note(UiText::t("security.updates.noscan")); break;
        case SecurityReportModel::UpdatesState::incomplete: w = cannotCheck(UiText::t("security.updates.incomplete"), nullptr); break;
        case SecurityReportModel::UpdatesState::allClear: w = allClear("security.updates.empty", nullptr); break;
        case SecurityReportModel::UpdatesState::table: {
            const std::vector<P::Column> columns{{QStringLiteral("security.col.app"), 0},
                                                 {QStringLiteral("security.col.version"), 110},
                                                 {QStringLiteral("security.col.latest"), 110}};
            auto [t, rows] = table(columns);
            const QFont mono = Typography::systemMonospaced(12);
            // Either version may be missing, and a dash then fills the cell.
            for (const auto& e : panel.rows)
                rows->addWidget(tableRow(columns,
                                         {cell(e.app.name, body, R::text), cell(e.app.version.value_or(QStringLiteral("\u2014")), mono, R::muted),
                                          cell(e.latestVersion.value_or(QStringLiteral("\u2014")), mono, R::signal)},
                                         std::nullopt));
            if (panel.someFailed) {
                rows->addSpacing(8);
                rows->addWidget(cannotCheck(UiText::t("security.updates.partial"), t));
            }
            w = t;
            break;
        }
        }
        addPanel("security.updates.title", "security.updates.subtitle", w);
    }

    // Persistent background items (the direct build reads them).
    if (m_state.services().isDirectBuild) {
        // Without the direct build the panel is left out altogether, and panelTexts() finds
        // nothing under its key.
        const auto panel = SecurityReportModel::persistencePanel(m_state.systemServices(), m_state.isLoadingSystemServices());
        QWidget* w = nullptr;
        switch (panel.state) {
        case SecurityReportModel::PersistenceState::loading: w = P::loadingRow(QStringLiteral("security.loading")); break;
        case SecurityReportModel::PersistenceState::notLoaded: w = cannotCheck(UiText::t("security.persistence.notloaded"), nullptr); break;
        case SecurityReportModel::PersistenceState::allClear: w = allClear("security.persistence.empty", nullptr); break;
        case SecurityReportModel::PersistenceState::cannotCheck: {
            QString text = UiText::t("security.persistence.unavailable");
            // The model fills the status only when services were loaded and gave no findings, so
            // it has a meaning here but not in the table or loading cases.
            const QString reason = SourceStatusText::reason(panel.status, UiText::locale());
            if (!reason.isEmpty())
                text += QLatin1Char(' ') + reason;
            w = cannotCheck(text, nullptr);
            break;
        }
        case SecurityReportModel::PersistenceState::table: {
            const std::vector<P::Column> columns{{QStringLiteral("security.col.app"), 0},
                                                 {QStringLiteral("security.col.source"), 130},
                                                 {QStringLiteral("security.col.state"), 90}};
            auto [t, rows] = table(columns);
            for (const auto& r : panel.rows) {
                // Stays null for an item that is not orphaned, which leaves its state column
                // empty.
                QWidget* badge = nullptr;
                if (r.orphaned) {
                    badge = P::symbolLine(QStringLiteral("exclamationmark.triangle.fill"), Design::color(R::danger),
                                          UiText::t("security.persistence.orphaned"), nullptr);
                    // The labels come styled by symbolLine, so the badge's smaller type, colour
                    // and single line are set afterwards.
                    for (auto* l : badge->findChildren<QLabel*>()) {
                        l->setFont(Typography::systemFont(10, QFont::Medium));
                        UiText::setColor(l, Design::color(R::danger));
                        l->setWordWrap(false);
                    }
                }
                rows->addWidget(tableRow(columns,
                                         {cell(r.name, body, r.orphaned ? R::muted : R::text), cell(UiText::t(r.sourceKey), body, R::muted),
                                          badge},
                                         r.orphaned ? std::optional<QColor>(Design::color(R::danger, 0.04)) : std::nullopt));
            }
            w = t;
            break;
        }
        }
        addPanel("security.persistence.title", "security.persistence.subtitle", w);
    }
    // Takes up the spare height, so the panels stay together at the top.
    column->addStretch(1);
    // Kept for panelTexts() to search and for the next rebuild to retire.
    m_content = content;
    m_column->addWidget(content);
    content->show(); // now, not at the next turn: the scroll view sizes from it
}

} // namespace drovenkel

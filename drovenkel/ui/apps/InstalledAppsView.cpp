/*
 * Builds the screen for the installed applications and keeps its main part in step with the
 * application state and the user's choices. A change in a picker or chip goes into m_choices, is
 * written to the current navigation entry and then triggers a rebuild, which filters the list anew
 * and shows either the list or a placeholder. A change of the applications in the state takes the
 * same rebuild, but deferred to the event loop so that several signals share one. Exports bypass
 * the filters: they copy the full list from the state and hand a job to the export object, whose
 * status signal refreshes the status row.
 */
#include "ui/apps/InstalledAppsView.h"
#include "ui/design/FlowRowLayout.h"

#include "export/ExportEngine.h"
#include "state/AppState.h"
#include "ui/apps/AppDeinstallSheet.h"
#include "ui/apps/AppScreenParts.h"
#include "ui/apps/InstalledAppList.h"
#include "ui/apps/ListExport.h"
#include "ui/design/DKResponsivePicker.h"
#include "ui/design/Design.h"
#include "ui/design/Icons.h"
#include "ui/design/ExportSavePanel.h"
#include "ui/design/IconTable.h"
#include "ui/design/FilterChipRow.h"
#include "ui/design/SharedViews.h"
#include "ui/design/SourceUnavailableView.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;
namespace P = AppScreenParts;

namespace {

// Each option carries the enum's integer as its value, which the selection handlers cast back,
// while the label is the translated raw value. The initial selection is set before the caller
// connects its handler, so it causes no write or rebuild.
template <typename E>
DKResponsivePicker* pickerOf(const QString& titleKey, const std::vector<E>& cases, E selected, QWidget* parent)
{
    std::vector<DKResponsivePicker::Option> options;
    for (const E e : cases)
        options.push_back({UiText::t(InstalledAppsModel::rawValue(e)), QVariant(int(e))});
    auto* picker = new DKResponsivePicker(titleKey, std::move(options), parent);
    picker->setSelection(QVariant(int(selected)));
    return picker;
}

} // namespace

// The order matters: widgets and layouts first, then the connections, then the restored choices,
// because restoring moves the pickers and chips and runs a rebuild that uses the header, banner
// and body layout.
InstalledAppsView::InstalledAppsView(AppState& state, QWidget* parent)
    : QWidget(parent), m_state(state), m_export(new ListExport(state, this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header: the two pickers, then the export controls at the trailing end (wrapping below
    // when the pane is narrow).
    auto* header = new QWidget(this);
    m_header = header;
    auto* headerLine = new FlowRowLayout(12, 8, header);
    headerLine->setContentsMargins(0, 0, 0, 4);
    m_usagePicker = pickerOf(QStringLiteral("apps.filter.label"), InstalledAppsModel::allUsageFilters(), m_choices.usage, header);
    m_sortPicker = pickerOf(QStringLiteral("apps.sort.label"), InstalledAppsModel::allSortOrders(), m_choices.sort, header);
    headerLine->addWidget(m_usagePicker);
    headerLine->addWidget(m_sortPicker);
    // One widget around the three export controls, so the flow layout moves them to the next line
    // together.
    m_exportControls = new QWidget(header);
    auto* exportLine = new QHBoxLayout(m_exportControls);
    exportLine->setContentsMargins(0, 0, 0, 0);
    exportLine->setSpacing(12);
    m_scriptButton = ListExport::makeButton(QStringLiteral("terminal"), UiText::t("apps.reinstall.export.button"), m_exportControls);
    exportLine->addWidget(m_scriptButton);
    m_formatMenu = new QComboBox(m_exportControls);
    // The first item added becomes current before the handler below is connected, so it has to be
    // the format m_format starts with, markdown. The item data holds the enum value, which keeps
    // lookups independent of the position.
    for (const ExportFormat f : {ExportFormat::markdown, ExportFormat::json, ExportFormat::csv})
        m_formatMenu->addItem(UiText::t(rawValue(f)), int(f));
    m_formatMenu->setMinimumWidth(110); // and as wide as its longest name at the chosen text size
    m_formatMenu->setAccessibleName(UiText::t("apps.export.format"));
    exportLine->addWidget(m_formatMenu);
    m_listButton = ListExport::makeButton(QStringLiteral("square.and.arrow.up"), UiText::t("App-Liste exportieren"), m_exportControls);
    exportLine->addWidget(m_listButton);
    headerLine->addWidget(m_exportControls);
    column->addWidget(header);
    column->addSpacing(6);

    m_originRow = makeFilterChipRow<InstalledAppsModel::OriginFilter>(
        QStringLiteral("apps.filter.origin"), InstalledAppsModel::allOriginFilters(), m_choices.origin,
        [](const InstalledAppsModel::OriginFilter& f) { return InstalledAppsModel::rawValue(f); },
        [this](const InstalledAppsModel::OriginFilter& f) {
            // The choice must be in m_choices before the two calls, as both read it from there.
            m_choices.origin = f;
            writeChoices();
            rebuild();
        },
        this);
    column->addWidget(m_originRow);
    column->addSpacing(12);

    // Export status.
    m_export->addButton(m_listButton);
    m_export->addButton(m_scriptButton);
    // Stays hidden until showStatus has a row to put in it.
    m_statusRow = new QWidget(this);
    m_statusLayout = new QVBoxLayout(m_statusRow);
    m_statusLayout->setContentsMargins(0, 0, 0, 0);
    m_statusRow->hide();
    column->addWidget(m_statusRow);
    connect(m_export, &ListExport::statusChanged, this, &InstalledAppsView::showStatus);

    // Partial access banner.
    m_banner = new P::TintedBox(R::warning, this);
    auto* bannerLine = new QHBoxLayout(m_banner);
    bannerLine->setContentsMargins(12, 12, 12, 12);
    bannerLine->setSpacing(10);
    bannerLine->addWidget(P::symbol(QStringLiteral("exclamationmark.triangle.fill"), 14, Design::color(R::warning), m_banner), 0,
                          Qt::AlignTop);
    auto* bannerText = UiText::label(UiText::t("apps.access.partial"), Typography::brandBody(12), R::text, 1.0, m_banner);
    bannerText->setWordWrap(true);
    bannerLine->addWidget(bannerText, 1);
    m_banner->hide();
    column->addWidget(m_banner);

    // The only part of the column with a stretch, so it takes the height the rows above leave
    // over.
    m_bodyLayout = new QVBoxLayout;
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_bodyLayout, 1);

    // Casts back the integer that pickerOf stored in the option.
    connect(m_usagePicker, &DKResponsivePicker::selectionChanged, this, [this](const QVariant& v) {
        m_choices.usage = InstalledAppsModel::UsageFilter(v.toInt());
        writeChoices();
        rebuild();
    });
    connect(m_sortPicker, &DKResponsivePicker::selectionChanged, this, [this](const QVariant& v) {
        m_choices.sort = InstalledAppsModel::SortOrder(v.toInt());
        writeChoices();
        rebuild();
    });
    // Only remembers the format. It does not affect the list, so there is no rebuild, and it is
    // not part of the choices kept in the navigation entry.
    connect(m_formatMenu, &QComboBox::currentIndexChanged, this,
            [this](int) { m_format = ExportFormat(m_formatMenu->currentData().toInt()); });
    connect(m_listButton, &QPushButton::clicked, this, &InstalledAppsView::exportList);
    connect(m_scriptButton, &QPushButton::clicked, this, &InstalledAppsView::exportReinstallScript);
    // Other fields of the state are ignored here. The rebuild reads scan date, access errors and
    // source status itself when it runs.
    connect(&state, &AppState::changed, this, [this](AppState::Field f) {
        using F = AppState::Field;
        if (f == F::installedApps)
            scheduleRebuild();
    });
    P::pressOnEnterBelow(this);

    // Coming back to this entry (or arriving with a context that names choices) restores them.
    const InstalledAppsModel::Choices restored = InstalledAppsModel::restore(m_state.navigation().current().context, m_choices);
    if (!(restored == m_choices))
        setChoices(restored);
    // Needed even when nothing was restored, since until the first rebuild there is no body widget
    // at all.
    rebuild();
}

// m_choices is replaced as a whole before the controls move. If moving a picker runs its handler,
// that handler then writes the complete new set and not a mix of old and new.
void InstalledAppsView::setChoices(const InstalledAppsModel::Choices& choices)
{
    m_choices = choices;
    m_usagePicker->setSelection(QVariant(int(choices.usage)));
    m_sortPicker->setSelection(QVariant(int(choices.sort)));
    // The chips were built from this same sequence, so the position found here is the chip's
    // index; OriginFilter::other, for example, is index 4.
    const auto origins = InstalledAppsModel::allOriginFilters();
    for (size_t i = 0; i < origins.size(); ++i)
        if (origins[i] == choices.origin)
            m_originRow->setSelectedIndex(int(i));
    writeChoices();
    rebuild();
}

// Captures a copy, so the function handed over does not depend on this view or on later changes to
// m_choices.
void InstalledAppsView::writeChoices()
{
    const InstalledAppsModel::Choices c = m_choices;
    m_state.navigation().updateContext([c](NavigationContext& context) { InstalledAppsModel::store(context, c); });
}

// Merges requests: three signals before the event loop runs again give one rebuild. If a direct
// rebuild comes first it clears m_pending, and the timer then finds nothing to do. With this as
// the timer's context, the call is dropped when the view is destroyed.
void InstalledAppsView::scheduleRebuild()
{
    if (m_pending)
        return;
    m_pending = true;
    QTimer::singleShot(0, this, [this] {
        if (m_pending)
            rebuild();
    });
}

// Keeps the rule that m_bodyWidget is the widget now in the body layout, and that m_list is set
// only while that widget is the list. Both branches below rely on it when they remove the old
// widget.
void InstalledAppsView::rebuild()
{
    m_pending = false;
    const auto& apps = m_state.installedApps();
    auto filtered = InstalledAppsModel::filteredApps(apps, m_choices, Date::now());
    InstalledAppsModel::BodyInput in;
    in.hasApps = !apps.empty();
    // Has to be read before the filtered applications are moved into the list model further down.
    in.hasFilteredApps = !filtered.empty();
    in.hadAccessErrors = m_state.installedAppsHadAccessErrors();
    in.hasScanDate = m_state.lastScanDate().has_value();
    in.status = m_state.installedAppsStatus();
    m_body = InstalledAppsModel::body(in);
    // No choices over a list that is not there (not on this system, no scan, none found).
    m_header->setVisible(!apps.empty());
    m_originRow->setVisible(!apps.empty());
    m_exportControls->setVisible(!apps.empty());
    // With no applications the banner stays hidden, because the body itself then reports the
    // denied access.
    m_banner->setVisible(m_state.installedAppsHadAccessErrors() && !apps.empty());

    if (m_body == InstalledAppsModel::Body::list) {
        // A placeholder is being shown, so it makes room for the list. deleteLater waits for the
        // event loop, so a rebuild started from one of the widget's own handlers does not destroy
        // it in the middle of the call.
        if (m_bodyWidget && m_bodyWidget != m_list) {
            m_bodyLayout->removeWidget(m_bodyWidget);
            m_bodyWidget->deleteLater();
            m_bodyWidget = nullptr;
        }
        // The list is created once and reused while the body stays a list; later rebuilds only
        // give its model new applications.
        if (!m_list) {
            m_list = new InstalledAppListView(m_state, this);
            m_list->setAccessibleName(UiText::t("apps.list.name"));
            connect(m_list, &InstalledAppListView::uninstallRequested, this, &InstalledAppsView::openUninstall);
            m_bodyLayout->addWidget(m_list);
        }
        m_list->show();
        m_bodyWidget = m_list;
        m_list->listModel()->setApps(std::move(filtered));
        return;
    }
    // While m_list is set it is also m_bodyWidget, so only one of the branches may run, or the
    // same widget would be removed twice. Clearing m_list makes the next list rebuild create a new
    // one.
    if (m_list) {
        m_bodyLayout->removeWidget(m_list);
        m_list->deleteLater();
        m_list = nullptr;
    } else if (m_bodyWidget) {
        m_bodyLayout->removeWidget(m_bodyWidget);
        m_bodyWidget->deleteLater();
    }
    const QString symbol = QStringLiteral("app.badge.checkmark");
    QWidget* w = nullptr;
    // The list returned above, so every other body has to set w here. A new Body value needs its
    // own case, since w is used right after the switch without a test.
    switch (m_body) {
    case InstalledAppsModel::Body::list:
        break;
    case InstalledAppsModel::Body::filteredEmpty:
        w = new EmptyStateView(symbol, std::nullopt, QStringLiteral("Keine Apps in dieser Kategorie"),
                               QStringLiteral("Wechsle den Filter oder starte einen neuen Scan."), this);
        break;
    case InstalledAppsModel::Body::accessDenied:
        w = new EmptyStateView(symbol, std::nullopt, QStringLiteral("apps.access.denied.title"),
                               QStringLiteral("apps.access.denied.detail"), this);
        break;
    case InstalledAppsModel::Body::noScan:
        w = new EmptyStateView(symbol, std::nullopt, QStringLiteral("Kein Scan vorhanden"),
                               QStringLiteral("Starte einen Scan, damit Drovenkel deine Apps findet."), this);
        break;
    case InstalledAppsModel::Body::notAvailable:
        // Passes the status through orNotChecked as body() does, so a missing status is shown as
        // the same state that led to this case.
        w = makeSourceUnavailableView(symbol, std::nullopt, SourceStatus::orNotChecked(m_state.installedAppsStatus()), this);
        break;
    case InstalledAppsModel::Body::empty:
        w = new EmptyStateView(symbol, std::nullopt, QStringLiteral("apps.empty.title"), QStringLiteral("apps.empty.detail"), this);
        break;
    }
    w->setMinimumHeight(260);
    m_bodyLayout->addWidget(w);
    m_bodyWidget = w;
}

// isHidden tells whether a widget was hidden explicitly. isVisible would also be false while the
// window itself is not yet shown.
bool InstalledAppsView::showsChoices() const { return !m_header->isHidden() && !m_originRow->isHidden(); }

// Goes through the menu so that its handler updates m_format. A format the menu does not offer
// gives index -1 and leaves the choice as it is.
void InstalledAppsView::setExportFormat(ExportFormat format)
{
    const int i = m_formatMenu->findData(int(format));
    if (i >= 0)
        m_formatMenu->setCurrentIndex(i);
}

// Exports all installed applications, not just those the filters let through. The job owns its
// copy of the list, so later changes in the state do not reach it.
void InstalledAppsView::exportList()
{
    // The format is fixed now, so name and content agree.
    const ExportFormat format = m_format;
    const ExportContext context = ExportContext::current();
    auto apps = m_state.installedApps();
    m_export->start(ExportEngine::installedAppsFileName(format, context.now),
                    [apps = std::move(apps), format, context] { return ExportEngine::installedAppsExport(apps, format, context).toUtf8(); });
}

// The chosen format plays no part here. File name and script share one context, so both use the
// same time.
void InstalledAppsView::exportReinstallScript()
{
    const ExportContext context = ExportContext::current();
    auto apps = m_state.installedApps();
    m_export->start(ExportEngine::appsReinstallScriptFileName(context.now),
                    [apps = std::move(apps), context] { return ExportEngine::appsReinstallScript(apps, context).toUtf8(); });
}

bool InstalledAppsView::isExporting() const { return m_export->isRunning(); }

QString InstalledAppsView::statusText() const { return m_export->statusText(); }

void InstalledAppsView::showStatus()
{
    // takeAt hands over the layout item, and deleting that item does not delete its widget, so
    // each is released separately.
    while (auto* item = m_statusLayout->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    QWidget* row = m_export->makeStatusRow(m_statusRow);
    if (row)
        m_statusLayout->addWidget(row);
    // Without a status row to show, the container is hidden so that it takes no space in the
    // column.
    m_statusRow->setVisible(row != nullptr);
}

// The footprint is passed on unchanged, so an absent one stays distinct from a present but empty
// list of locations.
void InstalledAppsView::openUninstall(const AppUsageInfo& app, const std::optional<std::vector<AppDataLocation>>& footprint)
{
    AppDeinstallSheet::present(m_state, app, footprint, this);
}

} // namespace drovenkel

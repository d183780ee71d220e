/*
 * Builds the package screen from the AppState and replaces its body whenever the packages, the
 * status, the scan date, the filter, the order or the export status change. rebuild asks
 * PackageManagerModel for counts and body kind, retires the old content and makes the new; most
 * signals reach it through scheduleRebuild, which folds several requests into one run. Filter,
 * order, export format and row memory belong to the view and not to the replaced widgets, so they
 * outlast a rebuild. Exports work on a copy of the whole list, and the sheet opened for a package
 * reports back into the row memory.
 */
#include "ui/apps/PackageManagerView.h"

#include "analysis/cleanup/HomebrewScanner.h"
#include "export/ExportEngine.h"
#include "l10n/L10n.h"
#include "state/AppState.h"
#include "ui/apps/AppScreenParts.h"
#include "ui/apps/HomebrewDeinstallSheet.h"
#include "ui/apps/ListExport.h"
#include "ui/apps/PackageList.h"
#include "ui/design/DKResponsivePicker.h"
#include "ui/design/Design.h"
#include "ui/design/ExportSavePanel.h"
#include "ui/design/IconTable.h"
#include "ui/design/Icons.h"
#include "ui/design/SandboxPanel.h"
#include "ui/design/SharedViews.h"
#include "ui/design/SourceUnavailableView.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;
namespace P = AppScreenParts;

namespace {

// One probe for the whole process, handed out by reference so that setOtherManagers can replace
// it. The pair holds MacPorts first, then Nix.
PackageManagerView::OtherManagers& otherManagersProbe()
{
    static PackageManagerView::OtherManagers probe = [] {
        const HomebrewScanner scanner;
        return std::pair<bool, bool>{scanner.isMacPortsInstalled(), scanner.isNixInstalled()};
    };
    return probe;
}

} // namespace

// ---- screen

void PackageManagerView::setOtherManagers(OtherManagers probe)
{
    // An empty function brings the real scanner back, since calling an empty std::function would
    // throw. A view already open shows the new answer at its next rebuild, which asks the probe
    // again.
    otherManagersProbe() = probe ? std::move(probe) : OtherManagers([] {
        const HomebrewScanner scanner;
        return std::pair<bool, bool>{scanner.isMacPortsInstalled(), scanner.isNixInstalled()};
    });
}

PackageManagerView::PackageManagerView(AppState& state, QWidget* parent)
    : QWidget(parent), m_state(state), m_rows(new PackageRowMemory(state, this)), m_export(new ListExport(state, this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    auto* header = new QHBoxLayout;
    m_header = UiText::label(QString(), Typography::brandBody(12), R::muted, 1.0, this);
    header->addWidget(m_header, 1, Qt::AlignTop);
    m_sortMenu = new QComboBox(this);
    // The first entry added becomes the current one. It is size, the initial value of m_sort, so
    // menu and member agree from the start.
    for (const auto s : PackageManagerModel::allSortOrders())
        m_sortMenu->addItem(UiText::t(PackageManagerModel::rawValue(s)), int(s));
    m_sortMenu->setMinimumWidth(140); // and as wide as its longest choice at the chosen text size
    m_sortMenu->setAccessibleName(UiText::t("packages.sort.label"));
    header->addWidget(m_sortMenu, 0, Qt::AlignTop);
    column->addLayout(header);
    // Holds the place between the header and the note; rebuild swaps the single content widget
    // inside it.
    m_body_layout = new QVBoxLayout;
    m_body_layout->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_body_layout);

    m_noteBox = new QWidget(this);
    auto* noteLine = new QHBoxLayout(m_noteBox);
    noteLine->setContentsMargins(12, 8, 12, 8);
    noteLine->setSpacing(8);
    noteLine->addWidget(P::symbol(QStringLiteral("info.circle"), 11, Design::color(R::muted), m_noteBox));
    m_note = UiText::label(QString(), Typography::brandBody(11), R::muted, 1.0, m_noteBox);
    m_note->setWordWrap(true);
    noteLine->addWidget(m_note, 1);
    column->addWidget(m_noteBox);
    column->addStretch(1);

    // Connected only after the menu is filled: adding the first entry already changes the current
    // index, and rebuild would then run before the note widgets exist.
    connect(m_sortMenu, &QComboBox::currentIndexChanged, this, [this](int) {
        m_sort = PackageManagerModel::SortOrder(m_sortMenu->currentData().toInt());
        rebuild();
    });
    connect(&state, &AppState::changed, this, [this](AppState::Field f) {
        // A scan that finds nothing leaves the (empty) list as it was: its date and status say
        // that it looked.
        if (f == AppState::Field::homebrewPackages || f == AppState::Field::homebrewStatus || f == AppState::Field::lastScanDate)
            scheduleRebuild();
    });
    // The export's status row is made inside rebuild, so a new status shows only once the body is
    // built again.
    connect(m_export, &ListExport::statusChanged, this, &PackageManagerView::scheduleRebuild);
    rebuild();
}

// Several changes in one turn of the event loop, such as a scan setting packages, status and date,
// cost one rebuild. The timer has the view as its context, so it does not fire after the view is
// gone.
void PackageManagerView::scheduleRebuild()
{
    if (m_pending)
        return;
    m_pending = true;
    QTimer::singleShot(0, this, [this] {
        // A direct rebuild in the meantime clears the flag, and this run then has nothing left to
        // do.
        if (m_pending)
            rebuild();
    });
}

// These three ask isHidden, the widget's own flag, because isVisible stays false until the window
// is shown; the answers therefore hold for a view that was never on screen.
QString PackageManagerView::headerText() const { return m_header->isHidden() ? QString() : m_header->text(); }
bool PackageManagerView::showsSortOrder() const { return !m_sortMenu->isHidden(); }
QString PackageManagerView::noteText() const { return m_noteBox->isVisible() || !m_noteBox->isHidden() ? m_note->text() : QString(); }

// Rebuilds at once, so list() is already the new list on return. A list pointer taken before the
// call is about to be deleted and must not be kept.
void PackageManagerView::setFilter(PackageManagerModel::Filter filter)
{
    m_filter = filter;
    rebuild();
}

// Goes through the menu, whose signal sets m_sort and rebuilds. Choosing the order that is already
// current sends no signal and leaves the list as it is.
void PackageManagerView::setSortOrder(PackageManagerModel::SortOrder sort)
{
    const int i = m_sortMenu->findData(int(sort));
    if (i >= 0)
        m_sortMenu->setCurrentIndex(i);
}

// Counts from the next export on; the format menu takes it over when rebuild makes a new one.
void PackageManagerView::setExportFormat(ExportFormat format) { m_format = format; }

void PackageManagerView::rebuild()
{
    // Cleared first: this run answers the waiting request, and a change signalled while it runs
    // can still schedule another.
    m_pending = false;
    const auto& packages = m_state.homebrewPackages();
    const PackageManagerModel::Counts c = PackageManagerModel::counts(packages);
    const QLocale locale = UiText::locale();
    m_header->setText(QStringList{L10n::plural(QStringLiteral("packages.subtitle.total"), c.total, locale),
                                  L10n::plural(QStringLiteral("packages.subtitle.formulae"), c.formulae, locale),
                                  L10n::plural(QStringLiteral("packages.subtitle.casks"), c.casks, locale)}
                          .join(QStringLiteral(" · ")));
    const auto [macPorts, nix] = otherManagersProbe()();
    const QString others = PackageManagerModel::otherManagers(macPorts, nix);
    m_note->setText(L10n::format(UiText::t("packages.other.detected"), {others}));
    m_noteBox->setHidden(others.isEmpty());

    const bool hasScanDate = m_state.lastScanDate().has_value();
    m_body = PackageManagerModel::body(m_state.services().isDirectBuild, !packages.empty(), hasScanDate, m_state.homebrewStatus());
    const bool countsAndOrder = PackageManagerModel::showsCountsAndOrder(!packages.empty(), hasScanDate, m_state.homebrewStatus());
    m_header->setVisible(countsAndOrder);
    m_sortMenu->setVisible(countsAndOrder);
    // Hidden and out of the layout at once, so old and new content never show together. Deletion
    // waits for the event loop, because a call into one of the old widgets may still be running.
    if (m_content) {
        m_content->hide();
        m_body_layout->removeWidget(m_content);
        m_content->deleteLater();
    }
    // The list lived in the old content. It stays null for every body but the list, so callers of
    // list() must check.
    m_list = nullptr;
    const QString symbol = QStringLiteral("shippingbox");
    QWidget* w = nullptr;
    switch (m_body) {
    case PackageManagerModel::Body::storeBuild:
        w = makeSandboxPanel(QStringLiteral("packages.sandbox.title"), QStringLiteral("packages.sandbox.detail"), this);
        break;
    case PackageManagerModel::Body::noScan:
        w = new EmptyStateView(symbol, std::nullopt, QStringLiteral("packages.empty.noscan.title"),
                               QStringLiteral("packages.empty.noscan.hint"), this);
        break;
    case PackageManagerModel::Body::notChecked:
        w = new EmptyStateView(symbol, std::nullopt, QStringLiteral("packages.notchecked.title"),
                               QStringLiteral("packages.notchecked.hint"), this);
        break;
    case PackageManagerModel::Body::notAvailable:
        // The status can be dereferenced here, as body() gives notAvailable only after finding
        // one.
        w = makeSourceUnavailableView(symbol, std::nullopt, *m_state.homebrewStatus(), this);
        break;
    case PackageManagerModel::Body::empty:
        w = new EmptyStateView(symbol, std::nullopt, QStringLiteral("Kein Homebrew gefunden"),
                               QStringLiteral("Homebrew ist nicht unter /opt/homebrew oder /usr/local installiert."), this);
        break;
    case PackageManagerModel::Body::list: {
        w = new QWidget(this);
        auto* col = new QVBoxLayout(w);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(12);
        std::vector<DKResponsivePicker::Option> options;
        for (const auto f : PackageManagerModel::allFilters())
            options.push_back({UiText::t(PackageManagerModel::rawValue(f)), int(f)});
        auto* filter = new DKResponsivePicker(QStringLiteral("Filter"), options, w);
        // Set before the connection below, so showing the current filter cannot schedule another
        // rebuild.
        filter->setSelection(int(m_filter));
        connect(filter, &DKResponsivePicker::selectionChanged, this, [this](const QVariant& v) {
            m_filter = PackageManagerModel::Filter(v.toInt());
            // The picker sending this signal is part of the content that rebuild retires, so the
            // rebuild waits until the signal has returned.
            scheduleRebuild();
        });
        col->addWidget(filter, 0, Qt::AlignLeft);
        auto* exportLine = new QHBoxLayout;
        exportLine->setSpacing(8);
        auto* formats = new QComboBox(w);
        for (const auto f : {ExportFormat::markdown, ExportFormat::json, ExportFormat::csv, ExportFormat::brewfile})
            formats->addItem(UiText::t(rawValue(f)), int(f));
        // Selected before the connection as well: filling the menu makes its first entry current,
        // which would otherwise overwrite m_format.
        formats->setCurrentIndex(formats->findData(int(m_format)));
        formats->setMinimumWidth(110); // and as wide as its longest name at the chosen text size
        formats->setAccessibleName(UiText::t("packages.export.format"));
        connect(formats, &QComboBox::currentIndexChanged, this, [this, formats](int) { m_format = ExportFormat(formats->currentData().toInt()); });
        exportLine->addWidget(formats);
        auto* listButton = ListExport::makeButton(QStringLiteral("square.and.arrow.up"), UiText::t("Paket-Liste exportieren"), w);
        connect(listButton, &QPushButton::clicked, this, &PackageManagerView::exportList);
        exportLine->addWidget(listButton);
        auto* scriptButton = ListExport::makeButton(QStringLiteral("terminal"), UiText::t("Reinstall-Skript"), w);
        connect(scriptButton, &QPushButton::clicked, this, &PackageManagerView::exportReinstallScript);
        exportLine->addWidget(scriptButton);
        exportLine->addStretch(1);
        // The buttons are new with each list body while m_export stays, so they are registered
        // again every time.
        m_export->addButton(listButton);
        m_export->addButton(scriptButton);
        col->addLayout(exportLine);
        // Without a status to show there is no row, and the layout gets none.
        if (auto* status = m_export->makeStatusRow(w))
            col->addWidget(status);
        const auto shown = PackageManagerModel::displayedPackages(packages, m_filter, m_sort);
        // The new list reads the view's own row memory, so rows opened before the rebuild are open
        // again.
        m_list = new PackageListView(*m_rows);
        m_list->setAccessibleName(UiText::t("Pakete"));
        m_list->listModel()->setPackages(shown);
        connect(m_list, &PackageListView::removeRequested, this, &PackageManagerView::openSheet);
        auto* panel = new PanelBox(QStringLiteral("Pakete"), std::nullopt, m_list, nullptr, w);
        // Counts the rows shown, not all packages: with five packages and one cask among them, the
        // cask filter gives 1 here while the header still says 5.
        panel->setSubtitleText(L10n::packageCount(qint64(shown.size()), UiText::locale()));
        col->addWidget(panel);
        P::pressOnEnterBelow(w);
        break;
    }
    }
    // Each Body value has a case that assigns w; a new value without one would arrive here as
    // null.
    m_body_layout->addWidget(w);
    m_content = w;
}

void PackageManagerView::exportList()
{
    // The format of the press names the file and makes its content.
    const ExportFormat format = m_format;
    // Taken once, so that the file name and the content share the same time.
    const ExportContext context = ExportContext::current();
    // The whole list, whatever the filter shows. The job owns this copy, so a scan that replaces
    // the packages meanwhile does not change what is written.
    auto packages = m_state.homebrewPackages();
    m_export->start(ExportEngine::homebrewFileName(format, context.now), [packages = std::move(packages), format, context] {
        return ExportEngine::homebrewExport(packages, format, context).toUtf8();
    });
}

void PackageManagerView::exportReinstallScript()
{
    // As in exportList, one context and an own copy; the chosen export format plays no part in the
    // script.
    const ExportContext context = ExportContext::current();
    auto packages = m_state.homebrewPackages();
    m_export->start(ExportEngine::homebrewScriptFileName(context.now),
                    [packages = std::move(packages), context] { return ExportEngine::homebrewReinstallScript(packages, context).toUtf8(); });
}

bool PackageManagerView::isExporting() const { return m_export->isRunning(); }

QString PackageManagerView::statusText() const { return m_export->statusText(); }

void PackageManagerView::openSheet(const HomebrewPackage& package)
{
    // Counted over all packages and not just the filtered ones. If wget and ffmpeg both list
    // openssl@3, its sheet gets 2; a package nobody lists gets the default 0.
    const auto counts = PackageManagerModel::dependentCounts(m_state.homebrewPackages());
    // The row and the sheet look for the same data: what one found the other shows, and what
    // the sheet moved to the Trash leaves the row at once.
    auto* sheet = HomebrewDeinstallSheet::present(m_state, package, counts.value(package.name, 0), this, m_rows->footprint(package));
    QPointer<HomebrewDeinstallSheet> from(sheet);
    // The package is captured by value, as the reference is sure to live only for this call. An
    // answer without items becomes a present but empty list, meaning searched and nothing found;
    // no answer becomes nullopt. The row memory is the context, so the connection ends with it.
    connect(sheet, &HomebrewDeinstallSheet::footprintSearched, m_rows, [this, from, package](bool answered) {
        if (from)
            m_rows->takeAnswer(package, answered ? std::optional(from->choice().items) : std::nullopt);
    });
    connect(sheet, &HomebrewDeinstallSheet::trashed, m_rows, &PackageRowMemory::forgetTrashed);
}

} // namespace drovenkel

/*
 * Shows the virtual-machine inventory as a body widget that is thrown away and built again on each
 * pass. Watched state fields and filter changes go to m_rebuild, which calls rebuild(); that reads
 * the inventory, derives a VMOverviewPresentation and lays out summary, hint and sections from it.
 * Between passes the view keeps little more than the chosen filter and pointers to the current
 * body and picker. Actions go back through AppState, as analysis, cancelling or navigation, and no
 * widget is patched in place.
 */
#include "ui/vm/VirtualMachinesView.h"

#include "l10n/L10n.h"
#include "state/AppState.h"
#include "ui/design/DKResponsivePicker.h"
#include "ui/design/DeferredRebuild.h"
#include "ui/design/Design.h"
#include "ui/design/PanelParts.h"
#include "ui/design/RoundedPanel.h"
#include "ui/design/ElidedLabel.h"
#include "ui/design/Icons.h"
#include "ui/design/PathActions.h"
#include "ui/design/SharedViews.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"
#include "ui/design/FlowRowLayout.h"
#include "ui/design/WrappingLabel.h"
#include "ui/vm/VMScreenModel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;

namespace {

// Tiles, storage rows and cards share this formatting, so their sizes read alike in the
// interface's locale.
QString listSizeText(qint64 bytes) { return L10n::vmSize(bytes, UiText::locale()); }

// Serves loose disks and provider storage alike, since VMScreenModel::row() has reduced both to a
// StorageRow. The row belongs to `parent`; the caller still has to add it to a layout.
QWidget* storageRow(const VMScreenModel::StorageRow& r, QWidget* parent)
{
    auto* row = new RoundedPanel(Design::color(R::panel, 0.7), QColor(), 14, parent);
    row->setObjectName(QStringLiteral("vm-storage-row"));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(12, 12, 12, 12);
    h->setSpacing(12);
    h->addWidget(new IconView(DKIcon::disk, 18, Design::color(R::muted), row));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // Eliding in the middle keeps both the start of a long file name and its extension visible.
    auto* title = new ElidedLabel(r.title, Qt::ElideMiddle, Design::color(R::text), row);
    title->setFont(Typography::brandBody(13));
    texts->addWidget(title);
    texts->addWidget(wrappingLabel(r.subtitle, Typography::brandBody(11), R::muted, 1.0, row));
    h->addLayout(texts, 1);
    h->addWidget(UiText::label(listSizeText(r.size), Typography::brandMono(12), R::text, 1.0, row));
    // A row without a URL has no file to act on, so it ends with its size.
    if (r.url)
        h->addWidget(new PathActions(r.url->toLocalFile(), r.url, row));
    return row;
}

// The returned layout has no owner until the caller adds it to another layout; its labels already
// belong to `parent`. `count` is what the caller lists below, so for machines it is the filtered
// number, not the inventory's total.
QHBoxLayout* sectionHeader(const char* key, size_t count, QWidget* parent)
{
    auto* h = new QHBoxLayout;
    h->setSpacing(8);
    h->addWidget(UiText::label(UiText::t(key), Typography::brandDisplay(15, QFont::Bold), R::text, 1.0, parent));
    h->addWidget(UiText::label(QString::number(count), Typography::brandMono(11), R::muted, 1.0, parent));
    h->addStretch(1);
    return h;
}

} // namespace

// The order matters: rebuild() adds to m_column and calls m_rebuild, so both must exist before the
// first pass. That pass runs directly, which gives the view a body by the time the constructor
// returns.
VirtualMachinesView::VirtualMachinesView(AppState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    using F = AppState::Field;
    m_rebuild = new DeferredRebuild(state, {F::vmInventory, F::storedProfilePreferences, F::isAnalyzingVMs, F::isVMInventoryAnalyzed},
                                    this, [this] { rebuild(); });
    // An inventory that is already analyzed is shown as it is, so returning to this screen does
    // not start the work again.
    if (!state.isVMInventoryAnalyzed())
        state.analyzeVMInventory();
    rebuild();
}

VirtualMachinesView::~VirtualMachinesView()
{
    // The state is used even here, so the AppState must outlive the view.
    m_state.cancelVMAnalysis(AppState::VMAnalysisKind::inventory);
}

// The picker reports its change from inside its own signal, and a rebuild replaces the body that
// holds that picker. The rebuild is therefore scheduled, not run here; until it happens, filter()
// already gives the new value while the cards still show the old selection.
void VirtualMachinesView::setFilter(VMOverviewFilter filter)
{
    m_filter = filter;
    m_rebuild->schedule();
}

// Relies on the object name and the tag that makeCard() gives each button. Titles need not be
// unique, so this lookup cannot tell two machines of the same title apart.
QAbstractButton* VirtualMachinesView::openButton(const QString& title) const
{
    return taggedButton(m_body, QStringLiteral("vm-open"), title);
}

// Counts the cards in the current body, so machines hidden by the filter are left out and an empty
// inventory gives 0.
int VirtualMachinesView::machineCards() const
{
    return m_body ? int(m_body->findChildren<QWidget*>(QStringLiteral("vm-card")).size()) : 0;
}

void VirtualMachinesView::rebuild()
{
    // Direct calls, such as the constructor's, pass here as well as scheduled ones, so m_rebuild
    // is told of each pass.
    m_rebuild->settle();
    retireBody(m_body, m_column);
    // The old picker was part of the retired body. Clearing the pointer before the early return
    // below keeps showsFilterPicker() false when no new picker is made.
    m_picker = nullptr;
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_body = body;
    m_column->addWidget(body);
    const VMInventory& inventory = m_state.vmInventory();
    // With nothing to list, the message takes the whole body: no summary, filter, hint or cancel
    // button is built.
    if (inventory.isEmpty()) {
        column->addWidget(new EmptyStateView(QStringLiteral("internaldrive"), std::nullopt, QStringLiteral("vm.empty.title"),
                                             QStringLiteral("vm.empty.subtitle"), body),
                          1);
        return;
    }
    const VMOverviewPresentation presentation(inventory, m_state.storedProfilePreferences());
    const VMOverviewMetrics metrics = presentation.metrics();

    // Summary and filter.
    auto* header = new QWidget(body);
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(20, 14, 20, 14);
    headerColumn->setSpacing(12);
    auto* grid = new QHBoxLayout;
    grid->setSpacing(16);
    // Counts and sizes become text here, so the loop below can treat the tiles alike; the equal
    // stretch there gives each the same share of the width.
    const std::pair<const char*, QString> tiles[] = {
        {"vm.summary.count", QString::number(metrics.machineCount)},
        {"vm.summary.providers", QString::number(metrics.providerCount)},
        {"vm.summary.total", listSizeText(metrics.totalAllocatedSize)},
        {"vm.summary.disks", listSizeText(metrics.diskAllocatedSize)},
        {"vm.summary.snapshots", listSizeText(metrics.snapshotAllocatedSize)},
    };
    for (const auto& [key, value] : tiles) {
        auto* t = new QVBoxLayout;
        t->setSpacing(3);
        t->addWidget(UiText::label(UiText::t(key), Typography::brandBody(11), R::muted, 1.0, header));
        t->addWidget(UiText::label(value, Typography::brandDisplay(17, QFont::Bold), R::text, 1.0, header));
        grid->addLayout(t, 1);
    }
    if (metrics.issueCount > 0) {
        auto* issues = new QWidget(header);
        issues->setObjectName(QStringLiteral("vm-issues"));
        // The mark is just an icon and a number, so its meaning has to come from the accessible
        // name and the tooltip.
        issues->setAccessibleName(UiText::t("vm.summary.issues"));
        issues->setToolTip(UiText::t("vm.summary.issues"));
        auto* i = new QHBoxLayout(issues);
        i->setContentsMargins(0, 0, 0, 0);
        i->setSpacing(4);
        auto* icon = new IconView(issues);
        icon->setSymbol(QStringLiteral("exclamationmark.triangle"));
        icon->setColor(Design::color(R::warning));
        icon->setIconSize(12);
        i->addWidget(icon);
        i->addWidget(UiText::label(QString::number(metrics.issueCount), Typography::brandMono(11), R::warning, 1.0, issues));
        grid->addWidget(issues, 0, Qt::AlignBottom);
    }
    headerColumn->addLayout(grid);
    if (presentation.showsFilter()) {
        std::vector<DKResponsivePicker::Option> options;
        // The order here is the order offered. Each filter travels as an int inside a QVariant and
        // is cast back in the selectionChanged handler, so both ends must use the same conversion.
        for (const auto f : {VMOverviewFilter::all, VMOverviewFilter::userManaged, VMOverviewFilter::managed,
                             VMOverviewFilter::containerBackend, VMOverviewFilter::missingReferences})
            options.push_back({UiText::t(QStringLiteral("vm.filter.") + rawValue(f)), QVariant(int(f))});
        auto* picker = new DKResponsivePicker(QStringLiteral("vm.filter.label"), std::move(options), header);
        // Set before the signal is connected, so restoring the choice cannot call setFilter() and
        // schedule another rebuild.
        picker->setSelection(QVariant(int(m_filter)));
        connect(picker, &DKResponsivePicker::selectionChanged, this,
                [this](const QVariant& v) { setFilter(static_cast<VMOverviewFilter>(v.toInt())); });
        headerColumn->addWidget(picker);
        m_picker = picker;
    }
    column->addWidget(header);
    column->addWidget(dividerLine(body));

    // Hint row with the running analysis.
    auto* hint = new QWidget(body);
    auto* h = new QHBoxLayout(hint);
    h->setContentsMargins(20, 10, 20, 10);
    h->setSpacing(10);
    auto* info = new IconView(hint);
    info->setSymbol(QStringLiteral("info.circle"));
    info->setColor(Design::color(R::muted));
    info->setIconSize(13);
    h->addWidget(info, 0, Qt::AlignTop);
    auto* hintText = UiText::label(UiText::t("vm.readonly.hint"), Typography::brandBody(12), R::muted, 1.0, hint);
    hintText->setWordWrap(true);
    h->addWidget(hintText, 1);
    // isAnalyzingVMs is among the fields m_rebuild watches, so the bar and the cancel button come
    // and go with a rebuild.
    if (m_state.isAnalyzingVMs()) {
        auto* progress = new QProgressBar(hint);
        // A range from 0 to 0 turns the bar into a busy indicator, as no share of the work is
        // given here.
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setFixedSize(40, 6);
        h->addWidget(progress, 0, Qt::AlignVCenter);
        auto* cancel = makeSecondaryButton(UiText::t("analysis.cancel"), hint);
        cancel->setObjectName(QStringLiteral("vm-cancel"));
        connect(cancel, &QAbstractButton::clicked, this, [this] { m_state.cancelVMAnalysis(AppState::VMAnalysisKind::inventory); });
        h->addWidget(cancel);
    }
    column->addWidget(hint);
    column->addWidget(dividerLine(body));

    // Sections in the profile's order.
    auto* scroll = new QScrollArea(body);
    // The page follows the viewport's width and there is no horizontal scroll bar, so rows have to
    // elide or wrap; content that insists on more width would be cut off.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new QWidget(scroll);
    auto* list = new QVBoxLayout(page);
    list->setContentsMargins(20, 20, 20, 20);
    list->setSpacing(18);
    const auto level = presentation.detailLevel();
    for (const auto section : presentation.sections()) {
        switch (section) {
        case VMOverviewSection::machines: {
            // m_filter itself is not changed when the picker is hidden, so the earlier choice
            // applies again once the picker returns.
            const auto machines = presentation.machines(VMScreenModel::effectiveFilter(m_filter, presentation));
            // A filter that matches nothing drops the header too. The break leaves the switch
            // only, and the loop goes on to the next section.
            if (machines.empty())
                break;
            list->addLayout(sectionHeader("vm.section.machines", machines.size(), page));
            for (const auto& m : machines)
                list->addWidget(makeCard(m, level, page));
            break;
        }
        case VMOverviewSection::unassignedDisks:
            if (inventory.unassignedDisks.empty())
                break;
            list->addLayout(sectionHeader("vm.section.unassigned", inventory.unassignedDisks.size(), page));
            for (const auto& d : inventory.unassignedDisks)
                list->addWidget(storageRow(VMScreenModel::row(d), page));
            break;
        case VMOverviewSection::providerStorage:
            if (inventory.providerStorage.empty())
                break;
            list->addLayout(sectionHeader("vm.section.providerStorage", inventory.providerStorage.size(), page));
            for (const auto& s : inventory.providerStorage)
                list->addWidget(storageRow(VMScreenModel::row(s), page));
            break;
        }
    }
    // Takes the spare height, so a short list stays at the top instead of spreading out.
    list->addStretch(1);
    scroll->setWidget(page);
    scroll->viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget() turns this property on for the page, so it has to be switched off
    // after that call.
    page->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
}

// Facts are optional, and each gets a label only when it has a value: with the architecture known
// but not the operating system, the badges are provider, classification and architecture. `level`
// decides only whether the line of disk and snapshot counts appears.
QWidget* VirtualMachinesView::makeCard(const VirtualMachine& m, VMOverviewDetailLevel level, QWidget* parent)
{
    auto* card = new RoundedPanel(Design::color(R::panel), Design::color(R::divider), 14, parent);
    card->setObjectName(QStringLiteral("vm-card"));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(12);
    row->addWidget(new IconView(VMScreenModel::guestIcon(m), 20, Design::color(R::accent), card));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    // The same text labels the card and tags its button, so openButton() finds a machine by the
    // title on screen.
    const QString title = VMScreenModel::title(m);
    auto* name = new ElidedLabel(title, Qt::ElideMiddle, Design::color(R::text), card);
    name->setFont(Typography::brandBody(13));
    texts->addWidget(name);
    // The facts continue on a second line where the card is narrow, instead of widening it.
    auto* badges = new FlowRowLayout(8, 2);
    badges->addWidget(UiText::label(VMScreenModel::providerName(m.provider), Typography::brandBody(11), R::muted, 1.0, card));
    badges->addWidget(UiText::label(UiText::t(QStringLiteral("vm.classification.") + rawValue(m.classification)),
                                    Typography::brandBody(10), R::accent, 1.0, card));
    if (const auto& os = m.facts.operatingSystem.value())
        badges->addWidget(UiText::label(*os, Typography::brandBody(11), R::muted, 1.0, card));
    if (const auto& arch = m.facts.architecture.value())
        badges->addWidget(UiText::label(*arch, Typography::brandMono(10), R::muted, 1.0, card));
    texts->addLayout(badges);
    if (level != VMOverviewDetailLevel::basic)
        texts->addWidget(UiText::label(L10n::vmDisksAndSnapshots(qint64(m.disks.size()), qint64(m.snapshots.size()), UiText::locale()),
                                       Typography::brandMono(10), R::muted, 1.0, card));
    if (const auto& state = m.facts.state.value())
        texts->addWidget(UiText::label(UiText::t(QStringLiteral("vm.state.") + rawValue(*state)), Typography::brandBody(10), R::muted,
                                       1.0, card));
    if (const auto& started = m.facts.lastStarted.value())
        texts->addWidget(UiText::label(L10n::lastStarted(*started, UiText::locale()), Typography::brandBody(10), R::muted, 1.0, card));
    row->addLayout(texts, 1);
    row->addWidget(UiText::label(listSizeText(m.allocatedSize()), Typography::brandMono(12), R::text, 1.0, card));
    auto* open = makeSecondaryButton(UiText::t("vm.detail.open"), card);
    open->setObjectName(QStringLiteral("vm-open"));
    tagButton(open, title);
    // `m` is an element of a list local to rebuild() and is gone when a click arrives, so the
    // handler keeps its own copy of the identifier.
    const QString id = m.id.rawValue;
    connect(open, &QAbstractButton::clicked, this, [this, id] {
        m_state.navigate(NavigationTarget::fromSection(AppSection::virtualMachines, NavigationDetailTarget::virtualMachine(id)),
                         NavigationSource::report);
    });
    row->addWidget(open);
    // A machine without a package has no path to offer, so its card ends with the open button.
    if (m.package)
        row->addWidget(new PathActions(m.package->url.toLocalFile(), m.package->url, card));
    return card;
}

} // namespace drovenkel

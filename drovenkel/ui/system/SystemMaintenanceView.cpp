/*
 * Draws the hub as a two-column grid of clickable cards, built from the tile list that
 * SystemMaintenanceModel derives from AppState. rebuild() retires the old page and makes a new one
 * from scratch, both for the constructor and as the callback given to DeferredRebuild. tile()
 * finds a card of the current page by its id, and a click passes the tile's section to
 * AppState::navigate(). Keyboard focus is carried over by id, because each rebuild makes new
 * cards.
 */
#include "ui/system/SystemMaintenanceView.h"

#include "state/AppState.h"
#include "ui/design/DeferredRebuild.h"
#include "ui/design/StatCard.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"
#include "ui/system/SystemMaintenanceModel.h"

#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;

namespace {
// All tiles share this object name, and the id property below tells them apart; tile() and
// rebuild() depend on both.
constexpr const char* kTileName = "maintenance-tile";
constexpr const char* kTileID = "maintenanceTileID";
} // namespace

SystemMaintenanceView::SystemMaintenanceView(AppState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    using F = AppState::Field;
    // Must exist before the first rebuild(), which calls settle() on it. The list names the state
    // behind the tiles: a tile that starts to depend on another field needs that field added here.
    m_rebuild = new DeferredRebuild(
        state,
        {F::lastScanDate, F::lastScanRoot, F::junkCategories, F::junkStatuses, F::duplicateGroups, F::projectFinds,
         F::storageSources, F::appRemnants, F::appRemnantsStatus, F::homebrewPackages, F::homebrewStatus,
         F::downloadEntries, F::downloadsStatus, F::browserEntries, F::browserStatus, F::mailEntries,
         F::mailAnalysisState, F::mailStatus, F::iosBackupEntries, F::iosBackupAnalysisState, F::iosBackupSourceStatus,
         F::backupEntries, F::backupScanInProgress, F::backupScanError, F::hasCompletedBackupAnalysis,
         F::backupSourceStatuses, F::vmEntries, F::apfsSnapshotGroups, F::softwareUpdates, F::softwareUpdatesStatus},
        this, [this] { rebuild(); });
    rebuild();
}

StatCard* SystemMaintenanceView::tile(const QString& id) const
{
    if (!m_body)
        return nullptr;
    // Looks below the current page only, so a card of an earlier page is not handed out.
    for (auto* card : m_body->findChildren<StatCard*>(QString::fromLatin1(kTileName)))
        if (card->property(kTileID).toString() == id)
            return card;
    return nullptr;
}

void SystemMaintenanceView::rebuild()
{
    m_rebuild->settle();
    // Keyboard users keep their place when the figures change under them.
    QString focused;
    // Read before the page is retired. focusWidget() can name a card that merely had the focus
    // last, so hasFocus() has to confirm it; otherwise the id stays empty and no focus is moved.
    if (m_body)
        if (auto* card = qobject_cast<StatCard*>(focusWidget()); card && card->hasFocus())
            focused = card->property(kTileID).toString();
    retireBody(m_body, m_column);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new QWidget(scroll);
    page->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(20);
    auto* intro = UiText::label(UiText::t("maintenance.intro"), Typography::brandBody(13), R::muted, 1.0, page);
    intro->setWordWrap(true);
    column->addWidget(intro);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(12);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    const QLocale locale = UiText::locale();
    const QString hint = UiText::t("accessibility.maintenance.tile.hint");
    StatCard* refocus = nullptr;
    int index = 0;
    for (const auto& t : SystemMaintenanceModel::tiles(m_state, m_state.services().isDirectBuild)) {
        StatCardContent content;
        content.icon = t.icon;
        content.iconRole = t.status == SystemMaintenanceModel::TileStatus::figure ? R::signal : R::muted;
        content.value = SystemMaintenanceModel::valueText(t, locale);
        content.label = UiText::t(t.labelKey);
        if (const QString detail = SystemMaintenanceModel::detailText(t, locale); !detail.isEmpty())
            content.detail = detail;
        content.detailRole = R::muted;
        content.detailIsSentence = true;
        const AppSection section = t.section;
        // The section is captured by value, because t refers into a vector that is gone after the
        // loop, while the click comes later.
        auto* card = new StatCard(content, [this, section] {
            m_state.navigate(NavigationTarget::fromSection(section), NavigationSource::dashboard);
        }, page);
        card->setObjectName(QString::fromLatin1(kTileName));
        card->setProperty(kTileID, t.id);
        card->setAccessibleDescription(hint);
        if (t.id == focused)
            refocus = card;
        // Two cards per row: index 2 lands in row 1, column 0, and index 3 in row 1, column 1.
        grid->addWidget(card, index / 2, index % 2);
        ++index;
    }
    column->addLayout(grid);
    column->addStretch(1);
    scroll->setWidget(page);
    scroll->viewport()->setAutoFillBackground(false);
    m_body = scroll;
    m_column->addWidget(scroll);
    if (refocus)
        refocus->setFocus(Qt::OtherFocusReason);
}

} // namespace drovenkel

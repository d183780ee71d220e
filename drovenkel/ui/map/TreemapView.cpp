/*
 * Shows the storage map as a treemap or a sunburst and moves between its levels. Drilling, going
 * up and switching the rendering change the stored position or mode first and then call rebuild(),
 * which replaces the whole content widget; data changes take the same path while the treemap is
 * shown. The child widgets therefore live only until the next rebuild, and a pointer to one the
 * current build lacks is null. m_drill is the treemap's position, while the sunburst keeps its
 * own, so the code for going up asks whichever is in use.
 */
#include "ui/map/TreemapView.h"

#include "ui/components/FileNodeRow.h"

#include "platform/SettingsStore.h"
#include "state/AppState.h"
#include "ui/design/Design.h"
#include "ui/design/IconTable.h"
#include "ui/design/Icons.h"
#include "ui/design/SharedViews.h"
#include "ui/design/UiText.h"
#include "ui/shared/MapExplanation.h"
#include "ui/map/MapStyle.h"
#include "ui/map/MapWidgets.h"
#include "ui/map/SunburstView.h"
#include "ui/map/TreemapCanvas.h"

#include <QApplication>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <algorithm>

namespace drovenkel {

using AnalyzeModel::Level;

// Recomputes the rows only when the generation or one of the two positions differs from the last
// call. The category's content is not compared, so the generation has to change whenever the
// sources do, or the old rows come back. The returned reference points at the member, which the
// next call with another key overwrites.
const std::vector<FSNodePtr>& MapFileRowsMemo::rows(const SourceCategory& category, quint64 sourcesGeneration, int source,
                                                    int categoryIndex)
{
    if (sourcesGeneration != m_generation || source != m_source || categoryIndex != m_category) {
        m_rows = AnalyzeModel::fileRows(category);
        m_generation = sourcesGeneration;
        m_source = source;
        m_category = categoryIndex;
    }
    return m_rows;
}

TreemapView::TreemapView(AppState& state, QWidget* parent)
    : QWidget(parent),
      m_state(state),
      m_data(new MapData(state, this)),
      m_explanation(new ExplanationLookup(this)),
      m_mode(AnalyzeModel::viewMode(state.defaults().stringValue(QString::fromLatin1(AnalyzeModel::kModeKey)))),
      m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    connect(m_data, &MapData::sourcesChanged, this, [this] {
        // The reset rule: a drilled source that is gone returns to the top, a drilled category
        // that is gone to its source, at once and without animation.
        m_drill.reconcile(m_state.storageSources());
        // The position is reconciled in either mode, so it still fits the sources when the user
        // returns to the treemap; only the rebuilding is limited to the treemap.
        if (m_mode == AnalyzeViewMode::treemap)
            rebuild();
    });
    // The sunburst follows the state itself and keeps its drill position meanwhile.
    connect(m_data, &MapData::otherChanged, this, [this] {
        if (m_mode == AnalyzeViewMode::treemap)
            rebuild();
    });
    // explain() merely sends the request; its answer arrives here, and an empty one shows nothing.
    connect(m_explanation, &ExplanationLookup::answered, this, [this](std::optional<KnowledgeObject> object) {
        if (object)
            MapExplanation::present(m_state, *object, this);
    });
    rebuild();
}

// Resolves the position against the current sources instead of reading the level off m_drill,
// whose ids may name something that is gone.
Level TreemapView::shownLevel() const
{
    return AnalyzeModel::resolve(m_state.storageSources(), m_drill).level();
}

void TreemapView::animateDrill()
{
    crossFade(this, 180);
}

// The fade is started while the old level is still in place; the position must change before
// rebuild(), which reads it to choose the content. The other three moves keep this order.
void TreemapView::drillIntoSource(const QString& id)
{
    animateDrill();
    m_drill.drillIntoSource(id);
    rebuild();
}

void TreemapView::drillIntoCategory(const QString& id)
{
    animateDrill();
    m_drill.drillIntoCategory(id);
    rebuild();
}

void TreemapView::showAllSources()
{
    animateDrill();
    m_drill.showAllSources();
    rebuild();
}

void TreemapView::backToSource()
{
    animateDrill();
    m_drill.backToSource();
    rebuild();
}

// m_sunburst is set only while the sunburst is shown, since rebuild() clears it, so it also tells
// which of the two positions counts.
bool TreemapView::isDrilled() const
{
    return m_sunburst ? m_sunburst->drill().sourceID.has_value() : m_drill.sourceID.has_value();
}

// Returns false at the top, which lets the callers pass the key on. From a category in the
// treemap, the first call leads to its source, the second to all sources, and the third returns
// false.
bool TreemapView::goUpOneLevel()
{
    if (!isDrilled())
        return false;
    if (m_sunburst)
        m_sunburst->goUpOneLevel();
    else if (m_drill.categoryID)
        backToSource();
    else
        showAllSources();
    return true;
}

bool TreemapView::event(QEvent* event)
{
    // Accepting the override makes Qt deliver the key as an ordinary press, which then reaches
    // keyPressEvent(). At the top it is not accepted, so the window's shortcut still works there.
    if (event->type() == QEvent::ShortcutOverride && isMapUpKey(static_cast<QKeyEvent*>(event)) && isDrilled()) {
        event->accept(); // before the window's Back, which would leave the map
        return true;
    }
    return QWidget::event(event);
}

void TreemapView::keyPressEvent(QKeyEvent* event)
{
    if (isMapUpKey(event) && goUpOneLevel())
        return;
    QWidget::keyPressEvent(event);
}

// Stores the choice under the key the constructor reads, so a new view opens in the same
// rendering. Choosing the current mode returns early and keeps the content as it is.
void TreemapView::setViewMode(AnalyzeViewMode mode)
{
    if (mode == m_mode)
        return;
    animateDrill();
    m_mode = mode;
    m_state.defaults().setString(QString::fromLatin1(AnalyzeModel::kModeKey), rawValue(mode));
    rebuild();
}

// The decision is left to treemapTap(), which gets the position and sizes along with the id; a tap
// with an action other than the two drills does nothing.
void TreemapView::handleTileTap(const QString& tileSourceID)
{
    const AnalyzeModel::Tap tap = AnalyzeModel::treemapTap(m_state.storageSources(), m_data->sizes(), m_drill, tileSourceID);
    if (tap.action == AnalyzeModel::TapAction::drillIntoSource)
        drillIntoSource(tap.id);
    else if (tap.action == AnalyzeModel::TapAction::drillIntoCategory)
        drillIntoCategory(tap.id);
}

void TreemapView::explain(const QString& id)
{
    m_explanation->request(id);
}

void TreemapView::showTileMenu(const QString& tileSourceID, const QPoint& globalPosition)
{
    if (!AnalyzeModel::tileMenuExplains(m_drill))
        return;
    // The id is captured by value because the callback may run after the caller's string is gone.
    showExplainMenu(this, globalPosition, [this, tileSourceID] { explain(tileSourceID); });
}

void TreemapView::rebuild()
{
    // A drill made from the keyboard keeps the keyboard on the map's new level; a change of the
    // rendering leaves it on the picker (given back once the new one is built).
    QWidget* focus = QApplication::focusWidget();
    // Focus has to be read before the old content is hidden, because hiding a widget takes the
    // focus from it.
    const bool onPicker = focus && qobject_cast<MapModePicker*>(focus->parentWidget());
    const bool keyboard = m_content && m_content->isAncestorOf(focus) && !onPicker;
    if (m_content) {
        // Deletion is deferred because a rebuild often starts in a signal from a widget inside
        // this content, such as a tapped tile, which must outlive its own emission. Until then the
        // old content is hidden, so that it takes no room beside the new one.
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = new QWidget(this);
    // Cleared together, because the builder sets only what the level needs; the old values would
    // point to widgets about to be deleted.
    m_header = nullptr;
    m_canvas = nullptr;
    m_legend = nullptr;
    m_fileList = nullptr;
    m_empty = nullptr;
    m_sunburst = nullptr;
    m_column->addWidget(m_content);
    if (m_mode == AnalyzeViewMode::sunburst) {
        auto* column = new QVBoxLayout(m_content);
        column->setContentsMargins(0, 0, 0, 0);
        m_sunburst = new SunburstView(m_state, *m_data, m_content);
        connect(m_sunburst, &SunburstView::modeChosen, this, &TreemapView::setViewMode);
        column->addWidget(m_sunburst);
        return;
    }
    buildTreemap();
    if (keyboard) {
        // The keyboard goes to the tiles if there are any, else to a list that has rows, and
        // otherwise to the header, so an empty level can still be left by key.
        if (m_canvas)
            m_canvas->setFocus(Qt::TabFocusReason);
        else if (m_fileList && !m_fileList->isShowingEmptyState())
            m_fileList->list()->setFocus(Qt::TabFocusReason);
        else if (m_header)
            m_header->setFocus(Qt::TabFocusReason);
    }
}

// Puts the header on top and then ends in one of three ways: the file list for a category, the
// empty state when there are no items, or the canvas with its legend.
void TreemapView::buildTreemap()
{
    const auto& sources = m_state.storageSources();
    const StorageSizes& sizes = m_data->sizes();
    const AnalyzeModel::TreemapLevel level =
        AnalyzeModel::treemapLevel(sources, sizes, m_state.storageMapRootNodes(), m_state.categoryResults(), m_drill);
    const Level shown = level.resolved.level();

    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    std::optional<QString> hint;
    if (shown == Level::top)
        hint = QString::fromLatin1(sources.empty() ? "treemap.hint.rootnodes" : "treemap.hint.drillsource");
    else if (shown == Level::source)
        hint = QStringLiteral("treemap.hint.drillcategory");
    const MapHeader::Spec spec = MapHeader::specFor(AnalyzeViewMode::treemap, sources, sizes, level.resolved, hint);
    m_header = new MapHeader(spec, m_content);
    connect(m_header, &MapHeader::modeChosen, this, &TreemapView::setViewMode);
    connect(m_header, &MapHeader::showAllSources, this, &TreemapView::showAllSources);
    connect(m_header, &MapHeader::backToSource, this, &TreemapView::backToSource);
    connect(m_header, &MapHeader::explain, this, [this] {
        // Reads the category when the header asks, not when it is built; the test guards the
        // dereference where no category is drilled.
        if (m_drill.categoryID)
            explain(*m_drill.categoryID);
    });
    column->addWidget(m_header);

    if (shown == Level::category) {
        // These positions index the same list that treemapLevel() was given above, so they hold
        // for this build only; the ids passed along with the rows do not depend on the order.
        const auto s = static_cast<size_t>(level.resolved.source);
        const auto c = static_cast<size_t>(level.resolved.category);
        m_fileList = new MapFileList(m_state, 460, m_content);
        m_fileList->setRows(m_rows.rows(sources[s].categories[c], m_data->sourcesGeneration(), level.resolved.source,
                                        level.resolved.category),
                            *m_drill.sourceID, sources[s].categories[c].id);
        connect(m_fileList, &MapFileList::backRequested, this, &TreemapView::backToSource);
        column->addWidget(m_fileList);
        column->addStretch(1);
        return;
    }
    if (level.items.empty()) {
        m_empty = new EmptyStateView(std::nullopt, DKIcon::map, QStringLiteral("treemap.empty.title"),
                                     QStringLiteral("treemap.empty.subtitle"), m_content);
        m_empty->setMinimumHeight(320);
        column->addWidget(m_empty, 1);
        return;
    }

    // The legend: the first eight items in the builder's order, not by size. A tile beyond them
    // too small for its label names itself on hover.
    std::vector<MapLegend::Entry> legend;
    const auto palette = MapStyle::palette();
    const bool translate = level.kind != AnalyzeModel::ItemsKind::rootNodes; // names from the disk stay as they are
    for (size_t i = 0; i < std::min<size_t>(level.items.size(), kLegendEntries); ++i) {
        // The colour comes from the source id, not from the entry's position, so it agrees with
        // the tile although the layout reorders the items by size.
        const TreemapItem& item = level.items[i];
        legend.push_back({translate ? MapStyle::dataLabel(item.label) : item.label,
                          palette[static_cast<size_t>(AnalyzeModel::paletteIndex(item.sourceID))], static_cast<qint64>(item.value)});
    }

    TreemapCanvas::Scene scene;
    scene.items = level.items;
    scene.translateLabels = translate;
    // Change badges only on the categories of the source level, by the stored ids.
    if (AnalyzeModel::tileMenuExplains(m_drill))
        scene.badges = m_data->insights();
    m_canvas = new TreemapCanvas(m_content);
    m_canvas->setScene(std::move(scene));
    // Hovering is only noted in the position; a rebuild here would replace the canvas under the
    // pointer.
    connect(m_canvas, &TreemapCanvas::hoverChanged, this, [this](std::optional<QString> id) { m_drill.hoveredID = std::move(id); });
    connect(m_canvas, &TreemapCanvas::tapped, this, &TreemapView::handleTileTap);
    connect(m_canvas, &TreemapCanvas::menuRequested, this, &TreemapView::showTileMenu);
    column->addWidget(m_canvas);

    m_legend = new MapLegend(m_content);
    m_legend->setEntries(std::move(legend));
    column->addWidget(m_legend);
    // Takes up the spare height, so that the header, tiles and legend stay together at the top.
    column->addStretch(1);
}

} // namespace drovenkel

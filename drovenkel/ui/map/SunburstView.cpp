/*
 * Shows storage at one of three levels: a ring of sources, that ring with one source's categories
 * around it, or one category's files as a list. The drill methods change m_drill and then call
 * rebuild(), which resolves the drill against the current sources and makes the child widgets anew
 * instead of updating them. The two signals of MapData end in the same rebuild(). Taps and menu
 * requests come back from the chart as indexes into m_slices, so that vector has to keep the order
 * the chart was given.
 */
#include "ui/map/SunburstView.h"

#include "ui/components/FileNodeRow.h"
#include "knowledge/StorageSourceName.h"

#include <QTimer>

#include "state/AppState.h"
#include "ui/design/Design.h"
#include "ui/design/IconTable.h"
#include "ui/design/Icons.h"
#include "ui/design/SharedViews.h"
#include "ui/design/UiText.h"
#include "ui/shared/MapExplanation.h"
#include "ui/map/MapStyle.h"
#include "ui/map/MapWidgets.h"
#include "ui/map/SunburstChart.h"

#include <QApplication>
#include <QVBoxLayout>

namespace drovenkel {

using AnalyzeModel::Level;

SunburstView::SunburstView(AppState& state, MapData& data, QWidget* parent)
    : QWidget(parent), m_state(state), m_data(data), m_explanation(new ExplanationLookup(this)), m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // The drill is reconciled with the new sources before rebuild() reads it; the other signal
    // leaves the drill as it is.
    connect(&m_data, &MapData::sourcesChanged, this, [this] {
        m_drill.reconcile(m_state.storageSources());
        rebuild();
    });
    connect(&m_data, &MapData::otherChanged, this, &SunburstView::rebuild);
    connect(m_explanation, &ExplanationLookup::answered, this, [this](std::optional<KnowledgeObject> object) {
        if (object)
            MapExplanation::present(m_state, *object, this);
    });
    rebuild();
}

// Resolved afresh on each call with the same inputs as in rebuild(), so a stored id that no longer
// resolves does not count as a level.
Level SunburstView::shownLevel() const
{
    return AnalyzeModel::resolve(m_state.storageSources(), m_drill).level();
}

// Callers start the fade before they touch the drill, while the old level is still on screen.
void SunburstView::animate(int milliseconds)
{
    crossFade(this, milliseconds);
}

void SunburstView::drillIntoSource(const QString& id)
{
    animate(350);
    m_drill.drillIntoSource(id);
    rebuild();
}

void SunburstView::drillIntoCategory(const QString& id)
{
    animate(350);
    m_drill.drillIntoCategory(id);
    rebuild();
}

void SunburstView::showAllSources()
{
    animate(180);
    m_drill.showAllSources();
    rebuild();
}

void SunburstView::backToSource()
{
    animate(180);
    m_drill.backToSource();
    rebuild();
}

// At the top there is no level to leave, so the call ends before a fade or a rebuild starts.
void SunburstView::goUpOneLevel()
{
    if (!m_drill.sourceID)
        return;
    animate(350);
    m_drill.goUpOneLevel();
    rebuild();
}

void SunburstView::handleSliceTap(int slice)
{
    // The list level empties m_slices, so there every index is turned away here.
    if (slice < 0 || static_cast<size_t>(slice) >= m_slices.size())
        return;
    const AnalyzeModel::Tap tap =
        AnalyzeModel::sunburstTap(m_state.storageSources(), m_data.sizes(), m_drill, m_slices[static_cast<size_t>(slice)]);
    if (tap.action == AnalyzeModel::TapAction::drillIntoSource)
        drillIntoSource(tap.id);
    else if (tap.action == AnalyzeModel::TapAction::drillIntoCategory)
        drillIntoCategory(tap.id);
}

void SunburstView::explain(const QString& id)
{
    m_explanation->request(id);
}

// Only slices of the outer ring have a menu; on a source the request ends without one.
void SunburstView::showSliceMenu(int slice, const QPoint& globalPosition)
{
    if (slice < 0 || static_cast<size_t>(slice) >= m_slices.size() || m_slices[static_cast<size_t>(slice)].depth != 1)
        return;
    // The menu's action holds a copy of the id, not the index, because a rebuild may replace
    // m_slices before the action runs.
    const QString id = m_slices[static_cast<size_t>(slice)].id;
    showExplainMenu(this, globalPosition, [this, id] { explain(id); });
}

// Afterwards m_header is set together with either m_fileList, or m_empty, or m_chart and m_legend;
// the other pointers stay null, which is how the accessors tell what is shown.
void SunburstView::rebuild()
{
    // A drill made from the keyboard keeps the keyboard on the map's new level.
    const bool keyboard = m_content && m_content->isAncestorOf(QApplication::focusWidget());
    // The zero timer fires from the event loop, after this method has made the new widgets. It
    // reads the members only then, so after several rebuilds in a row the focus still lands on the
    // newest widgets.
    if (keyboard)
        QTimer::singleShot(0, this, [this] {
            if (m_chart)
                m_chart->setFocus(Qt::TabFocusReason);
            else if (m_fileList && !m_fileList->isShowingEmptyState())
                m_fileList->list()->setFocus(Qt::TabFocusReason);
            else if (m_header)
                m_header->setFocus(Qt::TabFocusReason);
        });
    // rebuild() is often reached from a signal of the chart or header inside m_content. Deleting
    // at once would destroy the sender in the middle of its own handler, so the old content is
    // hidden now and deleted later.
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = new QWidget(this);
    m_header = nullptr;
    m_chart = nullptr;
    m_legend = nullptr;
    m_fileList = nullptr;
    m_empty = nullptr;
    m_column->addWidget(m_content);

    const auto& sources = m_state.storageSources();
    const StorageSizes& sizes = m_data.sizes();
    // The source and category in the result are positions in this list of sources, and a negative
    // source means that none resolved.
    const AnalyzeModel::Resolved resolved = AnalyzeModel::resolve(sources, m_drill);
    const Level shown = resolved.level();

    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    const MapHeader::Spec spec = MapHeader::specFor(
        AnalyzeViewMode::sunburst, sources, sizes, resolved,
        shown == Level::source ? std::optional<QString>(QStringLiteral("treemap.hint.drillcategory")) : std::nullopt);
    m_header = new MapHeader(spec, m_content);
    connect(m_header, &MapHeader::modeChosen, this, &SunburstView::modeChosen);
    connect(m_header, &MapHeader::showAllSources, this, &SunburstView::showAllSources);
    connect(m_header, &MapHeader::backToSource, this, &SunburstView::backToSource);
    // The category is read when the signal arrives; without one there is nothing to explain.
    connect(m_header, &MapHeader::explain, this, [this] {
        if (m_drill.categoryID)
            explain(*m_drill.categoryID);
    });
    column->addWidget(m_header);

    if (shown == Level::category) {
        m_slices.clear();
        const auto s = static_cast<size_t>(resolved.source);
        const auto c = static_cast<size_t>(resolved.category);
        m_fileList = new MapFileList(m_state, 600, m_content);
        // Reading *m_drill.sourceID relies on the category level being resolved only from a drill
        // that has a source id.
        m_fileList->setRows(m_rows.rows(sources[s].categories[c], m_data.sourcesGeneration(), resolved.source, resolved.category),
                            *m_drill.sourceID, sources[s].categories[c].id);
        connect(m_fileList, &MapFileList::backRequested, this, &SunburstView::backToSource);
        column->addWidget(m_fileList);
        column->addStretch(1);
        return;
    }

    // What is drawn follows the resolved source; a stored id that no longer resolves draws the top.
    const std::optional<QString> drawn = resolved.source >= 0 ? m_drill.sourceID : std::nullopt;
    m_slices = SunburstLayout::slices(sources, sizes, drawn);
    if (m_slices.empty()) {
        // After a scan an empty ring means no known source was found, not that none ran.
        const bool scanned = m_state.hasScanResult();
        m_empty = new EmptyStateView(std::nullopt, DKIcon::map,
                                     QString::fromLatin1(scanned ? "sunburst.empty.nosources.title" : "treemap.empty.title"),
                                     QString::fromLatin1(scanned ? "sunburst.empty.nosources.subtitle" : "treemap.empty.subtitle"),
                                     m_content);
        m_empty->setMinimumHeight(320);
        column->addWidget(m_empty, 1);
        return;
    }

    SunburstChart::Scene scene;
    // A copy, since handleSliceTap() and showSliceMenu() look the chart's indexes up in m_slices.
    scene.slices = m_slices;
    scene.badges = m_data.insights();
    if (resolved.source >= 0) {
        const auto s = static_cast<size_t>(resolved.source);
        scene.hubTitle = storageSourceName(sources[s], UiText::locale());
        scene.hubTotal = sizes.sourceTotals[s];
    } else {
        scene.hubTitle = UiText::t("sunburst.hub.total");
        scene.hubTotal = sizes.grandTotal();
    }
    // The hub is the way up as long as a source id is stored, resolved or not.
    scene.hubGoesUp = m_drill.sourceID.has_value();
    m_chart = new SunburstChart(m_content);
    m_chart->setAccessibleName(UiText::t("Alle Quellen"));
    m_chart->setScene(std::move(scene));
    // Hovering is only noted in the drill. A rebuild here would replace the chart under the
    // pointer.
    connect(m_chart, &SunburstChart::hoverChanged, this, [this](std::optional<QString> id) { m_drill.hoveredID = std::move(id); });
    connect(m_chart, &SunburstChart::sliceTapped, this, &SunburstView::handleSliceTap);
    connect(m_chart, &SunburstChart::hubTapped, this, &SunburstView::goUpOneLevel);
    connect(m_chart, &SunburstChart::menuRequested, this, &SunburstView::showSliceMenu);
    column->addWidget(m_chart);

    // The legend names the ring of the level shown, largest first: the sources at the top, the
    // drilled source's categories below it. Every slice of it: one without an entry would have
    // no name.
    std::vector<MapLegend::Entry> legend;
    const auto palette = MapStyle::palette();
    // One outer slice is enough to switch the legend to categories. A drilled source whose
    // categories all hold 0 bytes has no outer ring, so the legend goes on listing the sources.
    const int legendDepth = std::any_of(m_slices.begin(), m_slices.end(), [](const SunburstSlice& s) { return s.depth == 1; }) ? 1 : 0;
    for (const auto& slice : m_slices) {
        if (slice.depth != legendDepth)
            continue;
        legend.push_back({MapStyle::dataLabel(slice.label), palette[static_cast<size_t>(AnalyzeModel::paletteIndex(slice.sourceID))],
                          static_cast<qint64>(slice.value)});
    }
    m_legend = new MapLegend(m_content);
    m_legend->setEntries(std::move(legend));
    column->addWidget(m_legend);
    column->addStretch(1);
}

} // namespace drovenkel

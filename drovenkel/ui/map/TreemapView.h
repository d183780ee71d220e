#pragma once

#include "ui/map/AnalyzeModel.h"

#include <QWidget>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace drovenkel {

class AppState;
class ExplanationLookup;
class MapData;
class MapFileList;
class MapHeader;
class MapLegend;
class SunburstView;
class TreemapCanvas;

// The file rows of the drilled category, sorted once per category and list of sources: a
// repaint, a hover or an insight arriving never sorts them again.
class MapFileRowsMemo {
public:
    const std::vector<FSNodePtr>& rows(const SourceCategory& category, quint64 sourcesGeneration, int source, int categoryIndex);

private:
    quint64 m_generation = 0;
    int m_source = -1;
    int m_category = -1;
    std::vector<FSNodePtr> m_rows;
};

// The analyze screen: the storage sources of the last scan as a treemap (or, by the persisted
// choice, as a sunburst), drilled from all sources to one source's categories and on to one
// category's files.
class TreemapView : public QWidget {
    Q_OBJECT
public:
    // The legend names this many items at most.
    static constexpr size_t kLegendEntries = 8;

    explicit TreemapView(AppState& state, QWidget* parent = nullptr);

    AnalyzeViewMode viewMode() const { return m_mode; }
    const AnalyzeModel::Drill& drill() const { return m_drill; }
    AnalyzeModel::Level shownLevel() const;

    // Drill operations, as the tiles and the crumbs run them.
    void drillIntoSource(const QString& id);
    void drillIntoCategory(const QString& id);
    void showAllSources();
    void backToSource();
    // One level up (category to source, source to all sources) in the rendering shown; false
    // at the top.
    bool goUpOneLevel();
    void setViewMode(AnalyzeViewMode mode);
    // A tap on a tile with this source id.
    void handleTileTap(const QString& tileSourceID);
    // Looks up the explanation of an id and opens its sheet when one exists.
    void explain(const QString& id);

    MapHeader* header() const { return m_header; }
    TreemapCanvas* canvas() const { return m_canvas; }
    MapLegend* legend() const { return m_legend; }
    MapFileList* fileList() const { return m_fileList; }
    SunburstView* sunburst() const { return m_sunburst; }
    QWidget* emptyState() const { return m_empty; }

protected:
    // Backspace, Escape and Alt+Left go one level up from anywhere on the map; at the top
    // Alt+Left is the window's Back again.
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool isDrilled() const;
    void rebuild();
    void buildTreemap();
    void animateDrill();
    void showTileMenu(const QString& tileSourceID, const QPoint& globalPosition);

    AppState& m_state;
    MapData* m_data;
    ExplanationLookup* m_explanation;
    AnalyzeViewMode m_mode;
    AnalyzeModel::Drill m_drill;
    MapFileRowsMemo m_rows;

    QVBoxLayout* m_column;
    QWidget* m_content = nullptr;
    MapHeader* m_header = nullptr;
    TreemapCanvas* m_canvas = nullptr;
    MapLegend* m_legend = nullptr;
    MapFileList* m_fileList = nullptr;
    QWidget* m_empty = nullptr;
    SunburstView* m_sunburst = nullptr;
};

} // namespace drovenkel

#pragma once

#include "ui/map/AnalyzeModel.h"
#include "ui/map/TreemapView.h"

#include <QWidget>

class QVBoxLayout;

namespace drovenkel {

class AppState;
class ExplanationLookup;
class MapData;
class MapFileList;
class MapHeader;
class MapLegend;
class SunburstChart;

// The sunburst rendering of the analyze screen: the sources as a ring around a hub with the
// total, the drilled source's categories as a second ring, a category's files as a list. It
// keeps a drill position of its own, dropped with the view when the rendering is left.
class SunburstView : public QWidget {
    Q_OBJECT
public:
    SunburstView(AppState& state, MapData& data, QWidget* parent = nullptr);

    const AnalyzeModel::Drill& drill() const { return m_drill; }
    AnalyzeModel::Level shownLevel() const;

    void drillIntoSource(const QString& id);
    void drillIntoCategory(const QString& id);
    void showAllSources();
    void backToSource();
    void goUpOneLevel();
    void handleSliceTap(int slice);
    void explain(const QString& id);

    MapHeader* header() const { return m_header; }
    SunburstChart* chart() const { return m_chart; }
    MapLegend* legend() const { return m_legend; }
    MapFileList* fileList() const { return m_fileList; }
    QWidget* emptyState() const { return m_empty; }

Q_SIGNALS:
    void modeChosen(drovenkel::AnalyzeViewMode mode);

private:
    void rebuild();
    void animate(int milliseconds);
    void showSliceMenu(int slice, const QPoint& globalPosition);

    AppState& m_state;
    MapData& m_data;
    ExplanationLookup* m_explanation;
    AnalyzeModel::Drill m_drill;
    MapFileRowsMemo m_rows;
    std::vector<SunburstSlice> m_slices;

    QVBoxLayout* m_column;
    QWidget* m_content = nullptr;
    MapHeader* m_header = nullptr;
    SunburstChart* m_chart = nullptr;
    MapLegend* m_legend = nullptr;
    MapFileList* m_fileList = nullptr;
    QWidget* m_empty = nullptr;
};

} // namespace drovenkel

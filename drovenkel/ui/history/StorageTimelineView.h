#pragma once

#include "ui/history/StorageTimelineModel.h"

#include <QWidget>
#include <optional>
#include <vector>

class QLabel;

namespace drovenkel {

class DKResponsivePicker;
class TimelineChart;

// The used space of the scanned folder and the free space of its drive over the kept
// snapshots, in the chosen range; a press or drag on a chart selects the nearest scan and
// shows its date, figure and kind of measurement below it.
class StorageTimelineView : public QWidget {
    Q_OBJECT
public:
    StorageTimelineView(std::vector<StorageSnapshot> snapshots1, std::vector<StorageSnapshot2> snapshots2,
                        QWidget* parent = nullptr);

    // New series keep the chosen range; a selected scan that is no longer kept goes.
    void setSnapshots(std::vector<StorageSnapshot> snapshots1, std::vector<StorageSnapshot2> snapshots2);
    // Both selections stay, also one outside the new range (with its rule and detail row).
    void setRange(StorageTimelineModel::TimeRange range);
    StorageTimelineModel::TimeRange range() const { return m_range; }
    // Selects the point nearest to a date on a chart, as a press there does.
    void pickUsed(Date date);
    void pickFree(Date date);

    const std::vector<StorageTimelineModel::TimelinePoint>& shownPoints() const { return m_filtered; }
    const std::vector<StorageTimelineModel::TimelinePoint>& freePoints() const { return m_free; }
    const std::optional<StorageTimelineModel::TimelinePoint>& selectedUsedPoint() const { return m_usedSelection; }
    const std::optional<StorageTimelineModel::TimelinePoint>& selectedFreePoint() const { return m_freeSelection; }
    TimelineChart* usedChart() const { return m_usedChart; }
    TimelineChart* freeChart() const { return m_freeChart; }
    DKResponsivePicker* rangePicker() const { return m_picker; }

private:
    void refilter();
    void refreshUsed();
    void refreshFree();

    std::vector<StorageTimelineModel::TimelinePoint> m_all;
    std::vector<StorageTimelineModel::TimelinePoint> m_filtered;
    std::vector<StorageTimelineModel::TimelinePoint> m_free;
    StorageTimelineModel::TimeRange m_range = StorageTimelineModel::kDefaultRange;
    std::optional<StorageTimelineModel::TimelinePoint> m_usedSelection;
    std::optional<StorageTimelineModel::TimelinePoint> m_freeSelection;

    DKResponsivePicker* m_picker;
    QWidget* m_usedEmpty;
    QWidget* m_freeEmpty;
    TimelineChart* m_usedChart;
    TimelineChart* m_freeChart;
    QWidget* m_usedDetail = nullptr;
    QWidget* m_freeDetail = nullptr;
    QWidget* m_usedBody;
    QWidget* m_freeBody;
};

} // namespace drovenkel

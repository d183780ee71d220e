#pragma once

#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QVBoxLayout;

namespace drovenkel {

class AppState;
class PersonalInsightsView;
class ScanChangeSummaryView;
class StorageForecastView;
class StorageHotspotView;
class StorageStoryView;
class StorageTimelineView;
class TopMoversView;

// The storage history: how the scanned storage developed over the kept snapshots and what
// the latest scans mean, as a stack of cards chosen from what the state holds, with the
// number of snapshots, how long they are kept and the action that clears them.
class StorageHistoryView : public QWidget {
    Q_OBJECT
public:
    explicit StorageHistoryView(AppState& state, QWidget* parent = nullptr);

    bool showsEmptyState() const { return m_empty; }
    QAbstractButton* clearButton() const { return m_clear; }
    QString subtitleText() const;
    // The failure of the last clearing, empty when none.
    QString failureText() const { return m_failure; }
    // Asks, then clears the history.
    void clearHistory();

    StorageTimelineView* timeline() const { return m_timeline; }
    StorageStoryView* story() const { return m_story; }
    ScanChangeSummaryView* changeSummary() const { return m_changes; }
    TopMoversView* topMovers() const { return m_movers; }
    StorageHotspotView* hotspots() const { return m_hotspots; }
    StorageForecastView* forecast() const { return m_forecast; }
    PersonalInsightsView* personalInsights() const { return m_personal; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void scheduleRebuild();
    void rebuild();

    AppState& m_state;
    QVBoxLayout* m_column;
    QWidget* m_content = nullptr;
    bool m_pending = false;
    bool m_empty = true;
    QString m_failure;
    QAbstractButton* m_clear = nullptr;
    QPointer<QWidget> m_subtitle;
    StorageTimelineView* m_timeline = nullptr;
    StorageStoryView* m_story = nullptr;
    ScanChangeSummaryView* m_changes = nullptr;
    TopMoversView* m_movers = nullptr;
    StorageHotspotView* m_hotspots = nullptr;
    StorageForecastView* m_forecast = nullptr;
    PersonalInsightsView* m_personal = nullptr;
};

} // namespace drovenkel

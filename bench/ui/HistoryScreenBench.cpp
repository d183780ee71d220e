// drovenkel-history-bench history-open: the storage history screen built and drawn once over
// 90 per-scan snapshots of 500 objects each with every card, and a drag over a timeline of
// 2,000 points (one selection and repaint per step). Prints one JSON line.

#include "platform/SettingsStore.h"
#include "state/AppState.h"
#include "ui/design/TimelineChart.h"
#include "ui/design/Typography.h"
#include "ui/gallery/HistoryGalleries.h"
#include "ui/history/StorageHistoryView.h"
#include "ui/history/StorageTimelineView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace drovenkel;

namespace {

// Times two things: opening the history screen and dragging over its timeline. Generated snapshots
// go into the state, and each run then builds, shows and grabs a new view over that same state.
// The drag part bypasses the state: it hands a longer series straight to a single timeline view
// and reuses it for every step. Both parts collect milliseconds per run or step, which are reduced
// to medians at the end.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    // Needs at least one value. With an even count this is the upper of the two middle ones: index
    // 100 for the 200 drag steps, index 4 for nine runs.
    return v[v.size() / 2];
}

std::vector<StorageSnapshot2> series(int count, int objects)
{
    std::vector<StorageSnapshot2> out;
    const Date now = Date::now();
    for (int i = 0; i < count; ++i) {
        StorageSnapshot2 s;
        s.id = QUuid::createUuid();
        // Oldest first, 0.99 days apart: with 90 snapshots the first lies 89.1 days back and the
        // last 0.99 days.
        s.timestamp = now.addingSeconds(-(count - i) * 86400.0 * 0.99);
        s.scopeID = QStringLiteral("bench0001");
        for (int o = 0; o < objects; ++o)
            s.objectAggregates.push_back({QStringLiteral("object.%1").arg(o), 1'000'000LL * (o + 1) + i * 1000, KnowledgeRecoverability::unknown});
        // Derived from the aggregates just added, so total and objects agree.
        s.totalBytes = StorageSnapshot2::totalOf(s.objectAggregates);
        s.diskAvailable = 200'000'000'000LL - i * 100'000'000LL;
        out.push_back(std::move(s));
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this has to come first. A
    // value set by the caller wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2 || std::string(argv[1]) != "history-open") {
        std::fprintf(stderr, "usage: drovenkel-history-bench history-open [RUNS]\n");
        return 2;
    }
    // atoi gives 0 for text that is no number; the lower bound of 1 keeps the median's input
    // non-empty.
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;
    Typography::registerFonts();
    SettingsStore settings{QString()};
    AppState state(settings, AppServices{});
    HistoryGalleries::historyWithSeries(state);
    // Set after the gallery fixture, so that this series is the history the screen shows.
    state.setHistoricalSnapshots2(series(90, 500));
    state.setLatestSnapshot2(state.historicalSnapshots2().back());

    std::vector<double> open;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        StorageHistoryView view(state);
        view.resize(852, 600);
        view.show();
        view.grab();
        open.push_back(t.nsecsElapsed() / 1e6);
    }

    std::vector<StorageSnapshot2> many = series(2000, 1);
    StorageTimelineView timeline({}, many);
    timeline.setRange(StorageTimelineModel::TimeRange::all);
    timeline.resize(852, 500);
    timeline.show();
    timeline.grab();
    TimelineChart* chart = timeline.usedChart();
    std::vector<double> drag;
    const QRectF plot = chart->plotArea();
    for (int step = 0; step < 200; ++step) {
        // Dividing by 199 puts step 0 on the left edge of the plot and step 199 on the right edge.
        const double x = plot.left() + plot.width() * step / 199.0;
        QElapsedTimer t;
        t.start();
        if (const auto date = chart->dateAt(x))
            timeline.pickUsed(Date(*date));
        // repaint() draws at once, whereas update() would only post a request that falls outside
        // the clock.
        chart->repaint();
        drag.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("{\"bench\":\"history-open\",\"runs\":%d,\"snapshots\":90,\"objects\":500,\"open_ms\":%.2f,"
                "\"timeline_points\":2000,\"drag_step_ms\":%.2f,\"drag_step_max_ms\":%.2f}\n",
                runs, median(open), median(drag), *std::max_element(drag.begin(), drag.end()));
    return 0;
}

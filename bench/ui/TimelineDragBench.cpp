// drovenkel-timeline-bench [N]: dragging over a timeline of N points (2,000 by default) in a
// 900 × 180 chart: each drag step is a press-and-move event, the chart's answer (the nearest
// point selected, as the history screen does it) and the repaint into a frame. The first
// paint builds the cached axes and lines. Prints one JSON line; a frame at 60 Hz is 16.7 ms.

#include "ui/design/ChartScale.h"
#include "ui/design/TimelineChart.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace drovenkel;

namespace {
double msSince(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

double percentile(std::vector<double> v, double q)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const long n = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 2000;
    if (n < 2 || n > 1'000'000) {
        std::fprintf(stderr, "usage: drovenkel-timeline-bench [N] (2 to 1,000,000)\n");
        return 2;
    }
    // Two scopes with a gap: three series, one of them with an area.
    std::vector<QPointF> a, b, c;
    const double start = 790'000'000;
    for (long i = 0; i < n; ++i) {
        const QPointF p(start + double(i) * 3600.0, 4e11 + 3e10 * std::sin(double(i) / 40.0) + double(i) * 1e7);
        (i < n / 3 ? a : i < 2 * n / 3 ? b : c).push_back(p);
    }
    TimelineChart chart;
    chart.resize(900, 180);
    chart.setSeries({{a, DKColorRole::muted, 0.55}, {b, DKColorRole::signal}, {c, DKColorRole::signal, 1.0, true}});
    chart.setHoverReadOut(true);
    std::vector<double> dates;
    for (const auto& p : chart.allPoints())
        dates.push_back(p.x());
    QObject::connect(&chart, &TimelineChart::dateDragged, &chart, [&](double date) {
        if (const auto i = ChartScale::nearestIndex(dates, date))
            chart.setSelectedPoint(chart.allPoints()[*i]);
    });
    QImage frame(chart.size(), QImage::Format_ARGB32_Premultiplied);

    QElapsedTimer t;
    t.start();
    chart.render(&frame);
    const double firstPaint = msSince(t);

    std::vector<double> steps;
    const QRectF plot = chart.plotArea();
    for (int i = 0; i <= 240; ++i) {
        const QPointF at(plot.left() + plot.width() * double(i % 120) / 119.0, plot.center().y());
        t.restart();
        QMouseEvent move(QEvent::MouseMove, at, at, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&chart, &move);
        chart.render(&frame);
        steps.push_back(msSince(t));
    }
    std::printf("{\"bench\":\"timeline-drag\",\"points\":%ld,\"firstPaintMs\":%.3f,\"dragStepMedianMs\":%.3f,"
                "\"dragStepP95Ms\":%.3f,\"dragStepMaxMs\":%.3f,\"frameMs\":16.7}\n",
                n, firstPaint, percentile(steps, 0.5), percentile(steps, 0.95), percentile(steps, 1.0));
    return 0;
}

// drovenkel-map-bench N: the storage map's drawing with N tiles of one level (byte counts from a
// log-normal distribution) in the 1000 × 420 drawing area: the first paint (layout, tile image
// and frame), a hover repaint, a hit test; and the opening of a category of N files in the file
// list (sorting its rows and showing the list). Prints one JSON line.

#include "persistence/DiagnosticLogger.h"
#include "platform/SettingsStore.h"
#include "state/AppState.h"
#include "ui/map/AnalyzeModel.h"
#include "ui/map/MapWidgets.h"
#include "ui/map/TreemapCanvas.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

using namespace drovenkel;

namespace {

double msSince(const QElapsedTimer& t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::vector<qint64> sizes(size_t n)
{
    std::mt19937_64 random(42);
    std::lognormal_distribution<double> bytes(12, 2.5);
    std::vector<qint64> out(n);
    for (auto& v : out)
        v = static_cast<qint64>(std::round(bytes(random))) + 1;
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    // The log is written and stopped before the program's static objects go away.
    const drovenkel::DiagnosticLogger::ShutdownAtReturn logShutdown;
    QApplication app(argc, argv);
    const size_t n = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1'000'000;
    if (n == 0 || n > 20'000'000) {
        std::fprintf(stderr, "usage: drovenkel-map-bench N (1 to 20,000,000)\n");
        return 2;
    }
    const std::vector<qint64> bytes = sizes(n);

    // The fonts and the painter engine loaded once, as in a running program.
    {
        TreemapCanvas warm;
        warm.resize(400, TreemapCanvas::kHeight);
        TreemapCanvas::Scene few;
        few.items = {{QStringLiteral("a"), 3, QStringLiteral("a"), QStringLiteral("A")}, {QStringLiteral("b"), 1, QStringLiteral("b"), QStringLiteral("B")}};
        warm.setScene(std::move(few));
        QImage image(warm.size(), QImage::Format_ARGB32_Premultiplied);
        warm.render(&image);
    }

    // First paint: the scene is set, laid out, drawn into the tile image and onto the screen.
    TreemapCanvas::Scene scene;
    scene.items.reserve(n);
    const QString source = QStringLiteral("source");
    for (size_t i = 0; i < n; ++i)
        scene.items.push_back({QString::number(i), static_cast<double>(bytes[i]), QString::number(i % 37), source});
    TreemapCanvas canvas;
    canvas.resize(1000, TreemapCanvas::kHeight);
    QImage frame(canvas.size(), QImage::Format_ARGB32_Premultiplied);
    QElapsedTimer t;
    t.start();
    canvas.setScene(std::move(scene));
    const double sceneMs = msSince(t);
    canvas.placements(); // laid out now, to tell the layout from the drawing
    const double layoutMs = msSince(t) - sceneMs;
    canvas.render(&frame);
    const double firstPaint = msSince(t);
    const size_t placed = canvas.placements().size();
    size_t shaped = 0; // tiles drawn with corners, the others are summed per pixel
    for (const auto& pl : canvas.placements())
        shaped += pl.width - 2 >= 4 && pl.height - 2 >= 4;

    // The same tiles at another size: laid out and drawn again, everything else warm.
    canvas.resize(998, TreemapCanvas::kHeight);
    t.restart();
    canvas.render(&frame);
    const double resized = msSince(t);

    // Hover: a move onto a tile and the repaint that follows; the tile image stays.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> x(0, 999.99), y(0, TreemapCanvas::kHeight - 0.01);
    std::vector<double> hovers;
    for (int i = 0; i < 41; ++i) {
        const QPointF at(x(random), y(random));
        t.restart();
        QMouseEvent move(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&canvas, &move);
        canvas.render(&frame);
        hovers.push_back(msSince(t));
    }

    // Hit tests at random points.
    const int probes = 100'000;
    size_t hits = 0;
    t.restart();
    for (int i = 0; i < probes; ++i)
        hits += canvas.itemAt(QPointF(x(random), y(random))) != nullptr;
    const double hitTest = msSince(t) / probes;

    // A category of N files opened in the list: its rows sorted and the list shown.
    SettingsStore settings{QString()};
    AppState state(settings, AppServices{});
    std::vector<FSNodePtr> nodes;
    nodes.reserve(n);
    for (size_t i = 0; i < n; ++i)
        nodes.push_back(FSNode::create(QUrl::fromLocalFile(QStringLiteral("/data/f") + QString::number(i)), QStringLiteral("f") + QString::number(i),
                                       false, bytes[i], std::nullopt, std::nullopt));
    const SourceCategory category(QStringLiteral("c"), QStringLiteral("c"), RiskLevel::low, TrustLevel::verified, BenefitLevel::high,
                                  std::move(nodes), std::nullopt);
    MapFileList list(state, 460);
    list.resize(900, 460);
    QImage listFrame(list.size(), QImage::Format_ARGB32_Premultiplied);
    t.restart();
    std::vector<FSNodePtr> rows = AnalyzeModel::fileRows(category);
    const double sortRows = msSince(t);
    list.setRows(std::move(rows), QStringLiteral("s"), QStringLiteral("c"));
    list.render(&listFrame);
    const double openList = msSince(t);

    std::printf("{\"bench\":\"map-paint\",\"tiles\":%zu,\"drawn_placed\":%zu,\"shaped_tiles\":%zu,\"area\":\"1000x420\",\"first_paint_ms\":%.1f,\"of_which_scene_ms\":%.1f,\"of_which_layout_ms\":%.1f,"
                "\"resized_paint_ms\":%.1f,\"hover_repaint_ms\":%.2f,\"hit_test_ms\":%.5f,\"hits\":%zu,\"cache_renders\":%d,\"file_list_open_ms\":%.1f,\"of_which_sort_ms\":%.1f,"
                "\"targets\":{\"first_paint_ms\":500,\"hover_repaint_ms\":16,\"hit_test_ms\":1,\"file_list_open_ms\":300}}\n",
                n, placed, shaped, firstPaint, sceneMs, layoutMs, resized, median(hovers), hitTest, hits, canvas.cacheRenderCount(), openList, sortRows);
    return 0;
}

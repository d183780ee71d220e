// drovenkel-files-bench [N]: the file screens at scale, one JSON line.
//  - search: a Return in the quick search over a scanned tree of N entries (default 1,000,000):
//    the time the window's thread spends in the call, the time until the hits arrive, the
//    longest stall of the window's thread meanwhile, and for five searches in quick succession
//    that only the last one's hits are shown;
//  - the search screen's hit list and the large-files screen with 100,000 rows: from the
//    state's change to the first frame drawn, and the longest frame while the hits scroll.

#include "analysis/files/FileSearchEngine.h"
#include "platform/SettingsStore.h"
#include "state/AppState.h"
#include "ui/files/LargeFilesView.h"
#include "ui/files/SearchResultRow.h"
#include "ui/files/SearchResultsView.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QScrollBar>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace drovenkel;

namespace {

double msSince(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

// N entries: folders of 1,000 files each under one root.
FSNodePtr tree(qint64 n)
{
    const FSNodePtr root = FSNode::create(QUrl::fromLocalFile(QStringLiteral("/bench")), QStringLiteral("bench"), true, 0, {}, {});
    static const char* words[] = {"report", "invoice", "holiday", "draft", "notes", "backup", "photo", "render"};
    static const char* exts[] = {"pdf", "txt", "jpg", "mov", "zip", "docx"};
    qint64 made = 1;
    for (int folder = 0; made < n; ++folder) {
        const std::string folderName = "folder-" + std::to_string(folder);
        FSNodePtr dir = FSNode::createChild(root.get(), folderName, true, 0, {}, {});
        root->addChild(dir);
        ++made;
        for (int i = 0; i < 1000 && made < n; ++i, ++made) {
            const std::string name = std::string(words[(i + folder) % 8]) + "-" + std::to_string(folder) + "-" + std::to_string(i)
                                   + "." + exts[i % 6];
            dir->addChild(FSNode::createChild(dir.get(), name, false, 1000 + i, {}, {}));
        }
    }
    return root;
}

// The time from the state's list change to the screen's first frame: the change, the screen's
// rebuild (posted to the event loop) and one full drawing.
template <typename Change>
double fillAndDraw(QWidget& screen, Change change)
{
    QElapsedTimer t;
    t.start();
    change();
    QCoreApplication::processEvents();
    screen.grab();
    return msSince(t);
}

std::vector<FSNodePtr> rows(int n, bool old)
{
    std::vector<FSNodePtr> out;
    out.reserve(size_t(n));
    const std::optional<Date> accessed = old ? std::optional<Date>(Date::fromSecondsSinceReference(0)) : std::nullopt;
    for (int i = 0; i < n; ++i)
        out.push_back(FSNode::create(QUrl::fromLocalFile(QStringLiteral("/bench/folder-%1/file-%2.mov").arg(i / 1000).arg(i)),
                                     QStringLiteral("file-%1.mov").arg(i), false, 600'000'000 + qint64(n - i) * 1000, accessed,
                                     std::nullopt));
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const qint64 n = argc > 1 ? std::strtoll(argv[1], nullptr, 10) : 1'000'000;
    SettingsStore defaults{QString()};
    AppServices services;
    services.searchTree = [](const FSNodePtr& root, const FileSearchQuery& query, int limit, const std::stop_token& stop) {
        return FileSearchEngine::search(root, query, limit, stop);
    };
    AppState state(defaults, services);
    state.setScanRootNode(tree(n));
    state.setLastScanDate(Date::now());

    // The window's thread ticks every millisecond; the longest gap is its longest stall.
    QElapsedTimer clock;
    clock.start();
    double lastTick = 0, longestStall = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const double now = msSince(clock);
        longestStall = std::max(longestStall, now - lastTick);
        lastTick = now;
    });

    const auto search = [&](const QString& text) {
        FileSearchQuery q;
        q.text = text;
        state.runFileSearch(q);
    };
    const auto waitForHits = [&] {
        while (state.isComputingSearch())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    };

    // One Return.
    lastTick = msSince(clock);
    ticker.start();
    QElapsedTimer t;
    t.start();
    search(QStringLiteral("invoice-77"));
    const double callMs = msSince(t);
    waitForHits();
    const double answerMs = msSince(t);
    const size_t hits = state.searchResults().size();

    // Five searches in quick succession: each cancels the one before; only the last is shown.
    int published = 0;
    QObject::connect(&state, &AppState::changed, [&](AppState::Field f) {
        if (f == AppState::Field::searchResults)
            ++published;
    });
    longestStall = 0;
    lastTick = msSince(clock);
    const QStringList typed{QStringLiteral("h"), QStringLiteral("ho"), QStringLiteral("hol"), QStringLiteral("holi"),
                            QStringLiteral("holiday-99-")};
    double burstCallMs = 0;
    t.restart();
    for (const QString& text : typed) {
        QElapsedTimer c;
        c.start();
        search(text);
        burstCallMs = std::max(burstCallMs, msSince(c));
    }
    waitForHits();
    const double burstAnswerMs = msSince(t);
    const bool lastOnly = published == 1 && !state.searchResults().empty()
                       && state.searchResults().front()->name().startsWith(QStringLiteral("holiday-99-"));
    ticker.stop();

    // Lists of 100,000 rows: the search hits (the state hands over at most 500, the screen does
    // not rely on it) and the forgotten files.
    constexpr int kRows = 100'000;
    std::vector<FSNodePtr> hitRows = rows(kRows, false);
    SearchResultsView searchScreen(state);
    searchScreen.resize(836, 2000);
    searchScreen.show();
    searchScreen.grab();
    const double searchFillMs = fillAndDraw(searchScreen, [&] { state.setSearchResults(hitRows); });

    // Scrolling the hits: the longest of 120 frames, each a step of three rows.
    double longestScrollFrameMs = 0;
    if (QAbstractItemView* list = searchScreen.resultList()) {
        QScrollBar* bar = list->verticalScrollBar();
        for (int i = 0; i < 120; ++i) {
            QElapsedTimer frame;
            frame.start();
            bar->setValue(bar->value() + bar->singleStep() * 3 + 150);
            list->viewport()->grab();
            longestScrollFrameMs = std::max(longestScrollFrameMs, msSince(frame));
        }
    }

    std::vector<FSNodePtr> forgotten = rows(kRows, true);
    std::vector<FSNodePtr> largest(forgotten.begin(), forgotten.begin() + 50);
    LargeFilesView largeScreen(state);
    largeScreen.resize(836, 2000);
    largeScreen.show();
    largeScreen.grab();
    const double largeFillMs = fillAndDraw(largeScreen, [&] {
        state.setForgottenFiles(forgotten);
        state.setLargeFiles(largest);
    });

    std::printf("{\"bench\":\"file-screens\",\"entries\":%lld,\"search_rows_fill_and_first_frame_ms\":%.1f,"
                "\"large_rows_fill_and_first_frame_ms\":%.1f,\"rows\":%d,\"longest_scroll_frame_ms\":%.1f,\"search_call_ms\":%.3f,\"search_answer_ms\":%.1f,\"hits\":%zu,"
                "\"burst_longest_call_ms\":%.3f,\"burst_answer_ms\":%.1f,\"burst_only_last_shown\":%s,"
                "\"window_longest_stall_ms\":%.1f}\n",
                static_cast<long long>(n), searchFillMs, largeFillMs, kRows, longestScrollFrameMs, callMs, answerMs, hits, burstCallMs, burstAnswerMs, lastOnly ? "true" : "false",
                longestStall);
    std::fflush(stdout);
    std::_Exit(0);
}

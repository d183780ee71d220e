// drovenkel-developer-bench [N]: the developer screen over a cache of N files (default
// 500,000), one JSON line: the first build, ticking the category, ticking the first file
// (which indexes the files once) and ticking a second file, each until the screen is rebuilt.

#include "platform/SettingsStore.h"
#include "state/AppState.h"
#include "ui/design/CleanupActionButton.h"
#include "ui/developer/DeveloperFileList.h"
#include "ui/developer/DeveloperView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>

using namespace drovenkel;

namespace {

// Measures how long the developer screen takes to rebuild when one category holds a very large
// file list. A synthetic npm source is put into the state first, so the view's constructor already
// meets the full cache. The later steps work on that same view and state in a fixed order, so each
// tick starts from the selection the previous one left. No event loop runs; every rebuild is
// called directly and timed on the window's thread.
double msSince(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

// N files in folders of 1,000 below one cache folder, as a scan lists them: folders and files.
StorageSource cache(qint64 n)
{
    // The category's root is the same folder as the tree's root node, here written with a trailing
    // slash.
    const QUrl rootURL = QUrl::fromLocalFile(QStringLiteral("/bench/.npm/_cacache/"));
    const FSNodePtr root = FSNode::create(QUrl::fromLocalFile(QStringLiteral("/bench/.npm/_cacache")), QStringLiteral("_cacache"),
                                          true, 0, {}, {});
    std::vector<FSNodePtr> nodes;
    qint64 made = 0;
    // The count covers files only; folders come on top. The default 500,000 gives 500 folders and
    // 500,500 nodes, while 1,500 gives two folders, the second with 500 files.
    for (int folder = 0; made < n; ++folder) {
        FSNodePtr dir = FSNode::createChild(root.get(), "index-" + std::to_string(folder), true, 0, {}, {});
        root->addChild(dir);
        // Each node goes into the tree and into the flat list, a folder ahead of its own files.
        nodes.push_back(dir);
        for (int i = 0; i < 1000 && made < n; ++i, ++made) {
            FSNodePtr file = FSNode::createChild(dir.get(), "blob-" + std::to_string(i), false, 4096, {}, {});
            dir->addChild(file);
            nodes.push_back(file);
        }
    }
    StorageSource s;
    s.id = QStringLiteral("npm");
    s.displayName = QStringLiteral("npm");
    s.knowledgeID = QStringLiteral("npm");
    s.categories.emplace_back(QStringLiteral("npm.cache"), QStringLiteral("npm Cache"), RiskLevel::low, TrustLevel::verified,
                              BenefitLevel::high, std::move(nodes), rootURL);
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const qint64 n = argc > 1 ? std::strtoll(argv[1], nullptr, 10) : 500'000;
    SettingsStore defaults{QString()};
    AppState state(defaults, AppServices{});
    state.setStorageSources({cache(n)});
    state.setLastScanDate(Date::now());
    // Source id, a dot, then category id: "npm" and "npm.cache" give "npm.npm.cache".
    const QString key = QStringLiteral("npm.npm.cache");

    QElapsedTimer t;
    t.start();
    DeveloperView view(state);
    const double firstBuild = msSince(t);

    const auto timed = [&](QAbstractButton* button) {
        QElapsedTimer clock;
        clock.start();
        // A null button times a bare rebuild, the baseline the tick figures can be compared with.
        if (button)
            button->click();
        view.rebuild();
        return msSince(clock);
    };
    // Opened outside any clock, so the cost of expanding the category appears in no figure.
    view.expandButton(key)->click();
    view.rebuild();
    const double rebuildOpen = timed(nullptr);
    const double tickCategory = timed(view.categoryTick(key));
    const auto tickFile = [&](int row) {
        QElapsedTimer clock;
        clock.start();
        view.fileList(key)->activate(row, DeveloperFileList::Part::tick);
        view.rebuild();
        return msSince(clock);
    };
    const double tickFirstFile = tickFile(2);
    const double tickSecondFile = tickFile(3);
    std::printf("{\"bench\":\"developer_screen\",\"files\":%lld,\"first_build_ms\":%.1f,\"rebuild_open_ms\":%.1f,\"tick_category_ms\":%.1f,"
                "\"tick_first_file_ms\":%.1f,\"tick_next_file_ms\":%.1f,\"batch_items\":%zu}\n",
                static_cast<long long>(n), firstBuild, rebuildOpen, tickCategory, tickFirstFile, tickSecondFile,
                view.batchButton() ? view.batchButton()->items().size() : size_t(0));
    return 0;
}

// The rows of a source's category on the storage map: what a row offers to move is what the
// source's tile counts, before and after a clean-up.
#include "core/SaturatingMath.h"
#include "scan/SourceMapper.h"
#include "state/AppStateTestSupport.h"
#include "ui/components/FileNodeRow.h"
#include "ui/design/CleanupActionModel.h"
#include "ui/design/UiText.h"
#include "ui/map/AnalyzeModel.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

constexpr qint64 kMB = 1000 * 1000;

// A home whose caches folder holds a browser's cache (a source of its own) beside other
// programs' caches, as a scan builds it: folders sum what lies below them.
struct CachesHome {
    QTemporaryDir dir;
    QString home = dir.path();
    QByteArray oldCaches = qgetenv("XDG_CACHE_HOME");
    FSNodePtr root;

    CachesHome()
    {
        qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/.cache")).toUtf8());
        root = folder(home);
        const FSNodePtr caches = add(root, folder(home + QStringLiteral("/.cache")));
        const FSNodePtr chrome = add(caches, folder(home + QStringLiteral("/.cache/google-chrome")));
        const FSNodePtr profile = add(chrome, folder(chrome->path() + QStringLiteral("/Default")));
        add(profile, file(profile->path() + QStringLiteral("/data_1"), 33 * kMB));
        const FSNodePtr pip = add(caches, folder(home + QStringLiteral("/.cache/pip")));
        add(pip, file(pip->path() + QStringLiteral("/wheel"), 20 * kMB));
        const FSNodePtr thumbs = add(caches, folder(home + QStringLiteral("/.cache/thumbnails")));
        add(thumbs, file(thumbs->path() + QStringLiteral("/a.png"), 10 * kMB));
        add(thumbs, file(thumbs->path() + QStringLiteral("/b.png"), 5 * kMB));
        add(caches, file(home + QStringLiteral("/.cache/fontconfig.cache"), 4 * kMB));
    }
    ~CachesHome()
    {
        if (oldCaches.isNull())
            qunsetenv("XDG_CACHE_HOME");
        else
            qputenv("XDG_CACHE_HOME", oldCaches);
    }

    static FSNodePtr folder(const QString& path)
    {
        return FSNode::create(QUrl::fromLocalFile(path), path.section(QLatin1Char('/'), -1), true, 0, {}, {});
    }
    static FSNodePtr file(const QString& path, qint64 size)
    {
        return FSNode::create(QUrl::fromLocalFile(path), path.section(QLatin1Char('/'), -1), false, size, {}, {});
    }
    // Adds `child` and grows every folder above it by its size.
    static FSNodePtr add(const FSNodePtr& parent, FSNodePtr child)
    {
        parent->addChild(child);
        for (FSNode* at = parent.get(); at; at = at->parentNode())
            at->setSize(saturatingAdd(at->size(), child->size()));
        return child;
    }
};

const SourceCategory* findCategory(const std::vector<StorageSource>& sources, const QString& sourceID)
{
    for (const auto& s : sources)
        if (s.id == sourceID && !s.categories.empty())
            return &s.categories.front();
    return nullptr;
}

std::vector<QString> names(const std::vector<FSNodePtr>& rows)
{
    std::vector<QString> out;
    for (const auto& r : rows)
        out.push_back(r->name());
    return out;
}

qint64 total(const std::vector<FSNodePtr>& rows)
{
    qint64 sum = 0;
    for (const auto& r : rows)
        sum = saturatingAdd(sum, r->size());
    return sum;
}

// An engine that moves whatever it is asked to.
void moveEverything(StateFixture& f)
{
    f.services.cleanup = [](const std::vector<CleanupItem>& items, const QString&, const QString&, const QString&) {
        CleanupOutcome outcome;
        for (const auto& item : items) {
            outcome.trashed.push_back(item.url);
            outcome.bytesFreed = saturatingAdd(outcome.bytesFreed, item.size);
        }
        return outcome;
    };
}

void moveAway(AppState& s, const QString& path, qint64 size)
{
    bool done = false;
    s.performCleanup({CleanupItem(QUrl::fromLocalFile(path), size)}, QStringLiteral("s"), QStringLiteral("c"), QStringLiteral("n"),
                     [&](const CleanupOutcome&) { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
}

} // namespace

// The caches folder also holds the browser's cache, which has a tile of its own: the caches'
// rows are the caches folder's own contents, never the whole folder, and they add up to the
// tile. The confirmation counts the row's bytes.
TEST(SourceRows, ACachesFolderHoldingAnotherSourceOffersOnlyItsOwnContents)
{
    CachesHome home;
    SourceMapper mapper(home.home);
    const std::vector<StorageSource> sources = mapper.mapSources(home.root);
    const SourceCategory* caches = findCategory(sources, QStringLiteral("system-caches"));
    const SourceCategory* chrome = findCategory(sources, QStringLiteral("chrome-cache"));
    ASSERT_TRUE(caches && chrome);
    ASSERT_EQ(caches->size(), 39 * kMB);
    ASSERT_EQ(chrome->size(), 33 * kMB);

    const std::vector<FSNodePtr> rows = AnalyzeModel::fileRows(*caches);
    EXPECT_EQ(names(rows), (std::vector<QString>{QStringLiteral("pip"), QStringLiteral("thumbnails"), QStringLiteral("fontconfig.cache")}));
    EXPECT_EQ(total(rows), caches->size());
    // The browser's own rows are untouched: its folder holds nothing of another source.
    EXPECT_EQ(names(AnalyzeModel::fileRows(*chrome)), std::vector<QString>{QStringLiteral("google-chrome")});

    ASSERT_FALSE(rows.empty());
    const QString confirmation = CleanupActionModel::dialogTitle({FileNodeRow::cleanupItem(*rows.front())});
    EXPECT_TRUE(confirmation.contains(UiText::bytes(20 * kMB))) << confirmation.toStdString();
    EXPECT_FALSE(confirmation.contains(UiText::bytes(72 * kMB))) << confirmation.toStdString();
}

// After clean-ups the rows still add up to the tile: the browser's cache moved away leaves the
// caches' rows as they were, and a folder that lost a file to a move is no longer offered whole
// (its size still counts the moved file): what is left in it is.
TEST(SourceRows, RowsFollowTheCleanUps)
{
    CachesHome home;
    SourceMapper mapper(home.home);
    StateFixture f;
    moveEverything(f);
    AppState& s = f.make();
    s.setStorageSources(mapper.mapSources(home.root));

    const struct {
        QString moved;
        qint64 size;
        std::vector<QString> rows;
    } steps[] = {
        {home.home + QStringLiteral("/.cache/google-chrome"), 33 * kMB,
         {QStringLiteral("pip"), QStringLiteral("thumbnails"), QStringLiteral("fontconfig.cache")}},
        {home.home + QStringLiteral("/.cache/thumbnails/a.png"), 10 * kMB,
         {QStringLiteral("pip"), QStringLiteral("b.png"), QStringLiteral("fontconfig.cache")}},
        {home.home + QStringLiteral("/.cache/pip"), 20 * kMB, {QStringLiteral("b.png"), QStringLiteral("fontconfig.cache")}},
    };
    for (const auto& step : steps) {
        moveAway(s, step.moved, step.size);
        const SourceCategory* caches = findCategory(s.storageSources(), QStringLiteral("system-caches"));
        ASSERT_TRUE(caches);
        const std::vector<FSNodePtr> rows = AnalyzeModel::fileRows(*caches);
        EXPECT_EQ(names(rows), step.rows) << step.moved.toStdString();
        EXPECT_EQ(total(rows), caches->size()) << step.moved.toStdString();
    }
}

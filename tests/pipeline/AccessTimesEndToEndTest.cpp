#include "AccessTimes.h"
#include "ImageFixtures.h"
#include "pipeline/AppServicesStandard.h"
#include "platform/ThumbnailLoader.h"
#include "scan/ScanEngine.h"
#include "state/AppStateTestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

void put(const QString& path, const QByteArray& bytes)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// The file nodes of a scanned tree by path.
void collect(const FSNodePtr& node, std::map<QString, FSNodePtr>& out)
{
    if (!node->isDirectory())
        out[node->path()] = node;
    for (const auto& child : node->children())
        collect(child, out);
}

} // namespace

// A home of files last opened in 2023 goes through a whole scan as the program runs it (walk,
// duplicate search with its hashing of every same-size candidate, the analyses), a
// similar-images scan and a thumbnail: afterwards every file and folder still has its old
// access time, and a second scan still finds them not opened for a year.
TEST(AccessTimesEndToEnd, ScanningLeavesFilesAsTheyWereAndTheyStayForgotten)
{
    // Not under /tmp: files there count as the system's.
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/access-times-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    if (!plainReadMovesAccessTime(dir.path()))
        GTEST_SKIP() << "this file system does not update access times on reading (mounted noatime?)";
    const QString home = dir.filePath(QStringLiteral("home"));
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("cache"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));

    // Two copies; a file of their size that differs only in the middle (so that it is hashed
    // whole) and one that differs at once; two alike pictures; an archive and its copy.
    const QByteArray copy(2 * 1024 * 1024, 'c');
    QByteArray middle = copy;
    middle[1024 * 1024] = 'm';
    QByteArray early = copy;
    early[10] = 'e';
    QByteArray archive = "PK\x03\x04" + QByteArray(1536 * 1024, 'z');
    const QImage photo = syntheticPhoto(7);
    const std::vector<std::pair<QString, QByteArray>> files{
        {QStringLiteral("Bilder/urlaub.raw"), copy},
        {QStringLiteral("Sicherung/urlaub.raw"), copy},
        {QStringLiteral("Dokumente/bericht.raw"), middle},
        {QStringLiteral("Dokumente/anders.raw"), early},
        {QStringLiteral("Bilder/strand.png"), pngBytes(photo)},
        {QStringLiteral("Bilder/strand-kopie.png"), pngBytes(adjusted(photo, 1.02, 2))},
        {QStringLiteral("Downloads/fotos.zip"), archive},
        {QStringLiteral("Sicherung/fotos.zip"), archive},
    };
    QStringList paths;
    for (const auto& [name, bytes] : files) {
        paths << home + QLatin1Char('/') + name;
        put(paths.back(), bytes);
    }
    // Folders last, once their entries are made.
    QStringList folders{home};
    for (const QString& name : {QStringLiteral("Bilder"), QStringLiteral("Sicherung"), QStringLiteral("Dokumente"),
                                QStringLiteral("Downloads")})
        folders << home + QLatin1Char('/') + name;
    for (const QString& p : paths + folders)
        ASSERT_TRUE(dateInto2023(p)) << p.toStdString();
    const auto unchanged = [&](const char* after) {
        for (const QString& p : paths + folders)
            EXPECT_EQ(accessTime(p), kAccessed2023) << after << ": " << p.toStdString();
    };

    StateFixture f;
    f.services = standardAppServices();
    AppState& s = f.make();
    s.setHasCompletedOnboarding(true);
    s.startScan(QUrl::fromLocalFile(home));
    ASSERT_TRUE(waitUntil([&] { return !s.isScanning(); }, 120000));
    ASSERT_TRUE(s.scanRootNode());
    // The search did read them: two groups of copies.
    EXPECT_EQ(s.duplicateGroups().size(), 2u);
    unchanged("whole scan");

    s.startSimilarImagesScan(QUrl::fromLocalFile(home + QStringLiteral("/Bilder")));
    ASSERT_TRUE(waitUntil([&] { return !s.isScanningSimilarImages(); }, 120000));
    EXPECT_EQ(s.similarImageGroups().size(), 1u);
    unchanged("similar images");

    ThumbnailLoader loader;
    QImage thumbnail;
    bool delivered = false;
    loader.request(paths[4], QSize(64, 64), nullptr, [&](const QImage& image) {
        thumbnail = image;
        delivered = true;
    });
    ASSERT_TRUE(waitUntil([&] { return delivered; }));
    EXPECT_FALSE(thumbnail.isNull());
    unchanged("thumbnail");

    // The next scan sees what the first one saw: not opened since 2023.
    s.startScan(QUrl::fromLocalFile(home));
    ASSERT_TRUE(waitUntil([&] { return !s.isScanning(); }, 120000));
    std::map<QString, FSNodePtr> nodes;
    collect(s.scanRootNode(), nodes);
    const auto forgotten = ScanEngine::forgottenFiles(s.scanRootNode(), 365, 1, 100);
    for (const QString& p : paths) {
        ASSERT_TRUE(nodes.count(p)) << p.toStdString();
        ASSERT_TRUE(nodes[p]->lastAccessed());
        EXPECT_NEAR(nodes[p]->lastAccessed()->secondsSince1970(), double(kAccessed2023), 1.0) << p.toStdString();
        EXPECT_TRUE(std::any_of(forgotten.begin(), forgotten.end(), [&](const FSNodePtr& n) { return n->path() == p; }))
            << p.toStdString();
    }
    unchanged("second scan");
}

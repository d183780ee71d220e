/*
 * Runs an AppState through scans for similar pictures over real files in a temporary folder, and
 * once through a cleanup of made-up paths. The tests fill in the fixture's services first, call
 * make(), and then start work that ends later. They process events until the state reports the
 * end, and then compare the progress record with the groups that were kept. Timing matters in the
 * cancel test, where a gate holds the folder walk so that the cancel arrives while the scan is
 * under way.
 */
#include "AppStateTestSupport.h"
#include "ImageFixtures.h"

#include "analysis/files/SimilarImagesScanner.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;
using SimilarPhaseKind = SimilarImagesScanProgress::Phase::Kind;

namespace {

// Puts the cache of feature prints inside the fixture's own temporary folder, so no test finds
// prints left by another one. The service is set in the constructor, which leaves a test free to
// replace others before make().
struct SimilarFixture : StateFixture {
    QTemporaryDir tmp;
    SimilarFixture()
    {
        const QString cache = tmp.filePath("cache");
        // The path is captured by value and a new scanner is built on each call, so the factory
        // holds no reference to the fixture.
        services.makeSimilarImagesScanner = [cache] {
            return std::make_unique<SimilarImagesScanner>(
                SimilarImagesScanner::Dependencies{FeaturePrintCache(cache), ImagePrinter::inProcess(), {}});
        };
    }
};

} // namespace

// The action walks the folder (hidden entries and packages left out), streams the progress
// and keeps the groups of the finished scan.
TEST(AppStateSimilarImages, ScanKeepsGroupsOfTheFolder)
{
    SimilarFixture f;
    const QString photos = f.tmp.filePath("Photos");
    // The hidden folder and the package each receive a copy of picture a further down. If the walk
    // entered either, the copy would raise the total above 3 and could add a name to the group.
    QDir().mkpath(photos + "/trip/.hidden");
    QDir().mkpath(photos + "/Viewer.app");
    const QImage a = syntheticPhoto(1), b = syntheticPhoto(2);
    ASSERT_TRUE(a.save(photos + "/a.jpg", "JPEG", 90));
    // Half the size, a stronger compression and an upper-case extension: the scan must still
    // collect this file and see it as the same picture.
    ASSERT_TRUE(a.scaled(a.size() / 2).save(photos + "/trip/a-small.JPG", "JPEG", 80));
    // A different picture, which is counted in the total but must stay out of the group.
    ASSERT_TRUE(b.save(photos + "/b.png", "PNG"));
    ASSERT_TRUE(a.save(photos + "/trip/.hidden/a-hidden.jpg", "JPEG", 90));
    ASSERT_TRUE(a.save(photos + "/Viewer.app/a-inside.jpg", "JPEG", 90));

    AppState& state = f.make();
    std::vector<SimilarPhaseKind> seen;
    // Connected before the start, so the first phase is not missed. The progress is tested first
    // because it may be absent.
    QObject::connect(&state, &AppState::changed, [&](AppState::Field field) {
        if (field == AppState::Field::similarImagesProgress && state.similarImagesProgress())
            seen.push_back(state.similarImagesProgress()->phase.kind());
    });
    state.startSimilarImagesScan(QUrl::fromLocalFile(photos));
    // Both flags are set inside the start call itself; no event has been processed yet.
    EXPECT_TRUE(state.isScanningSimilarImages());
    EXPECT_TRUE(state.similarImagesHasRun());
    ASSERT_TRUE(waitUntil([&] { return !state.isScanningSimilarImages(); }));

    ASSERT_EQ(state.similarImageGroups().size(), 1u);
    QStringList names;
    for (const auto& m : state.similarImageGroups().front().members())
        names << m.url.fileName();
    // Sorting makes the comparison independent of the order inside the group. "a-small.JPG" comes
    // first because '-' sorts before '.'.
    names.sort();
    EXPECT_EQ(names, (QStringList{"a-small.JPG", "a.jpg"}));
    EXPECT_EQ(state.similarImagesProgress()->phase.kind(), SimilarPhaseKind::done);
    // The three are a.jpg, a-small.JPG and b.png; the copies under .hidden and Viewer.app are not
    // counted.
    EXPECT_EQ(state.similarImagesProgress()->total, 3);
    EXPECT_EQ(seen.front(), SimilarPhaseKind::collecting);
    EXPECT_EQ(seen.back(), SimilarPhaseKind::done);
}

// A cancel ends that scan with its own record and keeps no groups; a new scan replaces a
// running one, whose late records change nothing.
TEST(AppStateSimilarImages, CancelAndReplace)
{
    SimilarFixture f;
    auto walkGate = f.gate();
    const QString photos = f.tmp.filePath("Photos");
    QDir().mkpath(photos);
    ASSERT_TRUE(syntheticPhoto(1).save(photos + "/a.jpg", "JPEG", 90));
    // The same picture in two formats gives a finished scan one group. An empty list after the
    // cancel therefore cannot be explained by a folder without similar pictures.
    ASSERT_TRUE(syntheticPhoto(1).save(photos + "/a.png", "PNG"));
    f.services.collectSimilarImageEntries = [walkGate](const QUrl& folder, const TaskHandle& task) {
        // Once opened, the gate stays open, so the two later scans pass it without waiting.
        walkGate->pass();
        return SimilarImagesScanner::collectFolderEntries(folder.toLocalFile(), task.stopToken());
    };
    AppState& state = f.make();

    state.startSimilarImagesScan(QUrl::fromLocalFile(photos));
    state.cancelSimilarImagesScan();
    // Opened after the cancel, so the walk cannot get ahead of it. Left shut, it would keep the
    // worker blocked here.
    walkGate->open();
    ASSERT_TRUE(waitUntil([&] { return !state.isScanningSimilarImages(); }));
    EXPECT_EQ(state.similarImagesProgress()->phase.kind(), SimilarPhaseKind::cancelled);
    EXPECT_TRUE(state.similarImageGroups().empty());

    // The first folder does not exist, so that scan would end as failed. No event is processed
    // here between the two starts, so what it posts is delivered after the second scan has begun.
    state.startSimilarImagesScan(QUrl::fromLocalFile(f.tmp.filePath("nowhere")));
    state.startSimilarImagesScan(QUrl::fromLocalFile(photos));
    ASSERT_TRUE(waitUntil([&] { return !state.isScanningSimilarImages(); }));
    // Gives late records of the replaced scan time to arrive. Without this the checks could pass
    // before a stale record had its chance to overwrite the result.
    settle();
    EXPECT_EQ(state.similarImagesProgress()->phase.kind(), SimilarPhaseKind::done);
    EXPECT_EQ(state.similarImageGroups().size(), 1u);
}

// A picture moved to the Trash leaves its group and the file search hits; a group left with
// one picture goes, and the sums of the rest are those of the pictures still there.
TEST(AppStateSimilarImages, MovedPictureLeavesItsGroupAndTheSearchHits)
{
    SimilarFixture f;
    // No file exists at these paths; the groups are handed to the state directly, so only the
    // address, the size and a unique id are needed.
    const auto entry = [](const char* path, qint64 size) {
        SimilarImageEntry e;
        e.id = QUuid::createUuid();
        e.url = QUrl::fromLocalFile(QString::fromUtf8(path));
        e.fileSize = size;
        return e;
    };
    CleanupOutcome outcome;
    outcome.trashed = {QUrl::fromLocalFile("/p/a2.jpg"), QUrl::fromLocalFile("/p/b1.jpg")};
    // Reports the same two files as trashed whatever it is asked to clean, and touches nothing on
    // disk.
    f.services.cleanup = [outcome](const std::vector<CleanupItem>&, const QString&, const QString&, const QString&) { return outcome; };
    AppState& state = f.make();
    const QUuid threeID = QUuid::createUuid();
    // Without a2 the first group holds 300 + 100 = 400 bytes, and 100 can be saved once the 300 of
    // a1 are kept. The second group is left with b2 alone and must go.
    state.setSimilarImageGroups({*SimilarImageGroup::make(threeID, {entry("/p/a1.jpg", 300), entry("/p/a2.jpg", 200), entry("/p/a3.jpg", 100)}),
                                 *SimilarImageGroup::make(QUuid::createUuid(), {entry("/p/b1.jpg", 50), entry("/p/b2.jpg", 40)})});
    state.setSearchResults({FSNode::create(QUrl::fromLocalFile("/p/b1.jpg"), "b1.jpg", false, 50, {}, {}),
                            FSNode::create(QUrl::fromLocalFile("/p/c.txt"), "c.txt", false, 5, {}, {})});

    bool done = false;
    state.performCleanup({{QUrl::fromLocalFile("/p/a2.jpg"), 200}, {QUrl::fromLocalFile("/p/b1.jpg"), 50}}, "similarImages",
                         "similarImages", "a2.jpg", [&](const CleanupOutcome&) { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));

    ASSERT_EQ(state.similarImageGroups().size(), 1u);
    const SimilarImageGroup& left = state.similarImageGroups().front();
    EXPECT_EQ(left.id(), threeID);
    ASSERT_EQ(left.members().size(), 2u);
    EXPECT_EQ(left.totalBytes(), 400);
    EXPECT_EQ(left.potentialSavingsBytes(), 100);
    ASSERT_EQ(state.searchResults().size(), 1u);
    EXPECT_EQ(state.searchResults().front()->name(), "c.txt");
}

// A folder that is gone, is a file or cannot be read ends the scan failed with its reason,
// never done with no groups.
TEST(AppStateSimilarImages, AFolderThatCannotBeWalkedIsAFailure)
{
    SimilarFixture f;
    const QString locked = f.tmp.filePath("locked");
    QDir().mkpath(locked);
    QFile::setPermissions(locked, QFileDevice::Permissions());
    QFile file(f.tmp.filePath("file.jpg"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The second path is an existing, empty file with a picture's extension, passed where a folder
    // is expected.
    QStringList folders{f.tmp.filePath("missing"), file.fileName()};
    if (!QDir(locked).isReadable()) // root reads every folder
        folders << locked;
    AppState& state = f.make();
    // One state runs through the whole list, so each later scan also has to start properly after a
    // failed one.
    for (const QString& folder : folders) {
        state.startSimilarImagesScan(QUrl::fromLocalFile(folder));
        ASSERT_TRUE(waitUntil([&] { return !state.isScanningSimilarImages(); })) << folder.toStdString();
        ASSERT_TRUE(state.similarImagesProgress()) << folder.toStdString();
        EXPECT_EQ(state.similarImagesProgress()->phase.kind(), SimilarPhaseKind::failed) << folder.toStdString();
        EXPECT_FALSE(state.similarImagesProgress()->phase.message().isEmpty()) << folder.toStdString();
    }
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

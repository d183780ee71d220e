#include "AppStateTestSupport.h"
#include "ImageFixtures.h"

#include "analysis/files/SimilarImagesScanner.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;
using Kind = SimilarImagesScanProgress::Phase::Kind;

namespace {

struct SimilarFixture : StateFixture {
    QTemporaryDir tmp;
    SimilarFixture()
    {
        const QString cache = tmp.filePath("cache");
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
    QDir().mkpath(photos + "/trip/.hidden");
    QDir().mkpath(photos + "/Viewer.app");
    const QImage a = syntheticPhoto(1), b = syntheticPhoto(2);
    ASSERT_TRUE(a.save(photos + "/a.jpg", "JPEG", 90));
    ASSERT_TRUE(a.scaled(a.size() / 2).save(photos + "/trip/a-small.JPG", "JPEG", 80));
    ASSERT_TRUE(b.save(photos + "/b.png", "PNG"));
    ASSERT_TRUE(a.save(photos + "/trip/.hidden/a-hidden.jpg", "JPEG", 90));
    ASSERT_TRUE(a.save(photos + "/Viewer.app/a-inside.jpg", "JPEG", 90));

    AppState& state = f.make();
    std::vector<Kind> seen;
    QObject::connect(&state, &AppState::changed, [&](AppState::Field field) {
        if (field == AppState::Field::similarImagesProgress && state.similarImagesProgress())
            seen.push_back(state.similarImagesProgress()->phase.kind());
    });
    state.startSimilarImagesScan(QUrl::fromLocalFile(photos));
    EXPECT_TRUE(state.isScanningSimilarImages());
    EXPECT_TRUE(state.similarImagesHasRun());
    ASSERT_TRUE(waitUntil([&] { return !state.isScanningSimilarImages(); }));

    ASSERT_EQ(state.similarImageGroups().size(), 1u);
    QStringList names;
    for (const auto& m : state.similarImageGroups().front().members())
        names << m.url.fileName();
    names.sort();
    EXPECT_EQ(names, (QStringList{"a-small.JPG", "a.jpg"}));
    EXPECT_EQ(state.similarImagesProgress()->phase.kind(), Kind::done);
    EXPECT_EQ(state.similarImagesProgress()->total, 3);
    EXPECT_EQ(seen.front(), Kind::collecting);
    EXPECT_EQ(seen.back(), Kind::done);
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
    ASSERT_TRUE(syntheticPhoto(1).save(photos + "/a.png", "PNG"));
    f.services.collectSimilarImageEntries = [walkGate](const QUrl& folder, const TaskHandle& task) {
        walkGate->pass();
        return SimilarImagesScanner::collectFolderEntries(folder.toLocalFile(), task.stopToken());
    };
    AppState& state = f.make();

    state.startSimilarImagesScan(QUrl::fromLocalFile(photos));
    state.cancelSimilarImagesScan();
    walkGate->open();
    ASSERT_TRUE(waitUntil([&] { return !state.isScanningSimilarImages(); }));
    EXPECT_EQ(state.similarImagesProgress()->phase.kind(), Kind::cancelled);
    EXPECT_TRUE(state.similarImageGroups().empty());

    state.startSimilarImagesScan(QUrl::fromLocalFile(f.tmp.filePath("nowhere")));
    state.startSimilarImagesScan(QUrl::fromLocalFile(photos));
    ASSERT_TRUE(waitUntil([&] { return !state.isScanningSimilarImages(); }));
    settle();
    EXPECT_EQ(state.similarImagesProgress()->phase.kind(), Kind::done);
    EXPECT_EQ(state.similarImageGroups().size(), 1u);
}

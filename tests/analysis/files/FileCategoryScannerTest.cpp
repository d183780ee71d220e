#include "MemoryTree.h"

#include "analysis/files/FileCategoryScanner.h"
#include "platform/DiagnosticLog.h"

#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <stop_token>

using namespace drovenkel;
using namespace drovenkel::memtree;

namespace {

class RecordingLog : public DiagnosticLog {
public:
    struct Event {
        QString component, message;
        LogContext context;
    };
    // Events held before it was installed (from tests without a log) are handed over at once
    // and dropped here.
    RecordingLog() : m_previous(DiagnosticLog::install(this)) { events.clear(); }
    ~RecordingLog() override { DiagnosticLog::install(m_previous); }
    // Only the lines of this thread: other tests' scans may still be running in the background.
    void log(DiagnosticLevel, const QString& component, const QString& message, const LogContext& context) override
    {
        std::lock_guard lock(m_mutex);
        if (std::this_thread::get_id() == m_thread)
            events.push_back({component, message, context});
    }
    std::vector<Event> events;

private:
    std::mutex m_mutex;
    std::thread::id m_thread = std::this_thread::get_id();
    DiagnosticLog* m_previous;
};

const FileCategoryResult* find(const std::vector<FileCategoryResult>& results, FileCategory id)
{
    for (const auto& r : results)
        if (r.id == id)
            return &r;
    return nullptr;
}

} // namespace

TEST(FileCategoryScanner, TotalsCountsAndTheFiftyLargestPerCategory)
{
    RecordingLog log;
    FSNodePtr home = root(QStringLiteral("/home/u"));
    FSNode* photos = dir(home.get(), "Photos");
    // 60 photos of 10, 20, … 600 bytes, the two smallest sizes also twice.
    for (int i = 1; i <= 60; ++i)
        file(photos, QStringLiteral("p%1.jpg").arg(i).toUtf8().constData(), i * 10);
    file(photos, "again10.JPG", 10);
    file(photos, "again20.jpeg", 20);
    file(home.get(), "Report.PDF", 5000);
    file(home.get(), "notes", 700);     // no extension
    file(home.get(), ".bashrc", 300);   // only a leading dot: no extension
    file(home.get(), "trailing.", 200); // a trailing dot: no extension
    file(home.get(), "silence.mp3", 0); // a category with only empty files gives no result
    file(home.get(), "Editor.app", 9000); // a package leaf of the scan engine
    // A machine bundle counts as one file with its total; nothing inside it is visited.
    FSNode* vm = dir(home.get(), "Windows.PVM");
    file(dir(vm, "Snapshots"), "inside.jpg", 40'000'000'000);
    sumSizes(home.get());

    const auto results = FileCategoryScanner().scan(home);

    const FileCategoryResult* photo = find(results, FileCategory::photo);
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->fileCount, 62);
    EXPECT_EQ(photo->totalSize, 18300 + 30);
    ASSERT_EQ(photo->topNodes.size(), 50u);
    EXPECT_EQ(photo->topNodes.front()->size(), 600);
    EXPECT_EQ(photo->topNodes.back()->size(), 110);
    for (size_t i = 1; i < photo->topNodes.size(); ++i)
        EXPECT_GE(photo->topNodes[i - 1]->size(), photo->topNodes[i]->size());

    const FileCategoryResult* machines = find(results, FileCategory::virtualMachine);
    ASSERT_TRUE(machines);
    EXPECT_EQ(machines->fileCount, 1);
    EXPECT_EQ(machines->totalSize, 40'000'000'000);
    ASSERT_EQ(machines->topNodes.size(), 1u);
    EXPECT_EQ(machines->topNodes[0]->name(), QStringLiteral("Windows.PVM"));

    const FileCategoryResult* other = find(results, FileCategory::other);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->fileCount, 3);
    EXPECT_EQ(other->totalSize, 1200);
    EXPECT_EQ(find(results, FileCategory::document)->totalSize, 5000);
    EXPECT_EQ(find(results, FileCategory::app)->totalSize, 9000);
    EXPECT_FALSE(find(results, FileCategory::audio));

    for (size_t i = 1; i < results.size(); ++i)
        EXPECT_GE(results[i - 1].totalSize, results[i].totalSize);

    ASSERT_EQ(log.events.size(), 2u);
    EXPECT_EQ(log.events[0].message, QStringLiteral("Kategorie-Analyse gestartet"));
    EXPECT_EQ(log.events[1].message, QStringLiteral("Kategorie-Analyse abgeschlossen"));
    EXPECT_EQ(log.events[1].component, QStringLiteral("FileCategoryScanner"));
    EXPECT_EQ(log.events[1].context.value(QStringLiteral("categories")), QString::number(results.size()));
}

// When the top list overflows, the first of the equally smallest goes, so the later one of
// two equal files stays; the list is then sorted stably.
TEST(FileCategoryScanner, EqualSmallestFilesLeaveTheTopListInArrivalOrder)
{
    FSNodePtr home = root(QStringLiteral("/home/u"));
    for (int i = 0; i < 49; ++i)
        file(home.get(), QStringLiteral("big%1.zip").arg(i).toUtf8().constData(), 1000);
    file(home.get(), "first.zip", 5);
    file(home.get(), "second.zip", 5);
    const auto results = FileCategoryScanner().scan(home);
    ASSERT_EQ(results.size(), 1u);
    ASSERT_EQ(results[0].topNodes.size(), 50u);
    EXPECT_EQ(results[0].topNodes.back()->name(), QStringLiteral("second.zip"));
}

TEST(FileCategoryScanner, AnEmptyTreeGivesNothingAndSaysSo)
{
    RecordingLog log;
    const auto results = FileCategoryScanner().scan(root(QStringLiteral("/home/u")));
    EXPECT_TRUE(results.empty());
    ASSERT_EQ(log.events.size(), 2u);
    EXPECT_EQ(log.events[1].context.value(QStringLiteral("categories")), QStringLiteral("0"));
}

TEST(FileCategoryScanner, StopsAndFlatListsSkipFolders)
{
    FSNodePtr home = root(QStringLiteral("/home/u"));
    std::vector<FSNodePtr> flat;
    for (int i = 0; i < 10000; ++i)
        flat.emplace_back(file(home.get(), QStringLiteral("f%1.txt").arg(i).toUtf8().constData(), 1));
    flat.push_back(home);

    std::stop_source stop;
    stop.request_stop();
    const auto partial = FileCategoryScanner().scan(home, stop.get_token());
    ASSERT_EQ(partial.size(), 1u);
    EXPECT_LT(partial[0].fileCount, 10000) << "the walk went on after the stop";
    EXPECT_TRUE(FileCategoryScanner().categorize(flat, stop.get_token()).empty());

    const auto all = FileCategoryScanner().categorize(flat);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].id, FileCategory::document);
    EXPECT_EQ(all[0].fileCount, 10000);
    EXPECT_DOUBLE_EQ(all[0].share(20000), 0.5);
    EXPECT_EQ(all[0].share(0), 0.0);
}

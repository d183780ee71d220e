/*
 * Exercises DiagnosticLogger from the path filter through retention, file writing and clearing to
 * the text export. The fixture gives each test a temporary folder, a clock that moves only when
 * told and a runner that holds deferred writes back, so a test logs events, looks at memory and
 * file, then calls runAll() to let the delayed write happen. The logger's second constructor
 * argument decides between writing on each event (true) and deferring to the runner (false). File
 * contents are read back through the same JSON coding that the seeded logs are written with.
 */
#include "persistence/DiagnosticLogger.h"

#include "FileSizeLimit.h"
#include "platform/AtomicFile.h"
#include "platform/FileSystemError.h"
#include "platform/StorageNotices.h"
#include "core/JsonCoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace drovenkel;

namespace {

// Collects deferred tasks; the test runs them when it wants the delay to be over.
class ManualRunner : public DeferredRunner {
public:
    // Nothing runs here; the delay is only recorded so that a test can check what the logger asked
    // for.
    void runAfter(std::chrono::milliseconds delay, std::function<void()> task) override
    {
        delays.push_back(delay);
        tasks.push_back(std::move(task));
    }
    void runAll()
    {
        // The list is moved out before the loop, so a task that schedules another one adds to a
        // fresh list instead of invalidating the iteration. Such a task waits for the next
        // runAll(). The clear() is needed because a moved-from vector has no guaranteed content.
        auto due = std::move(tasks);
        tasks.clear();
        for (auto& t : due)
            t();
    }
    // Not emptied by runAll(), unlike the tasks: index 0 stays the first delay ever requested from
    // this runner.
    std::vector<std::chrono::milliseconds> delays;
    std::vector<std::function<void()>> tasks;
};

// The function from clock() captures this object's address and reads `now` at each call, so a test
// moves time for loggers that already exist by assigning `now`. The FakeClock must therefore stay
// in place and outlive every logger using it; as a fixture member it does, since loggers are
// locals of the test body.
struct FakeClock {
    Date now = Date::fromSecondsSince1970(1'750'000'000);
    DiagnosticLogger::Clock clock() { return [this] { return now; }; }
};

// A file that cannot be opened reads as an empty list, just like a log without events. Tests that
// need to tell the two apart also check QFile::exists().
std::vector<DiagnosticEvent> readLogFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return decodeDocument<std::vector<DiagnosticEvent>>(f.readAll());
}

// ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper: the
// calling test is marked failed but goes on.
void writeLogFile(const QString& path, const std::vector<DiagnosticEvent>& events)
{
    ASSERT_TRUE(AtomicFile::write(path, QByteArray::fromStdString(encode(events).dump(2))));
}

DiagnosticEvent eventAt(Date when, const QString& message = QStringLiteral("m"))
{
    return {newUuid(), when, DiagnosticLevel::info, QStringLiteral("Test"), message, {}};
}

// Loggers are created in the test bodies and so are destroyed before these members. A final write
// from a logger's destructor still finds the folder, the clock and the runner.
class DiagnosticLoggerTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    FakeClock clock;
    std::shared_ptr<ManualRunner> runner = std::make_shared<ManualRunner>();
    QString logPath() const { return dir.filePath(QStringLiteral("diagnostics.json")); }

    // A logger on the temporary folder that defers its writes like the shared one.
    std::unique_ptr<DiagnosticLogger> deferredLogger()
    {
        return std::make_unique<DiagnosticLogger>(dir.path(), false, clock.clock(), runner);
    }
};

} // namespace

TEST(DiagnosticLoggerPathFilter, DropsValuesThatLookLikePaths)
{
    struct Case {
        const char* value;
        bool dropped;
    };
    // What counts is whether a value could reveal someone's folder, not whether it starts with a
    // slash. "/home" alone passes while "/home/anna/.cache" is dropped, and a path in the middle
    // of a sentence is enough to drop the whole value. The relative "users/Library" and the empty
    // string pass.
    const Case cases[] = {
        {"~", true},
        {"~/Documents", true},
        {"file:///home/anna/a.txt", true},
        {"/Users/anna/Library", true},
        {"/Volumes/Backup/x", true},
        {"/private/var/folders/x", true},
        {"/opt/Library/Caches", true},
        {"/System/Applications", true},
        {"/home/anna/.cache", true},
        {"/var/home/anna/.cache", true}, // homes of image-based desktops
        {"file:///var/home/anna", true},
        {"/root/.npm", true},
        {"/media/anna/USB/film.mkv", true},
        {"/run/media/anna/USB", true},
        {"/mnt/data/projects", true},
        {"/tmp/drovenkel-x", false}, // the temporary folder is no one's home
        {"/var/tmp/build.log", false},
        {"scan of /home/anna done", true},
        {"/Users", false},
        {"/home", false},
        {"/var/home", false},
        {"/tmp", false},
        {"/usr/share/doc", false},
        {"42", false},
        {"Caches", false},
        {"", false},
        {"users/Library", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DiagnosticLogger::looksLikePath(QString::fromUtf8(c.value)), c.dropped) << c.value;
}

TEST_F(DiagnosticLoggerTest, EventKeepsOnlyContextValuesThatAreNotPaths)
{
    DiagnosticLogger logger(dir.path(), true, clock.clock(), runner);
    logger.info(QStringLiteral("Scan beendet"), QStringLiteral("ScanEngine"),
                {{QStringLiteral("root"), QStringLiteral("/home/anna/Projekte")},
                 {QStringLiteral("/home/anna/key"), QStringLiteral("7")},
                 {QStringLiteral("url"), QStringLiteral("file:///tmp/x")}});
    const auto events = logger.events();
    ASSERT_EQ(events.size(), 1u);
    // Keys are not examined; only the values decide.
    EXPECT_EQ(events[0].context, (LogContext{{QStringLiteral("/home/anna/key"), QStringLiteral("7")}}));
    EXPECT_EQ(events[0].message, QStringLiteral("Scan beendet"));
    EXPECT_EQ(events[0].component, QStringLiteral("ScanEngine"));
    EXPECT_EQ(events[0].timestamp, clock.now);
}

TEST_F(DiagnosticLoggerTest, ErrorRecordsDomainAndCodeOnly)
{
    DiagnosticLogger logger(dir.path(), true, clock.clock(), runner);
    // The third field is a description that must not reach the log, since such texts may carry
    // private details. The caller also passes its own errorCode of "1" to see which value wins.
    logger.error({QStringLiteral("Drovenkel.Test"), 42, QStringLiteral("geheime Beschreibung")},
                 QStringLiteral("ScanCoordinator"),
                 {{QStringLiteral("errorCode"), QStringLiteral("1")}, {QStringLiteral("operation"), QStringLiteral("cache-save")}});
    const auto events = logger.events(DiagnosticLevel::error);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].message, QStringLiteral("Fehler aufgetreten"));
    // The error's own code 42 replaces the caller's "1", while the unrelated "operation" entry is
    // merged in. Comparing the whole context also proves that the description was not added under
    // another key.
    EXPECT_EQ(events[0].context, (LogContext{{QStringLiteral("errorCode"), QStringLiteral("42")},
                                             {QStringLiteral("errorDomain"), QStringLiteral("Drovenkel.Test")},
                                             {QStringLiteral("operation"), QStringLiteral("cache-save")}}));
    // The level given to events() selects exactly that level and is no minimum: an error does not
    // show up when asking for info.
    EXPECT_TRUE(logger.events(DiagnosticLevel::info).empty());
}

TEST_F(DiagnosticLoggerTest, KeepsTheNewestFiveHundredAndDropsEventsOlderThanSevenDays)
{
    DiagnosticLogger logger(std::nullopt, false, clock.clock(), runner); // memory only under the test host
    // One event more than the limit of 500: "0" falls out, leaving "1" to "500" with the oldest in
    // front.
    for (int i = 0; i < 501; ++i)
        logger.info(QString::number(i), QStringLiteral("Test"));
    auto events = logger.events();
    ASSERT_EQ(events.size(), 500u);
    EXPECT_EQ(events.front().message, QStringLiteral("1"));
    EXPECT_EQ(events.back().message, QStringLiteral("500"));

    // Eight days later the old events go with the next append.
    clock.now = clock.now.addingSeconds(8 * 86400);
    // Eight days is past the seven-day limit for all 500 events, so only the new one remains. Age
    // counts here even though the number of events is within the limit.
    logger.info(QStringLiteral("new"), QStringLiteral("Test"));
    events = logger.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].message, QStringLiteral("new"));
}

TEST_F(DiagnosticLoggerTest, StartUpLoadsRecentEventsWholeAndTrimsOnTheNextAppend)
{
    // One event is too old at eight days. The other 800 lie within the last day, one second apart,
    // so they pass the age limit and exceed only the count limit.
    std::vector<DiagnosticEvent> stored;
    stored.push_back(eventAt(clock.now.addingSeconds(-8 * 86400), QStringLiteral("old")));
    for (int i = 0; i < 800; ++i)
        stored.push_back(eventAt(clock.now.addingSeconds(-86400 + i), QString::number(i)));
    writeLogFile(logPath(), stored);

    auto logger = deferredLogger();
    auto events = logger->events();
    // Loading applies the age limit but not the limit of 500: "old" is gone, yet all 800 others
    // are there.
    ASSERT_EQ(events.size(), 800u);
    EXPECT_EQ(events.front().message, QStringLiteral("0"));

    logger->warning(QStringLiteral("next"), QStringLiteral("Test"));
    events = logger->events();
    // The append makes 801 events, and cutting to 500 removes the oldest 301, "0" to "300". The
    // log now begins at "301" and ends with the new event.
    ASSERT_EQ(events.size(), 500u);
    EXPECT_EQ(events.front().message, QStringLiteral("301"));
    EXPECT_EQ(events.back().message, QStringLiteral("next"));
}

TEST_F(DiagnosticLoggerTest, UnreadableFileGivesALogThatSaysSoAndTheNextWriteReplaces)
{
    ASSERT_TRUE(AtomicFile::write(logPath(), "{ not json"));
    auto logger = deferredLogger();
    const auto events = logger->events();
    // The failed load is itself recorded as a warning event, naming the file without its folder
    // and giving a reason, so the user can see why earlier entries are absent.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].level, DiagnosticLevel::warning);
    EXPECT_EQ(events[0].context.value(QStringLiteral("file")), QStringLiteral("diagnostics.json"));
    EXPECT_FALSE(events[0].context.value(QStringLiteral("reason")).isEmpty());
    logger->info(QStringLiteral("a"), QStringLiteral("Test"));
    runner->runAll();
    const auto written = readLogFile(logPath());
    // The broken content is replaced by a valid document with two events: the warning about the
    // load at index 0 and "a" after it.
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[1].message, QStringLiteral("a"));
}

// Two runs at once (each with its own logger on the same folder, as two processes have):
// each write takes in what the other wrote meanwhile, so neither run's events are lost.
TEST_F(DiagnosticLoggerTest, TwoLoggersOnOneFolderKeepEachOthersEvents)
{
    const auto messages = [](const std::vector<DiagnosticEvent>& events) {
        QStringList out;
        for (const auto& e : events)
            out << e.message;
        return out;
    };
    auto window = deferredLogger();
    auto runner2 = std::make_shared<ManualRunner>();
    // Its own runner lets the test choose the order in which the two loggers write. The clock is
    // shared, and moving it by a second between events gives them a definite order in time.
    DiagnosticLogger headless(dir.path(), false, clock.clock(), runner2);

    window->info(QStringLiteral("window 1"), QStringLiteral("Test"));
    clock.now = clock.now.addingSeconds(1);
    headless.info(QStringLiteral("headless 1"), QStringLiteral("Test"));
    // Neither logger found a file when it was created, so neither has the other's event in memory.
    // If the second write stored only its own list, "window 1" would be lost here.
    runner->runAll();
    runner2->runAll(); // the later write must keep the window's event
    EXPECT_EQ(messages(readLogFile(logPath())), (QStringList{QStringLiteral("window 1"), QStringLiteral("headless 1")}));

    clock.now = clock.now.addingSeconds(1);
    window->info(QStringLiteral("window 2"), QStringLiteral("Test"));
    runner->runAll();
    EXPECT_EQ(messages(readLogFile(logPath())),
              (QStringList{QStringLiteral("window 1"), QStringLiteral("headless 1"), QStringLiteral("window 2")}));
    // What the other run wrote shows in this run's log as well, once, in time order.
    EXPECT_EQ(messages(window->events()),
              (QStringList{QStringLiteral("window 1"), QStringLiteral("headless 1"), QStringLiteral("window 2")}));

    // Clearing empties the file; what the other run had written before does not come back.
    window->clear();
    // "headless 1" is still in the other logger's memory, but this write merges with the file,
    // which the clear has emptied, so only the new event is expected.
    clock.now = clock.now.addingSeconds(1);
    window->info(QStringLiteral("after clear"), QStringLiteral("Test"));
    runner->runAll();
    EXPECT_EQ(messages(readLogFile(logPath())), QStringList{QStringLiteral("after clear")});
}

TEST_F(DiagnosticLoggerTest, BurstOfEventsLeadsToOneDeferredWriteHoldingAllOfThem)
{
    DiagnosticLogger logger(dir.path(), false, clock.clock(), runner);
    // A given folder means immediate writes unless asked otherwise; this one is built to defer.
    ASSERT_EQ(logger.filePath(), logPath());
    logger.info(QStringLiteral("a"), QStringLiteral("Test"));
    EXPECT_TRUE(logger.hasPendingPersist());
    logger.info(QStringLiteral("b"), QStringLiteral("Test"));
    logger.warning(QStringLiteral("c"), QStringLiteral("Test"));

    // Three events but a single task: while a write is pending, further events join it rather than
    // schedule their own. The task writes the events held when it runs, not when it was scheduled,
    // which is why "b" and "c" are in the file afterwards.
    ASSERT_EQ(runner->tasks.size(), 1u);
    EXPECT_EQ(runner->delays[0], std::chrono::milliseconds(500));
    EXPECT_FALSE(QFile::exists(logPath()));

    runner->runAll();
    EXPECT_FALSE(logger.hasPendingPersist());
    const auto written = readLogFile(logPath());
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written[0].message, QStringLiteral("a"));
    EXPECT_EQ(written[2].message, QStringLiteral("c"));

    // The next event schedules a new write.
    logger.info(QStringLiteral("d"), QStringLiteral("Test"));
    // runAll() emptied the list, so the one task here is new. It shows that a finished write
    // resets the pending state; otherwise "d" would never be scheduled.
    EXPECT_EQ(runner->tasks.size(), 1u);
}

TEST_F(DiagnosticLoggerTest, ClearWritesAtOnceAndAScheduledWriteStillRuns)
{
    DiagnosticLogger logger(dir.path(), false, clock.clock(), runner);
    logger.info(QStringLiteral("a"), QStringLiteral("Test"));
    logger.clear();
    // clear() writes the empty log itself and ends the pending state, but the task already handed
    // to the runner cannot be withdrawn.
    EXPECT_FALSE(logger.hasPendingPersist());
    EXPECT_TRUE(readLogFile(logPath()).empty());
    EXPECT_TRUE(QFile::exists(logPath()));

    // Cleared state lets the next append schedule its own write; the earlier task still runs.
    logger.info(QStringLiteral("b"), QStringLiteral("Test"));
    // One task dates from before the clear, one belongs to "b". Running both must neither bring
    // "a" back nor store "b" twice.
    ASSERT_EQ(runner->tasks.size(), 2u);
    runner->runAll();
    const auto written = readLogFile(logPath());
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].message, QStringLiteral("b"));
}

// The folder takes no writes (a full or read-only disk): the clear says so, and the log keeps
// what its file still holds instead of looking empty until the next start brings it back.
TEST_F(DiagnosticLoggerTest, AClearThatCannotBeWrittenFailsAndKeepsTheEvents)
{
    std::vector<DiagnosticEvent> stored;
    for (int i = 0; i < 25; ++i)
        stored.push_back(eventAt(clock.now.addingSeconds(-60 + i), QString::number(i)));
    writeLogFile(logPath(), stored);
    // Takes out notices left by earlier tests, so that the count further down covers only the
    // failed clear.
    StorageNotices::take();
    auto logger = deferredLogger();
    ASSERT_EQ(logger->events().size(), 25u);
    logger->info(QStringLiteral("pending"), QStringLiteral("Test")); // a write is scheduled

    {
        // The limit holds only within this block, so the writes after it can succeed again, like a
        // disk that has regained space.
        drovenkel::testing::FileSizeLimit full(0);
        EXPECT_THROW(logger->clear(), FileSystemError);
    }
    // Memory keeps the 25 stored events plus "pending", while the file still has its 25. A failed
    // clear must change neither side, or the log would look empty now and be full again after a
    // restart.
    EXPECT_EQ(logger->events().size(), 26u);
    EXPECT_EQ(readLogFile(logPath()).size(), 25u);
    EXPECT_TRUE(logger->hasPendingPersist()); // the scheduled write still carries the new event
    const auto notices = StorageNotices::take();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].kind, StorageNotice::Kind::notWritable);
    EXPECT_EQ(notices[0].path, logPath());

    runner->runAll();
    EXPECT_EQ(readLogFile(logPath()).size(), 26u);
    logger->clear(); // once the disk takes writes again, the clear works
    EXPECT_TRUE(logger->events().empty());
    EXPECT_TRUE(readLogFile(logPath()).empty());
}

// Something that is not a file stands where the log belongs: the events stay in memory and
// the user hears that the log cannot be written, as of the other files of the data folder.
TEST_F(DiagnosticLoggerTest, AFolderWhereTheLogBelongsIsTold)
{
    // A directory with the log's name makes both reading and writing the file impossible, without
    // touching permissions.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("diagnostics.json")));
    StorageNotices::take();
    // Writes at once, so the notice is there right after info() and the runner plays no part.
    DiagnosticLogger logger(dir.path(), true, clock.clock(), runner);
    logger.info(QStringLiteral("a"), QStringLiteral("Test"));
    // Only the last event is checked; how many come before it is left open.
    EXPECT_EQ(logger.events().back().message, QStringLiteral("a"));
    const auto notices = StorageNotices::take();
    ASSERT_FALSE(notices.empty());
    EXPECT_EQ(notices[0].kind, StorageNotice::Kind::notWritable);
    EXPECT_EQ(notices[0].path, logPath());
    EXPECT_THROW(logger.clear(), FileSystemError);
    // Neither the attempted writes nor the clear may remove or replace what stands in the log's
    // place.
    EXPECT_TRUE(QFileInfo(logPath()).isDir());
}

TEST_F(DiagnosticLoggerTest, ScheduledWriteOutlivingTheLoggerDoesNothingAndPendingEventsAreFlushedOnDestruction)
{
    {
        // The write is still waiting in the runner when the block ends. Destroying the logger must
        // therefore store the event itself, or the last events before a program ends would be
        // lost.
        auto logger = deferredLogger();
        logger->info(QStringLiteral("last words"), QStringLiteral("Test"));
        EXPECT_FALSE(QFile::exists(logPath()));
    }
    const auto written = readLogFile(logPath());
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].message, QStringLiteral("last words"));
    // With the flushed file removed, a late task that still wrote would give itself away by
    // creating it again.
    ASSERT_TRUE(QFile::remove(logPath()));
    runner->runAll(); // the logger is gone: the task must not touch anything
    EXPECT_FALSE(QFile::exists(logPath()));
}

TEST_F(DiagnosticLoggerTest, GivenFolderIsCreatedAndEveryEventWrittenAtOnce)
{
    const QString nested = dir.filePath(QStringLiteral("a/b/Drovenkel"));
    // Only the folder is given, so this covers the defaults: missing parent folders are created
    // and each event is in the file when info() returns, with no runner to drive.
    DiagnosticLogger logger(nested);
    logger.info(QStringLiteral("one"), QStringLiteral("Test"));
    EXPECT_EQ(readLogFile(nested + QStringLiteral("/diagnostics.json")).size(), 1u);
    logger.info(QStringLiteral("two"), QStringLiteral("Test"));
    EXPECT_EQ(readLogFile(nested + QStringLiteral("/diagnostics.json")).size(), 2u);
    EXPECT_FALSE(logger.hasPendingPersist());
}

TEST_F(DiagnosticLoggerTest, UnderTheTestHostWithoutAFolderNothingIsReadOrWritten)
{
    ASSERT_TRUE(DiagnosticLogger::isRunningUnderTestHost());
    // The variable belongs to the whole process, so the old value is kept and put back for the
    // tests that follow.
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    QDir().mkpath(dir.filePath(QStringLiteral("Drovenkel")));
    // A log with one event is placed where the data folder now points. Had the logger looked
    // there, events() would not be empty.
    writeLogFile(dir.filePath(QStringLiteral("Drovenkel/diagnostics.json")), {eventAt(clock.now)});
    {
        // The block ends the logger's life before the file is counted, so a write on destruction
        // would be noticed as well as a deferred one. Either would have changed the single stored
        // event into more or fewer.
        DiagnosticLogger logger(std::nullopt, false, clock.clock(), runner);
        EXPECT_FALSE(logger.filePath());
        EXPECT_TRUE(logger.events().empty());
        logger.info(QStringLiteral("x"), QStringLiteral("Test"));
        runner->runAll();
    }
    EXPECT_EQ(readLogFile(dir.filePath(QStringLiteral("Drovenkel/diagnostics.json"))).size(), 1u);
    qputenv("XDG_DATA_HOME", previous);
}

TEST_F(DiagnosticLoggerTest, ExportTextHeaderRangeNoteAndEventLines)
{
    // A default-constructed QLocale takes on the current default, which is saved here because the
    // export's text is compared in German and the default applies to the whole process.
    const QLocale previousLocale;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    DiagnosticLogger logger(std::nullopt, false, clock.clock(), runner);

    // Without events the text ends with the empty line after the header.
    const QString empty = logger.exportText();
    EXPECT_TRUE(empty.endsWith(QStringLiteral(" Tage · Kein Cloud-Upload\n\n")));
    const QStringList emptyLines = empty.split(QLatin1Char('\n'));
    // Four pieces from three line breaks: title, retention line, the empty line and the empty rest
    // after the final break.
    ASSERT_EQ(emptyLines.size(), 4);
    EXPECT_TRUE(emptyLines[0].startsWith(QStringLiteral("Drovenkel Diagnose-Export · ")));
    EXPECT_GT(emptyLines[0].size(), QStringLiteral("Drovenkel Diagnose-Export · ").size());
    EXPECT_EQ(emptyLines[1], QStringLiteral("Aufbewahrung: 7 Tage · Kein Cloud-Upload"));
    EXPECT_EQ(emptyLines[2], QString());

    logger.warning(QStringLiteral("Scan-Bereiche benötigen Prüfung"), QStringLiteral("ScanEngine"),
                   {{QStringLiteral("count"), QStringLiteral("3")}, {QStringLiteral("categories"), QStringLiteral("permissionDenied")}});
    clock.now = clock.now.addingSeconds(60);
    logger.error({QStringLiteral("D"), 7, {}}, QStringLiteral("ScanCoordinator"));
    clock.now = clock.now.addingSeconds(60);
    logger.info(QStringLiteral("ohne Kontext"), QStringLiteral("AppState"));

    const QStringList lines = logger.exportText().split(QLatin1Char('\n'));
    // Three header lines and three events. The last event has no line break after it, otherwise
    // the split would give a seventh, empty piece.
    ASSERT_EQ(lines.size(), 6);
    EXPECT_TRUE(lines[5].endsWith(QStringLiteral("] [INFO] [AppState] ohne Kontext"))) << lines[5].toStdString();
    // The context is printed sorted by key, so "categories" comes before "count" although it was
    // passed second. An event without context ends after its message, with no separator.
    EXPECT_TRUE(lines[3].endsWith(
        QStringLiteral("] [WARNING] [ScanEngine] Scan-Bereiche benötigen Prüfung · categories=permissionDenied, count=3")));
    EXPECT_TRUE(lines[4].endsWith(QStringLiteral("] [ERROR] [ScanCoordinator] Fehler aufgetreten · errorCode=7, errorDomain=D")));
    // Checks only that a bracketed, non-empty time stands before the level, leaving its format
    // open.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\[[^\\]]+\\] \\[")).match(lines[3]).hasMatch());

    // A range that starts after the newest event keeps only the header.
    const QString later = logger.exportText(clock.now.addingSeconds(1));
    EXPECT_TRUE(later.endsWith(QStringLiteral("\n\n")));
    const QStringList laterLines = later.split(QLatin1Char('\n'));
    ASSERT_EQ(laterLines.size(), 4);
    // With a start date the retention line gains a closing "ab" part, so a reader of the export
    // can tell that earlier events were left out on purpose.
    EXPECT_TRUE(laterLines[1].startsWith(QStringLiteral("Aufbewahrung: 7 Tage · Kein Cloud-Upload · ab ")));
    EXPECT_EQ(laterLines[2], QString());

    // A range starting at an event's own time includes it.
    const QStringList sinceLast = logger.exportText(clock.now).split(QLatin1Char('\n'));
    // Three header lines plus one event: the start of the range is inclusive, and the two events
    // logged 60 and 120 seconds earlier are left out.
    ASSERT_EQ(sinceLast.size(), 4);
    EXPECT_TRUE(sinceLast[3].endsWith(QStringLiteral("ohne Kontext")));
    QLocale::setDefault(previousLocale);
}

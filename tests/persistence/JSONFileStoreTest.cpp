/*
 * Tests the JSON document store against real files in temporary folders: byte budgets, cancelled
 * and failed writes, caches, cleanup records and documents that can't be read. The tests save
 * through a store, then compare the loaded values or the raw bytes on disk, since the bytes show
 * whether a refused write touched the file. Damaged input is written past the store with
 * AtomicFile. The fixture's clock is a plain field that store and logger read through lambdas.
 * Notices to the user are shared by the whole process and taken out by reading, so the test that
 * counts them drains them first.
 */
#include "persistence/JSONFileStore.h"

#include "core/CleanupRecord.h"
#include "history/StorageSnapshot2.h"
#include "persistence/ScanCache.h"
#include "persistence/DiagnosticLogger.h"
#include "analysis/files/HashCache.h"
#include "persistence/PersistencePolicy.h"
#include "persistence/PersistenceStoreError.h"
#include "platform/AtomicFile.h"
#include "platform/FileSystemError.h"
#include "platform/StorageNotices.h"
#include "core/JsonCoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace drovenkel;

namespace {

// Gives empty bytes for a missing file, an unopenable one and an empty one alike. Comparing with
// known non-empty content is therefore what proves that a file survived.
QByteArray readStoreFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A file of `size` bytes without writing them (sparse).
void makeFileOfSize(const QString& path, qint64 size)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_TRUE(f.resize(size));
}

// Runs f and hands back a copy of the E it threw, so a test can look at the error's values and not
// just its type. Exceptions of other types pass through. The logic_error stands after the try
// block, so the handler can't take it for the expected error.
template <typename E>
E thrown(const std::function<void()>& f)
{
    try {
        f();
    } catch (const E& e) {
        return e;
    }
    throw std::logic_error("the expected error was not thrown");
}

QStringList setAsideFiles(const QString& dir, const char* fileName)
{
    return QDir(dir).entryList({QString::fromLatin1(fileName) + QStringLiteral(".unreadable-*")}, QDir::Files);
}

// Values go in by position. Each call draws a new id, so two records made here are separate
// entries even with equal time and name; to replace a record, a test has to keep the one it got.
CleanupRecord record(Date when, QString name = QStringLiteral("npm-Cache"))
{
    return {newUuid(), when, QStringLiteral("npm"), QStringLiteral("npm.cache"), std::move(name), 1024, 3, true};
}

std::vector<QString> names(const std::vector<CleanupRecord>& list)
{
    std::vector<QString> out;
    for (const auto& r : list)
        out.push_back(r.displayName);
    return out;
}

// Members are built from top to bottom and destroyed in reverse. The store holds a pointer to the
// logger, and both read clockNow through this, so the store has to stay last: moved up, it would
// be handed something not yet built.
class JSONFileStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Not a whole second: a date taken from this clock loses its .5 in a field stored in whole
    // seconds, such as the hash cache's savedAt, and no longer equals clockNow after a load.
    Date clockNow = Date::fromSecondsSince1970(1'750'000'000.5);
    DiagnosticLogger log{std::nullopt, false, [this] { return clockNow; }, std::make_shared<ThreadDeferredRunner>()};
    JSONFileStore store{dir.path(), [this] { return clockNow; }, &log};
};

} // namespace

TEST_F(JSONFileStoreTest, CreatesItsFolderWithIntermediates)
{
    const QString nested = dir.filePath(QStringLiteral("a/b/Drovenkel"));
    JSONFileStore deep(nested);
    EXPECT_TRUE(QDir(nested).exists());
    EXPECT_EQ(deep.filePath(JSONFileStore::hashCacheFile), nested + QStringLiteral("/hash-cache.json"));

    // A folder removed while the program runs is made again by the next write; nothing is lost.
    ASSERT_TRUE(QDir(dir.filePath(QStringLiteral("a"))).removeRecursively());
    deep.saveCleanupRecord(record(Date::fromSecondsSince1970(1'700'000'000)));
    EXPECT_EQ(names(deep.loadCleanupRecords()), std::vector<QString>{QStringLiteral("npm-Cache")});
}

TEST_F(JSONFileStoreTest, BudgetedWriteAllowsExactlyTheBudget)
{
    const QString path = store.filePath("doc.json");
    const Json first = {{"b", "first"}, {"a", 1}};
    const qint64 length = JSONFileStore::encodeDocument(first).size();
    store.writeWithinBudget(first, path, length);
    EXPECT_EQ(readStoreFile(path), JSONFileStore::encodeDocument(first));
    // Keys are sorted and the text is indented.
    EXPECT_LT(readStoreFile(path).indexOf("\"a\""), readStoreFile(path).indexOf("\"b\""));
    EXPECT_TRUE(readStoreFile(path).contains("\n  "));

    // "second" has one letter more than "first" and the rest is equal, so this document takes
    // length + 1 bytes, the smallest overrun there is.
    const Json second = {{"b", "second"}, {"a", 1}};
    const auto error = thrown<PersistenceStoreError>([&] { store.writeWithinBudget(second, path, length); });
    // The error carries the limit, not the size that was refused. The file is compared afterwards
    // because the budget has to be checked before the old document is replaced.
    EXPECT_EQ(error, PersistenceStoreError::budgetExceeded(length));
    EXPECT_EQ(error.maximumBytes(), length);
    EXPECT_EQ(readStoreFile(path), JSONFileStore::encodeDocument(first));
}

TEST_F(JSONFileStoreTest, BudgetedReadRefusesALongerFileAndMissingFiles)
{
    const QString path = store.filePath("doc.json");
    EXPECT_FALSE(store.readFileWithinBudget(path, 100));
    makeFileOfSize(path, 100);
    // The limit is inclusive: 100 bytes pass a limit of 100 and fail one of 99.
    EXPECT_EQ(store.readFileWithinBudget(path, 100)->size(), 100);
    EXPECT_FALSE(store.readFileWithinBudget(path, 99));
    EXPECT_FALSE(store.readFileWithinBudget(dir.path(), 1'000'000)); // a folder is no file
}

TEST_F(JSONFileStoreTest, CancelledOrFailedWritesLeaveThePreviousFile)
{
    const QString path = store.filePath("doc.json");
    store.writeWithinBudget(Json{{"v", 1}}, path, 1000);
    const QByteArray before = readStoreFile(path);

    // Stop is requested before the call, so the outcome doesn't hang on timing. The new document
    // is far below 1000 bytes, which leaves cancellation as the reason for the throw.
    std::stop_source cancel;
    cancel.request_stop();
    EXPECT_THROW(store.writeWithinBudget(Json{{"v", 2}}, path, 1000, cancel.get_token()), CancellationError);
    EXPECT_EQ(readStoreFile(path), before);

    // The target is a folder: the write fails with the file system's error.
    const QString folderTarget = store.filePath("folder.json");
    ASSERT_TRUE(QDir().mkpath(folderTarget));
    EXPECT_THROW(store.writeWithinBudget(Json{{"v", 3}}, folderTarget, 1000), FileSystemError);
    EXPECT_TRUE(QDir(folderTarget).exists());
}

TEST_F(JSONFileStoreTest, HashCacheRoundTripKeepsModificationDatesExactly)
{
    HashCache cache;
    // savedAt and the file dates are stored differently: the .75 here is gone after loading, while
    // the two dates below must come back with their fractions, compared as doubles without
    // tolerance.
    cache.savedAt = Date::fromSecondsSince1970(1'700'000'000.75);
    const Date modified = Date::fromSecondsSince1970(1'699'999'999.123456789);
    const Date changed = Date::fromSecondsSince1970(1'699'999'999.987654321);
    cache.entries.insert(QStringLiteral("42"), {42, modified, changed, 1 << 20, QString(64, QLatin1Char('a')), std::nullopt});
    cache.partials.insert(QStringLiteral("7"), {modified, changed, 4096, QString(64, QLatin1Char('b'))});
    store.saveHashCache(cache);

    const HashCache back = store.loadHashCache();
    ASSERT_EQ(back.entries.size(), 1);
    const auto& entry = back.entries.value(QStringLiteral("42"));
    EXPECT_EQ(entry.modificationDate.secondsSince1970(), modified.secondsSince1970());
    EXPECT_TRUE(HashCache::matches(entry, modified, changed, 1 << 20));
    EXPECT_FALSE(entry.partialSha256);
    EXPECT_FALSE(readStoreFile(store.filePath(JSONFileStore::hashCacheFile)).contains("partialSha256\": null"));
    ASSERT_EQ(back.partials.size(), 1);
    EXPECT_EQ(back.partials.value(QStringLiteral("7")).modificationDate.secondsSince1970(), modified.secondsSince1970());
    EXPECT_EQ(back.savedAt, Date::fromSecondsSince1970(1'700'000'000)); // whole seconds in the document
}

TEST_F(JSONFileStoreTest, UnusableHashCacheLoadsEmptyAndStays)
{
    const QString path = store.filePath(JSONFileStore::hashCacheFile);
    auto expectEmpty = [&](const char* what) {
        const HashCache c = store.loadHashCache();
        EXPECT_TRUE(c.entries.isEmpty()) << what;
        EXPECT_TRUE(c.partials.isEmpty()) << what;
        EXPECT_EQ(c.savedAt, clockNow) << what;
    };
    expectEmpty("missing");
    // One entry without its digest discards the whole cache, not just that entry. The check on
    // savedAt shows it: the date from 2024 would remain if the entry alone had been dropped.
    ASSERT_TRUE(AtomicFile::write(path, R"({"entries": {"1": {"documentID": 1, "fileSize": 2}}, "savedAt": "2024-01-01T00:00:00Z"})"));
    expectEmpty("entry without sha256");
    ASSERT_TRUE(AtomicFile::write(path, R"({"entries": {}, "savedAt": "2024-01-01T00:00:00.5Z"})"));
    expectEmpty("fractional savedAt");
    makeFileOfSize(path, PersistencePolicy::maxHashCacheBytes + 1);
    expectEmpty("oversized");
    // Loading leaves the unusable file in place at its full size; removing it is left to
    // deleteHashCache.
    EXPECT_EQ(QFile(path).size(), PersistencePolicy::maxHashCacheBytes + 1);

    store.deleteHashCache();
    EXPECT_FALSE(QFile::exists(path));
    store.deleteHashCache(); // nothing to delete: no error
}

// Every document that exists but cannot be read is logged with its name and the reason,
// whether its loader then throws (user data) or reads it as absent (caches).
TEST_F(JSONFileStoreTest, EveryUnreadableDocumentIsLoggedWithTheReason)
{
    // load carries its own expectation because the loaders differ: cleanup records and snapshots
    // throw, the other three documents read as absent or empty. reasonMentions is a fragment the
    // logged reason must contain, so the wording around it may change.
    struct Case {
        const char* file;
        QByteArray content;
        std::function<void(JSONFileStore&)> load;
        const char* reasonMentions;
    };
    const Case cases[] = {
        {JSONFileStore::cleanupRecordsFile, "{\"not\": \"a list\"}",
         [](JSONFileStore& s) { EXPECT_THROW(s.loadCleanupRecords(), DecodingError); }, "array"},
        {JSONFileStore::snapshotsFile, "[{\"id\": 1}]",
         [](JSONFileStore& s) { EXPECT_THROW(s.loadSnapshots(90), DecodingError); }, "id"},
        {JSONFileStore::snapshots2File, "[1, 2", [](JSONFileStore& s) { EXPECT_TRUE(s.loadSnapshots2(90).empty()); },
         "JSON"},
        {JSONFileStore::scanCacheFile, "{\"version\": 12}", [](JSONFileStore& s) { EXPECT_FALSE(s.loadScanCache()); },
         "scanDate"},
        {JSONFileStore::hashCacheFile, "{\"entries\": {}, \"savedAt\": \"2024-01-01T00:00:00.5Z\"}",
         [](JSONFileStore& s) { EXPECT_TRUE(s.loadHashCache().entries.isEmpty()); }, "date"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Folder, logger and store are new in each round, so the one warning counted below can
        // come from this case's load alone.
        QTemporaryDir caseDir;
        DiagnosticLogger caseLog{std::nullopt, false, [this] { return clockNow; }, std::make_shared<ThreadDeferredRunner>()};
        JSONFileStore caseStore(caseDir.path(), [this] { return clockNow; }, &caseLog);
        ASSERT_TRUE(AtomicFile::write(caseStore.filePath(c.file), c.content));
        c.load(caseStore);
        const auto warnings = caseLog.events(DiagnosticLevel::warning);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].context.value(QStringLiteral("file")), QString::fromLatin1(c.file));
        EXPECT_TRUE(warnings[0].context.value(QStringLiteral("reason")).contains(QString::fromLatin1(c.reasonMentions)))
            << warnings[0].context.value(QStringLiteral("reason")).toStdString();
    }
}

TEST_F(JSONFileStoreTest, HashCacheBudgetAllowsExactlyItsSize)
{
    EXPECT_EQ(JSONFileStore::Limits().hashCacheBytes, PersistencePolicy::maxHashCacheBytes);
    HashCache cache;
    cache.savedAt = clockNow;
    cache.entries.insert(QStringLiteral("1"), {1, clockNow, clockNow, 1, QString(64, QLatin1Char('f')), std::nullopt});
    const qint64 length = JSONFileStore::encodeDocument(encode(cache)).size();
    JSONFileStore::Limits limits;
    limits.hashCacheBytes = length;
    // Both stores share one folder, so the path asked of the fixture's store names the file that
    // tight writes.
    JSONFileStore tight(dir.path(), [this] { return clockNow; }, &log, limits);

    tight.saveHashCache(cache);
    const QString path = store.filePath(JSONFileStore::hashCacheFile);
    EXPECT_EQ(QFile(path).size(), length);
    EXPECT_EQ(tight.loadHashCache().entries.size(), 1); // exactly the read limit is read

    auto bigger = cache;
    // A digest of 65 characters instead of 64 makes the document length + 1 bytes, so the save is
    // refused and the older file keeps its size.
    bigger.entries[QStringLiteral("1")].sha256 += QLatin1Char('f');
    const auto error = thrown<PersistenceStoreError>([&] { tight.saveHashCache(bigger); });
    EXPECT_EQ(error.maximumBytes(), length);
    EXPECT_EQ(QFile(path).size(), length);

    limits.hashCacheBytes = length - 1;
    EXPECT_TRUE(JSONFileStore(dir.path(), {}, &log, limits).loadHashCache().entries.isEmpty());
}

TEST_F(JSONFileStoreTest, CleanupProtocolReplacesByIdAndLoadsNewestFirst)
{
    const Date t = Date::fromSecondsSince1970(1'700'000'000);
    auto a = record(t, QStringLiteral("a"));
    const auto b = record(t.addingSeconds(60), QStringLiteral("b"));
    const auto c = record(t, QStringLiteral("c")); // same time as a: stays after it
    store.saveCleanupRecord(a);
    store.saveCleanupRecord(b);
    store.saveCleanupRecord(c);
    // b is a minute newer, while a and c tie at t. Newest first gives b, a, c, because a tie keeps
    // the order of the file; the sort has to be stable.
    EXPECT_EQ(names(store.loadCleanupRecords()), (std::vector<QString>{QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c")}));

    // Saving a stored id replaces the record and moves it to the end of the file.
    a.displayName = QStringLiteral("a2");
    store.saveCleanupRecord(a);
    // The file now holds b, c, a2. b leads for its later time, and c comes before a2 because both
    // have time t and c stands earlier in the file.
    EXPECT_EQ(names(store.loadCleanupRecords()), (std::vector<QString>{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a2")}));
    const QByteArray file = readStoreFile(store.filePath(JSONFileStore::cleanupRecordsFile));
    EXPECT_EQ(file.count("\"id\""), 3);
    EXPECT_LT(file.indexOf("\"c\""), file.indexOf("\"a2\""));

    store.deleteCleanupRecord(b.id);
    EXPECT_EQ(names(store.loadCleanupRecords()), (std::vector<QString>{QStringLiteral("c"), QStringLiteral("a2")}));
    store.clearCleanupRecords();
    EXPECT_TRUE(store.loadCleanupRecords().empty());
    EXPECT_EQ(Json::parse(readStoreFile(store.filePath(JSONFileStore::cleanupRecordsFile)).toStdString()), Json::array());
}

TEST_F(JSONFileStoreTest, DeletingFromAMissingProtocolCreatesAnEmptyOne)
{
    const QString path = store.filePath(JSONFileStore::cleanupRecordsFile);
    // Reading a missing protocol gives an empty list and leaves no file behind. A delete does
    // write one, even when its id matches nothing.
    EXPECT_TRUE(store.loadCleanupRecords().empty());
    EXPECT_FALSE(QFile::exists(path));
    store.deleteCleanupRecord(newUuid());
    EXPECT_EQ(Json::parse(readStoreFile(path).toStdString()), Json::array());
}

TEST_F(JSONFileStoreTest, UnreadableProtocolIsNeverOverwritten)
{
    const Date t = Date::fromSecondsSince1970(1'700'000'000);
    const auto kept = record(t, QStringLiteral("kept"));
    // Each way of changing the protocol meets the damaged file first. afterwards is what a load
    // then finds: the new record for save, nothing for delete and clear, since the damaged
    // document's record is not carried over.
    struct Case {
        const char* what;
        std::function<void(JSONFileStore&)> write;
        std::vector<QString> afterwards;
    };
    const Case cases[] = {
        {"save", [&](JSONFileStore& s) { s.saveCleanupRecord(kept); }, {QStringLiteral("kept")}},
        {"delete", [&](JSONFileStore& s) { s.deleteCleanupRecord(kept.id); }, {}},
        {"clear", [&](JSONFileStore& s) { s.clearCleanupRecords(); }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir caseDir;
        // The store is new in each round, but the log is the fixture's and grows, so the checks
        // below look at its last warning and not at a count.
        JSONFileStore caseStore(caseDir.path(), [this] { return clockNow; }, &log);
        const QString path = caseStore.filePath(JSONFileStore::cleanupRecordsFile);
        // A whole record with a fractional-second date: the document is unreadable as a whole.
        QByteArray damaged = JSONFileStore::encodeDocument(encode(std::vector{record(t)}));
        // Turns "2023-11-14T22:13:20Z" into "2023-11-14T22:13:20.25Z". The timestamp is the one
        // value in the record that ends in Z and a quote, so the rest stays valid.
        damaged.replace("Z\"", ".25Z\"");
        ASSERT_TRUE(AtomicFile::write(path, damaged));

        EXPECT_THROW(caseStore.loadCleanupRecords(), DecodingError);
        EXPECT_EQ(readStoreFile(path), damaged);
        // The log names the file and what is wrong with it.
        const auto unreadable = log.events(DiagnosticLevel::warning);
        ASSERT_FALSE(unreadable.empty());
        EXPECT_EQ(unreadable.back().context.value(QStringLiteral("file")), QStringLiteral("cleanup-records.json"));
        EXPECT_TRUE(unreadable.back().context.value(QStringLiteral("reason")).contains(QStringLiteral("timestamp")))
            << unreadable.back().context.value(QStringLiteral("reason")).toStdString();

        // A cancelled write leaves everything where it was.
        std::stop_source cancel;
        cancel.request_stop();
        // Cancellation has to be noticed before the damaged file is renamed; otherwise a write
        // that never happens would still take the document from its place.
        EXPECT_THROW(caseStore.saveCleanupRecord(kept, cancel.get_token()), CancellationError);
        EXPECT_EQ(readStoreFile(path), damaged);
        EXPECT_TRUE(setAsideFiles(caseDir.path(), JSONFileStore::cleanupRecordsFile).isEmpty());

        c.write(caseStore);
        const QStringList aside = setAsideFiles(caseDir.path(), JSONFileStore::cleanupRecordsFile);
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(readStoreFile(caseDir.filePath(aside[0])), damaged);
        EXPECT_EQ(names(caseStore.loadCleanupRecords()), c.afterwards);
        const auto events = log.events(DiagnosticLevel::warning);
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().context.value(QStringLiteral("file")), QStringLiteral("cleanup-records.json"));
        EXPECT_EQ(events.back().context.value(QStringLiteral("movedTo")), aside[0]);
        EXPECT_TRUE(events.back().context.value(QStringLiteral("reason")).contains(QStringLiteral("timestamp")));
    }
}

TEST_F(JSONFileStoreTest, CleanupRecordsRoundTripEveryField)
{
    // Zero bytes and zero items must come back as zeros and not count as missing. The time is a
    // whole second, so it can be compared for equality after loading.
    const CleanupRecord r{newUuid(), Date::fromSecondsSince1970(1'700'000'000), QStringLiteral("xcode"),
                          QStringLiteral("xcode.derived"), QStringLiteral("Abgeleitete Daten"), 0, 0, true};
    store.saveCleanupRecord(r);
    const auto back = store.loadCleanupRecords();
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].id, r.id);
    EXPECT_EQ(back[0].timestamp, r.timestamp);
    EXPECT_EQ(back[0].sourceID, r.sourceID);
    EXPECT_EQ(back[0].categoryID, r.categoryID);
    EXPECT_EQ(back[0].displayName, r.displayName);
    EXPECT_EQ(back[0].bytesFreed, 0);
    EXPECT_EQ(back[0].itemCount, 0);
    EXPECT_TRUE(back[0].movedToTrash);
}

// What the store could not keep reaches the user once, with where: a document set aside, a
// folder standing where a document belongs (never moved, never written into), a lock file
// that is a folder.
TEST_F(JSONFileStoreTest, WhatCannotBeKeptIsToldOnceWithWhere)
{
    // take() hands over the notices of the whole process and removes them, so those for other
    // folders are lost here. The filter keeps leftovers of other tests out of the counts.
    const auto noticesHere = [&] {
        std::vector<StorageNotice> here;
        for (auto& n : StorageNotices::take())
            if (n.path.startsWith(dir.path()))
                here.push_back(std::move(n));
        return here;
    };
    noticesHere();

    const QString records = store.filePath(JSONFileStore::cleanupRecordsFile);
    ASSERT_TRUE(AtomicFile::write(records, "[{\"broken\": "));
    store.saveCleanupRecord(record(clockNow));
    auto told = noticesHere();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].kind, StorageNotice::Kind::setAside);
    EXPECT_EQ(told[0].path, records);
    EXPECT_EQ(readStoreFile(told[0].detail), "[{\"broken\": ");

    // A folder where the history belongs: refused each time, told once.
    const QString history = store.filePath(JSONFileStore::snapshots2File);
    // mkpath makes the history path itself a folder with something in it, so moving or replacing
    // it would not go unnoticed.
    QDir().mkpath(history + QStringLiteral("/inside"));
    StorageSnapshot2 s;
    s.id = newUuid();
    s.timestamp = clockNow;
    s.scopeID = QStringLiteral("0a1b2c3d");
    // Two failures, one notice: the error reaches the caller both times, while the user is told of
    // the path once.
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_THROW(store.saveSnapshot2(s), FileSystemError);
    told = noticesHere();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].kind, StorageNotice::Kind::notWritable);
    EXPECT_EQ(told[0].path, history);
    EXPECT_TRUE(QFileInfo(history + QStringLiteral("/inside")).isDir());

    // A lock file that is a folder: the store works on, but says that runs are not kept apart.
    QTemporaryDir other;
    QDir().mkpath(other.filePath(QStringLiteral(".lock")));
    JSONFileStore unlocked(other.path(), [this] { return clockNow; }, &log);
    unlocked.saveCleanupRecord(record(clockNow));
    // The other folder lies outside dir, so noticesHere would filter this notice away and drop it.
    // The list is taken directly and searched, since it may hold other notices too.
    bool lockTold = false;
    for (const auto& n : StorageNotices::take())
        lockTold = lockTold || (n.kind == StorageNotice::Kind::notWritable && n.path == other.filePath(QStringLiteral(".lock")));
    EXPECT_TRUE(lockTold);
}

/*
 * Exercises the two snapshot files of JSONFileStore, the current one and the legacy one, through
 * real files in a temporary folder. A test typically saves through the store or plants bytes
 * directly, then compares what the loading calls return with what the file holds, since entries
 * can be stored yet hidden. Expected results hang on a clock that the fixture controls, on a
 * window of 90 days and on limits of count and bytes. Damaged files are followed through loading,
 * which leaves them alone, and the next write, which sets them aside and, for the current file,
 * logs it.
 */
#include "core/StablePathFingerprint.h"
#include "core/StorageSnapshot.h"
#include "history/StorageSnapshot2.h"
#include "persistence/DiagnosticLogger.h"
#include "persistence/JSONFileStore.h"
#include "persistence/PersistenceStoreError.h"
#include "platform/AtomicFile.h"
#include "platform/CalendarDays.h"
#include "core/JsonCoding.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>
#include <thread>

using namespace drovenkel;

namespace {

// A file that cannot be opened reads as empty, so a missing file and an empty one look the same to
// the caller.
QByteArray readSnapshotFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns bare file names without the folder, so callers join them to the folder before reading.
// What follows the dash is left open by the pattern.
QStringList setAsideSnapshotFiles(const QString& dir, const char* fileName)
{
    return QDir(dir).entryList({QString::fromLatin1(fileName) + QStringLiteral(".unreadable-*")}, QDir::Files);
}

// Serves both snapshot types and keeps the order of the list, so comparing its results checks
// order as well as content.
template <typename S>
std::vector<QUuid> ids(const std::vector<S>& list)
{
    std::vector<QUuid> out;
    for (const auto& s : list)
        out.push_back(s.id);
    return out;
}

// The order of the members matters: store uses dir and a raw pointer to log, and both clocks read
// clockNow. Members are destroyed in reverse, so store goes first and the folder last. The clocks
// capture this and read clockNow at each call, so a test moves time by assigning to it.
class StorageSnapshotFilesTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    Date clockNow = Date::fromSecondsSince1970(1'750'000'000);
    DiagnosticLogger log{std::nullopt, false, [this] { return clockNow; }, std::make_shared<ThreadDeferredRunner>()};
    JSONFileStore store{dir.path(), [this] { return clockNow; }, &log};

    QString currentPath() const { return store.filePath(JSONFileStore::snapshots2File); }

    // The age counts back from clockNow, and fractions work: 0.5 gives a timestamp 1800 seconds
    // ago. Each call makes a new id, so two calls with the same age are two entries; to replace an
    // entry, a test must save a copy that has its id.
    StorageSnapshot2 snapshot(double hoursAgo, QString scope = QStringLiteral("0a1b2c3d")) const
    {
        StorageSnapshot2 s;
        s.id = newUuid();
        s.timestamp = clockNow.addingSeconds(-hoursAgo * 3600);
        s.appVersion = QStringLiteral("1.0");
        s.packID = QStringLiteral("drovenkel.core");
        s.packVersion = QStringLiteral("1.0.0");
        s.scopeID = std::move(scope);
        s.totalBytes = 1000;
        s.objectAggregates = {{QStringLiteral("npm.cache"), 1000}};
        return s;
    }

    // Reads the file's entries without passing a limit, which shows what a save or prune really
    // left there rather than what loading chooses to return.
    std::vector<StorageSnapshot2> storedInFileOrder() const { return store.readSnapshots2File(); }

    // Two measurements share one key and one of them is negative. Both must come back from the
    // file, so the list may not be turned into a map or filtered by sign.
    StorageSnapshot legacy(Date when) const
    {
        return {newUuid(), when, {{QStringLiteral("npm"), 10}, {QStringLiteral("npm"), -1}}, std::nullopt};
    }
    QString legacyPath() const { return store.filePath(JSONFileStore::snapshotsFile); }
};

} // namespace

TEST_F(StorageSnapshotFilesTest, SaveReplacesByIdAndLoadsNewestFirstWithinTheLimit)
{
    // Saved as 48, 1 and 24 hours old, so the expected order of newest first cannot come from the
    // order of saving.
    const auto older = snapshot(48);
    const auto newer = snapshot(1);
    auto middle = snapshot(24);
    store.saveSnapshot2(older);
    store.saveSnapshot2(newer);
    store.saveSnapshot2(middle);
    // Same id with a new value: the second save has to overwrite the entry in place of adding a
    // fourth.
    middle.totalBytes = 5;
    store.saveSnapshot2(middle);

    const auto stored = storedInFileOrder();
    EXPECT_EQ(ids(stored), (std::vector<QUuid>{newer.id, middle.id, older.id}));
    EXPECT_EQ(stored[1].totalBytes, 5);

    // The argument is a number of entries: zero gives none, 2 cuts off the oldest of the three,
    // and 90 is more than there are.
    EXPECT_TRUE(store.loadSnapshots2(0).empty());
    EXPECT_EQ(ids(store.loadSnapshots2(2)), (std::vector<QUuid>{newer.id, middle.id}));
    EXPECT_EQ(ids(store.loadSnapshots2(90)), (std::vector<QUuid>{newer.id, middle.id, older.id}));
}

TEST_F(StorageSnapshotFilesTest, KeepsTheNewestNinetyOfTheLastNinetyDays)
{
    // Ages run from 10 to 99 hours, all within about four days, so only the count of 90 can push
    // an entry out here and not the window.
    for (int i = 0; i < 90; ++i)
        store.saveSnapshot2(snapshot(10 + i));
    auto stored = storedInFileOrder();
    ASSERT_EQ(stored.size(), 90u);
    const QUuid oldest = stored.back().id;

    // The 91st entry. The one of 99 hours has to make room for it.
    const auto newest = snapshot(1);
    store.saveSnapshot2(newest);
    stored = storedInFileOrder();
    ASSERT_EQ(stored.size(), 90u);
    EXPECT_EQ(stored.front().id, newest.id);
    EXPECT_NE(stored.back().id, oldest);

    // Older than all 90: not kept, and the save still succeeds.
    const auto tooOld = snapshot(2000);
    // 2000 hours are about 83 days, still inside the window, so it is the count that keeps this
    // entry out.
    store.saveSnapshot2(tooOld);
    EXPECT_EQ(ids(storedInFileOrder()), ids(stored));

    // Outside the window altogether: not stored; the others are rewritten.
    QFile::remove(currentPath());
    // With a single entry stored the count cannot interfere: 91 days of age alone must keep the
    // second snapshot out.
    const auto kept = snapshot(5);
    store.saveSnapshot2(kept);
    store.saveSnapshot2(snapshot(91 * 24));
    EXPECT_EQ(ids(storedInFileOrder()), (std::vector<QUuid>{kept.id}));
}

TEST_F(StorageSnapshotFilesTest, WindowStartsExactlyAtTheCutoff)
{
    auto atCutoff = snapshot(0);
    // The cutoff is taken with the same calendar function as the window, not as 90 times 24 hours,
    // because calendar days can differ from that where clocks change.
    atCutoff.timestamp = calendarDaysBefore(clockNow, 90);
    auto justBefore = snapshot(0);
    justBefore.timestamp = atCutoff.timestamp.addingSeconds(-1);
    store.saveSnapshot2(atCutoff);
    store.saveSnapshot2(justBefore);
    EXPECT_EQ(ids(store.loadSnapshots2(90)), (std::vector<QUuid>{atCutoff.id}));

    // An entry that ages out while stored is no longer loaded.
    clockNow = clockNow.addingSeconds(1);
    // The cutoff moved along by one second, so the entry that lay exactly on it is now one second
    // too old, although no write has touched the file.
    EXPECT_TRUE(store.loadSnapshots2(90).empty());
}

// An older schema is this version's to drop; a newer one (written by a newer version of the
// program) is not shown but stays in the file as it was through every write.
TEST_F(StorageSnapshotFilesTest, OlderSchemaVersionsAreDroppedAndNewerOnesCarriedThrough)
{
    auto legacyShape = snapshot(3);
    legacyShape.schemaVersion = 1;
    const auto current = snapshot(4);
    Json document = encode(std::vector{legacyShape, current});
    Json newer = encode(snapshot(5));
    // Version 3 together with a field unknown to the struct: decoding and encoding the entry again
    // would lose that field, so it survives only if the raw JSON is carried along.
    newer["schemaVersion"] = 3;
    newer["somethingNew"] = "kept";
    document.push_back(newer);
    // Planted directly, since a save through the store could not produce the unknown field.
    ASSERT_TRUE(AtomicFile::write(currentPath(), JSONFileStore::encodeDocument(document)));
    EXPECT_EQ(ids(store.loadSnapshots2(90)), (std::vector<QUuid>{current.id}));

    // Reads the file afresh at each call and compares the whole entry. Exactly one match is
    // wanted, so an entry written twice fails as well as one that is lost or altered.
    const auto carriedThrough = [&] {
        const Json stored = Json::parse(readSnapshotFile(currentPath()).toStdString());
        return std::count(stored.begin(), stored.end(), newer) == 1;
    };
    const auto next = snapshot(1);
    store.saveSnapshot2(next);
    // Searches the raw bytes for the id, because a load would hide the old entry even if it were
    // still in the file.
    EXPECT_FALSE(readSnapshotFile(currentPath()).contains(uuidText(legacyShape.id).toUtf8()));
    EXPECT_EQ(ids(storedInFileOrder()), (std::vector<QUuid>{next.id, current.id}));
    EXPECT_TRUE(carriedThrough());
    store.pruneSnapshots(1);
    EXPECT_TRUE(carriedThrough());
    // Clearing empties the list that loading shows, yet the newer entry stays, so the file is not
    // an empty array afterwards.
    store.clearSnapshots();
    EXPECT_TRUE(carriedThrough());
    EXPECT_TRUE(store.loadSnapshots2(90).empty());
    // Entries of another schema version are no damage, so none of these writes may set the file
    // aside.
    EXPECT_TRUE(setAsideSnapshotFiles(dir.path(), JSONFileStore::snapshots2File).isEmpty());
}

// A long history of a large home is far over 8 MiB; it is read and kept whole.
TEST_F(StorageSnapshotFilesTest, AHistoryOfManyLargeSnapshotsIsReadAndKept)
{
    std::vector<StorageSnapshot2> list;
    // The ages go from 1 to 1897 hours, one day apart: 80 entries inside the window and below the
    // count of 90, so neither limit may drop one.
    for (int day = 0; day < 80; ++day) {
        auto s = snapshot(24.0 * day + 1);
        for (int i = 0; i < 2000; ++i)
            s.objectAggregates.push_back({QStringLiteral("object.with.a.long.name.%1").arg(i), 1000 + i});
        list.push_back(s);
    }
    const QByteArray document = JSONFileStore::encodeDocument(encode(list));
    // Guards the test itself: with shorter names or fewer entries the document could fall below
    // the size that matters, and the checks after it would prove nothing.
    ASSERT_GT(document.size(), 8 * 1024 * 1024);
    ASSERT_TRUE(AtomicFile::write(currentPath(), document));

    EXPECT_EQ(store.loadSnapshots2(90).size(), list.size());
    store.saveSnapshot2(snapshot(0.5));
    EXPECT_EQ(store.loadSnapshots2(90).size(), list.size() + 1);
    EXPECT_TRUE(setAsideSnapshotFiles(dir.path(), JSONFileStore::snapshots2File).isEmpty());
}

TEST_F(StorageSnapshotFilesTest, UnreadableHistoryIsSetAsideAndLoggedBeforeTheNextSave)
{
    struct Case {
        const char* what;
        std::function<void(const QString&)> damage;
    };
    const Case cases[] = {
        {"not JSON", [](const QString& p) { ASSERT_TRUE(AtomicFile::write(p, "[{\"id\": ")); }},
        {"fractional date",
         [this](const QString& p) {
             QByteArray doc = JSONFileStore::encodeDocument(encode(std::vector{snapshot(2)}));
             // Turns an ending such as 10:00:00Z into 10:00:00.5Z. The document stays valid JSON,
             // so it is the decoding of the date that has to fail.
             doc.replace("Z\"", ".5Z\"");
             ASSERT_TRUE(AtomicFile::write(p, doc));
         }},
        {"one byte over the read limit",
         [](const QString& p) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             // Growing the file by resize fills it with zeros, so the test needs no buffer of that
             // size to build it.
             ASSERT_TRUE(f.resize(PersistencePolicy::maxSnapshotFileBytes + 1));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own folder and store, so files set aside by one case are not counted
        // in the next. The log is shared and keeps growing.
        QTemporaryDir caseDir;
        JSONFileStore caseStore(caseDir.path(), [this] { return clockNow; }, &log);
        const QString path = caseStore.filePath(JSONFileStore::snapshots2File);
        c.damage(path);
        // Kept to prove that the file set aside later is the damaged one byte for byte.
        const QByteArray damaged = readSnapshotFile(path);
        EXPECT_TRUE(caseStore.loadSnapshots2(90).empty());
        EXPECT_EQ(readSnapshotFile(path), damaged); // loading never moves or changes the file

        const auto fresh = snapshot(1);
        caseStore.saveSnapshot2(fresh);
        const QStringList aside = setAsideSnapshotFiles(caseDir.path(), JSONFileStore::snapshots2File);
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(readSnapshotFile(caseDir.filePath(aside[0])), damaged);
        EXPECT_EQ(ids(caseStore.readSnapshots2File()), (std::vector<QUuid>{fresh.id}));

        // Since the log also holds events of earlier cases, only the last warning is looked at. It
        // must be the one about the move, and name the very file found in the folder.
        const auto events = log.events(DiagnosticLevel::warning);
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().component, QStringLiteral("JSONFileStore"));
        EXPECT_EQ(events.back().context.value(QStringLiteral("file")), QStringLiteral("storage-snapshots2.json"));
        EXPECT_EQ(events.back().context.value(QStringLiteral("movedTo")), aside[0]);
    }
}

// One bad entry costs that entry only: the others stay visible, the original is set aside once
// before the next save, and the log says which file and how many entries were dropped.
TEST_F(StorageSnapshotFilesTest, EntriesAreDecodedOneByOne)
{
    const auto first = snapshot(30);
    const auto second = snapshot(20);
    // The bad entries go to positions 1 and 3, so decoding has to carry on after a failure both in
    // the middle and at the end. The file starts with its oldest entry, which also shows that
    // loading sorts.
    Json doc = encode(std::vector{first, snapshot(25), second, snapshot(15)});
    // The largest signed 64-bit value is about 9.2e18, so this number cannot be converted to one.
    doc[1]["totalBytes"] = 1e30;                 // a number no byte count can be
    doc[3]["diskCapacity"] = "twelve gigabytes"; // a text where a number belongs
    const QByteArray original = JSONFileStore::encodeDocument(doc);
    ASSERT_TRUE(AtomicFile::write(currentPath(), original));

    EXPECT_EQ(ids(store.loadSnapshots2(90)), (std::vector<QUuid>{second.id, first.id}));
    EXPECT_EQ(readSnapshotFile(currentPath()), original); // loading never moves or changes the file
    // Loading alone already warns, with the count as text and a reason, though it has not moved
    // anything yet.
    auto warnings = log.events(DiagnosticLevel::warning);
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(warnings.back().context.value(QStringLiteral("file")), QStringLiteral("storage-snapshots2.json"));
    EXPECT_EQ(warnings.back().context.value(QStringLiteral("dropped")), QStringLiteral("2"));
    EXPECT_FALSE(warnings.back().context.value(QStringLiteral("reason")).isEmpty());

    const auto fresh = snapshot(1);
    store.saveSnapshot2(fresh);
    EXPECT_EQ(ids(storedInFileOrder()), (std::vector<QUuid>{fresh.id, second.id, first.id}));
    const QStringList aside = setAsideSnapshotFiles(dir.path(), JSONFileStore::snapshots2File);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readSnapshotFile(dir.filePath(aside[0])), original);
    // The save reports the two dropped entries again, now together with the name of the file that
    // still holds them.
    warnings = log.events(DiagnosticLevel::warning);
    EXPECT_EQ(warnings.back().context.value(QStringLiteral("movedTo")), aside[0]);
    EXPECT_EQ(warnings.back().context.value(QStringLiteral("dropped")), QStringLiteral("2"));

    // Set aside once: the file is whole again.
    store.saveSnapshot2(snapshot(0.5));
    // The second save finds a file without bad entries, so no further copy appears. The four
    // entries are the two good originals and the two saved since.
    EXPECT_EQ(setAsideSnapshotFiles(dir.path(), JSONFileStore::snapshots2File).size(), 1);
    EXPECT_EQ(storedInFileOrder().size(), 4u);
}

// Two runs at once (each with its own store on the same folder, as two processes have) lose
// neither a snapshot nor a protocol line: every read-modify-write holds the folder.
TEST_F(StorageSnapshotFilesTest, TwoWritersAtOnceLoseNothing)
{
    constexpr int kEach = 30;
    // One list per thread, indexed by which, so the threads need no lock here. The lists are read
    // after both joins.
    std::vector<QUuid> written[2];
    std::vector<QUuid> recorded[2];
    const auto run = [&](int which) {
        JSONFileStore own(dir.path(), [this] { return clockNow; }, &log);
        for (int i = 0; i < kEach; ++i) {
            // Steps of 0.01 hours are 36 seconds: the first thread covers 36 to 1080 seconds ago,
            // the second 1116 to 2160. All 60 ages differ and stay below the count of 90, so a
            // missing entry is a lost write and not a trimmed one.
            const auto s = snapshot(0.01 * (which * kEach + i + 1));
            own.saveSnapshot2(s);
            written[which].push_back(s.id);
            const CleanupRecord r{newUuid(), clockNow, QStringLiteral("npm"), QStringLiteral("npm.cache"),
                                  QStringLiteral("npm"), 1, 1, true};
            own.saveCleanupRecord(r);
            recorded[which].push_back(r.id);
        }
    };
    std::thread a(run, 0);
    std::thread b(run, 1);
    a.join();
    b.join();

    std::set<QUuid> stored;
    for (const auto& s : store.readSnapshots2File())
        stored.insert(s.id);
    std::set<QUuid> protocol;
    for (const auto& r : store.loadCleanupRecords())
        protocol.insert(r.id);
    for (int which : {0, 1}) {
        for (const auto& id : written[which])
            EXPECT_TRUE(stored.count(id)) << "snapshot lost";
        for (const auto& id : recorded[which])
            EXPECT_TRUE(protocol.count(id)) << "protocol line lost";
    }
    // The ids were all found above, so equal sizes mean that the file holds no id which neither
    // thread wrote.
    EXPECT_EQ(stored.size(), 2u * kEach);
    EXPECT_EQ(protocol.size(), 2u * kEach);
}

TEST_F(StorageSnapshotFilesTest, ByteBudgetTrimsTheOldestAndRefusesASingleOversizedEntry)
{
    const auto older = snapshot(10);
    const auto newer = snapshot(5);
    // Measured on the list in the order the store writes, newest first, so that the budget can be
    // set to the exact byte.
    const qint64 both = JSONFileStore::encodeDocument(encode(std::vector{newer, older})).size();

    JSONFileStore::Limits limits;
    limits.snapshotFileBytes = both;
    // Works on the fixture's folder, which is why currentPath() below names its file. A document
    // exactly as large as the budget still fits.
    JSONFileStore exact(dir.path(), [this] { return clockNow; }, &log, limits);
    exact.saveSnapshot2(older);
    exact.saveSnapshot2(newer);
    EXPECT_EQ(ids(exact.readSnapshots2File()), (std::vector<QUuid>{newer.id, older.id}));
    EXPECT_EQ(QFile(currentPath()).size(), both);

    // One byte less: the oldest entry goes.
    limits.snapshotFileBytes = both - 1;
    // Uses a folder of its own, so that the entries written by the store before it do not take
    // part.
    JSONFileStore tightStore(dir.filePath(QStringLiteral("tight")), [this] { return clockNow; }, &log, limits);
    tightStore.saveSnapshot2(older);
    tightStore.saveSnapshot2(newer);
    EXPECT_EQ(ids(tightStore.readSnapshots2File()), (std::vector<QUuid>{newer.id}));

    // One entry alone over budget: the save throws and the file keeps its content.
    auto huge = snapshot(1);
    // This one text has as many characters as the budget of the first store, so the entry exceeds
    // the tighter budget whatever its other fields add.
    huge.appVersion = QString(static_cast<qsizetype>(both), QLatin1Char('x'));
    const QByteArray before = readSnapshotFile(tightStore.filePath(JSONFileStore::snapshots2File));
    try {
        tightStore.saveSnapshot2(huge);
        // Reached only if the save did not throw. An exception of another type is not caught here
        // and fails the test too.
        FAIL() << "an oversized snapshot was written";
    } catch (const PersistenceStoreError& e) {
        EXPECT_EQ(e.maximumBytes(), both - 1);
    }
    EXPECT_EQ(readSnapshotFile(tightStore.filePath(JSONFileStore::snapshots2File)), before);
    // Trimming leaves the first entry even when it is over budget by itself, so refusing such a
    // snapshot is up to the save. In the second list the huge entry is the newest, and the small
    // one behind it goes.
    EXPECT_EQ(tightStore.trimSnapshots2ToBudget({huge}).size(), 1u);
    EXPECT_EQ(ids(tightStore.trimSnapshots2ToBudget({huge, newer})), (std::vector<QUuid>{huge.id}));
}

TEST_F(StorageSnapshotFilesTest, CancelledSaveWritesNothing)
{
    store.saveSnapshot2(snapshot(3));
    const QByteArray before = readSnapshotFile(currentPath());
    std::stop_source cancel;
    // The stop is requested before the save begins, so the outcome does not depend on timing
    // between threads.
    cancel.request_stop();
    EXPECT_THROW(store.saveSnapshot2(snapshot(1), cancel.get_token()), CancellationError);
    EXPECT_EQ(readSnapshotFile(currentPath()), before);
}

TEST_F(StorageSnapshotFilesTest, FilteredLoadMatchesTheVolumeKey)
{
    // Builds three shapes with one scope: no coverage at all, coverage without a volume, and
    // coverage with one. The key that filtering compares is expected to differ by shape, while the
    // scope stays the same.
    auto withVolume = [&](double hoursAgo, std::optional<VolumeIdentity> volume, bool withCoverage = true) {
        auto s = snapshot(hoursAgo, QStringLiteral("aaaaaaaa"));
        if (withCoverage)
            s.coverage = ScanCoverage(s.scopeID, s.timestamp, 1000, 0, 0, ScannerScope::direct, std::move(volume));
        return s;
    };
    const auto noCoverage = withVolume(1, std::nullopt, false);
    const auto coverageWithoutVolume = withVolume(2, std::nullopt);
    const auto byUuid = withVolume(3, VolumeIdentity(QStringLiteral("UUID-1"), std::nullopt, std::nullopt, true));
    const QUrl share(QStringLiteral("smb://nas/share"));
    const auto byMountPoint = withVolume(4, VolumeIdentity(std::nullopt, std::nullopt, share, true));
    const auto unknownVolume = withVolume(5, VolumeIdentity(std::nullopt, QStringLiteral("Data"), std::nullopt, false));
    for (const auto& s : {noCoverage, coverageWithoutVolume, byUuid, byMountPoint, unknownVolume})
        store.saveSnapshot2(s);

    // Without a volume the scope id is the key, whether coverage is missing or merely lacks the
    // volume. The three entries with a volume have the same scope and still must not match.
    EXPECT_EQ(ids(store.loadSnapshots2Filtered(QStringLiteral("aaaaaaaa"), 90)),
              (std::vector<QUuid>{noCoverage.id, coverageWithoutVolume.id}));
    EXPECT_EQ(ids(store.loadSnapshots2Filtered(QStringLiteral("UUID-1"), 90)), (std::vector<QUuid>{byUuid.id}));
    // With neither UUID nor name, the key is the fingerprint of the mount address.
    EXPECT_EQ(ids(store.loadSnapshots2Filtered(stablePathFingerprint(share), 90)), (std::vector<QUuid>{byMountPoint.id}));
    // A volume known by its name alone is found under this fixed word and not under the name.
    EXPECT_EQ(ids(store.loadSnapshots2Filtered(QStringLiteral("unknown"), 90)), (std::vector<QUuid>{unknownVolume.id}));
    // The key is compared with regard to case. The limit works as in the unfiltered load: zero
    // gives none, and 1 gives the newest match.
    EXPECT_TRUE(store.loadSnapshots2Filtered(QStringLiteral("AAAAAAAA"), 90).empty());
    EXPECT_TRUE(store.loadSnapshots2Filtered(QStringLiteral("aaaaaaaa"), 0).empty());
    EXPECT_EQ(ids(store.loadSnapshots2Filtered(QStringLiteral("aaaaaaaa"), 1)), (std::vector<QUuid>{noCoverage.id}));
}

TEST_F(StorageSnapshotFilesTest, LegacySnapshotsKeepInsertionOrderAndLoadFromTheCutoffOn)
{
    const Date cutoff = calendarDaysBefore(clockNow, 90);
    const auto atCutoff = legacy(cutoff);
    const auto beforeCutoff = legacy(cutoff.addingSeconds(-1));
    auto recent = legacy(clockNow.addingSeconds(-60));
    const auto newest = legacy(clockNow);
    // Saved out of order by time, so that the order in the file and the order of loading can be
    // told apart.
    for (const auto& s : {atCutoff, recent, beforeCutoff, newest})
        store.saveSnapshot(s);
    recent.measurements.clear();
    store.saveSnapshot(recent); // replaced and moved to the end

    const Json file = Json::parse(readSnapshotFile(legacyPath()).toStdString());
    // All four are there, including the one before the cutoff: saving to the legacy file does not
    // drop by age. The order is now atCutoff, beforeCutoff, newest, recent.
    ASSERT_EQ(file.size(), 4u);
    EXPECT_EQ(file[3]["id"], uuidText(recent.id).toStdString());
    EXPECT_TRUE(file[3]["measurements"].empty());
    // An absent optional value is left out of the object rather than written as null.
    EXPECT_FALSE(file[0].contains("scanRoot"));

    // Sorted by time although recent is last in the file. The entry one second before the cutoff
    // is hidden, the one exactly on it is shown.
    EXPECT_EQ(ids(store.loadSnapshots(90)), (std::vector<QUuid>{newest.id, recent.id, atCutoff.id}));
    // The argument is a number of entries here too and not of days: recent is just a minute old
    // and still does not fit.
    EXPECT_EQ(ids(store.loadSnapshots(1)), (std::vector<QUuid>{newest.id}));
    EXPECT_EQ(store.loadSnapshots(90)[2].measurements.size(), 2u);

    store.deleteSnapshot(newest.id);
    EXPECT_EQ(ids(store.loadSnapshots(90)), (std::vector<QUuid>{recent.id, atCutoff.id}));
}

TEST_F(StorageSnapshotFilesTest, PruneRemovesOnlyWhatIsStrictlyOlderInBothFiles)
{
    // An entry exactly on this boundary stays and one a second older goes, in both files.
    const Date cutoff = calendarDaysBefore(clockNow, 7);
    const auto keptLegacy = legacy(cutoff);
    const auto goneLegacy = legacy(cutoff.addingSeconds(-1));
    store.saveSnapshot(keptLegacy);
    store.saveSnapshot(goneLegacy);
    auto kept2 = snapshot(0);
    kept2.timestamp = cutoff;
    auto gone2 = snapshot(0);
    gone2.timestamp = cutoff.addingSeconds(-1);
    store.saveSnapshot2(kept2);
    store.saveSnapshot2(gone2);

    store.pruneSnapshots(7);
    // The load's window of 90 days would still show an entry of seven days, so its absence means
    // that it was removed and not just hidden.
    EXPECT_EQ(ids(store.loadSnapshots(90)), (std::vector<QUuid>{keptLegacy.id}));
    EXPECT_EQ(ids(store.readSnapshots2File()), (std::vector<QUuid>{kept2.id}));

    // Pruning without any file writes both.
    QTemporaryDir empty;
    JSONFileStore fresh(empty.path(), [this] { return clockNow; }, &log);
    fresh.pruneSnapshots(7);
    EXPECT_TRUE(QFile::exists(fresh.filePath(JSONFileStore::snapshotsFile)));
    EXPECT_TRUE(QFile::exists(fresh.filePath(JSONFileStore::snapshots2File)));
}

TEST_F(StorageSnapshotFilesTest, ClearWritesEmptyListsToBothFiles)
{
    // Neither file exists yet, so the clear has to create both, each holding an empty array.
    store.clearSnapshots();
    EXPECT_EQ(Json::parse(readSnapshotFile(legacyPath()).toStdString()), Json::array());
    EXPECT_EQ(Json::parse(readSnapshotFile(currentPath()).toStdString()), Json::array());

    store.saveSnapshot(legacy(clockNow));
    store.saveSnapshot2(snapshot(1));
    store.clearSnapshots();
    EXPECT_TRUE(store.loadSnapshots(90).empty());
    EXPECT_TRUE(store.loadSnapshots2(90).empty());
    EXPECT_TRUE(setAsideSnapshotFiles(dir.path(), JSONFileStore::snapshotsFile).isEmpty());
}

TEST_F(StorageSnapshotFilesTest, UnreadableLegacyFileThrowsOnLoadAndIsSetAsideBeforeAWrite)
{
    // Well-formed JSON whose id is no UUID: parsing succeeds and decoding fails. For the legacy
    // file one such entry makes the whole load throw, unlike the current file, where the other
    // entries stay visible.
    const QByteArray damaged = R"([{"id": "not-a-uuid", "timestamp": "2024-01-01T00:00:00Z", "measurements": []}])";
    struct Case {
        const char* what;
        std::function<void()> write;
    };
    // All four calls that write the legacy file are covered. The delete names an id that is not
    // stored and must still set the damaged file aside.
    const Case cases[] = {
        {"save", [&] { store.saveSnapshot(legacy(clockNow)); }},
        {"delete", [&] { store.deleteSnapshot(newUuid()); }},
        {"prune", [&] { store.pruneSnapshots(90); }},
        {"clear", [&] { store.clearSnapshots(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share the fixture's folder, so the copy set aside by the previous case is
        // removed first; otherwise the count of one below could not be trusted to belong to this
        // case.
        for (const auto& f : setAsideSnapshotFiles(dir.path(), JSONFileStore::snapshotsFile))
            QFile::remove(dir.filePath(f));
        ASSERT_TRUE(AtomicFile::write(legacyPath(), damaged));
        EXPECT_THROW(store.loadSnapshots(90), DecodingError);
        c.write();
        const QStringList aside = setAsideSnapshotFiles(dir.path(), JSONFileStore::snapshotsFile);
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(readSnapshotFile(dir.filePath(aside[0])), damaged);
        // The write left a readable file in place of the damaged one, so the same load no longer
        // throws.
        EXPECT_NO_THROW(store.loadSnapshots(90));
    }
}

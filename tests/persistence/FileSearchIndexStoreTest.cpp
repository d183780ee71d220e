/*
 * Checks the index of scanned files from tree to disk and back. An index is built from a node tree
 * or by hand, written as a binary property list, and handed out by load only when scan date and
 * root match. Two ways of writing, from a built index and straight from the tree (in one call or
 * by prepare and then commit), are held to identical bytes, and Python's plistlib serves as an
 * independent reader and writer. Fixture tests work in their own temporary folder, but the
 * diagnostic log and the storage notices are reached through static calls, so tests that count
 * them first discard what came before.
 */
#include "persistence/FileSearchIndexStore.h"

#include "ScopedVariable.h"

#include "core/FSNode.h"
#include "persistence/PersistenceStoreError.h"
#include "platform/AtomicFile.h"
#include "platform/DiagnosticLog.h"
#include "platform/FileSystemError.h"
#include "platform/PathNormalization.h"
#include "platform/StorageNotices.h"
#include "core/CancellationError.h"
#include "core/JsonCoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <plist/plist.h>

using namespace drovenkel;

namespace {

// The name is the last path component, so the root "/" gets an empty name. Size 0 and absent dates
// keep the tests independent of the real disk; the path need not exist.
FSNodePtr folder(const QString& path)
{
    return FSNode::create(QUrl::fromLocalFile(path), QUrl::fromLocalFile(path).fileName(), true, 0, std::nullopt,
                          std::nullopt);
}

FSNodePtr file(const QString& path, qint64 size)
{
    return FSNode::create(QUrl::fromLocalFile(path), QUrl::fromLocalFile(path).fileName(), false, size,
                          std::nullopt, std::nullopt);
}

// The quarter second is exact in binary and in microseconds, so the date survives saving unchanged
// and whole indexes can be compared with ==.
FileSearchIndex sampleIndex()
{
    FileSearchIndex index;
    index.scanDate = Date::fromSecondsSince1970(1'700'000'000.25);
    index.rootPath = QStringLiteral("/home/änna/Projekte");
    // The sizes cover a value above 32 bits (5,000,000,000 against 4,294,967,295) and zero; the
    // paths cover a space and a non-ASCII letter.
    index.entries = {{QStringLiteral("/home/änna/Projekte/a b.txt"), 12},
                     {QStringLiteral("/home/änna/Projekte/big.iso"), 5'000'000'000LL},
                     {QStringLiteral("/home/änna/Projekte/empty"), 0}};
    return index;
}

QByteArray readAll(const QString& path)
{
    // A file that cannot be opened reads as empty bytes, so comparing with earlier, non-empty
    // content also fails when the file has vanished.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs a Python snippet; empty optional when python3 is not installed.
std::optional<QByteArray> runPython(const QString& script, const QStringList& args)
{
    // The system interpreter first: version-manager shims take seconds to start.
    QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    if (python.isEmpty())
        python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    // Only this case returns nullopt, which callers turn into a skipped test. A script that ran
    // and failed must not look like it.
    if (python.isEmpty())
        return std::nullopt;
    QProcess p;
    p.start(python, QStringList{QStringLiteral("-c"), script} + args);
    // A failed Python assert ends in a non-zero exit code and lands here. ADD_FAILURE is used
    // because the fatal macros need a void function; the empty bytes returned let the caller go on
    // without skipping.
    if (!p.waitForFinished(60'000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "python failed: " << p.readAllStandardError().toStdString();
        return QByteArray();
    }
    return p.readAllStandardOutput();
}

class RecordingLog : public DiagnosticLog {
public:
    void log(DiagnosticLevel level, const QString& component, const QString&, const LogContext& context) override
    {
        // Other components may log during a load, so just the store's own warnings count. The
        // message text is dropped; tests look at the context values "file" and "reason".
        if (component == QLatin1String("FileSearchIndexStore") && level == DiagnosticLevel::warning)
            warnings.push_back(context);
    }
    std::vector<LogContext> warnings;
};

// Sends the shared log to a recording one for the lifetime of the guard. Events logged while no
// log was installed (by earlier tests) are handed to it on install: they are not this guard's.
struct CapturedLog {
    RecordingLog log;
    // Declared after log because its initializer installs that object, which must already be
    // constructed. The destructor body runs before members are destroyed, so the previous log is
    // back in place before the recording one goes away.
    DiagnosticLog* previous = DiagnosticLog::install(&log);
    CapturedLog() { log.warnings.clear(); }
    ~CapturedLog() { DiagnosticLog::install(previous); }
};

class FileSearchIndexStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Declared after dir, so the folder exists when the store gets its path and is deleted only
    // after the store is gone.
    FileSearchIndexStore store{dir.path()};
    // Names the same root as sampleIndex(), so a load with the sample's date and this URL is the
    // matching case.
    QUrl rootUrl = QUrl::fromLocalFile(QStringLiteral("/home/änna/Projekte"));
};

} // namespace

TEST(FileSearchIndexBuild, ListsFilesWithoutChildrenLastChildFirstAndNeverFolders)
{
    auto root = folder(QStringLiteral("/r"));
    auto sub = folder(QStringLiteral("/r/sub"));
    sub->addChild(file(QStringLiteral("/r/sub/a"), 1));
    sub->addChild(file(QStringLiteral("/r/sub/b"), 2));
    sub->addChild(file(QStringLiteral("/r/sub/c"), 3));
    auto emptyFolder = folder(QStringLiteral("/r/empty"));
    emptyFolder->setSize(4096); // a folder held without its contents still is no file
    root->addChild(sub);
    root->addChild(emptyFolder);
    root->addChild(file(QStringLiteral("/r/z z.txt"), 9));

    const Date when = Date::fromSecondsSince1970(1'700'000'000);
    const auto index = FileSearchIndex::build(*root, when);
    EXPECT_EQ(index.version, 1);
    EXPECT_EQ(index.scanDate, when);
    EXPECT_EQ(index.rootPath, QStringLiteral("/r"));
    // Children are visited from last to first: "z z.txt" comes first, the empty folder adds
    // nothing, then sub yields c, b, a. Saving straight from the tree has to keep this order too,
    // since its bytes are compared with those of a built index.
    const std::vector<FileSearchIndexEntry> expected = {
        {QStringLiteral("/r/z z.txt"), 9}, {QStringLiteral("/r/sub/c"), 3}, {QStringLiteral("/r/sub/b"), 2},
        {QStringLiteral("/r/sub/a"), 1}};
    EXPECT_EQ(index.entries, expected);

    EXPECT_TRUE(FileSearchIndex::build(*folder(QStringLiteral("/empty")), when).entries.empty());
    // A root that is itself a file gives an index with that one entry.
    const auto single = FileSearchIndex::build(*file(QStringLiteral("/one.txt"), 5), when);
    EXPECT_EQ(single.entries, (std::vector<FileSearchIndexEntry>{{QStringLiteral("/one.txt"), 5}}));
}

TEST(FileSearchIndexBuild, IndexedNodeIsABareLeafNamedByItsPath)
{
    struct Case {
        const char* path;
        const char* name;
        std::optional<QString> extension;
    };
    // The extension is what follows the last dot, in lower case: "archive.tar.GZ" gives "gz". A
    // name whose only dot comes first, like ".bashrc", has none, while the name itself keeps its
    // case.
    const Case cases[] = {
        {"/home/a/Report.PDF", "Report.PDF", QStringLiteral("pdf")},
        {"/home/a/src/Makefile", "Makefile", std::nullopt},
        {"/home/a/.bashrc", ".bashrc", std::nullopt},
        {"/home/a/archive.tar.GZ", "archive.tar.GZ", QStringLiteral("gz")},
        {"/home/a/Mein Ordner/ä ö.txt", "ä ö.txt", QStringLiteral("txt")},
    };
    for (const auto& c : cases) {
        const auto node = FSNode::createIndexed(QString::fromUtf8(c.path), 77);
        EXPECT_EQ(node->path(), QString::fromUtf8(c.path));
        EXPECT_EQ(node->name(), QString::fromUtf8(c.name));
        EXPECT_EQ(node->fileExtension(), c.extension) << c.path;
        EXPECT_FALSE(node->isDirectory());
        EXPECT_EQ(node->size(), 77);
        // The index stores just path and size, so whatever else a scan may know about a file has
        // to come out unset here instead of holding a made-up value.
        EXPECT_FALSE(node->lastAccessed());
        EXPECT_FALSE(node->lastModified());
        EXPECT_TRUE(node->children().empty());
        EXPECT_FALSE(node->parent());
        EXPECT_FALSE(node->isHardlinkDuplicate());
        EXPECT_FALSE(node->documentIdentifier());
        EXPECT_FALSE(node->cloudInfo());
        EXPECT_FALSE(node->sourceID());
        EXPECT_FALSE(node->categoryID());
    }
    // Identity does not come from the path: two nodes made for the same file get different ids, so
    // ids cannot be used to match nodes between loads.
    EXPECT_NE(FSNode::createIndexed(QStringLiteral("/x"), 1)->id(), FSNode::createIndexed(QStringLiteral("/x"), 1)->id());
}

TEST_F(FileSearchIndexStoreTest, LoadReturnsTheIndexOnlyForTheSameScan)
{
    const auto index = sampleIndex();
    store.save(index);
    const Date d = index.scanDate;
    EXPECT_EQ(store.load(d, rootUrl), index);

    struct Case {
        double offset;
        bool found;
    };
    // Dates match when they differ by less than one second in either direction; exactly 1.0 is
    // already another scan.
    for (const Case c : {Case{0.999, true}, Case{-0.999, true}, Case{1.0, false}, Case{-1.0, false}, Case{3600, false}})
        EXPECT_EQ(store.load(d.addingSeconds(c.offset), rootUrl).has_value(), c.found) << c.offset;

    EXPECT_FALSE(store.load(d, QUrl::fromLocalFile(QStringLiteral("/home/änna/Projektf"))));
    // Roots are compared letter by letter, so "anna" is not "änna". A trailing slash, as in the
    // next check, makes no difference.
    EXPECT_FALSE(store.load(d, QUrl::fromLocalFile(QStringLiteral("/home/anna/Projekte"))));
    EXPECT_TRUE(store.load(d, QUrl::fromLocalFile(QStringLiteral("/home/änna/Projekte/"))));
    // An absent date or root matches nothing; it does not act as a wildcard.
    EXPECT_FALSE(store.load(std::nullopt, rootUrl));
    EXPECT_FALSE(store.load(d, std::nullopt));
    // Loads that did not match leave the file in place, so the scan it belongs to can still use
    // it.
    EXPECT_TRUE(QFile::exists(store.filePath()));
}

// The file keeps the scan date cut to the microsecond; a date one second off is off whatever
// fraction of a microsecond the cut dropped, and one 0.999 s off is still the same scan.
TEST_F(FileSearchIndexStoreTest, ScanDateIsComparedAtThePrecisionTheFileKeeps)
{
    const FSNodePtr root = folder(QStringLiteral("/home/änna/Projekte"));
    root->addChild(file(QStringLiteral("/home/änna/Projekte/a"), 1));
    // With 0.0000009 the file keeps a fraction of 0. The date one second earlier is then only
    // 0.9999991 s from the stored one and would pass for the same scan if it were not cut as well.
    // With 0.9999996, rounding in place of cutting would carry into the next second.
    for (const double fraction : {0.0, 0.25, 0.3000005, 0.0000009, 0.9999996, 0.1234567})
        for (const double base : {1'700'000'000.0, 978'307'200.0 - 5.0 /* before 2001 */}) {
            SCOPED_TRACE(::testing::Message() << base << " + " << fraction);
            const Date d = Date::fromSecondsSince1970(base + fraction);
            for (const bool streamed : {false, true}) {
                // Both ways of writing store the date, so both must cut it alike for the limits
                // below to hold.
                if (streamed)
                    store.save(*root, d);
                else {
                    auto index = sampleIndex();
                    index.scanDate = d;
                    store.save(index);
                }
                EXPECT_TRUE(store.load(d, rootUrl));
                struct Case {
                    double offset;
                    bool found;
                };
                for (const Case c : {Case{0.999, true}, Case{-0.999, true}, Case{1.0, false}, Case{-1.0, false}})
                    EXPECT_EQ(store.load(d.addingSeconds(c.offset), rootUrl).has_value(), c.found)
                        << c.offset << (streamed ? " streamed" : "");
            }
        }
}

// An index that is there but cannot be used is logged with the file and the reason; one of
// another scan is not.
TEST_F(FileSearchIndexStoreTest, UnusableFilesAreLoggedWithTheReason)
{
    const Date d = sampleIndex().scanDate;
    struct Case {
        const char* what;
        // An ASSERT inside these lambdas leaves only the lambda: a failed setup is reported, but
        // the loop still goes on to load.
        std::function<void()> make;
        const char* reasonMentions; // null: nothing logged
    };
    const Case cases[] = {
        {"damaged", [&] { ASSERT_TRUE(AtomicFile::write(store.filePath(), "bplist00 damaged")); }, "damaged"},
        {"other version",
         [&] {
             // save writes the version it is given without objecting, which is what allows an
             // index of another version to be put on disk here.
             auto index = sampleIndex();
             index.version = 2;
             store.save(index);
         },
         "version 2"},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkpath(store.filePath())); }, "regular file"},
        {"another scan", [&] { store.save(sampleIndex()); }, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case may have left a file or a folder at this path. Each of the two calls
        // clears one kind and does nothing for the other; without the first, the folder case would
        // make the save of the next case throw.
        QDir(store.filePath()).removeRecursively();
        QFile::remove(store.filePath());
        c.make();
        // Installed after the setup, so that only warnings from the load are counted.
        CapturedLog captured;
        // For the case without a reason the file is sound and the date is moved by 60 s, so the
        // load finds nothing because of the date alone.
        EXPECT_FALSE(store.load(c.reasonMentions ? d : d.addingSeconds(60), rootUrl));
        if (!c.reasonMentions) {
            EXPECT_TRUE(captured.log.warnings.empty());
            continue;
        }
        // Fatal, because the next lines index the first warning.
        ASSERT_EQ(captured.log.warnings.size(), 1u);
        EXPECT_EQ(captured.log.warnings[0].value(QStringLiteral("file")), QStringLiteral("file-search-index.plist"));
        EXPECT_TRUE(captured.log.warnings[0].value(QStringLiteral("reason")).contains(QString::fromLatin1(c.reasonMentions)))
            << captured.log.warnings[0].value(QStringLiteral("reason")).toStdString();
    }
    QFile::remove(store.filePath());
    CapturedLog captured;
    EXPECT_FALSE(store.load(d, rootUrl)); // no file: nothing to say
    EXPECT_TRUE(captured.log.warnings.empty());
}

TEST_F(FileSearchIndexStoreTest, UnusableFilesReadAsAbsentAndStayOnDisk)
{
    const Date d = sampleIndex().scanDate;
    auto wrongVersion = sampleIndex();
    wrongVersion.version = 2;
    store.save(wrongVersion);
    EXPECT_FALSE(store.load(d, rootUrl));
    EXPECT_TRUE(QFile::exists(store.filePath()));

    // Required keys missing or of the wrong type.
    auto writeRoot = [&](bool withEntries, bool sizeAsString) {
        plist_t root = plist_new_dict();
        plist_dict_set_item(root, "version", plist_new_uint(1));
        // The cast drops the quarter second: 721,692,800.25 becomes 721,692,800. That is within
        // the one second load tolerates, so the date cannot be the reason for a refusal.
        plist_dict_set_item(root, "scanDate", plist_new_date(static_cast<int32_t>(d.secondsSinceReferenceDate()), 0));
        plist_dict_set_item(root, "rootPath", plist_new_string("/home/änna/Projekte"));
        if (withEntries) {
            plist_t entries = plist_new_array();
            plist_t e = plist_new_dict();
            plist_dict_set_item(e, "path", plist_new_string("/home/änna/Projekte/x"));
            // The text "12" would convert to a number without trouble; the load must refuse it by
            // its type.
            plist_dict_set_item(e, "size", sizeAsString ? plist_new_string("12") : plist_new_uint(12));
            // Containers take over the items put into them, so the single plist_free(root) at the
            // end releases the whole tree. The byte buffer is separate and needs its own call.
            plist_array_append_item(entries, e);
            plist_dict_set_item(root, "entries", entries);
        }
        char* bytes = nullptr;
        uint32_t length = 0;
        plist_to_bin(root, &bytes, &length);
        ASSERT_TRUE(AtomicFile::write(store.filePath(), QByteArray(bytes, length)));
        plist_to_bin_free(bytes);
        plist_free(root);
    };
    writeRoot(true, false);
    EXPECT_TRUE(store.load(d, rootUrl)); // the hand-made file itself is valid
    writeRoot(false, false);
    EXPECT_FALSE(store.load(d, rootUrl));
    writeRoot(true, true);
    EXPECT_FALSE(store.load(d, rootUrl));

    ASSERT_TRUE(AtomicFile::write(store.filePath(), QByteArray("bplist00 damaged")));
    EXPECT_FALSE(store.load(d, rootUrl));
    // An XML property list without content, in contrast to the damaged binary one before it.
    ASSERT_TRUE(AtomicFile::write(store.filePath(), QByteArray("<?xml version=\"1.0\"?><plist/>")));
    EXPECT_FALSE(store.load(d, rootUrl));
    EXPECT_TRUE(QFile::exists(store.filePath()));
}

TEST_F(FileSearchIndexStoreTest, BudgetAllowsExactlyItsSizeInBothDirections)
{
    const auto index = sampleIndex();
    // The encoded size is the size of the file, which puts the budget exactly on the limit: length
    // passes, and one byte less must fail.
    const qint64 length = FileSearchIndexStore::encode(index).size();

    FileSearchIndexStore exact(dir.path(), length);
    exact.save(index);
    EXPECT_EQ(exact.load(index.scanDate, rootUrl), index);

    auto bigger = index;
    bigger.entries.push_back({QStringLiteral("/home/änna/Projekte/new"), 1});
    const QByteArray before = readAll(exact.filePath());
    // Written as try and catch because the value of the error is compared too: it carries the
    // allowed size, not the size that was needed.
    try {
        exact.save(bigger);
        FAIL() << "an index over budget was written";
    } catch (const PersistenceStoreError& e) {
        EXPECT_EQ(e, PersistenceStoreError::budgetExceeded(length));
    }
    // The budget has to be checked before the old file is replaced; a save that is refused costs
    // the user nothing.
    EXPECT_EQ(readAll(exact.filePath()), before);

    // A file one byte over the read limit is not read.
    FileSearchIndexStore tight(dir.path(), length - 1);
    EXPECT_FALSE(tight.load(index.scanDate, rootUrl));
    // The same file still loads with the default budget, so the refusal above came from the limit
    // and not from the content.
    EXPECT_EQ(FileSearchIndexStore(dir.path()).load(index.scanDate, rootUrl), index);
}

TEST_F(FileSearchIndexStoreTest, CancelledSaveAndFailedWriteLeaveTheOldFile)
{
    store.save(sampleIndex());
    const QByteArray before = readAll(store.filePath());
    std::stop_source cancel;
    // The stop is requested before save begins, so the outcome does not depend on timing.
    cancel.request_stop();
    auto other = sampleIndex();
    // Without entries the content differs from the old file, so an unwanted write would show in
    // the comparison.
    other.entries.clear();
    EXPECT_THROW(store.save(other, cancel.get_token()), CancellationError);
    EXPECT_EQ(readAll(store.filePath()), before);

    auto farFuture = sampleIndex();
    // Counted from 2001 this is 4,021,692,800 s, more than a signed 32-bit number holds
    // (2,147,483,647). The save has to throw instead of storing a wrapped date.
    farFuture.scanDate = Date::fromSecondsSince1970(5e9);
    EXPECT_THROW(store.save(farFuture), std::range_error);
    EXPECT_EQ(readAll(store.filePath()), before);
}

TEST_F(FileSearchIndexStoreTest, RemoveIgnoresAMissingFile)
{
    // Called with nothing on disk, here and again after the real removal; a throw in either place
    // fails the test.
    store.remove();
    store.save(sampleIndex());
    store.remove();
    EXPECT_FALSE(QFile::exists(store.filePath()));
    store.remove();
}

// A folder where the index belongs is not ours to move or write into: saving, committing and
// removing fail, and the user is told once, as of the other files of the data folder.
TEST_F(FileSearchIndexStoreTest, AFolderWhereTheIndexBelongsIsToldAndLeftAlone)
{
    // The inner folder gives the last check something to find: it would be gone if any of the
    // calls had cleared or replaced the outer one.
    ASSERT_TRUE(QDir().mkpath(store.filePath() + QStringLiteral("/inside")));
    // Taking the notices empties the shared list, so those left by earlier tests are not counted
    // below.
    StorageNotices::take();
    const auto tree = folder(dir.filePath(QStringLiteral("root")));
    tree->addChild(file(dir.filePath(QStringLiteral("root/a")), 1));
    // Preparing works even though the final path is blocked; the obstacle shows when commit tries
    // to put the file there.
    const auto prepared = store.prepare(*tree);
    EXPECT_THROW(store.commit(*prepared, Date::fromSecondsSince1970(1'700'000'000)), FileSystemError);
    EXPECT_THROW(store.save(sampleIndex()), FileSystemError);
    EXPECT_THROW(store.remove(), FileSystemError);
    const auto notices = StorageNotices::take();
    // Three operations failed on the same path, yet just one notice may come out.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].kind, StorageNotice::Kind::notWritable);
    EXPECT_EQ(notices[0].path, store.filePath());
    EXPECT_TRUE(QFileInfo(store.filePath() + QStringLiteral("/inside")).isDir());
}

TEST_F(FileSearchIndexStoreTest, IndependentReaderReadsOurFile)
{
    store.save(sampleIndex());
    // plistlib returns the date without a time zone although it is in UTC. The script attaches UTC
    // before calling timestamp(), which would otherwise read it as local time and shift the result
    // by the zone's offset.
    const QString script = QStringLiteral(R"(
import json, plistlib, sys, datetime
with open(sys.argv[1], 'rb') as f:
    data = f.read()
assert data.startswith(b'bplist00'), 'not a binary property list'
d = plistlib.loads(data, fmt=plistlib.FMT_BINARY)
when = d['scanDate'].replace(tzinfo=datetime.timezone.utc).timestamp()
print(json.dumps({'keys': sorted(d.keys()), 'version': d['version'], 'scanDate': when,
                  'rootPath': d['rootPath'], 'entries': d['entries']}))
)");
    const auto out = runPython(script, {store.filePath()});
    if (!out)
        GTEST_SKIP() << "python3 is not installed";
    const QJsonObject doc = QJsonDocument::fromJson(*out).object();
    EXPECT_EQ(doc[QStringLiteral("keys")].toArray(),
              QJsonArray({QStringLiteral("entries"), QStringLiteral("rootPath"), QStringLiteral("scanDate"),
                          QStringLiteral("version")}));
    EXPECT_EQ(doc[QStringLiteral("version")].toInteger(), 1);
    // The date has passed through a datetime and JSON text, so it is compared with a tolerance
    // that is still far smaller than the quarter second.
    EXPECT_NEAR(doc[QStringLiteral("scanDate")].toDouble(), 1'700'000'000.25, 1e-3);
    EXPECT_EQ(doc[QStringLiteral("rootPath")].toString(), QStringLiteral("/home/änna/Projekte"));
    const QJsonArray entries = doc[QStringLiteral("entries")].toArray();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].toObject()[QStringLiteral("path")].toString(), QStringLiteral("/home/änna/Projekte/a b.txt"));
    // toInteger keeps 64 bits; 5,000,000,000 would not fit a plain int.
    EXPECT_EQ(entries[1].toObject()[QStringLiteral("size")].toInteger(), 5'000'000'000LL);
    EXPECT_EQ(entries[2].toObject()[QStringLiteral("size")].toInteger(), 0);
}

TEST_F(FileSearchIndexStoreTest, WeReadAnIndependentWritersFile)
{
    // The keys "extra" and "note" are unknown to the store and must be ignored, not rejected.
    // 2**40 needs more than 32 bits, and 500000 microseconds give the half second added to the
    // expected date below.
    const QString script = QStringLiteral(R"(
import plistlib, sys, datetime
d = {'version': 1, 'scanDate': datetime.datetime(2024, 5, 6, 7, 8, 9, 500000),
     'rootPath': '/home/änna/Projekte', 'extra': True,
     'entries': [{'path': '/home/änna/Projekte/x.bin', 'size': 2**40, 'note': 'ignored'},
                 {'path': '/home/änna/Projekte/y', 'size': 7}]}
with open(sys.argv[1], 'wb') as f:
    plistlib.dump(d, f, fmt=plistlib.FMT_BINARY)
)");
    const auto out = runPython(script, {store.filePath()});
    if (!out)
        GTEST_SKIP() << "python3 is not installed";
    const Date when = *Date::fromIso8601(QStringLiteral("2024-05-06T07:08:09Z"));
    const auto index = store.load(when.addingSeconds(0.5), rootUrl);
    ASSERT_TRUE(index);
    EXPECT_NEAR(index->scanDate.secondsSince(when), 0.5, 1e-6);
    const std::vector<FileSearchIndexEntry> expected = {{QStringLiteral("/home/änna/Projekte/x.bin"), 1LL << 40},
                                                        {QStringLiteral("/home/änna/Projekte/y"), 7}};
    EXPECT_EQ(index->entries, expected);
}

// No path holds a NUL character: an index with one (where libplist keeps it, as in UTF-16
// strings) is unusable, like any other damaged cache.
TEST_F(FileSearchIndexStoreTest, APathWithANulByteMakesTheIndexUnusable)
{
    // The raw literal hands the backslash sequence to Python unchanged, and Python turns it into
    // the NUL; a real NUL could not be passed in a command-line argument. The "ä" in the same path
    // makes plistlib write the string as UTF-16.
    const QString script = QStringLiteral(R"(
import plistlib, sys, datetime
d = {'version': 1, 'scanDate': datetime.datetime(2024, 5, 6, 7, 8, 9),
     'rootPath': '/home/anna', 'entries': [{'path': '/home/änna/a\x00b', 'size': 7}]}
with open(sys.argv[1], 'wb') as f:
    plistlib.dump(d, f, fmt=plistlib.FMT_BINARY)
)");
    const auto out = runPython(script, {store.filePath()});
    if (!out)
        GTEST_SKIP() << "python3 is not installed";
    QFile f(store.filePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // decode is called directly because it takes neither date nor root, so a mismatch there cannot
    // be mistaken for the refusal of the path.
    EXPECT_FALSE(FileSearchIndexStore::decode(f.readAll()));
}

// A large index needs wider object references and offsets; both readers must still agree.
TEST_F(FileSearchIndexStoreTest, LargeIndexesRoundTripThroughBothReaders)
{
    FileSearchIndex index = sampleIndex();
    index.entries.clear();
    // Each entry needs a dictionary, a path and a size, and all paths and sizes differ: 22,000
    // times 3 is 66,000 objects.
    for (int i = 0; i < 22'000; ++i) { // over 65535 objects: four-byte references
        const QString name = i % 3 == 0 ? QStringLiteral("ä-%1") : i % 3 == 1 ? QStringLiteral("%1") : QStringLiteral("a-much-longer-name-%1.txt");
        // Sizes start at -7 and grow to 90,107,897, passing through several integer widths on the
        // way.
        index.entries.push_back({QStringLiteral("/home/änna/Projekte/") + name.arg(i), qint64(i) * 4096 - 7});
    }
    // The smallest step below zero and the largest 64-bit value show whether both readers treat
    // sizes as signed.
    index.entries.push_back({QStringLiteral("/x"), -1});
    index.entries.push_back({QStringLiteral("/y"), std::numeric_limits<qint64>::max()});
    store.save(index);
    EXPECT_EQ(store.load(index.scanDate, rootUrl), index);

    const QString script = QStringLiteral(R"(
import plistlib, sys
d = plistlib.loads(open(sys.argv[1], 'rb').read(), fmt=plistlib.FMT_BINARY)
e = d['entries']
print(len(e), e[1]['path'], e[2]['size'], e[-2]['size'], e[-1]['size'])
)");
    const auto out = runPython(script, {store.filePath()});
    if (!out)
        GTEST_SKIP() << "python3 is not installed";
    // 22,000 entries plus the two extra ones; entry 1 has the bare number as its name, and entry 2
    // has the size 2 * 4096 - 7 = 8185.
    EXPECT_EQ(QString::fromUtf8(*out).trimmed(),
              QStringLiteral("22002 /home/änna/Projekte/1 8185 -1 9223372036854775807"));
}

// The index written from the tree is the very document the built index encodes to, odd
// names and the root folder "/" included.
TEST_F(FileSearchIndexStoreTest, IndexWrittenFromTheTreeEqualsTheBuiltIndex)
{
    // Takes the name as raw bytes, so that names that are not valid UTF-8 can be put into the
    // tree. createChild only receives the parent; the node becomes one of its children through
    // addChild.
    const auto child = [](const FSNodePtr& parent, std::string_view name, bool isDirectory, qint64 size) {
        FSNodePtr node = FSNode::createChild(parent.get(), name, isDirectory, size, std::nullopt, std::nullopt);
        parent->addChild(node);
        return node;
    };
    for (const QString& rootPath : {QStringLiteral("/home/änna/Projekte"), QStringLiteral("/")}) {
        SCOPED_TRACE(rootPath.toStdString());
        auto root = folder(rootPath);
        auto sub = child(root, "sub dir", true, 0);
        child(sub, "plain.txt", false, 10);
        child(sub, "bad\xff\xfe-bytes", false, 20);
        child(sub, "\xc3\xa4-umlaut-and-a-name-longer-than-fifteen", false, 30);
        child(root, "empty", true, 4096);
        child(child(root, "deeper", true, 0), "Tool.app", false, 5'000'000'000LL);
        const Date when = Date::fromSecondsSince1970(1'700'000'000.25);

        store.save(*root, when);
        const QByteArray streamed = readAll(store.filePath());
        const auto built = FileSearchIndex::build(*root, when);
        // Every later byte comparison in this test goes back to this one: the encoder applied to
        // the built index is the reference.
        EXPECT_EQ(streamed, FileSearchIndexStore::encode(built));
        EXPECT_EQ(FileSearchIndexStore::decode(streamed), built);
        // Four files; the folders, including the empty one with size 4096, are not counted.
        EXPECT_EQ(built.entries.size(), 4u);

        // Written ahead by several threads, then dated: the same bytes.
        store.remove();
        // prepare gets no date, so whatever depends on it has to be settled in commit. The remove
        // before it makes sure the bytes read below were written by this commit.
        const auto prepared = store.prepare(*root);
        store.commit(*prepared, when);
        EXPECT_EQ(readAll(store.filePath()), streamed);
    }
}

// Trees large enough to be cut into many runs, with object numbers of one, two and four bytes
// and offsets of two and four: the index written side by side has the bytes of the one built
// in a row, and reads back as it.
TEST_F(FileSearchIndexStoreTest, AnIndexWrittenSideBySideHasTheBytesOfOneWrittenInARow)
{
    // Every fifth node is a folder, which leaves 16, 2,400 and 24,000 files. At about three
    // objects per file that is some 48, 7,200 and 72,000 objects, so the sizes fall on different
    // sides of 255 and 65,535, where object numbers get wider.
    for (const int files : {20, 3000, 30000}) {
        SCOPED_TRACE(files);
        auto root = folder(QStringLiteral("/home/anna"));
        std::vector<FSNodePtr> folders{root};
        // The multiplication picks parents in a scattered but repeatable way, so a failure can be
        // reproduced. The largest product, 29,999 * 7919 = 237,562,081, still fits an int.
        for (int i = 0; i < files; ++i) {
            // A few folders per level, some nested deep, names short and long, ASCII or not.
            const FSNodePtr& parent = folders[static_cast<size_t>(i * 7919) % folders.size()];
            if (i % 5 == 0) {
                const QByteArray name = i % 15 == 0 ? "dir-\xc3\xa4-" + QByteArray::number(i) : "d" + QByteArray::number(i);
                FSNodePtr dir = FSNode::createChild(parent.get(), std::string_view(name.constData(), size_t(name.size())),
                                                    true, 0, std::nullopt, std::nullopt);
                parent->addChild(dir);
                // This may move the vector's storage, and parent is a reference into it. Nothing
                // after this point in the pass may use parent, which the continue ensures.
                folders.push_back(dir);
                continue;
            }
            QByteArray name = QByteArray::number(i) + (i % 3 ? ".txt" : "-a-name-longer-than-fifteen-bytes.bin");
            // The byte 0xFF cannot occur in UTF-8, so every eleventh name, where it is a file,
            // takes the path for names that are not text.
            if (i % 11 == 0)
                name = "\xff" + name;
            if (i % 97 == 0)
                name += QByteArray(150, 'x');
            // The order of the conditions matters: i = 52 divides by 13 and by 4 and gets -1.
            // Otherwise i = 4 gives 20,000,000,000 and i = 7 gives 7, so repeated, wide and narrow
            // numbers are mixed.
            const qint64 size = i % 13 == 0 ? -1 : i % 4 == 0 ? 5'000'000'000LL * i : i;
            parent->addChild(FSNode::createChild(parent.get(), std::string_view(name.constData(), size_t(name.size())),
                                                 false, size, std::nullopt, std::nullopt));
        }
        const Date when = Date::fromSecondsSince1970(1'700'000'000.5);
        const auto built = FileSearchIndex::build(*root, when);
        const auto prepared = store.prepare(*root);
        store.commit(*prepared, when);
        const QByteArray written = readAll(store.filePath());
        EXPECT_EQ(written, FileSearchIndexStore::encode(built));
        EXPECT_EQ(FileSearchIndexStore::decode(written), built);

        // The budget holds for the whole file, offset table and trailer included.
        const qint64 length = written.size();
        EXPECT_NO_THROW(FileSearchIndexStore(dir.path(), length).prepare(*root));
        try {
            // prepare has to throw on its own, before any commit, so an index over budget never
            // gets as far as replacing the current file.
            FileSearchIndexStore(dir.path(), length - 1).prepare(*root);
            ADD_FAILURE() << "an index over budget was written";
        } catch (const PersistenceStoreError& e) {
            EXPECT_EQ(e, PersistenceStoreError::budgetExceeded(length - 1));
        }
    }
}

// Names that are not valid UTF-8 are stored so that the indexed node names the very file: two
// such names stay apart and neither turns into the one that really holds U+FFFD.
TEST_F(FileSearchIndexStoreTest, NamesThatAreNotTextReadBackByteForByte)
{
    auto root = folder(QStringLiteral("/home/anna"));
    // The third name is valid UTF-8 and really contains U+FFFD, the character a lossy conversion
    // would put in place of 0xFF and 0xFE. The hyphen after each escape ends it; an "a" directly
    // behind would be read as another hex digit.
    const std::vector<QByteArray> names{"dup-\xff-a.bin", "dup-\xfe-a.bin", "dup-\xef\xbf\xbd-a.bin", "plain.bin"};
    for (const auto& name : names)
        root->addChild(FSNode::createChild(root.get(), std::string_view(name.constData(), size_t(name.size())), false, 5,
                                           std::nullopt, std::nullopt));
    const Date when = Date::fromSecondsSince1970(1'700'000'000);
    store.save(*root, when);
    const auto loaded = store.load(when, QUrl::fromLocalFile(QStringLiteral("/home/anna")));
    ASSERT_TRUE(loaded);
    // The same count shows that no two names were merged into one entry.
    ASSERT_EQ(loaded->entries.size(), names.size());
    std::vector<QByteArray> paths;
    for (const auto& entry : loaded->entries)
        paths.push_back(FSNode::createIndexed(entry.path, entry.size)->nativePath());
    // The index lists the last child first, so both lists are sorted before they are compared.
    std::sort(paths.begin(), paths.end());
    std::vector<QByteArray> expected;
    for (const auto& name : names)
        expected.push_back("/home/anna/" + name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(paths, expected);
    // Ordinary names, the one with U+FFFD among them, are stored as the text they are.
    const auto plain = std::count_if(loaded->entries.begin(), loaded->entries.end(), [](const FileSearchIndexEntry& e) {
        return e.path == QStringLiteral("/home/anna/plain.bin") || e.path == QStringLiteral("/home/anna/dup-\uFFFD-a.bin");
    });
    EXPECT_EQ(plain, 2);
}

// An index written before the walk left the program's own folders out may name the files of the
// folder it lies in, which that run rewrote, and of the settings folder: a load leaves them out,
// by whole components, where the scan went through a link to its folder and where a name is not
// text.
TEST(FileSearchIndexStoreOwnFolder, AnOlderIndexOffersNoFileOfTheProgramsFolders)
{
    QTemporaryDir home;
    // The temporary folder may itself be reached through a link; starting from the resolved path
    // leaves the link made below as the only one in play.
    const QString homePath = QDir(home.path()).canonicalPath();
    // Moves the settings folder into the temporary home, so the entries under .config below count
    // as the program's own.
    const drovenkel::testing::ScopedVariable configHome("XDG_CONFIG_HOME", QFile::encodeName(homePath + QStringLiteral("/.config")));
    FileSearchIndexStore store(homePath + QStringLiteral("/.local/share/Drovenkel"));
    QTemporaryDir elsewhere;
    const QString link = elsewhere.filePath(QStringLiteral("home"));
    ASSERT_TRUE(QFile::link(homePath, link));
    const Date when = Date::fromSecondsSince1970(1'700'000'000);
    // In the second pass the indexed paths start with the link while the store was opened by the
    // real path, so comparing the text of the paths alone would not recognise the folder.
    for (const QString& root : {homePath, link}) {
        SCOPED_TRACE(root.toStdString());
        const QString own = root + QStringLiteral("/.local/share/Drovenkel");
        FileSearchIndex index;
        index.scanDate = when;
        index.rootPath = root;
        // The "-alt" folder begins with the same characters as the program's folder but is a
        // different component, so its file must stay. The name with 0xFF goes through storedPath,
        // which gives it the form the index uses for such names.
        index.entries = {{own + QStringLiteral("/file-search-index.plist"), 228'000'000},
                         {root + QStringLiteral("/.local/share/Drovenkel-alt/old.bin"), 5},
                         {storedPath(QFile::encodeName(own) + "/history-\xff.json"), 7},
                         {root + QStringLiteral("/.config/Drovenkel/settings.json"), 4096},
                         {root + QStringLiteral("/.config/Drovenkel/.lock"), 0},
                         {root + QStringLiteral("/film.mkv"), 9}};
        store.save(index);
        const auto loaded = store.load(when, QUrl::fromLocalFile(root));
        ASSERT_TRUE(loaded);
        QStringList paths;
        for (const auto& e : loaded->entries)
            paths << e.path;
        // Two of the six entries remain, in their original order: the neighbour with the similar
        // name and the film.
        EXPECT_EQ(paths, (QStringList{root + QStringLiteral("/.local/share/Drovenkel-alt/old.bin"), root + QStringLiteral("/film.mkv")}));
    }
}

// A writer killed mid-write leaves its temporary behind; every store removes those of its own
// files when it starts and again before its next write, and leaves everything else alone.

#include "analysis/files/FeaturePrintCache.h"
#include "analysis/vm/VMDetailCache.h"
#include "core/FSNode.h"
#include "history/StorageSnapshot2.h"
#include "persistence/DiagnosticLogger.h"
#include "persistence/FileSearchIndexStore.h"
#include "persistence/JSONFileStore.h"
#include "platform/AtomicFile.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace drovenkel;

namespace {

// Gives the leftover 4096 bytes of content. A failed ASSERT in here returns from this helper only:
// the failure is recorded, but the calling test goes on.
void leave(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
}

} // namespace

TEST(StaleTemporaries, EveryStoreRemovesItsOwnAtStartAndBeforeItsNextWrite)
{
    // Opening and writing are separate steps so that the removal at start can be checked before
    // the write gets its turn: open builds the store and hands back its write as a closure.
    struct Case {
        const char* store;
        QStringList leftovers; // what a killed writer of the store leaves
        // Opens the store on the folder and returns a write of it.
        std::function<std::function<void()>(const QString& folder, std::shared_ptr<void>& keep)> open;
    };
    const Case cases[] = {
        {"JSONFileStore",
         {QStringLiteral("storage-snapshots2.json.tmp-a1B2c3"), QStringLiteral("cleanup-records.json.tmp-ZZZZZZ"),
          QStringLiteral("scan-cache.json.tmp-000abc")},
         [](const QString& folder, std::shared_ptr<void>& keep) -> std::function<void()> {
             // The store gets the logger as a raw pointer, so the logger must outlive it. A pair
             // destroys its second member first, which releases the store before the logger.
             auto log = std::make_shared<DiagnosticLogger>(std::nullopt, false);
             auto store = std::make_shared<JSONFileStore>(folder, JSONFileStore::Clock{}, log.get());
             keep = std::make_shared<std::pair<decltype(log), decltype(store)>>(log, store);
             // This one call has to clear away all three leftovers, though they belong to three
             // different files of the store.
             return [store] { store->clearCleanupRecords(); };
         }},
        {"FileSearchIndexStore",
         {QStringLiteral("file-search-index.plist.prepared-Qw3rTy"), QStringLiteral("file-search-index.plist.tmp-Qw3rTy")},
         [](const QString& folder, std::shared_ptr<void>& keep) -> std::function<void()> {
             auto store = std::make_shared<FileSearchIndexStore>(folder);
             keep = store;
             return [store, folder] {
                 const FSNodePtr root = FSNode::create(QUrl::fromLocalFile(folder), QStringLiteral("x"), true, 0,
                                                       std::nullopt, std::nullopt);
                 store->prepare(*root);
             };
         }},
        {"DiagnosticLogger",
         {QStringLiteral("diagnostics.json.tmp-xYz123")},
         [](const QString& folder, std::shared_ptr<void>& keep) -> std::function<void()> {
             auto log = std::make_shared<DiagnosticLogger>(folder, true);
             keep = log;
             return [log] { log->info(QStringLiteral("x"), QStringLiteral("Test")); };
         }},
        {"SettingsStore",
         {QStringLiteral("settings.json.tmp-9a8B7c")},
         [](const QString& folder, std::shared_ptr<void>& keep) -> std::function<void()> {
             auto settings = std::make_shared<SettingsStore>(folder + QStringLiteral("/settings.json"));
             keep = settings;
             return [settings] { settings->setBool(QStringLiteral("drovenkel.menuBar"), true); };
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.store);
        QTemporaryDir dir;
        // Near misses that must survive in all four cases: a store's file name without a temporary
        // suffix, a temporary suffix on a foreign name, and a file that was set aside as
        // unreadable.
        const QStringList others{QStringLiteral("settings.json.backup"), QStringLiteral("notes.txt.tmp-a1B2c3"),
                                 QStringLiteral("diagnostics.json.unreadable-20250101-000000")};
        for (const auto& name : c.leftovers + others)
            leave(dir.filePath(name));

        // Declared after dir and before write, so that destruction runs closure, store, folder and
        // the store is gone before its folder is deleted.
        std::shared_ptr<void> keep;
        const auto write = c.open(dir.path(), keep);
        for (const auto& name : c.leftovers)
            EXPECT_FALSE(QFile::exists(dir.filePath(name))) << "left at start: " << name.toStdString();

        // Another run killed since then.
        for (const auto& name : c.leftovers)
            leave(dir.filePath(name));
        // The store is still the one opened above, so a removal here cannot come from a new start.
        write();
        for (const auto& name : c.leftovers)
            EXPECT_FALSE(QFile::exists(dir.filePath(name))) << "left at the write: " << name.toStdString();
        for (const auto& name : others)
            EXPECT_TRUE(QFile::exists(dir.filePath(name))) << "removed: " << name.toStdString();
    }
}

// The caches of many files (image prints, machine details) take away, when they prune, the
// temporaries a killed writer left of their own files, and nothing else: no prune counts them.
TEST(StaleTemporaries, CachesRemoveTheirOwnWhenTheyPrune)
{
    // A cache file's name is 64 of these digits plus an extension; the near misses below break
    // that pattern by one character.
    const QString hex(64, QLatin1Char('a'));
    struct Case {
        const char* cache;
        QString ownFile;
        std::function<void(const QString& folder)> prune;
    };
    const Case cases[] = {
        {"FeaturePrintCache", hex + QStringLiteral(".featureprint"),
         [](const QString& folder) { EXPECT_TRUE(FeaturePrintCache(folder).prune()); }},
        {"VMDetailCache", hex + QStringLiteral(".json"), [](const QString& folder) { VMDetailCache(folder).prune(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cache);
        QTemporaryDir dir;
        const QStringList leftovers{c.ownFile + QStringLiteral(".tmp-Ab12Cd"), c.ownFile + QStringLiteral(".tmp-000000")};
        // The finished file itself stays whatever its content. The others each miss the pattern: a
        // foreign name, a suffix of five characters instead of six, and a stem of 63 digits
        // instead of 64.
        const QStringList others{c.ownFile, QStringLiteral("notes.txt.tmp-Ab12Cd"), c.ownFile + QStringLiteral(".tmp-Ab12C"),
                                 QString(63, QLatin1Char('a')) + QStringLiteral(".json.tmp-Ab12Cd")};
        for (const auto& name : leftovers + others)
            leave(dir.filePath(name));
        // A writer at work holds its temporary: it stays and still puts its file in place.
        AtomicFile::Writer writer(dir.filePath(hex.left(63) + QStringLiteral("b") + c.ownFile.mid(64)));
        // The target is 63 times a, then b, then the cache's own extension: as valid a name as
        // ownFile. The name therefore does not tell this temporary from a leftover, and prune has
        // to notice that a writer still has it open.
        ASSERT_TRUE(writer.open());

        c.prune(dir.path());
        for (const auto& name : leftovers)
            EXPECT_FALSE(QFile::exists(dir.filePath(name))) << name.toStdString();
        for (const auto& name : others)
            EXPECT_TRUE(QFile::exists(dir.filePath(name))) << name.toStdString();
        // Writing and committing come after the prune on purpose: the commit needs the temporary
        // to be still there under its name.
        ASSERT_TRUE(writer.write("x", 1));
        EXPECT_TRUE(writer.commit());
    }
}

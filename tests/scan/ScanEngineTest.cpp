#include "scan/ScanEngine.h"

#include "TreeFixture.h"
#include "platform/TrashFixture.h"
#include "core/CancellationError.h"
#include "core/DrovenkelError.h"
#include "persistence/DiagnosticLogger.h"
#include "platform/SettingsStore.h"
#include "scan/ExclusionList.h"

#include <QTemporaryDir>
#include <atomic>
#include <fcntl.h>
#include <unistd.h>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

// An engine over a fixture: its own log, exclusion list, home and Trash, nothing shared.
struct EngineHarness {
    TreeFixture tree;
    SettingsStore settings{QString()};
    ExclusionList exclusions{settings};
    DiagnosticLogger log{std::nullopt, false};
    ScriptedAccess access;
    std::vector<ScanProgress> reports;
    ScanEngine::Environment env;

    EngineHarness()
    {
        env.access = &access;
        env.exclusions = &exclusions;
        env.logger = &log;
        env.homePath = tree.root();
        env.trashPath = tree.path(QStringLiteral(".local/share/Trash"));
        log.clear();
    }

    ScanEngine::ScanResult scan(const QString& root = {}, QSet<QString> excluded = {}, std::stop_token stop = {})
    {
        ScanEngine engine(env);
        return engine.scan(QUrl::fromLocalFile(root.isEmpty() ? tree.root() : root), excluded,
                           [this](const ScanProgress& p) { reports.push_back(p); }, stop);
    }

    std::vector<QString> messages() const
    {
        std::vector<QString> out;
        for (const auto& e : log.events())
            out.push_back(e.message);
        return out;
    }
};

qint64 sumOfLeaves(const FSNode* n)
{
    qint64 total = 0;
    std::vector<const FSNode*> stack{n};
    while (!stack.empty()) {
        const FSNode* x = stack.back();
        stack.pop_back();
        if (!x->isDirectory())
            total += x->size();
        for (const auto& c : x->children())
            stack.push_back(c.get());
    }
    return total;
}

// The nodes of a tree, the root first.
std::vector<const FSNode*> everyNode(const FSNode* root)
{
    std::vector<const FSNode*> out;
    std::vector<const FSNode*> stack{root};
    while (!stack.empty()) {
        out.push_back(stack.back());
        stack.pop_back();
        for (const auto& c : out.back()->children())
            stack.push_back(c.get());
    }
    return out;
}

} // namespace

TEST(ScanEngineWalk, EmptyFolder)
{
    EngineHarness h;
    const auto result = h.scan();
    EXPECT_TRUE(result.root->children().empty());
    EXPECT_EQ(result.root->size(), 0);
    EXPECT_TRUE(result.root->isDirectory());
    EXPECT_TRUE(result.skippedDirectories.empty());
    EXPECT_EQ(result.trashSize, 0);
    ASSERT_FALSE(h.reports.empty());
    const ScanProgress& last = h.reports.back();
    EXPECT_EQ(last.phase.kind(), ScanPhase::Kind::complete);
    EXPECT_EQ(last.filesScanned, 0);
    EXPECT_EQ(last.bytesScanned, 0);
    EXPECT_EQ(h.messages(), (std::vector<QString>{QStringLiteral("Scan gestartet"), QStringLiteral("Scan abgeschlossen")}));
}

TEST(ScanEngineWalk, SizesRollUpThroughEveryLevel)
{
    EngineHarness h;
    h.tree.file(QStringLiteral("A/B/file"), 4096);
    h.tree.file(QStringLiteral("A/C/one"), 10000);
    h.tree.file(QStringLiteral("A/C/D/two"), 1);
    h.tree.file(QStringLiteral("top"), 8192);
    const auto r = h.scan();

    FSNode* a = childNamed(r.root.get(), "A");
    ASSERT_TRUE(a);
    FSNode* b = childNamed(a, "B");
    FSNode* c = childNamed(a, "C");
    const qint64 file = h.tree.allocated(QStringLiteral("A/B/file"));
    const qint64 cTotal = h.tree.allocated(QStringLiteral("A/C/one")) + h.tree.allocated(QStringLiteral("A/C/D/two"));
    EXPECT_EQ(childNamed(b, "file")->size(), file);
    EXPECT_EQ(b->size(), file);
    EXPECT_EQ(c->size(), cTotal);
    EXPECT_EQ(a->size(), file + cTotal);
    EXPECT_EQ(r.root->size(), file + cTotal + h.tree.allocated(QStringLiteral("top")));
    EXPECT_EQ(r.root->size(), sumOfLeaves(r.root.get())); // folders themselves count 0
    EXPECT_EQ(h.reports.back().filesScanned, 4);
    EXPECT_EQ(h.reports.back().bytesScanned, r.root->size());

    // Every node links back to its parent and knows its own path.
    EXPECT_EQ(b->parentNode(), a);
    EXPECT_EQ(childNamed(b, "file")->path(), h.tree.path(QStringLiteral("A/B/file")));
    EXPECT_FALSE(a->lastModified()); // folders carry no dates
    EXPECT_TRUE(childNamed(b, "file")->lastModified());
}

TEST(ScanEngineWalk, HardLinkedFilesCountOnceAcrossDirectories)
{
    EngineHarness h;
    h.tree.file(QStringLiteral("x/original"), 40960);
    h.tree.hardlink(QStringLiteral("x/original"), QStringLiteral("x/second"));
    h.tree.mkdir(QStringLiteral("y"));
    h.tree.hardlink(QStringLiteral("x/original"), QStringLiteral("y/third"));
    const auto r = h.scan();

    std::vector<FSNode*> links{childNamed(childNamed(r.root.get(), "x"), "original"),
                               childNamed(childNamed(r.root.get(), "x"), "second"),
                               childNamed(childNamed(r.root.get(), "y"), "third")};
    int counted = 0;
    for (FSNode* n : links) {
        ASSERT_TRUE(n);
        if (n->isHardlinkDuplicate()) {
            EXPECT_EQ(n->size(), 0);
        } else {
            ++counted;
            EXPECT_EQ(n->size(), h.tree.allocated(QStringLiteral("x/original")));
        }
    }
    EXPECT_EQ(counted, 1);
    EXPECT_EQ(r.root->size(), h.tree.allocated(QStringLiteral("x/original")));
    EXPECT_EQ(h.reports.back().filesScanned, 3); // every sighting is a file
}

TEST(ScanEngineWalk, ThrottlesProgressButAlwaysReportsTheEnd)
{
    struct Case {
        double step; // how far the clock moves per reading
        size_t expected;
    };
    // 21 merges (root plus 20 folders): a frozen clock lets only the first through; a clock
    // that moves 0.06 s per merge lets every second one through.
    for (const Case c : {Case{0.0, 1 + 1}, Case{0.06, 11 + 1}}) {
        EngineHarness h;
        for (int i = 0; i < 20; ++i)
            h.tree.file(QStringLiteral("d%1/f").arg(i));
        double now = 0;
        h.env.clock = [&] { return now += c.step; };
        h.env.activeProcessorCount = 1;
        h.scan();
        EXPECT_EQ(h.reports.size(), c.expected) << c.step;
        EXPECT_EQ(h.reports.back().phase.kind(), ScanPhase::Kind::complete);
        EXPECT_EQ(h.reports.back().filesScanned, 20);
    }
}

TEST(ScanEngineWalk, SkippedDirectoriesAreRecordedCountedAndLoggedByReason)
{
    struct Case {
        std::vector<std::pair<const char*, int>> failures; // folder, error of its listing
        qint64 counted;
        const char* logMessage; // nullptr: no review message
        const char* categories;
    };
    const Case cases[] = {
        {{{"expected", EPERM}, {"gone", ENOENT}, {".Trash/x", EACCES}}, 0, nullptr, nullptr},
        {{{"disk1", EIO}, {"disk2", EIO}}, 2, "Erwartete Scan-Einschränkungen erkannt", "fileUnavailable=2"},
        {{{"disk1", EIO}, {"private", EACCES}, {"gone", ENOENT}}, 2, "Scan-Bereiche benötigen Prüfung",
         "fileUnavailable=1,permissionDenied=1"},
        {{{"odd", ELOOP}}, 1, "Scan-Bereiche benötigen Prüfung", "unknown=1"},
    };
    for (const auto& c : cases) {
        EngineHarness h;
        for (const auto& [folder, error] : c.failures) {
            h.tree.file(QString::fromLatin1(folder) + QStringLiteral("/inside"));
            const std::string path = h.tree.path(QString::fromLatin1(folder)).toStdString();
            h.access.bulkFailures.insert(path);
            h.access.fallbackFailures[path] = error;
        }
        const auto r = h.scan();
        EXPECT_EQ(r.skippedDirectories.size(), c.failures.size());
        EXPECT_EQ(h.reports.back().skipped, c.counted);
        for (const auto& s : r.skippedDirectories) {
            FSNode* node = nodeWithPath(r.root.get(), s.url.toLocalFile());
            ASSERT_TRUE(node) << s.url.toString().toStdString();
            EXPECT_TRUE(node->children().empty()); // stays in the tree, empty and of size 0
            EXPECT_EQ(node->size(), 0);
        }
        const auto events = h.log.events();
        const auto review = std::find_if(events.begin(), events.end(), [](const DiagnosticEvent& e) {
            return e.context.contains(QStringLiteral("categories"));
        });
        if (!c.logMessage) {
            EXPECT_EQ(review, events.end());
        } else {
            ASSERT_NE(review, events.end());
            EXPECT_EQ(review->message, QString::fromUtf8(c.logMessage));
            EXPECT_EQ(review->context.value(QStringLiteral("categories")), QString::fromLatin1(c.categories));
        }
        EXPECT_EQ(events.back().message, QStringLiteral("Scan abgeschlossen"));
        EXPECT_EQ(events.back().context.value(QStringLiteral("skipped")), QString::number(c.counted));
    }
}

TEST(ScanEngineWalk, TrashSizeOnlyWhenTheTrashLiesInsideTheScan)
{
    EngineHarness h;
    h.tree.file(QStringLiteral(".local/share/Trash/files/old.iso"), 20000);
    h.tree.file(QStringLiteral(".local/share/Trash/info/old.iso.trashinfo"), 100);
    h.tree.file(QStringLiteral("Documents/keep"), 100);
    const qint64 trash = h.tree.allocated(QStringLiteral(".local/share/Trash/files/old.iso"))
        + h.tree.allocated(QStringLiteral(".local/share/Trash/info/old.iso.trashinfo"));

    EXPECT_EQ(h.scan().trashSize, trash);
    EXPECT_EQ(h.scan(h.tree.path(QStringLiteral("Documents"))).trashSize, 0);
    EXPECT_EQ(h.log.events().back().context.value(QStringLiteral("trash_bytes")), QStringLiteral("0"));
}

TEST(ScanEngineWalk, CancellationFailsWithoutATreeUnlessNothingIsLeftToStart)
{
    EngineHarness h;
    for (int i = 0; i < 5; ++i)
        h.tree.file(QStringLiteral("d%1/sub/f").arg(i));
    h.env.activeProcessorCount = 1;
    std::stop_source source;
    h.access.onRead = [&](const char*) { source.request_stop(); }; // during the root's read
    EXPECT_THROW(h.scan({}, {}, source.get_token()), CancellationError);
    ASSERT_FALSE(h.reports.empty());
    EXPECT_EQ(h.reports.back().phase.kind(), ScanPhase::Kind::failed);
    EXPECT_EQ(h.reports.back().phase.error()->code, DrovenkelError::scanCancelled().info().code);
    EXPECT_EQ(h.messages(), (std::vector<QString>{QStringLiteral("Scan gestartet")}));

    // A stop that arrives while the only directory is read is seen inside that read: a
    // folder of a great many entries does not keep a cancel waiting.
    EngineHarness single;
    for (int i = 0; i < 300; ++i)
        single.tree.file(QStringLiteral("f%1").arg(i), 0);
    std::stop_source late;
    single.access.onRead = [&](const char*) { late.request_stop(); };
    EXPECT_THROW(single.scan({}, {}, late.get_token()), CancellationError);
    EXPECT_LT(single.access.visitedCounts[single.tree.root().toStdString()], 300u);
    EXPECT_EQ(single.reports.back().phase.kind(), ScanPhase::Kind::failed);
}

TEST(ScanEngineWalk, ReadsUnderWayAreGivenUpWhenTheWalkIsCancelledAnyway)
{
    EngineHarness h;
    for (int i = 0; i < 1000; ++i)
        h.tree.file(QStringLiteral("a/wide/f%1").arg(i), 0);
    h.tree.file(QStringLiteral("b/c/d/f"));
    h.env.activeProcessorCount = 1;
    const std::string wide = h.tree.path(QStringLiteral("a/wide")).toStdString();
    std::stop_source source;
    // Whichever of a/wide and b/c is read first, a folder waits in the queue while a/wide
    // is read.
    h.access.onRead = [&](const char* path) {
        if (path == wide)
            source.request_stop();
    };
    EXPECT_THROW(h.scan({}, {}, source.get_token()), CancellationError);
    EXPECT_LT(h.access.visitedCounts[wide], 1000u);
    EXPECT_EQ(h.reports.back().phase.kind(), ScanPhase::Kind::failed);
}

TEST(ScanEngineWalk, ReadsAtMostFourDirectoriesAtOnce)
{
    struct Case {
        int cores;
        int expectedPeak;
    };
    for (const Case c : {Case{1, 1}, Case{2, 2}, Case{8, 4}}) {
        EngineHarness h;
        for (int i = 0; i < 12; ++i)
            h.tree.file(QStringLiteral("d%1/f").arg(i));
        h.env.activeProcessorCount = c.cores;
        std::mutex m;
        std::condition_variable cv;
        int inside = 0;
        int peak = 0;
        const std::string root = h.tree.root().toStdString();
        h.access.onRead = [&](const char* path) {
            if (path == root)
                return;
            std::unique_lock lock(m);
            peak = std::max(peak, ++inside);
            cv.notify_all();
            // Hold each read until as many reads as allowed are under way together; the
            // bound only guards against a hang should the walk start fewer.
            cv.wait_for(lock, std::chrono::seconds(10), [&] { return peak >= c.expectedPeak; });
            --inside;
        };
        h.scan();
        EXPECT_EQ(peak, c.expectedPeak) << c.cores << " cores";
        EXPECT_EQ(h.reports.back().filesScanned, 12);
    }
}

// A root that cannot be read is no result of zero bytes: the walk fails with why.
TEST(ScanEngineWalk, AnUnreadableRootFailsTheWalk)
{
    struct Case {
        const char* what;
        int listingError;  // 0: it lists
        int entriesError;  // 0: its entries can be looked at
        DrovenkelError::Kind kind;
    };
    const Case cases[] = {
        {"no permission", EACCES, 0, DrovenkelError::Kind::accessDenied},
        {"gone meanwhile", ENOENT, 0, DrovenkelError::Kind::pathNotFound},
        {"listed but not entered", 0, EACCES, DrovenkelError::Kind::accessDenied},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EngineHarness h;
        h.tree.file(QStringLiteral("f"));
        const std::string root = h.tree.root().toStdString();
        h.access.bulkFailures.insert(root);
        if (c.listingError)
            h.access.fallbackFailures[root] = c.listingError;
        if (c.entriesError)
            h.access.unenterable[root] = c.entriesError;
        try {
            h.scan();
            ADD_FAILURE() << "the walk of an unreadable root succeeded";
        } catch (const DrovenkelError& e) {
            EXPECT_EQ(e.kind(), c.kind);
        }
        EXPECT_EQ(h.reports.back().phase.kind(), ScanPhase::Kind::failed);
    }
}

// A folder that can be listed but not entered has files of unknown size: it is skipped and
// counted, and its entries keep their names.
TEST(ScanEngineWalk, AFolderListedButNotEnteredIsSkipped)
{
    EngineHarness h;
    h.tree.file(QStringLiteral("open/a"), 4096);
    h.tree.file(QStringLiteral("closed/b"), 4096);
    const std::string closed = h.tree.path(QStringLiteral("closed")).toStdString();
    h.access.bulkFailures.insert(closed);
    h.access.unenterable[closed] = EACCES;
    const auto r = h.scan();
    ASSERT_EQ(r.skippedDirectories.size(), 1u);
    EXPECT_EQ(r.skippedDirectories[0].url.toLocalFile().toStdString(), closed);
    EXPECT_EQ(r.skippedDirectories[0].reason, SkipReason::permissionDenied);
    EXPECT_EQ(h.reports.back().skipped, 1);
    FSNode* node = nodeWithPath(r.root.get(), QString::fromStdString(closed));
    ASSERT_TRUE(node);
    EXPECT_EQ(node->children().size(), 1u);
}

TEST(ScanEngineWalk, AFailedBulkReadIsReadAgainWithoutLosingHardLinks)
{
    EngineHarness h;
    h.tree.file(QStringLiteral("dir/a"), 12288);
    h.tree.hardlink(QStringLiteral("dir/a"), QStringLiteral("dir/b"));
    h.tree.file(QStringLiteral("dir/sub/c"), 4096);
    h.access.bulkFailures.insert(h.tree.path(QStringLiteral("dir")).toStdString());
    const auto r = h.scan();
    FSNode* dir = childNamed(r.root.get(), "dir");
    ASSERT_TRUE(dir);
    // The fallback read the whole directory once: no doubled entries, one link counted.
    EXPECT_EQ(dir->children().size(), 3u);
    EXPECT_EQ(dir->size(), h.tree.allocated(QStringLiteral("dir/a")) + h.tree.allocated(QStringLiteral("dir/sub/c")));
    EXPECT_NE(childNamed(dir, "a")->isHardlinkDuplicate(), childNamed(dir, "b")->isHardlinkDuplicate());
    EXPECT_TRUE(r.skippedDirectories.empty());
}

TEST(ScanEngineWalk, AReaderFailureFailsTheWalkAsUnknown)
{
    struct Throwing : ScriptedAccess {
        int readBulk(const char*, const EntryVisitor&, const DirectoryFilter*) override
        {
            throw std::runtime_error("broken");
        }
    };
    EngineHarness h;
    Throwing access;
    h.env.access = &access;
    try {
        h.scan();
        FAIL() << "the walk should have failed";
    } catch (const DrovenkelError& e) {
        EXPECT_EQ(e.kind(), DrovenkelError::Kind::unknown);
    }
    EXPECT_EQ(h.reports.back().phase.kind(), ScanPhase::Kind::failed);
    const auto errors = h.log.events(DiagnosticLevel::error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].component, QStringLiteral("ScanEngine"));
}

TEST(ScanEngineWalk, StaysOnTheRootsMountAndOutOfSystemMountFolders)
{
    // With the mount table only its mount points are looked at; without it, every folder.
    for (const bool tableKnown : {true, false}) {
        SCOPED_TRACE(tableKnown ? "mount table" : "no mount table");
        EngineHarness h;
        h.access.mountTableUnknown = !tableKnown;
        h.tree.file(QStringLiteral("mnt/usb/data"));
        h.tree.file(QStringLiteral("System/Volumes/Data/x"));
        h.tree.file(QStringLiteral("a/Volumes/.timemachine/y"));
        h.tree.file(QStringLiteral("a/Volumes/other/z"));
        h.tree.file(QStringLiteral("b/System/other/w"));
        h.access.foreignMounts.insert(h.tree.path(QStringLiteral("mnt/usb")).toStdString());
        const auto r = h.scan();
        EXPECT_TRUE(nodeWithPath(r.root.get(), h.tree.path(QStringLiteral("mnt"))));
        EXPECT_FALSE(nodeWithPath(r.root.get(), h.tree.path(QStringLiteral("mnt/usb"))));
        EXPECT_FALSE(nodeWithPath(r.root.get(), h.tree.path(QStringLiteral("System/Volumes"))));
        EXPECT_FALSE(nodeWithPath(r.root.get(), h.tree.path(QStringLiteral("a/Volumes/.timemachine"))));
        EXPECT_TRUE(nodeWithPath(r.root.get(), h.tree.path(QStringLiteral("a/Volumes/other/z"))));
        EXPECT_TRUE(nodeWithPath(r.root.get(), h.tree.path(QStringLiteral("b/System/other/w"))));
        EXPECT_TRUE(r.skippedDirectories.empty());

        // With the root's mount unknown, every folder is entered.
        h.access.rootMountUnknown = true;
        EXPECT_TRUE(nodeWithPath(h.scan().root.get(), h.tree.path(QStringLiteral("mnt/usb/data"))));
    }
}

TEST(ScanEngineWalk, ExcludedFoldersAreNotEntered)
{
    EngineHarness h;
    h.tree.file(QStringLiteral("keep/f"));
    h.tree.file(QStringLiteral("callerExcluded/f"));
    h.tree.file(QStringLiteral("userExcluded/f"));
    h.tree.file(QStringLiteral("userExcluded2/f"));
    h.exclusions.add(QUrl::fromLocalFile(h.tree.path(QStringLiteral("userExcluded"))));
    QTemporaryDir elsewhere;
    // Excluded through a link to it: the list keeps the target.
    const QString link = elsewhere.path() + QStringLiteral("/link");
    ASSERT_EQ(::symlink(QFile::encodeName(h.tree.path(QStringLiteral("userExcluded2"))).constData(),
                        QFile::encodeName(link).constData()),
              0);
    h.exclusions.add(QUrl::fromLocalFile(link));

    // Scanning through a link to the root still honours the list.
    const QString rootLink = elsewhere.path() + QStringLiteral("/root");
    ASSERT_EQ(::symlink(QFile::encodeName(h.tree.root()).constData(), QFile::encodeName(rootLink).constData()), 0);
    for (const QString& root : {h.tree.root(), rootLink}) {
        const auto r = h.scan(root, {root + QStringLiteral("/callerExcluded")});
        QStringList names;
        for (const auto& c : r.root->children())
            names << c->name();
        names.sort();
        EXPECT_EQ(names, QStringList{QStringLiteral("keep")}) << root.toStdString();
    }
}

// A folder the caller leaves out is found wherever the walk meets it: named with a trailing
// slash or through a link, walked from a link to the root, or holding the root itself. Its files
// are in no folder of the tree and in none of its sizes; a folder whose name only begins the
// same way is walked.
TEST(ScanEngineWalk, ACallersFolderIsLeftOutWhereverTheWalkMeetsIt)
{
    EngineHarness h;
    h.tree.file(QStringLiteral(".local/share/Drovenkel/file-search-index.plist"), 1 << 20);
    h.tree.file(QStringLiteral(".local/share/Drovenkel-alt/old.bin"), 8192);
    h.tree.file(QStringLiteral("Filme/film.mkv"), 8192);
    h.tree.symlink(h.tree.path(QStringLiteral(".local/share")), QStringLiteral("share-link"));
    QTemporaryDir elsewhere;
    const QString rootLink = elsewhere.path() + QStringLiteral("/home");
    ASSERT_EQ(::symlink(QFile::encodeName(h.tree.root()).constData(), QFile::encodeName(rootLink).constData()), 0);

    const QStringList everyFile{QStringLiteral("Filme/film.mkv"), QStringLiteral(".local/share/Drovenkel-alt/old.bin"),
                                QStringLiteral(".local/share/Drovenkel/file-search-index.plist")};
    const QStringList usersFiles{everyFile[0], everyFile[1]};
    struct Case {
        const char* what;
        QString excluded;
        QStringList walked;
    };
    const Case cases[] = {
        {"the folder", h.tree.path(QStringLiteral(".local/share/Drovenkel")), usersFiles},
        {"with a trailing slash", h.tree.path(QStringLiteral(".local/share/Drovenkel/")), usersFiles},
        {"named through a link", h.tree.path(QStringLiteral("share-link/Drovenkel")), usersFiles},
        {"outside the walk", QStringLiteral("/nonexistent/share/Drovenkel"), everyFile},
        {"none", QString(), everyFile},
        {"holding the walked folder", h.tree.root(), {}},
    };
    for (const QString& root : {h.tree.root(), rootLink}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " from " + root.toStdString());
            const auto r = h.scan(root, c.excluded.isEmpty() ? QSet<QString>{} : QSet<QString>{c.excluded});
            QStringList walked;
            qint64 bytes = 0;
            for (const FSNodePtr& leaf : r.root->leafNodes())
                if (!leaf->isDirectory()) {
                    walked << leaf->path().mid(root.size() + 1);
                    bytes += leaf->size();
                }
            walked.sort();
            QStringList expected = c.walked;
            expected.sort();
            EXPECT_EQ(walked, expected);
            EXPECT_EQ(r.root->size(), bytes);
            if (!c.walked.contains(everyFile[2])) {
                EXPECT_LT(r.root->size(), 1 << 20);
            }
            EXPECT_TRUE(r.skippedDirectories.empty());
        }
    }
}

// Depth is bounded only by the tree: a chain longer than PATH_MAX allows in one path (three
// times over) is walked to its end, the bundle at the bottom included, and every file is
// counted as du counts it.
// By path, and as the kernel-backed reads go: each deep folder opened inside its open parent.
TEST(ScanEngineWalk, FoldersDeeperThanOnePathCanNameAreCountedExactly)
{
    for (const bool fromOpenParents : {false, true}) {
        SCOPED_TRACE(fromOpenParents ? "from open parents" : "by path");
        EngineHarness h;
        if (fromOpenParents)
            h.env.access = &DirectoryAccess::system();
        const DeepChain chain(h.tree.root(), 130, 100);
        ASSERT_GT(chain.deepestPath().size(), 3 * 4096);
        const auto r = h.scan();
        EXPECT_TRUE(r.skippedDirectories.empty());
        EXPECT_EQ(r.root->size(), chain.allocatedBytes());
        EXPECT_EQ(sumOfLeaves(r.root.get()), chain.allocatedBytes());

        const FSNode* n = r.root.get();
        int depth = 0;
        while (const FSNode* next = childNamed(n, chain.folderName())) {
            n = next;
            ++depth;
        }
        EXPECT_EQ(depth, 130);
        EXPECT_TRUE(n->nativePath() == chain.deepestPath());
        ASSERT_NE(childNamed(n, "p.app"), nullptr);
        EXPECT_GT(childNamed(n, "p.app")->size(), 0);
        EXPECT_EQ(h.reports.back().filesScanned, chain.fileCount());
    }
}

// A file with a length but no blocks in a cloud provider's folder is a placeholder, whichever
// reader listed its folder.
TEST(ScanEngineWalk, CloudPlaceholdersAreRecognisedByBothReaders)
{
    for (const bool bulk : {true, false}) {
        EngineHarness h;
        const QString dropbox = h.tree.path(QStringLiteral("Library/CloudStorage/Dropbox"));
        h.tree.mkdir(QStringLiteral("Library/CloudStorage/Dropbox"));
        QFile sparse(dropbox + QStringLiteral("/plan.pdf"));
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
        ASSERT_TRUE(sparse.resize(5'000'000)); // a length, no data blocks
        sparse.close();
        h.tree.file(QStringLiteral("Library/CloudStorage/Dropbox/here.pdf"), 8192);
        if (!bulk)
            h.access.bulkFailures.insert(dropbox.toStdString());
        const auto result = h.scan();
        ASSERT_TRUE(result.root);
        std::map<std::string, std::optional<CloudPlaceholderInfo>> found;
        std::vector<const FSNode*> stack{result.root.get()};
        while (!stack.empty()) {
            const FSNode* n = stack.back();
            stack.pop_back();
            if (!n->isDirectory())
                found[std::string(n->nativeName())] = n->cloudInfo();
            for (const auto& c : n->children())
                stack.push_back(c.get());
        }
        ASSERT_EQ(found.size(), 2u) << bulk;
        EXPECT_EQ(found["plan.pdf"], (CloudPlaceholderInfo{CloudProvider::dropbox, 5'000'000})) << bulk;
        EXPECT_EQ(found["here.pdf"], std::nullopt) << bulk;
    }
}

// What a clean-up checks a listed node against: for every file and folder the walk's view is what
// the file system says at its path now, with both readers and with the root reached by a link.
TEST(ScanEngineWalk, EveryNodeKnowsWhatARemovalMustFindAtItsPath)
{
    EngineHarness h;
    h.tree.file(QStringLiteral("A/B/file"), 4096);
    h.tree.file(QStringLiteral("A/empty/.keep"), 0);
    h.tree.file(QStringLiteral("top"), 10000);
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString link = elsewhere.filePath(QStringLiteral("home-link"));
    ASSERT_EQ(::symlink(QFile::encodeName(h.tree.root()).constData(), QFile::encodeName(link).constData()), 0);

    const struct {
        const char* name;
        QString root;
        bool fallback;
    } walks[] = {{"bulk reader", QString(), false}, {"fallback reader", QString(), true}, {"through a link", link, false}};
    for (const auto& walk : walks) {
        SCOPED_TRACE(walk.name);
        h.access.bulkFailures.clear();
        if (walk.fallback)
            for (const QString& dir : {h.tree.root(), h.tree.path(QStringLiteral("A")), h.tree.path(QStringLiteral("A/B")),
                                       h.tree.path(QStringLiteral("A/empty"))})
                h.access.bulkFailures.insert(QFile::encodeName(dir).toStdString());
        const auto r = h.scan(walk.root);
        int checked = 0;
        for (const FSNode* node : everyNode(r.root.get())) {
            const QString relative = node->path().mid(r.root->path().size());
            const auto now = ExpectedFile::capture(QFile::encodeName(h.tree.root() + relative));
            ASSERT_TRUE(now) << relative.toStdString();
            const ExpectedFile seen = node->expectedFile();
            EXPECT_EQ(seen.compare(*now), ExpectedFile::Difference::none) << relative.toStdString();
            EXPECT_EQ(seen.byteSize, now->byteSize) << relative.toStdString();
            EXPECT_EQ(seen.identity, now->identity) << relative.toStdString();
            EXPECT_EQ(seen.place, now->place) << relative.toStdString();
            EXPECT_EQ(seen.type, now->type) << relative.toStdString();
            ++checked;
        }
        EXPECT_EQ(checked, 7); // the root, A, B, empty and three files
    }

    // The same path naming another file by now is told apart.
    const auto r = h.scan();
    FSNode* top = childNamed(r.root.get(), "top");
    ASSERT_TRUE(top);
    ASSERT_EQ(::unlink(QFile::encodeName(h.tree.path(QStringLiteral("top"))).constData()), 0);
    h.tree.file(QStringLiteral("top"), 10000);
    EXPECT_NE(top->expectedFile().compare(*ExpectedFile::capture(QFile::encodeName(h.tree.path(QStringLiteral("top"))))),
              ExpectedFile::Difference::none);
}

// On FUSE the walk's numbers are no identity: unionfs lists a folder's as "unknown" and gives
// another in stat, and numbers anew what the kernel forgot. Every node is still what a look at its
// path finds, by kind, size, times, place and drive; a file put in the place of one is not.
TEST(ScanEngineWalk, OnFuseEveryNodeIsWhatALookFindsWhateverItsNumber)
{
    EngineHarness h;
    h.tree.file(QStringLiteral("A/B/file"), 4096);
    h.tree.file(QStringLiteral("top"), 10000);
    QTemporaryDir mounts;
    ASSERT_TRUE(mounts.isValid());
    const QByteArray at = QFile::encodeName(mounts.filePath(QStringLiteral("union")));
    FuseMount unionfs(QFile::encodeName(h.tree.root()), at, FuseMount::Kind::unionfs);
    if (!unionfs.mounted())
        GTEST_SKIP() << "unionfs cannot be mounted here (scripts/install-deps installs it; it needs FUSE)";

    const auto r = h.scan(QFile::decodeName(at));
    int checked = 0;
    int numberedOtherwise = 0;
    for (const FSNode* node : everyNode(r.root.get())) {
        const QByteArray path = node->nativePath();
        const auto now = ExpectedFile::capture(path);
        ASSERT_TRUE(now) << path.constData();
        const ExpectedFile seen = node->expectedFile();
        EXPECT_FALSE(seen.inodeIsIdentity) << path.constData();
        EXPECT_FALSE(now->inodeIsIdentity) << path.constData();
        EXPECT_EQ(seen.compare(*now), ExpectedFile::Difference::none) << path.constData();
        EXPECT_EQ(seen.identity.device, now->identity.device) << path.constData();
        EXPECT_EQ(seen.volume, now->volume) << path.constData();
        numberedOtherwise += seen.identity.inode != now->identity.inode;
        ++checked;
    }
    EXPECT_EQ(checked, 5); // the root, A, B and the two files
    EXPECT_GE(numberedOtherwise, 2); // A and B, listed as "unknown"

    FSNode* top = childNamed(r.root.get(), "top");
    ASSERT_TRUE(top);
    ASSERT_EQ(::unlink((at + "/top").constData()), 0);
    ASSERT_TRUE(writeFile(at + "/top", QByteArray(20000, 't')));
    EXPECT_EQ(top->expectedFile().compare(*ExpectedFile::capture(at + "/top")), ExpectedFile::Difference::edited);
}

/*
 * Reads single directories with the bulk and the fallback reader of ScanEngine and compares what
 * each leaves behind. A harness owns a temporary tree and a scripted access layer that can fake
 * mounts and failures, and joins them in one read context. A read hangs the entries as children on
 * the node it is given and returns counters, the folders to visit next and a skipped directory, if
 * there is one. Most tests run the same checks for both readers; where the two differ on purpose,
 * the expectation says so. The last test leaves the harness out and calls the system's access
 * layer directly.
 */
#include "scan/ScanEngine.h"

#include "TreeFixture.h"
#include "platform/SettingsStore.h"
#include "scan/ExclusionList.h"

#include <QFile>
#include <fcntl.h>
#include <unistd.h>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

// Reads single directories with either reader, outside a walk.
struct ReaderHarness {
    // The order of the members matters: exclusions is built from settings, and ctx is filled with
    // pointers to the members above it. A copied harness would have a ctx that still points into
    // the first one.
    TreeFixture tree;
    ScriptedAccess access;
    SettingsStore settings{QString()};
    ExclusionList exclusions{settings};
    ScanEngine::LockedFileIDs ids;
    QSet<QString> excluded;
    ScanEngine::ReadContext ctx;

    ReaderHarness()
    {
        ctx.access = &access;
        ctx.fileIDs = &ids;
        ctx.excludedPaths = &excluded;
        ctx.exclusions = &exclusions;
        ctx.rootPath = tree.root();
        ctx.resolvedRootPath = tree.root();
        ctx.homePath = tree.root();
        // The root's own mount is what entries are compared with; a later test changes its device
        // to make files look foreign.
        ctx.rootMount = access.mountOf(QFile::encodeName(tree.root()).constData(), true);
    }

    FSNodePtr directory(const QString& relative = {}) const
    {
        const QString path = relative.isEmpty() ? tree.root() : tree.path(relative);
        // The name "d" is deliberately not the folder's real name. The check on dirName can
        // therefore pass only if the reader takes the name from the path.
        return FSNode::create(QUrl::fromLocalFile(path), QStringLiteral("d"), true, 0, std::nullopt, std::nullopt);
    }

    // The bulk reader may return nothing, the fallback always returns a result. A bulk read that
    // gives nothing is recorded as a failure here and replaced by an empty result, so the calling
    // test runs on to its other checks.
    ScanEngine::DirResult read(bool bulk, const FSNodePtr& dir)
    {
        const QByteArray path = dir->nativePath();
        if (bulk) {
            auto r = ScanEngine::readDirectoryBulk(dir.get(), path, ctx);
            EXPECT_TRUE(r);
            return r ? std::move(*r) : ScanEngine::DirResult{};
        }
        return ScanEngine::readDirectoryFallback(dir.get(), path, ctx);
    }
};

// Sorted, because the order in which a directory lists its entries isn't fixed. Capitals sort
// before small letters, so "Tool.APP" comes before "folder" in the expected lists.
QStringList names(const FSNode* dir)
{
    QStringList out;
    for (const auto& c : dir->children())
        out << c->name();
    out.sort();
    return out;
}

} // namespace

TEST(DirectoryReaders, BothReadersAgreeOnEntriesLinksAndBundles)
{
    for (const bool bulk : {true, false}) {
        SCOPED_TRACE(bulk ? "bulk" : "fallback");
        // A new harness for each reader, so nothing the first one recorded in the shared context,
        // such as file IDs, can change what the second one counts.
        ReaderHarness h;
        h.tree.file(QStringLiteral("plain.TXT"), 5000);
        h.tree.mkdir(QStringLiteral("folder"));
        // The extension is in capitals to show that bundles are recognised whatever the case;
        // fileExtension() is expected in small letters below.
        h.tree.file(QStringLiteral("Tool.APP/Contents/MacOS/tool"), 8192);
        h.tree.file(QStringLiteral("Tool.APP/Contents/Info.plist"), 100);
        // A second name for the same file inside the bundle. Its blocks must count once, so the
        // expected bundle size adds up tool and Info.plist but not copy.
        h.tree.hardlink(QStringLiteral("Tool.APP/Contents/MacOS/tool"), QStringLiteral("Tool.APP/Contents/copy"));
        h.tree.file(QStringLiteral("Debug.dSYM/data"), 100);
        h.tree.file(QStringLiteral("Thing.bundlex/inside"), 100); // not a bundle extension
        h.tree.symlink(h.tree.path(QStringLiteral("plain.TXT")), QStringLiteral("link-to-file"));
        h.tree.symlink(h.tree.path(QStringLiteral("folder")), QStringLiteral("link-to-folder"));

        const auto dir = h.directory();
        const auto r = h.read(bulk, dir);
        // Seven entries were made at the top, but only five are expected: neither symlink becomes
        // a child, whether it leads to a file or to a folder.
        EXPECT_EQ(names(dir.get()), (QStringList{QStringLiteral("Debug.dSYM"), QStringLiteral("Thing.bundlex"),
                                                 QStringLiteral("Tool.APP"), QStringLiteral("folder"),
                                                 QStringLiteral("plain.TXT")}));
        // Only real folders are handed on to be walked. A bundle is summed up on the spot, and
        // handing it on as well would count its contents twice.
        QStringList next;
        for (FSNode* n : r.nextDirParents)
            next << n->name();
        next.sort();
        EXPECT_EQ(next, (QStringList{QStringLiteral("Thing.bundlex"), QStringLiteral("folder")}));

        FSNode* app = childNamed(dir.get(), "Tool.APP");
        EXPECT_FALSE(app->isDirectory());
        EXPECT_EQ(app->size(), h.tree.allocated(QStringLiteral("Tool.APP/Contents/MacOS/tool"))
                                   + h.tree.allocated(QStringLiteral("Tool.APP/Contents/Info.plist")));
        EXPECT_EQ(app->fileExtension(), QStringLiteral("app"));
        EXPECT_EQ(childNamed(dir.get(), "plain.TXT")->fileExtension(), QStringLiteral("txt"));
        EXPECT_EQ(r.filesScanned, 3); // the file and two bundles
        EXPECT_EQ(r.bytesScanned, app->size() + childNamed(dir.get(), "Debug.dSYM")->size()
                                      + h.tree.allocated(QStringLiteral("plain.TXT")));
        for (const auto& c : dir->children())
            EXPECT_EQ(c->parentNode(), dir.get());
        EXPECT_EQ(r.dirName, QFileInfo(h.tree.root()).fileName());
    }
}

// Sets up the three reasons to turn a directory away or let it in: a bundle on a foreign mount, an
// excluded bundle, and a plain folder on a foreign mount. The last is dropped by both readers.
TEST(DirectoryReaders, BundleAndFolderAdmission)
{
    for (const bool bulk : {true, false}) {
        SCOPED_TRACE(bulk ? "bulk" : "fallback");
        ReaderHarness h;
        h.tree.file(QStringLiteral("Other.app/x"));
        h.tree.file(QStringLiteral("Excluded.app/x"));
        h.tree.file(QStringLiteral("mounted/x"));
        h.access.foreignMounts.insert(h.tree.path(QStringLiteral("Other.app")).toStdString());
        h.access.foreignMounts.insert(h.tree.path(QStringLiteral("mounted")).toStdString());
        h.excluded.insert(h.tree.path(QStringLiteral("Excluded.app")));
        const auto dir = h.directory();
        // The returned result isn't needed; the read shows its effect in the children of dir.
        h.read(bulk, dir);
        // The bulk reader admits a bundle like any folder; the fallback never asks.
        const QStringList expected = bulk ? QStringList{}
                                          : QStringList{QStringLiteral("Excluded.app"), QStringLiteral("Other.app")};
        EXPECT_EQ(names(dir.get()), expected);
    }
}

TEST(DirectoryReaders, WithAMountTableOnlyBundlesAndMountPointsAreLookedAt)
{
    ReaderHarness h;
    h.tree.file(QStringLiteral("Tool.app/bin"), 8192);
    h.tree.file(QStringLiteral("plain/f"));
    h.tree.file(QStringLiteral("usb/f"));
    const std::string usb = h.tree.path(QStringLiteral("usb")).toStdString();
    h.access.foreignMounts.insert(usb);
    // Giving the context a set of mount points is what switches the reader to the mode tested
    // here. The usb folder is in the set and also scripted as a foreign mount, so it is looked at
    // and then left out.
    h.ctx.mountPoints.emplace(std::unordered_set<std::string>{usb});
    const auto dir = h.directory();
    const auto r = h.read(true, dir);
    EXPECT_EQ(names(dir.get()), (QStringList{QStringLiteral("Tool.app"), QStringLiteral("plain")}));
    FSNode* bundle = childNamed(dir.get(), "Tool.app");
    EXPECT_TRUE(bundle->lastModified()); // looked at: a bundle leaf carries its dates
    EXPECT_EQ(bundle->size(), h.tree.allocated(QStringLiteral("Tool.app/bin")));
    // Has to stop the test when it fails, as the next line reads element 0. nextDirPaths runs
    // parallel to nextDirParents.
    ASSERT_EQ(r.nextDirParents.size(), 1u);
    EXPECT_EQ(r.nextDirPaths[0], QFile::encodeName(h.tree.path(QStringLiteral("plain"))));
}

TEST(DirectoryReaders, FallbackReportsPlaceholdersAndUnreadableEntries)
{
    ReaderHarness h;
    // A sparse file has a length but no blocks: 5000 bytes long with nothing allocated, under a
    // cloud folder, makes a placeholder. The empty file has no blocks either but no length, and
    // local.txt has real contents, so neither counts as one.
    h.tree.sparse(QStringLiteral("Library/CloudStorage/OneDrive-Personal/a.docx"), 5000);
    h.tree.sparse(QStringLiteral("Library/CloudStorage/OneDrive-Personal/empty.txt"), 0);
    h.tree.file(QStringLiteral("Library/CloudStorage/OneDrive-Personal/local.txt"), 10);
    h.tree.file(QStringLiteral("Library/CloudStorage/OneDrive-Personal/unreadable"), 10);
    h.access.unreadableEntries.insert(
        h.tree.path(QStringLiteral("Library/CloudStorage/OneDrive-Personal/unreadable")).toStdString());
    const auto dir = h.directory(QStringLiteral("Library/CloudStorage/OneDrive-Personal"));
    h.read(false, dir);
    EXPECT_EQ(childNamed(dir.get(), "a.docx")->cloudInfo(), (CloudPlaceholderInfo{CloudProvider::oneDrive, 5000}));
    EXPECT_FALSE(childNamed(dir.get(), "empty.txt")->cloudInfo());
    EXPECT_FALSE(childNamed(dir.get(), "local.txt")->cloudInfo());
    // An entry whose details can't be read is kept as a file of size 0 without a date, not
    // dropped. It must not pass for a placeholder either, although it lies in a cloud folder and
    // shows no size.
    FSNode* unreadable = childNamed(dir.get(), "unreadable");
    EXPECT_EQ(unreadable->size(), 0);
    EXPECT_FALSE(unreadable->isDirectory());
    EXPECT_FALSE(unreadable->lastModified());
    EXPECT_FALSE(unreadable->cloudInfo());

    // The bulk reader tells placeholders just as well.
    const auto bulkDir = h.directory(QStringLiteral("Library/CloudStorage/OneDrive-Personal"));
    h.read(true, bulkDir);
    EXPECT_EQ(childNamed(bulkDir.get(), "a.docx")->cloudInfo(), (CloudPlaceholderInfo{CloudProvider::oneDrive, 5000}));
    EXPECT_FALSE(childNamed(bulkDir.get(), "empty.txt")->cloudInfo());
    EXPECT_FALSE(childNamed(bulkDir.get(), "local.txt")->cloudInfo());
    // The node's size is the space taken, hence 0; the 5000 bytes of the document are found only
    // in cloudInfo().
    EXPECT_EQ(childNamed(bulkDir.get(), "a.docx")->size(), 0);
}

// A failed read must add no children at all. If the bulk reader left some behind before giving up,
// a fallback read of the same node would add them a second time.
TEST(DirectoryReaders, FailedReadsLeaveTheDirectoryUntouched)
{
    ReaderHarness h;
    h.tree.file(QStringLiteral("d/a"));
    h.tree.mkdir(QStringLiteral("d/sub"));
    const std::string path = h.tree.path(QStringLiteral("d")).toStdString();
    h.access.bulkFailures.insert(path);
    h.access.fallbackFailures[path] = EIO;
    const auto dir = h.directory(QStringLiteral("d"));
    // Called directly and not through the harness, whose read() counts an empty bulk result as a
    // test failure.
    EXPECT_FALSE(ScanEngine::readDirectoryBulk(dir.get(), dir->nativePath(), h.ctx));
    EXPECT_TRUE(dir->children().empty());

    const auto r = ScanEngine::readDirectoryFallback(dir.get(), dir->nativePath(), h.ctx);
    EXPECT_TRUE(dir->children().empty());
    EXPECT_TRUE(r.nextDirParents.empty());
    // The fallback doesn't return an empty optional but reports the folder as skipped: the
    // scripted EIO comes back as fileUnavailable in the POSIX error domain.
    ASSERT_TRUE(r.skippedDirectory);
    EXPECT_EQ(r.skippedDirectory->reason, SkipReason::fileUnavailable);
    EXPECT_EQ(r.skippedDirectory->errorDomain, QString::fromLatin1(SystemError::kPosixDomain));
    EXPECT_EQ(r.skippedDirectory->url, QUrl::fromLocalFile(h.tree.path(QStringLiteral("d"))));
}

TEST(DirectoryReaders, OddNamesKeepTheirBytes)
{
    ReaderHarness h;
    // The bytes ff fe are not valid UTF-8, so a name that went through a plain text conversion
    // would come back changed. That literal is split in two because the b of "bytes" is a hex
    // digit and would otherwise be read as part of the escape.
    const std::vector<std::string> odd{"line\nbreak", "tab\there", " lead and trail ", "bad\xff\xfe" "bytes",
                                       "umlaut-\xc3\xa4", "-dash", "100%"};
    for (const auto& name : odd) {
        const std::string p = h.tree.root().toStdString() + "/" + name;
        // Created with raw system calls, since the tree's helpers are given QString names, which
        // can't be relied on to carry the invalid bytes.
        const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0) << name;
        ASSERT_EQ(::write(fd, "x", 1), 1);
        ::close(fd);
    }
    for (const bool bulk : {true, false}) {
        const auto dir = h.directory();
        h.read(bulk, dir);
        ASSERT_EQ(dir->children().size(), odd.size());
        for (const auto& name : odd) {
            FSNode* n = childNamed(dir.get(), name);
            ASSERT_TRUE(n) << name;
            // Compares the full native path byte for byte; a name that only looks right on screen
            // would not open the file again.
            EXPECT_EQ(n->nativePath().toStdString(), h.tree.root().toStdString() + "/" + name);
            EXPECT_GT(n->size(), 0);
        }
    }
}

// The digest cache is keyed by the document identifier: without it no digest is ever reused.
TEST(DirectoryReaders, FilesCarryTheirInodeAsDocumentIdentifier)
{
    for (const bool bulk : {true, false}) {
        SCOPED_TRACE(bulk ? "bulk" : "fallback");
        ReaderHarness h;
        h.tree.file(QStringLiteral("a.bin"), 5000);
        h.tree.hardlink(QStringLiteral("a.bin"), QStringLiteral("b.bin"));
        h.tree.mkdir(QStringLiteral("folder"));
        h.tree.file(QStringLiteral("Tool.app/Contents/tool"), 100);
        // Asks the file system itself, so the expected identifier doesn't depend on either reader.
        const auto inode = [&](const char* name) {
            struct stat st;
            EXPECT_EQ(::lstat(QFile::encodeName(h.tree.path(QString::fromLatin1(name))).constData(), &st), 0);
            return static_cast<qint64>(st.st_ino);
        };
        const auto dir = h.directory();
        h.read(bulk, dir);
        EXPECT_EQ(childNamed(dir.get(), "a.bin")->documentIdentifier(), inode("a.bin"));
        // The further link is the same file, so it names the same identifier.
        EXPECT_EQ(childNamed(dir.get(), "b.bin")->documentIdentifier(), inode("a.bin"));
        // Only files carry an identifier. A bundle is shown as a leaf but is a directory on disk,
        // so it has none, just like the folder.
        EXPECT_FALSE(childNamed(dir.get(), "folder")->documentIdentifier());
        EXPECT_FALSE(childNamed(dir.get(), "Tool.app")->documentIdentifier());
    }
}

TEST(DirectoryReaders, AFileOnAnotherDeviceThanTheRootHasNoDocumentIdentifier)
{
    // Inode numbers repeat across devices (btrfs subvolumes share one mount): an inode from
    // another device must not pass for a file of the root's device.
    for (const bool bulk : {true, false}) {
        SCOPED_TRACE(bulk ? "bulk" : "fallback");
        ReaderHarness h;
        h.tree.file(QStringLiteral("a.bin"), 5000);
        ASSERT_TRUE(h.ctx.rootMount);
        // Moving the root's device number by one makes each file in the tree look as if it lay on
        // another device, without needing a second one.
        h.ctx.rootMount->device += 1;
        const auto dir = h.directory();
        h.read(bulk, dir);
        EXPECT_FALSE(childNamed(dir.get(), "a.bin")->documentIdentifier());
        // Only the identifier is withheld: the file is still listed and still has its size.
        EXPECT_EQ(childNamed(dir.get(), "a.bin")->size() > 0, true);
    }
}

// Both readers list a folder whose path is longer than one system call takes.
TEST(DirectoryReaders, BothReadFoldersBeyondPathMax)
{
    TreeFixture tree;
    const DeepChain chain(tree.root(), 50, 200);
    const QByteArray deepest = chain.deepestPath();
    // Linux takes at most 4096 bytes for a path in one call, the closing null included. A shorter
    // chain would let a reader pass that simply opens the whole path, so the test stops here.
    ASSERT_GT(deepest.size(), 4096);
    for (const bool bulk : {true, false}) {
        SCOPED_TRACE(bulk ? "bulk" : "fallback");
        std::set<std::string> seen;
        const auto visit = [&](const DirectoryEntry& e) {
            seen.insert(std::string(e.name));
            return true;
        };
        // Uses the real access layer, as the limit comes from the kernel and a scripted one would
        // not show it.
        const int rc = bulk ? DirectoryAccess::system().readBulk(deepest.constData(), visit)
                            : DirectoryAccess::system().readFallback(deepest.constData(), visit);
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(seen, (std::set<std::string>{"f", "p.app"}));
    }
}

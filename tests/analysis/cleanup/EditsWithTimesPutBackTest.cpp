// Edits that keep a file's dates (`cp -p`, `touch -r`, `rsync -t`, editors and sync tools), on
// the drives people mount: a file or folder whose length changed stays where it is on every
// drive; where the change time only repeats the modification time (sshfs, exfat-fuse, fusefat,
// rclone) no digest kept from an earlier search stands in for an edited file, a copy edited since
// the search stays when its group is cleaned up, and results saved before lengths were kept move
// nothing.

#include "analysis/cleanup/CleanupEngine.h"
#include "CleanupTrashTest.h"

#include "analysis/files/ContentHasher.h"
#include "analysis/files/DuplicateFinder.h"
#include "core/JsonCoding.h"
#include "persistence/JSONFileStore.h"
#include "persistence/ScanCache.h"
#include "platform/BootId.h"
#include "platform/PathNormalization.h"
#include "scan/ScanEngine.h"

#include <QScopeGuard>
#include <algorithm>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <span>
#include <sys/inotify.h>
#include <sys/mount.h>

#include <gmock/gmock.h>

using namespace drovenkel;
using namespace drovenkel::testing;
using ::testing::HasSubstr;

namespace {

constexpr std::time_t kLongAgo = 1600000000;

// Writes `content` at `path` on `drive`, dated `at` (long ago), as a file the scan saw stays dated
// when it is rewritten with its dates put back. fusefat refuses to write to a file opened to be
// truncated, and rclone to one opened without: on fusefat a file is written over from its start,
// never by shorter content.
bool writeDated(std::optional<FuseMount::Kind> drive, const QByteArray& path, const QByteArray& content,
                std::time_t at = kLongAgo)
{
    const int truncate = drive == FuseMount::Kind::fusefat ? 0 : O_TRUNC;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | truncate | O_CLOEXEC, 0644);
    bool written = fd >= 0 && ::write(fd, content.constData(), static_cast<size_t>(content.size())) == content.size();
    if (fd >= 0)
        written = ::close(fd) == 0 && written;
    const struct timespec dates[2] = {{at, 0}, {at, 0}};
    return written && ::utimensat(AT_FDCWD, path.constData(), dates, 0) == 0;
}

FSNodePtr nodeAtPath(const FSNodePtr& root, const QByteArray& path)
{
    if (!root || root->nativePath() == path)
        return root;
    for (const FSNodePtr& child : root->children())
        if (path.startsWith(child->nativePath() + '/') || path == child->nativePath())
            return nodeAtPath(child, path);
    return {};
}

// Content of `size` bytes that differs from any other `seed` in its middle only: head and tail
// agree, so only the whole content tells the files apart.
QByteArray markedContent(qsizetype size, char seed)
{
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 131) >> 4);
    bytes[size / 2] = seed;
    return bytes;
}

// A node as results saved before lengths were kept give it back after a restart: its identity
// through the saved form without "byteSize", a folder of the user's without its files' lengths.
CleanupItem savedWithoutLengths(const FSNode& node)
{
    std::optional<ExpectedFile> seen;
    if (const auto kept = CachedIdentity::of(node.expectedFile(), BootId::current())) {
        Json saved = encode(*kept);
        saved.erase("byteSize");
        seen = decodeDocument<CachedIdentity>(JSONFileStore::encodeDocument(saved)).expectedFile(BootId::current());
    }
    EXPECT_TRUE(seen && !seen->byteSize) << node.nativePath().constData();
    CleanupItem item(node.url(), node.size(), PathGuard::Purpose::general, seen);
    item.fromSavedResults = true;
    if (node.isDirectory())
        item.content = ScannedContent{node.size(), node.newestChangeBelow(), node.entriesBelow()};
    return item;
}

class EditedSinceTheScan : public CleanupTrashTest {
protected:
    // Runs `check` on the home's own drive and then on each kind of FUSE drive, mounted at
    // home/drive, with the folder to work in there and the Trash a move there takes; a drive that
    // cannot be mounted is named in the test's skip. The kernel keeps no answers of an `uncached`
    // drive (FuseMount::Attributes).
    void onEveryDrive(const std::function<void(std::optional<FuseMount::Kind>, const QByteArray& base,
                                               const QByteArray& trash)>& check,
                      std::span<const std::optional<FuseMount::Kind>> drives = kEveryDrive,
                      std::optional<FuseMount::Kind> uncached = std::nullopt)
    {
        QStringList skipped;
        for (const auto kind : drives) {
            SCOPED_TRACE(driveName(kind));
            std::optional<FuseMount> mount;
            if (kind) {
                mount.emplace(path("backing-" + FuseMount::name(*kind)), path("home/drive"), *kind, FuseMount::Links::shown,
                              kind == uncached ? FuseMount::Attributes::uncached : FuseMount::Attributes::cached);
                if (!mount->mounted()) {
                    skipped << QString::fromStdString(driveName(kind) + ": " + mount->skipReason().toStdString());
                    continue;
                }
            }
            const QByteArray base = path(kind ? "home/drive" : "home/local");
            ASSERT_TRUE(makeDir(base));
            check(kind, base, kind ? base + "/.Trash-" + QByteArray::number(::geteuid()) : userTrash());
            if (HasFatalFailure())
                return;
            removeTree(claimsFolder());
        }
        if (!skipped.isEmpty())
            GTEST_SKIP() << skipped.join(QStringLiteral("; ")).toStdString();
    }
};

} // namespace

TEST_F(EditedSinceTheScan, AFileOrFolderOfAnotherLengthWithItsDatesPutBackStaysOnEveryDrive)
{
    onEveryDrive([&](std::optional<FuseMount::Kind> kind, const QByteArray& base, const QByteArray& trash) {
        const QByteArray work = base + "/work";
        ASSERT_TRUE(makeDir(work) && makeDir(work + "/project"));
        ASSERT_TRUE(writeDated(kind, work + "/report.txt", QByteArray(20, 'r')));
        ASSERT_TRUE(writeDated(kind, work + "/project/notes.txt", QByteArray(20, 'n')));

        const FSNodePtr root = ScanEngine().scan(fileUrlFromNativePath(work), {}, {}).root;
        const FSNodePtr report = nodeAtPath(root, work + "/report.txt");
        const FSNodePtr project = nodeAtPath(root, work + "/project");
        ASSERT_TRUE(report && project);
        CleanupItem file(report->url(), report->size(), PathGuard::Purpose::general, report->expectedFile());
        CleanupItem folder(project->url(), project->size(), PathGuard::Purpose::general, project->expectedFile());
        folder.content = ScannedContent{project->size(), project->newestChangeBelow(), project->entriesBelow(),
                                        project->byteSize()};

        // Change times move with the kernel's clock, in steps of a few milliseconds on some drives.
        ::usleep(20000);
        // Another file of 3,000 bytes in the report's place (rm, then cp -p), and the notes
        // rewritten to 3,000 bytes: on sshfs and exfat-fuse both still take the blocks they took.
        ASSERT_EQ(::unlink((work + "/report.txt").constData()), 0);
        ASSERT_TRUE(writeDated(kind, work + "/report.txt", QByteArray(3000, 'R')));
        ASSERT_TRUE(writeDated(kind, work + "/project/notes.txt", QByteArray(3000, 'N')));

        const auto out = cleanUpOnDrive({file, folder});
        EXPECT_TRUE(out.trashed.empty());
        ASSERT_EQ(out.failed.size(), 2u);
        EXPECT_THAT(out.failed[0].reason.toStdString(), HasSubstr("\"report.txt\" hat sich seit der Analyse geändert."));
        // fusefat drops what a folder holds when it renames it: no folder moves there at all.
        EXPECT_THAT(out.failed[1].reason.toStdString(),
                    HasSubstr(kind == FuseMount::Kind::fusefat ? "Dieser Datenträger verliert beim Umbenennen eines Ordners"
                                                               : "\"project\" hat sich seit der Analyse geändert."));
        EXPECT_EQ(readFile(work + "/report.txt"), QByteArray(3000, 'R'));
        EXPECT_EQ(readFile(work + "/project/notes.txt"), QByteArray(3000, 'N'));
        EXPECT_EQ(namesIn(trash + "/files"), QList<QByteArray>{});
        removeTree(work);
    });
}

TEST_F(EditedSinceTheScan, AnEditedCopyIsNeitherGroupedByAKeptDigestNorMovedAsACopyOnEveryDrive)
{
    constexpr qsizetype kSize = 300 * 1024; // beyond the head and tail a first look reads
    onEveryDrive([&](std::optional<FuseMount::Kind> kind, const QByteArray& base, const QByteArray& trash) {
        const QByteArray work = base + "/copies";
        ASSERT_TRUE(makeDir(work));
        // Alike in length and dates, as `cp -p` makes copies.
        const QByteArray names[] = {"one.bin", "two.bin", "three.bin"};
        for (const QByteArray& name : names)
            ASSERT_TRUE(writeDated(kind, work + '/' + name, markedContent(kSize, 'x')));

        // The search of the scan, which keeps its digests for the next one.
        const auto search = [&](const HashCache& kept) {
            const FSNodePtr root = ScanEngine().scan(fileUrlFromNativePath(work), {}, {}).root;
            DuplicateFinder finder(FileContentReader::system(), DuplicateFinder::notCloned());
            finder.setHashCache(kept);
            auto groups = finder.findDuplicates(root->leafNodes(), {});
            return std::tuple{root, std::move(groups), finder.currentHashCache()};
        };
        const auto [root, groups, cache] = search(HashCache::empty());
        ASSERT_EQ(groups.size(), 1u);
        ASSERT_EQ(groups[0].members().size(), 3u);

        // "three" edited in its middle, its length and dates as they were, a clock step later.
        ::usleep(20000);
        ASSERT_TRUE(writeDated(kind, work + "/three.bin", markedContent(kSize, 'y')));

        // The next search, with the digests kept: the edited file is no copy of the others.
        {
            const auto [again, regrouped, unused] = search(cache);
            ASSERT_EQ(regrouped.size(), 1u);
            std::vector<std::string> members;
            for (const FSNodePtr& m : regrouped[0].members())
                members.push_back(m->name().toStdString());
            std::sort(members.begin(), members.end());
            EXPECT_EQ(members, (std::vector<std::string>{"one.bin", "two.bin"}));
        }

        // The first search's group cleaned up, keeping "one": "two" goes, the edited "three" stays.
        auto keep = std::make_shared<CleanupKeep>();
        std::vector<CleanupItem> items;
        for (const FSNodePtr& m : groups[0].members()) {
            if (m->nativePath().endsWith("/one.bin")) {
                keep->copies.push_back({m->url(), m->expectedFile(), groups[0].contentHash()});
                continue;
            }
            items.emplace_back(m->url(), m->size(), PathGuard::Purpose::general, m->expectedFile());
            items.back().contentDigest = groups[0].contentHash();
        }
        for (CleanupItem& item : items)
            item.keep = keep;
        const auto out = cleanUpOnDrive(items, QStringLiteral("duplicates"), QStringLiteral("Duplikate"));
        EXPECT_EQ(out.trashed, std::vector<QUrl>{fileUrlFromNativePath(work + "/two.bin")});
        ASSERT_EQ(out.failed.size(), 1u);
        EXPECT_EQ(out.failed[0].url, fileUrlFromNativePath(work + "/three.bin"));
        EXPECT_THAT(out.failed[0].reason.toStdString(), HasSubstr("\"three.bin\" hat sich seit der Analyse geändert"));
        EXPECT_EQ(readFile(work + "/three.bin"), markedContent(kSize, 'y'));
        EXPECT_EQ(readFile(work + "/one.bin"), markedContent(kSize, 'x'));
        removeTree(work);
        removeTree(trash);
    });
}

// Results saved before lengths were kept, after a restart: where the change time tells no edit
// (sshfs, rclone, exfat-fuse, fusefat), a file of another length in the same blocks with its dates
// put back would pass as the one they saw, so nothing from them moves there, as scanned or not, and
// each asks for a new analysis. Elsewhere they are checked by what they kept: a file as scanned
// moves and one replaced stays as changed. A folder of the user's is told by its files' times, of
// which its own identity holds none: from such results it moves only on a drive that keeps change
// times.
TEST_F(EditedSinceTheScan, ResultsSavedWithoutLengthsMoveNothingWhereTheChangeTimeTellsNothing)
{
    onEveryDrive([&](std::optional<FuseMount::Kind> kind, const QByteArray& base, const QByteArray& trash) {
        using Kind = FuseMount::Kind;
        const bool timesTell = kind != Kind::sshfs && kind != Kind::rclone && kind != Kind::exfat && kind != Kind::fusefat;
        const QByteArray work = base + "/saved";
        ASSERT_TRUE(makeDir(work) && makeDir(work + "/project") && makeDir(work + "/album"));
        for (const char* name : {"/report.txt", "/notes.txt", "/project/notes.txt", "/album/a.txt"})
            ASSERT_TRUE(writeDated(kind, work + name, QByteArray(20, 'o')));

        const FSNodePtr root = ScanEngine().scan(fileUrlFromNativePath(work), {}, {}).root;
        std::vector<CleanupItem> items;
        for (const char* name : {"/report.txt", "/notes.txt", "/project", "/album"}) {
            const FSNodePtr node = nodeAtPath(root, work + name);
            ASSERT_TRUE(node) << name;
            items.push_back(savedWithoutLengths(*node));
            ASSERT_TRUE(items.back().expected) << name;
        }

        ::usleep(20000);
        // The report replaced by a file of 500 bytes (rm, then cp -p), the project's notes
        // rewritten to 500 bytes, in the blocks of 20 bytes on every drive; the notes beside them
        // and the album as scanned.
        ASSERT_EQ(::unlink((work + "/report.txt").constData()), 0);
        ASSERT_TRUE(writeDated(kind, work + "/report.txt", QByteArray(500, 'R')));
        ASSERT_TRUE(writeDated(kind, work + "/project/notes.txt", QByteArray(500, 'N')));

        const auto out = cleanUpOnDrive(items);
        const auto again = [](const char* name) {
            return "\"" + std::string(name) + "\" stammt aus gespeicherten Ergebnissen einer früheren Version";
        };
        const auto changed = [](const char* name) { return "\"" + std::string(name) + "\" hat sich seit der Analyse geändert."; };
        std::map<std::string, std::string> reasons;
        for (const CleanupFailure& failure : out.failed)
            reasons[failure.url.fileName().toStdString()] = failure.reason.toStdString();
        EXPECT_THAT(reasons["report.txt"], HasSubstr(timesTell ? changed("report.txt") : again("report.txt")));
        if (timesTell) {
            EXPECT_EQ(reasons.count("notes.txt"), 0u) << reasons["notes.txt"];
        } else {
            EXPECT_THAT(reasons["notes.txt"], HasSubstr(again("notes.txt")));
        }
        EXPECT_THAT(reasons["project"], HasSubstr(kind ? again("project") : changed("project")));
        if (kind) {
            EXPECT_THAT(reasons["album"], HasSubstr(again("album")));
        } else {
            EXPECT_EQ(reasons.count("album"), 0u) << reasons["album"];
        }
        EXPECT_EQ(readFile(work + "/report.txt"), QByteArray(500, 'R'));
        EXPECT_EQ(readFile(work + "/project/notes.txt"), QByteArray(500, 'N'));
        EXPECT_EQ(exists(work + "/notes.txt"), !timesTell);
        EXPECT_EQ(exists(work + "/album"), kind.has_value());
        removeTree(work);
        removeTree(trash);
    });
}

namespace {

// The drives people clean copies up on, and the home's own drive as the control.
const std::optional<FuseMount::Kind> kCopyDrives[] = {
    std::nullopt,           FuseMount::Kind::sshfs, FuseMount::Kind::exfat,
    FuseMount::Kind::rclone, FuseMount::Kind::ntfs, FuseMount::Kind::mergerfs,
};

// What the scan saw at `path`, or what is there where the scan lists it under another name only
// (a second name of a file it counted once).
ExpectedFile seenAt(const FSNodePtr& root, const QByteArray& path)
{
    const FSNodePtr node = nodeAtPath(root, path);
    if (node && node->nativePath() == path)
        return node->expectedFile();
    const auto now = ExpectedFile::capture(path);
    EXPECT_TRUE(now) << path.constData();
    return now.value_or(ExpectedFile());
}

} // namespace

// Copies made as backups and import tools make them (`cp -p`: the length and modification time
// kept), cleaned up as the duplicates screen does: the copy goes and its original stays on every
// drive, also where the change time only repeats the modification time, and a second name of the
// copy stays as a copy where inode numbers tell nothing and the drive numbers each name apart. The
// kept copy reached through a bind mount of its folder is the copy itself, which stays; one edited
// in place with its length and times put back is no copy any more and keeps the group. The reason
// names that copy.
TEST_F(EditedSinceTheScan, ACopyWithItsDatesGoesAndAKeptCopyCountsOnlyAsItselfOnTheDrivesPeopleMount)
{
    constexpr qsizetype kSize = 300 * 1024;
    const QByteArray content = markedContent(kSize, 'c');
    enum class Kept { original, secondName, throughBindMount, editedInPlace };
    const struct {
        const char* name;
        Kept kept;
    } rows[] = {
        {"a cp -p copy goes, its original stays", Kept::original},
        {"a second name of the copy stays", Kept::secondName},
        {"the kept copy reached through a bind mount of its folder", Kept::throughBindMount},
        {"the kept copy edited in place, its length and times put back", Kept::editedInPlace},
    };
    onEveryDrive(
        [&](std::optional<FuseMount::Kind> kind, const QByteArray& base, const QByteArray& trash) {
            for (size_t r = 0; r < std::size(rows); ++r) {
                SCOPED_TRACE(rows[r].name);
                const QByteArray work = base + "/photos-" + QByteArray::number(qulonglong(r));
                const QByteArray original = work + "/photo.bin", copy = work + "/backup/photo.bin";
                ASSERT_TRUE(makeDir(work) && makeDir(work + "/backup"));
                ASSERT_TRUE(writeDated(kind, original, content) && writeDated(kind, copy, content));
                QByteArray kept = original;
                QByteArray view;
                const auto unbind = qScopeGuard([&] {
                    if (!view.isEmpty())
                        ::umount2(view.constData(), MNT_DETACH);
                });
                if (rows[r].kept == Kept::secondName) {
                    kept = work + "/second.bin";
                    if (::link(copy.constData(), kept.constData()) != 0) {
                        std::cout << driveName(kind) << " makes no second name of a file (" << std::strerror(errno)
                                  << "): row left out\n";
                        removeTree(work);
                        continue;
                    }
                }
                if (rows[r].kept == Kept::throughBindMount) {
                    view = path("home/view");
                    ASSERT_TRUE(makeDir(view));
                    if (::mount(work.constData(), view.constData(), nullptr, MS_BIND, nullptr) != 0) {
                        std::cout << "a bind mount needs root: row left out\n";
                        view.clear();
                        removeTree(work);
                        continue;
                    }
                    kept = view + "/photo.bin";
                }
                const FSNodePtr root = ScanEngine().scan(fileUrlFromNativePath(work), {}, {}).root;
                const QByteArray goes = rows[r].kept == Kept::throughBindMount ? original : copy;
                const FSNodePtr goesNode = nodeAtPath(root, goes);
                ASSERT_TRUE(goesNode && goesNode->nativePath() == goes);
                const QString digest = ContentHasher::digestOf(content);
                auto keep = std::make_shared<CleanupKeep>();
                keep->copies.push_back({fileUrlFromNativePath(kept), seenAt(root, kept), digest});
                CleanupItem item(goesNode->url(), goesNode->size(), PathGuard::Purpose::general, goesNode->expectedFile());
                item.keep = keep;
                item.contentDigest = digest;
                if (rows[r].kept == Kept::editedInPlace) {
                    ::usleep(20000);
                    ASSERT_TRUE(writeDated(kind, original, markedContent(kSize, 'e')));
                }

                // ext4 tells a file by its inode, and so does a FUSE drive that gives both names of a
                // file one number (ntfs-3g): a second name there is the file that goes.
                struct stat keptSt, goesSt;
                const bool oneNumber = ::stat(kept.constData(), &keptSt) == 0 && ::stat(goes.constData(), &goesSt) == 0
                    && keptSt.st_ino == goesSt.st_ino;
                const auto out = cleanUpOnDrive({item}, QStringLiteral("duplicates"), QStringLiteral("Duplikate"));
                const bool moves = rows[r].kept == Kept::original || (rows[r].kept == Kept::secondName && kind && !oneNumber);
                if (moves) {
                    EXPECT_EQ(out.trashed, std::vector<QUrl>{fileUrlFromNativePath(goes)});
                    EXPECT_TRUE(out.failed.empty()) << out.failed.front().reason.toStdString();
                    EXPECT_EQ(readFile(kept), content);
                    const QList<QByteArray> inTrash = namesIn(trash + "/files");
                    ASSERT_EQ(inTrash.size(), 1);
                    EXPECT_EQ(readFile(trash + "/files/" + inTrash.front()), content);
                } else {
                    EXPECT_TRUE(out.trashed.empty());
                    ASSERT_EQ(out.failed.size(), 1u);
                    // The copy that is the kept file stays alone; an edited kept copy keeps the group.
                    const bool edited = rows[r].kept == Kept::editedInPlace;
                    const QString keptCopy = (edited ? QStringLiteral("Von dieser Gruppe wird nichts verschoben. ") : QString())
                        + QStringLiteral("Die Kopie \"") + QFile::decodeName(kept) + QStringLiteral("\", die bleiben soll, ");
                    const QString cause = edited ? QStringLiteral("wurde seit der Analyse geändert")
                                                 : QStringLiteral("ist dieselbe Datei wie \"") + QFile::decodeName(goes)
                            + QStringLiteral("\", die in den Papierkorb soll. Diese Kopie bleibt deshalb.");
                    EXPECT_THAT(out.failed[0].reason.toStdString(), ::testing::StartsWith((keptCopy + cause).toStdString()));
                    EXPECT_EQ(readFile(goes), content);
                    EXPECT_EQ(namesIn(trash + "/files"), QList<QByteArray>{});
                }
                removeTree(work);
                removeTree(trash);
            }
        },
        // mergerfs numbers the names of a file apart: for a second after link() the kernel would
        // show the copy's change time from before it, which the scan would take.
        kCopyDrives, FuseMount::Kind::mergerfs);
}

// Where the change time tells no edit, a copy that goes is read again before it moves: before its
// info file is made, so that no Trash viewer lists an entry meanwhile that it cannot restore.
TEST_F(EditedSinceTheScan, ACopyIsReadBeforeItsInfoFileIsMade)
{
    const std::optional<FuseMount::Kind> withoutChangeTimes[] = {FuseMount::Kind::sshfs, FuseMount::Kind::exfat,
                                                                 FuseMount::Kind::rclone};
    const QByteArray content = markedContent(300 * 1024, 'r');
    onEveryDrive(
        [&](std::optional<FuseMount::Kind> kind, const QByteArray& base, const QByteArray& trash) {
            const QByteArray work = base + "/copies";
            ASSERT_TRUE(makeDir(work));
            // The drive's Trash made first, to watch what is made in it.
            ASSERT_TRUE(writeDated(kind, work + "/first", "first"));
            ASSERT_EQ(cleanUpOnDrive({CleanupItem(fileUrlFromNativePath(work + "/first"), 5)}).trashed.size(), 1u);
            ASSERT_TRUE(writeDated(kind, work + "/keep.bin", content) && writeDated(kind, work + "/copy.bin", content));
            const FSNodePtr root = ScanEngine().scan(fileUrlFromNativePath(work), {}, {}).root;
            const QString digest = ContentHasher::digestOf(content);
            auto keep = std::make_shared<CleanupKeep>();
            keep->copies.push_back({fileUrlFromNativePath(work + "/keep.bin"), seenAt(root, work + "/keep.bin"), digest});
            const FSNodePtr copy = nodeAtPath(root, work + "/copy.bin");
            ASSERT_TRUE(copy);
            CleanupItem item(copy->url(), copy->size(), PathGuard::Purpose::general, copy->expectedFile());
            item.keep = keep;
            item.contentDigest = digest;

            const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            ASSERT_GE(watch, 0);
            const auto closeWatch = qScopeGuard([&] { ::close(watch); });
            const int copyWatch = ::inotify_add_watch(watch, (work + "/copy.bin").constData(), IN_CLOSE_NOWRITE);
            const int infoWatch = ::inotify_add_watch(watch, (trash + "/info").constData(), IN_CREATE | IN_MOVED_TO);
            ASSERT_TRUE(copyWatch >= 0 && infoWatch >= 0);
            const auto out = cleanUpOnDrive({item}, QStringLiteral("duplicates"), QStringLiteral("Duplikate"));
            ASSERT_EQ(out.trashed.size(), 1u) << (out.failed.empty() ? "" : out.failed.front().reason.toStdString());

            // In the order they happened: the copy read whole, then its info file named.
            QStringList order;
            alignas(struct inotify_event) char buffer[8192];
            for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;)
                for (char* at = buffer; at < buffer + n;) {
                    const auto* event = reinterpret_cast<const struct inotify_event*>(at);
                    if (event->wd == copyWatch && (event->mask & IN_CLOSE_NOWRITE))
                        order << QStringLiteral("copy read");
                    if (event->wd == infoWatch && (event->mask & (IN_CREATE | IN_MOVED_TO)))
                        order << QStringLiteral("info file");
                    at += sizeof(struct inotify_event) + event->len;
                }
            ASSERT_FALSE(order.isEmpty());
            EXPECT_EQ(order.front(), QStringLiteral("copy read")) << order.join(QStringLiteral(", ")).toStdString();
            EXPECT_TRUE(order.contains(QStringLiteral("info file"))) << order.join(QStringLiteral(", ")).toStdString();
            removeTree(work);
            removeTree(trash);
        },
        withoutChangeTimes);
}

// A folder on the way replaced by a link (`mv album album.old; ln -s … album`), to its new place or
// to a folder of `cp -p` copies: the copy meant to stay there and a file listed there stay, and each
// says that a folder on the way leads somewhere else now, on every drive that makes links, also where
// the file the link leads to was made later than the one the scan saw. Where inode numbers tell
// files apart (the home's own drive), the copy elsewhere is another file under the name.
TEST_F(EditedSinceTheScan, AFolderThatBecameALinkIsNamedAsSuchOnEveryDriveThatMakesLinks)
{
    const std::optional<FuseMount::Kind> drives[] = {
        std::nullopt,           FuseMount::Kind::sshfs,   FuseMount::Kind::mergerfs, FuseMount::Kind::unionfs,
        FuseMount::Kind::bindfs, FuseMount::Kind::gocryptfs, FuseMount::Kind::ntfs,
    };
    const QByteArray content = markedContent(64 * 1024, 'k');
    const QByteArray listed = markedContent(8 * 1024, 'l');
    const struct {
        const char* name;
        bool toCopies; // the link leads to copies made after the scan, not to the folder itself
    } rows[] = {
        {"the folder moved away, a link to its new place left", false},
        {"the folder moved away, a link to copies of its files left", true},
    };
    onEveryDrive(
        [&](std::optional<FuseMount::Kind> kind, const QByteArray& base, const QByteArray& trash) {
            for (size_t r = 0; r < std::size(rows); ++r) {
                SCOPED_TRACE(rows[r].name);
                const QByteArray work = base + "/photos-" + QByteArray::number(qulonglong(r));
                const QByteArray album = work + "/album", kept = album + "/photo.bin", copy = work + "/backup/photo.bin";
                ASSERT_TRUE(makeDir(work) && makeDir(album) && makeDir(work + "/backup"));
                ASSERT_TRUE(writeDated(kind, kept, content) && writeDated(kind, copy, content)
                            && writeDated(kind, album + "/notes.bin", listed));
                const FSNodePtr root = ScanEngine().scan(fileUrlFromNativePath(work), {}, {}).root;
                const FSNodePtr copyNode = nodeAtPath(root, copy), listedNode = nodeAtPath(root, album + "/notes.bin");
                ASSERT_TRUE(copyNode && listedNode);
                const QString digest = ContentHasher::digestOf(content);
                auto keep = std::make_shared<CleanupKeep>();
                keep->copies.push_back({fileUrlFromNativePath(kept), seenAt(root, kept), digest});
                std::vector<CleanupItem> items{
                    {copyNode->url(), copyNode->size(), PathGuard::Purpose::general, copyNode->expectedFile()},
                    {listedNode->url(), listedNode->size(), PathGuard::Purpose::general, listedNode->expectedFile()}};
                items[0].keep = keep;
                items[0].contentDigest = digest;

                // A clock step later, as a user does it; the copies keep their length and dates.
                ::usleep(20000);
                ASSERT_EQ(::rename(album.constData(), (album + ".old").constData()), 0);
                QByteArray target = "album.old";
                if (rows[r].toCopies) {
                    target = "copies";
                    ASSERT_TRUE(makeDir(work + "/copies"));
                    ASSERT_TRUE(writeDated(kind, work + "/copies/photo.bin", content)
                                && writeDated(kind, work + "/copies/notes.bin", listed));
                }
                if (::symlink(target.constData(), album.constData()) != 0) {
                    std::cout << driveName(kind) << " makes no link (" << std::strerror(errno) << "): row left out\n";
                    removeTree(work);
                    continue;
                }

                const auto out = cleanUpOnDrive(items, QStringLiteral("duplicates"), QStringLiteral("Duplikate"));
                const QString cause = rows[r].toCopies && !kind
                    ? QStringLiteral("Unter dem Namen liegt jetzt etwas anderes.")
                    : QStringLiteral("Ein Ordner auf dem Weg dorthin führt jetzt an einen anderen Ort.");
                EXPECT_TRUE(out.trashed.empty());
                ASSERT_EQ(out.failed.size(), 2u);
                EXPECT_EQ(out.failed[0].url, fileUrlFromNativePath(copy));
                EXPECT_EQ(out.failed[0].reason.toStdString(),
                          (QStringLiteral("Von dieser Gruppe wird nichts verschoben. Die Kopie \"") + QFile::decodeName(kept)
                           + QStringLiteral("\", die bleiben soll, wurde seit der Analyse geändert. ") + cause)
                              .toStdString());
                EXPECT_EQ(out.failed[1].url, fileUrlFromNativePath(album + "/notes.bin"));
                EXPECT_EQ(out.failed[1].reason.toStdString(),
                          (QStringLiteral("\"notes.bin\" hat sich seit der Analyse geändert. ") + cause).toStdString());
                EXPECT_EQ(readFile(copy), content);
                EXPECT_EQ(readFile(album + ".old/photo.bin"), content);
                EXPECT_EQ(namesIn(trash + "/files"), QList<QByteArray>{});
                removeTree(work);
                removeTree(trash);
            }
        },
        drives);
}

#include "TrashFixture.h"
#include "platform/TrashPlaces.h"

#include <QDateTime>
#include <QStringDecoder>
#include <sys/stat.h>

using namespace drovenkel;
using namespace drovenkel::testing;
using Problem = FreedesktopTrash::Problem;

namespace {

QByteArray localDate(std::time_t t)
{
    return QDateTime::fromSecsSinceEpoch(t).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1();
}

bool isValidUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)decoder.decode(bytes);
    return !decoder.hasError();
}

} // namespace

TEST_F(TrashTest, MovesIntoTheHomeTrashWithAnInfoFileAnyReaderUnderstands)
{
    ASSERT_TRUE(makeDir(path("work")));
    ASSERT_TRUE(makeDir(path("work/folder")));
    ASSERT_TRUE(writeFile(path("work/folder/inner.txt"), "inner"));
    ASSERT_TRUE(writeFile(path("work/a b%.txt"), "file bytes"));

    const auto file = trash().moveToTrash(path("work/a b%.txt"));
    ASSERT_TRUE(file.moved()) << int(file.problem) << " " << file.error;
    const auto folder = trash().moveToTrash(path("work/folder/"));
    ASSERT_TRUE(folder.moved());

    EXPECT_FALSE(exists(path("work/a b%.txt")));
    EXPECT_FALSE(exists(path("work/folder")));
    EXPECT_EQ(file.trashedPath, homeTrash() + "/files/a b%.txt");
    EXPECT_EQ(readFile(file.trashedPath), "file bytes");
    EXPECT_EQ(readFile(folder.trashedPath + "/inner.txt"), "inner");

    EXPECT_EQ(file.infoPath, homeTrash() + "/info/a b%.txt.trashinfo");
    EXPECT_EQ(readFile(file.infoPath), "[Trash Info]\nPath=" + FreedesktopTrash::encodePath(path("work/a b%.txt"))
                                           + "\nDeletionDate=" + localDate(kNow) + '\n');
    EXPECT_TRUE(readFile(file.infoPath).contains("/a%20b%25.txt\n"));
    EXPECT_EQ(modeOf(file.infoPath), 0600u);
    for (const QByteArray& dir : {path("xdg"), homeTrash(), homeTrash() + "/files", homeTrash() + "/info"})
        EXPECT_EQ(modeOf(dir), 0700u) << dir.constData();
    // A folder's entry is left to readers that size it themselves.
    EXPECT_FALSE(exists(homeTrash() + "/directorysizes"));

    const auto listed = FreedesktopTrash::entries(homeTrash());
    ASSERT_EQ(listed.size(), 2u);
    for (const auto& e : listed) {
        EXPECT_TRUE(e.originalPath == path("work/a b%.txt") || e.originalPath == path("work/folder"));
        EXPECT_EQ(e.deletionDate, QString::fromLatin1(localDate(kNow)));
    }
}

TEST_F(TrashTest, NameClashesGetNewNamesAndNeverReplaceWhatIsInTheTrash)
{
    for (const char* dir : {"one", "two", "three"}) {
        ASSERT_TRUE(makeDir(path(dir)));
        ASSERT_TRUE(writeFile(path(dir) + "/report.txt", dir));
    }
    ASSERT_TRUE(makeDir(path("xdg")));
    ASSERT_TRUE(makeDir(homeTrash()));
    ASSERT_TRUE(makeDir(homeTrash() + "/files"));
    ASSERT_TRUE(makeDir(homeTrash() + "/info"));
    // Left behind by other programs: a trashed file without info, and info without its file.
    ASSERT_TRUE(writeFile(homeTrash() + "/files/report.txt.2", "older item"));
    ASSERT_TRUE(writeFile(homeTrash() + "/info/report.txt.3.trashinfo", "[Trash Info]\nPath=/x\n"));

    QList<QByteArray> names;
    for (const char* dir : {"one", "two", "three"}) {
        const auto r = trash().moveToTrash(path(dir) + "/report.txt");
        ASSERT_TRUE(r.moved());
        names << r.trashedPath.mid(r.trashedPath.lastIndexOf('/') + 1);
        EXPECT_EQ(readFile(r.trashedPath), dir);
    }
    EXPECT_EQ(names, (QList<QByteArray>{"report.txt", "report.txt.4", "report.txt.5"}));
    EXPECT_EQ(readFile(homeTrash() + "/files/report.txt.2"), "older item");
    EXPECT_EQ(readFile(homeTrash() + "/info/report.txt.3.trashinfo"), "[Trash Info]\nPath=/x\n");
    // The failed claim on "report.txt.2" left no info file of ours behind.
    EXPECT_EQ(namesIn(homeTrash() + "/info"),
              (QList<QByteArray>{"report.txt.3.trashinfo", "report.txt.4.trashinfo", "report.txt.5.trashinfo",
                                 "report.txt.trashinfo"}));
}

TEST_F(TrashTest, OddNamesKeepTheirBytesInTheRecordedPath)
{
    const QByteArray longName(255, 'n');
    QByteArray umlauts;
    for (int i = 0; i < 127; ++i)
        umlauts += "\xC3\xA4"; // 254 bytes of "ä"
    const QList<QByteArray> names{"\xFF\xFE-not-utf8", "line\nbreak", "tab\tand #hash?", longName, umlauts};

    ASSERT_TRUE(makeDir(path("a")));
    ASSERT_TRUE(makeDir(path("b")));
    QList<QByteArray> trashNames;
    for (const QByteArray& dir : {QByteArray("a"), QByteArray("b")}) {
        for (const QByteArray& name : names) {
            const QByteArray original = path(dir) + '/' + name;
            ASSERT_TRUE(writeFile(original, name));
            const auto r = trash().moveToTrash(original);
            ASSERT_TRUE(r.moved()) << int(r.problem) << " " << r.error;
            const QByteArray trashName = r.trashedPath.mid(r.trashedPath.lastIndexOf('/') + 1);
            EXPECT_LE(trashName.size() + 10, 255);
            if (isValidUtf8(name)) {
                EXPECT_TRUE(isValidUtf8(trashName)) << "cut inside a character";
            }
            EXPECT_EQ(readFile(r.trashedPath), name);
            const QByteArray info = readFile(r.infoPath);
            // Plain ASCII lines only: a newline in a name must not start a line of its own.
            EXPECT_EQ(info.count('\n'), 3) << info.constData();
            EXPECT_TRUE(std::all_of(info.begin(), info.end(), [](char c) { return c == '\n' || (c >= 0x20 && c < 0x7F); }));
            trashNames << trashName;
        }
    }
    // Every one of the ten has its own name in the trash, and its original path exactly.
    EXPECT_EQ(QSet<QByteArray>(trashNames.begin(), trashNames.end()).size(), 10);
    QSet<QByteArray> originals;
    for (const auto& e : FreedesktopTrash::entries(homeTrash()))
        originals << e.originalPath;
    for (const QByteArray& dir : {QByteArray("a"), QByteArray("b")})
        for (const QByteArray& name : names)
            EXPECT_TRUE(originals.contains(path(dir) + '/' + name)) << name.toPercentEncoding().constData();
}

TEST(FreedesktopTrashPath, EncodingRoundTripsEveryByte)
{
    QByteArray all;
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    const QByteArray encoded = FreedesktopTrash::encodePath(all);
    for (const char c : encoded)
        EXPECT_TRUE(QByteArrayView("%/-_.~").contains(c) || std::isalnum(static_cast<unsigned char>(c))) << c;
    EXPECT_EQ(FreedesktopTrash::decodePath(encoded), all);
    EXPECT_EQ(FreedesktopTrash::encodePath("/home/ä b"), "/home/%C3%A4%20b");
    EXPECT_EQ(FreedesktopTrash::decodePath("/a%2fb%41"), QByteArray("/a/bA"));
    for (const char* bad : {"/a%", "/a%4", "/a%G1"})
        EXPECT_FALSE(FreedesktopTrash::decodePath(bad)) << bad;
}

TEST(FreedesktopTrashPath, TrashFoldersAreRecognisedByTheirPath)
{
    const QByteArray home = "/home/ann/.local/share/Trash";
    // A trash folder itself is a trash path but not inside a Trash.
    const struct {
        const char* path;
        bool trashPath;
        bool inside;
    } cases[] = {
        {"/home/ann/.local/share/Trash", true, false},
        {"/home/ann/.local/share/Trash/files/x", true, true},
        {"/home/ann/.local/share/Trash/info", true, true},
        {"/media/usb/.Trash-1000", true, false},
        {"/media/usb/.Trash-1000/", true, false},
        {"/media/usb/.Trash-1000/files/photo.jpg", true, true},
        {"/media/usb/.Trash", true, false},
        {"/media/usb/.Trash/1000/files/a", true, true},
        {"/home/ann/.Trash/old", true, true},
        {"/home/ann/.local/share/Trashcan", false, false},
        {"/home/ann/.local/share", false, false},
        {"/media/usb/.Trash-", false, false},
        {"/media/usb/.Trash-abc/x", false, false},
        {"/media/usb/Trash-1000", false, false},
        {"/home/ann/projects/.Trashy/x", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FreedesktopTrash::isTrashPath(QByteArray(c.path), home), c.trashPath) << c.path;
        EXPECT_EQ(TrashPlaces::isInTrash(QByteArray(c.path), home), c.inside) << c.path;
    }
}

TEST_F(TrashTest, RefusesWhatItMustNotMoveAndLeavesNoTraces)
{
    ASSERT_TRUE(makeDir(path("xdg")));
    ASSERT_TRUE(makeDir(homeTrash()));
    ASSERT_TRUE(makeDir(homeTrash() + "/files"));
    ASSERT_TRUE(makeDir(homeTrash() + "/info"));
    ASSERT_TRUE(writeFile(homeTrash() + "/files/earlier", "x"));
    ASSERT_TRUE(makeDir(path(".Trash-4242")));
    ASSERT_TRUE(makeDir(path("shared")));
    ASSERT_TRUE(makeDir(path("shared/.Trash")));
    ASSERT_TRUE(writeFile(path("shared/.Trash/item"), "x"));
    ASSERT_TRUE(writeFile(path("changed"), "now different"));
    ASSERT_TRUE(writeFile(path("target"), "pointed at"));
    ASSERT_TRUE(::symlink(path("target").constData(), path("link").constData()) == 0);
    struct stat st;
    const ExpectedFile seen = *ExpectedFile::capture(path("changed"));
    ExpectedFile otherFile = seen, grown = seen, folder = seen;
    otherFile.identity.inode += 1;
    *grown.allocatedSize += 4096;
    folder.type = ExpectedFile::Type::folder;

    const struct {
        QByteArray item;
        std::optional<ExpectedFile> expected;
        Problem problem;
    } cases[] = {
        {path("vanished"), std::nullopt, Problem::notFound},
        {path("no/such/folder/x"), std::nullopt, Problem::notFound},
        {homeTrash(), std::nullopt, Problem::insideTrash},
        {homeTrash() + "/files", std::nullopt, Problem::insideTrash},
        {homeTrash() + "/files/earlier", std::nullopt, Problem::insideTrash},
        {homeTrash() + "/info", std::nullopt, Problem::insideTrash},
        {path("xdg"), std::nullopt, Problem::insideTrash},
        {path(".Trash-4242"), std::nullopt, Problem::insideTrash},
        {path("shared/.Trash/item"), std::nullopt, Problem::insideTrash},
        {path("changed"), otherFile, Problem::notSameFile},
        {path("changed"), grown, Problem::notSameFile},
        {path("changed"), folder, Problem::notSameFile},
        {"relative/path", std::nullopt, Problem::moveFailed},
        {path("a/../changed"), std::nullopt, Problem::moveFailed},
        {"/", std::nullopt, Problem::moveFailed},
    };
    for (const auto& c : cases) {
        const auto r = trash().moveToTrash(c.item, c.expected ? &*c.expected : nullptr);
        EXPECT_EQ(r.problem, c.problem) << c.item.constData();
        EXPECT_TRUE(r.trashedPath.isEmpty());
    }
    // The caller's last word sees the real path and can still refuse.
    QByteArray asked;
    EXPECT_EQ(trash().moveToTrash(path("changed"), nullptr,
                                  [&](const ExpectedFile& now) { asked = now.place; return false; }).problem,
              Problem::vetoed);
    EXPECT_EQ(asked, path("changed"));

    EXPECT_TRUE(exists(homeTrash() + "/files/earlier"));
    EXPECT_TRUE(exists(path("changed")));
    EXPECT_TRUE(exists(path("shared/.Trash/item")));
    EXPECT_EQ(namesIn(homeTrash() + "/info"), QList<QByteArray>{});
    EXPECT_EQ(namesIn(homeTrash() + "/files"), QList<QByteArray>{"earlier"});

    // The link itself goes, never what it points to.
    const auto link = trash().moveToTrash(path("link"));
    ASSERT_TRUE(link.moved());
    EXPECT_EQ(readFile(path("target")), "pointed at");
    EXPECT_EQ(::lstat(link.trashedPath.constData(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(TrashTest, TheExpectedFileIsMovedWhenItIsStillThere)
{
    ASSERT_TRUE(writeFile(path("file"), QByteArray(10000, 'x')));
    ASSERT_TRUE(makeDir(path("dir")));
    const ExpectedFile file = *ExpectedFile::capture(path("file"));
    ExpectedFile dir = *ExpectedFile::capture(path("dir"));
    EXPECT_TRUE(trash().moveToTrash(path("file"), &file).moved());
    // A folder's size and dates change with what it holds; only what it is counts.
    dir.allocatedSize = 123456789;
    dir.modified = Date(1.0);
    ASSERT_TRUE(writeFile(path("dir/new"), "x"));
    EXPECT_TRUE(trash().moveToTrash(path("dir"), &dir).moved());
}

// Between the last look and the rename another file takes the item's name: the rename moves
// that one, sees it in the Trash, puts it back and fails. Without the no-replace rename an entry
// that appears in the Trash meanwhile is never replaced.
TEST_F(TrashTest, ARaceAtTheRenameNeverMovesOrReplacesAnythingElse)
{
    const struct {
        const char* name;
        bool noReplaceRename;
    } modes[] = {{"no-replace rename", true}, {"plain rename", false}};
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.name);
        ASSERT_TRUE(makeDir(path("work")));
        ASSERT_TRUE(writeFile(path("work/report.txt"), "scanned"));
        ASSERT_TRUE(writeFile(path("stranger"), "someone else's"));
        // The scanned file lives on under another name, so the test can see it is untouched.
        ASSERT_EQ(::link(path("work/report.txt").constData(), path("scanned-link").constData()), 0);
        const ExpectedFile seen = *ExpectedFile::capture(path("work/report.txt"));

        FreedesktopTrash::Environment env(homeTrash(), ::geteuid(), [] { return kNow; });
        env.noReplaceRename = mode.noReplaceRename;
        env.beforeRename = [&] { ASSERT_EQ(::rename(path("stranger").constData(), path("work/report.txt").constData()), 0); };
        const auto r = FreedesktopTrash(env).moveToTrash(path("work/report.txt"), &seen);
        EXPECT_EQ(r.problem, Problem::notSameFile);
        EXPECT_EQ(r.difference, ExpectedFile::Difference::replaced);
        EXPECT_TRUE(r.strayInTrash.isEmpty());
        EXPECT_EQ(readFile(path("work/report.txt")), "someone else's");
        EXPECT_EQ(readFile(path("scanned-link")), "scanned");
        EXPECT_EQ(namesIn(homeTrash() + "/files"), QList<QByteArray>{});
        EXPECT_EQ(namesIn(homeTrash() + "/info"), QList<QByteArray>{});
        removeTree(path("work"));
        ::rmdir(path("work").constData());
        ::unlink(path("scanned-link").constData());
    }

    // An entry that appears in files/ under the item's name after the info file claimed it.
    for (const bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "a folder" : "a file");
        ASSERT_TRUE(makeDir(path("work")));
        if (folder)
            ASSERT_TRUE(makeDir(path("work/report.txt")));
        else
            ASSERT_TRUE(writeFile(path("work/report.txt"), "scanned"));
        FreedesktopTrash::Environment env(homeTrash(), ::geteuid(), [] { return kNow; });
        env.noReplaceRename = false;
        env.beforeRename = [&] { ASSERT_TRUE(makeDir(homeTrash() + "/files/report.txt")); };
        const auto r = FreedesktopTrash(env).moveToTrash(path("work/report.txt"));
        ASSERT_TRUE(r.moved());
        EXPECT_EQ(r.trashedPath, homeTrash() + "/files/report.txt.2");
        EXPECT_EQ(namesIn(homeTrash() + "/info"), QList<QByteArray>{"report.txt.2.trashinfo"});
        struct stat st;
        ASSERT_EQ(::lstat((homeTrash() + "/files/report.txt").constData(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode)); // the stranger's entry, untouched
        removeTree(homeTrash());
        removeTree(path("work"));
    }
}

TEST_F(TrashTest, AReadOnlyFolderKeepsItsItemAndNoInfoFileRemains)
{
    ASSERT_TRUE(makeDir(path("locked")));
    ASSERT_TRUE(writeFile(path("locked/file"), "stay"));
    std::optional<ScratchVolume> readOnly;
    if (::geteuid() == 0) {
        // Root ignores permissions: a read-only bind mount stands in.
        ASSERT_EQ(::mount(path("locked").constData(), path("locked").constData(), nullptr, MS_BIND, nullptr), 0);
        ASSERT_EQ(::mount(nullptr, path("locked").constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0);
    } else {
        ASSERT_EQ(::chmod(path("locked").constData(), 0555), 0);
    }
    const auto r = trash().moveToTrash(path("locked/file"));
    if (::geteuid() == 0)
        ::umount2(path("locked").constData(), MNT_DETACH);
    else
        ::chmod(path("locked").constData(), 0755);

    EXPECT_FALSE(r.moved());
    EXPECT_EQ(readFile(path("locked/file")), "stay");
    EXPECT_EQ(namesIn(homeTrash() + "/info"), QList<QByteArray>{});
    EXPECT_EQ(namesIn(homeTrash() + "/files"), QList<QByteArray>{});
}

TEST_F(TrashTest, OnAnotherFileSystemTheVolumesOwnTrashIsUsedOnlyWhenItIsSafe)
{
    const QByteArray uid = QByteArray::number(::geteuid());
    const QByteArray own = ".Trash-" + uid;
    struct Case {
        const char* name;
        std::function<void(const QByteArray& volume)> prepare;
        QByteArray expectedRoot; // relative to the volume; empty: refused
    };
    const QList<Case> cases{
        {"no trash yet: one of our own is made", [](const QByteArray&) {}, own},
        {"shared sticky .Trash", [](const QByteArray& v) { makeDir(v + "/.Trash", 01777); }, ".Trash/" + uid},
        {"shared .Trash without the sticky bit", [](const QByteArray& v) { makeDir(v + "/.Trash", 0777); }, own},
        {"shared .Trash as a link",
         [](const QByteArray& v) {
             makeDir(v + "/elsewhere", 01777);
             ::symlink("elsewhere", (v + "/.Trash").constData());
         },
         own},
        {"shared .Trash with a per-user folder of someone else",
         [&](const QByteArray& v) {
             makeDir(v + "/.Trash", 01777);
             makeDir(v + "/.Trash/" + uid, 0700);
             ::chown((v + "/.Trash/" + uid).constData(), 4242, 4242);
         },
         own},
        {"our trash made by someone else",
         [&](const QByteArray& v) {
             makeDir(v + '/' + own, 0700);
             ::chown((v + '/' + own).constData(), 4242, 4242);
         },
         {}},
        {"our trash writable by others", [&](const QByteArray& v) { makeDir(v + '/' + own, 0777); ::chmod((v + '/' + own).constData(), 0777); }, {}},
        {"our trash as a link",
         [&](const QByteArray& v) {
             makeDir(v + "/decoy", 0700);
             ::symlink("decoy", (v + '/' + own).constData());
         },
         {}},
        {"our trash with files/ as a link",
         [&](const QByteArray& v) {
             makeDir(v + '/' + own, 0700);
             makeDir(v + "/decoy", 0700);
             ::symlink("../decoy", (v + '/' + own + "/files").constData());
         },
         {}},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray volume = path("vol" + QByteArray::number(index++));
        ScratchVolume mount(volume);
        SKIP_UNLESS_MOUNTED(mount);
        c.prepare(volume);
        ASSERT_TRUE(makeDir(volume + "/sub"));
        ASSERT_TRUE(writeFile(volume + "/sub/f ü", "data"));

        const auto r = trash().moveToTrash(volume + "/sub/f ü");
        if (c.expectedRoot.isEmpty()) {
            EXPECT_EQ(r.problem, Problem::noUsableTrash);
            EXPECT_EQ(readFile(volume + "/sub/f ü"), "data");
            EXPECT_FALSE(exists(volume + "/decoy/f ü"));
        } else {
            ASSERT_TRUE(r.moved()) << int(r.problem) << " " << r.error;
            const QByteArray root = volume + '/' + c.expectedRoot;
            EXPECT_EQ(r.trashedPath, root + "/files/f ü");
            EXPECT_EQ(readFile(r.infoPath), "[Trash Info]\nPath=sub/f%20%C3%BC\nDeletionDate=" + localDate(kNow) + '\n');
            EXPECT_EQ(modeOf(root), 0700u);
            const auto listed = FreedesktopTrash::entries(root);
            ASSERT_EQ(listed.size(), 1u);
            EXPECT_EQ(listed[0].originalPath, volume + "/sub/f ü");
        }
        // Never the home trash, which lies on another file system.
        EXPECT_FALSE(exists(homeTrash()));
    }
}

TEST_F(TrashTest, AVolumeWhereNoTrashCanBeMadeRefusesInsteadOfCopying)
{
    const QByteArray volume = path("ro");
    {
        ScratchVolume writable(volume);
        SKIP_UNLESS_MOUNTED(writable);
        ASSERT_TRUE(writeFile(volume + "/f", "data"));
        ASSERT_EQ(::mount(nullptr, volume.constData(), nullptr, MS_REMOUNT | MS_RDONLY, "size=8m"), 0);
        const auto r = trash().moveToTrash(volume + "/f");
        EXPECT_EQ(r.problem, Problem::noUsableTrash);
        EXPECT_EQ(r.error, EROFS);
        EXPECT_EQ(readFile(volume + "/f"), "data");
    }
    EXPECT_FALSE(exists(homeTrash() + "/files/f"));
}

#include "TrashFixture.h"
#include "platform/trash/TrashPlaces.h"

#include <QDateTime>
#include <QMap>
#include <QSet>
#include <QStringDecoder>
#include <algorithm>
#include <functional>
#include <tuple>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <time.h>

using namespace drovenkel;
using namespace drovenkel::testing;
using Problem = FreedesktopTrash::Problem;
using PutBack = FreedesktopTrash::Result::PutBack;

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
// that one and sees it in the Trash. Where the rename can refuse to replace, it goes back to its
// place and the move fails; where it cannot, nothing goes back: the stranger's file stays in the
// Trash with its info file, and the result says where. Nothing is replaced either way.
TEST_F(TrashTest, ARaceAtTheRenameNeverMovesOrReplacesAnythingElse)
{
    for (const bool noReplaceRename : {true, false}) {
        SCOPED_TRACE(noReplaceRename ? "no-replace rename" : "plain rename, names with a random part");
        ASSERT_TRUE(makeDir(path("work")));
        ASSERT_TRUE(writeFile(path("work/report.txt"), "scanned"));
        ASSERT_TRUE(writeFile(path("stranger"), "someone else's"));
        // The scanned file lives on under another name, so the test can see it is untouched.
        ASSERT_EQ(::link(path("work/report.txt").constData(), path("scanned-link").constData()), 0);
        const ExpectedFile seen = *ExpectedFile::capture(path("work/report.txt"));

        FreedesktopTrash::Environment env = trashEnvironment(homeTrash());
        env.noReplaceRename = noReplaceRename;
        env.beforeRename = [&] { ASSERT_EQ(::rename(path("stranger").constData(), path("work/report.txt").constData()), 0); };
        const auto r = FreedesktopTrash(env).moveToTrash(path("work/report.txt"), &seen);
        EXPECT_EQ(r.problem, Problem::notSameFile);
        EXPECT_EQ(r.difference, ExpectedFile::Difference::replaced);
        EXPECT_EQ(readFile(path("scanned-link")), "scanned");
        if (noReplaceRename) {
            EXPECT_EQ(r.putBack, PutBack::done);
            EXPECT_TRUE(r.strayInTrash.isEmpty());
            EXPECT_EQ(readFile(path("work/report.txt")), "someone else's");
            EXPECT_EQ(namesIn(homeTrash() + "/files"), QList<QByteArray>{});
            EXPECT_EQ(namesIn(homeTrash() + "/info"), QList<QByteArray>{});
        } else {
            EXPECT_EQ(r.putBack, PutBack::failed);
            EXPECT_EQ(r.putBackProblem, Problem::noPutBackHere);
            EXPECT_FALSE(exists(path("work/report.txt")));
            EXPECT_EQ(readFile(r.strayInTrash), "someone else's");
            const auto listed = FreedesktopTrash::entries(homeTrash());
            ASSERT_EQ(listed.size(), 1u);
            EXPECT_EQ(listed[0].trashedPath, r.strayInTrash);
            EXPECT_EQ(listed[0].originalPath, path("work/report.txt"));
        }
        removeTree(homeTrash());
        removeTree(path("work"));
        ::rmdir(path("work").constData());
        ::unlink(path("scanned-link").constData());
    }

    // An entry that appears in files/ under the name tried after the info file claimed it is
    // never replaced: the item takes the next name.
    for (const bool noReplaceRename : {true, false})
        for (const bool folder : {false, true}) {
            SCOPED_TRACE(std::string(folder ? "a folder" : "a file") + (noReplaceRename ? ", its own name" : ", a random name"));
            ASSERT_TRUE(makeDir(path("work")));
            if (folder)
                ASSERT_TRUE(makeDir(path("work/report.txt")));
            else
                ASSERT_TRUE(writeFile(path("work/report.txt"), "scanned"));
            FreedesktopTrash::Environment env = trashEnvironment(homeTrash());
            env.noReplaceRename = noReplaceRename;
            QByteArray taken;
            env.beforeRename = [&] {
                if (!taken.isEmpty())
                    return;
                const QList<QByteArray> infos = namesIn(homeTrash() + "/info");
                ASSERT_EQ(infos.size(), 1);
                taken = infos[0].chopped(int(strlen(".trashinfo")));
                ASSERT_TRUE(makeDir(homeTrash() + "/files/" + taken));
            };
            const auto r = FreedesktopTrash(env).moveToTrash(path("work/report.txt"));
            ASSERT_TRUE(r.moved());
            ASSERT_TRUE(taken.startsWith("report.txt"));
            EXPECT_NE(r.trashedPath, homeTrash() + "/files/" + taken);
            if (noReplaceRename) {
                EXPECT_EQ(r.trashedPath, homeTrash() + "/files/report.txt.2");
            }
            const auto listed = FreedesktopTrash::entries(homeTrash());
            ASSERT_EQ(listed.size(), 1u);
            EXPECT_EQ(listed[0].trashedPath, r.trashedPath);
            struct stat st;
            ASSERT_EQ(::lstat((homeTrash() + "/files/" + taken).constData(), &st), 0);
            EXPECT_TRUE(S_ISDIR(st.st_mode)); // the stranger's entry, untouched
            EXPECT_EQ(namesIn(homeTrash() + "/files/" + taken), QList<QByteArray>{});
            removeTree(homeTrash());
            removeTree(path("work"));
        }
}

// Where the drive's rename cannot refuse to replace, each name in files/ is the item's own name
// with a random part of 64 bits; its info file holds it.
TEST_F(TrashTest, WithoutTheNoReplaceRenameEachNameCarriesARandomPart)
{
    ASSERT_TRUE(makeDir(path("work")));
    FreedesktopTrash::Environment env = trashEnvironment(homeTrash());
    env.noReplaceRename = false;
    const FreedesktopTrash t(env);
    QSet<QByteArray> names;
    for (const QByteArray& name : {QByteArray("report.txt"), QByteArray("report.txt"), QByteArray(250, 'n')}) {
        ASSERT_TRUE(writeFile(path("work/" + name), "x"));
        const auto r = t.moveToTrash(path("work/" + name));
        ASSERT_TRUE(r.moved());
        const QByteArray inTrash = r.trashedPath.mid(r.trashedPath.lastIndexOf('/') + 1);
        // Cut to leave room for the suffix and for ".trashinfo".
        EXPECT_LE(inTrash.size() + qsizetype(strlen(".trashinfo")), 255);
        const qsizetype dot = inTrash.lastIndexOf('.');
        EXPECT_TRUE(name.startsWith(inTrash.left(dot))) << inTrash.constData();
        EXPECT_EQ(inTrash.size() - dot - 1, 16) << inTrash.constData();
        bool hex = false;
        inTrash.mid(dot + 1).toULongLong(&hex, 16);
        EXPECT_TRUE(hex) << inTrash.constData();
        EXPECT_TRUE(exists(r.infoPath));
        names << inTrash;
    }
    EXPECT_EQ(names.size(), 3);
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
        // Run once the Trash folder, read as writable by others, is held, before the drive is asked
        // whether it keeps modes.
        std::function<void(const QByteArray& volume)> beforeModeProbe = {};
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
        // Someone who may write the drive's top folder swaps the Trash folder for a link to a folder
        // of the user's as the drive is asked whether it keeps modes: the probe acts on the folder
        // held, which keeps its mode 0777 and is refused, and the linked folder keeps its own.
        {"our trash writable by others, swapped for a link before the probe",
         [&](const QByteArray& v) {
             makeDir(v + '/' + own, 0777);
             ::chmod((v + '/' + own).constData(), 0777);
             makeDir(v + "/decoy", 0755);
         },
         {},
         [&](const QByteArray& v) {
             ASSERT_EQ(::rename((v + '/' + own).constData(), (v + "/held").constData()), 0);
             ASSERT_EQ(::symlink("decoy", (v + '/' + own).constData()), 0);
         }},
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

        auto env = trashEnvironment(homeTrash());
        bool probed = false;
        env.beforeModeProbe = [&] {
            probed = true;
            if (c.beforeModeProbe)
                c.beforeModeProbe(volume);
        };
        const auto r = FreedesktopTrash(env).moveToTrash(volume + "/sub/f ü");
        if (c.beforeModeProbe) {
            EXPECT_TRUE(probed);
            EXPECT_EQ(modeOf(volume + "/decoy"), 0755u);
            EXPECT_EQ(modeOf(volume + "/held"), 0777u);
        }
        if (c.expectedRoot.isEmpty()) {
            EXPECT_EQ(r.problem, Problem::noUsableTrash);
            EXPECT_EQ(readFile(volume + "/sub/f ü"), "data");
            EXPECT_FALSE(exists(volume + "/decoy/f ü"));
            EXPECT_FALSE(exists(volume + "/decoy/files"));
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

namespace {

bool setModified(const QByteArray& path, const struct timespec& when)
{
    const struct timespec times[2] = {{0, UTIME_OMIT}, when};
    return ::utimensat(AT_FDCWD, path.constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

struct timespec modifiedOf(const QByteArray& path)
{
    struct stat st;
    ::lstat(path.constData(), &st);
    return st.st_mtim;
}

// Waits until the clock that stamps files has moved past the file's change time, so that the
// next change of the file shows in it.
void letTheChangeTimeTick(const QByteArray& path)
{
    struct stat st;
    ASSERT_EQ(::lstat(path.constData(), &st), 0);
    struct timespec now;
    do {
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    } while (now.tv_sec < st.st_ctim.tv_sec || (now.tv_sec == st.st_ctim.tv_sec && now.tv_nsec <= st.st_ctim.tv_nsec));
}

} // namespace

// A file written to while it moves stays where it was: an edit before the rename shows in its
// full identity (the change time too), one at the rename in what landed in the Trash.
TEST_F(TrashTest, AFileEditedAsItMovesStaysWhereItWas)
{
    const QByteArray grown(200 * 1024, 'g');
    const struct {
        const char* name;
        bool atTheRename; // else while its info file is written and flushed
        std::function<void(const QByteArray&)> edit;
    } cases[] = {
        {"grown from 4 KiB to 200 KiB", false, [&](const QByteArray& p) { ASSERT_TRUE(writeFile(p, grown)); }},
        {"rewritten in place with its time put back", false,
         [&](const QByteArray& p) {
             const auto was = modifiedOf(p);
             letTheChangeTimeTick(p);
             ASSERT_TRUE(writeFile(p, QByteArray(4096, 'r')));
             ASSERT_TRUE(setModified(p, was));
         }},
        {"grown at the rename", true, [&](const QByteArray& p) { ASSERT_TRUE(writeFile(p, grown)); }},
        {"rewritten at the rename", true, [&](const QByteArray& p) {
             ASSERT_TRUE(writeFile(p, QByteArray(4096, 'r')));
             ASSERT_TRUE(setModified(p, {1, 0}));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(makeDir(path("work")));
        const QByteArray item = path("work/thesis.txt");
        ASSERT_TRUE(writeFile(item, QByteArray(4096, 'o')));
        // The file system's clock may not tick between the write and the edit.
        ASSERT_TRUE(setModified(item, {1000, 0}));
        const ExpectedFile seen = *ExpectedFile::capture(item);

        FreedesktopTrash::Environment env = trashEnvironment(homeTrash());
        if (c.atTheRename)
            env.beforeRename = [&] { c.edit(item); };
        const auto r = FreedesktopTrash(env).moveToTrash(item, &seen, [&](const ExpectedFile&) {
            if (!c.atTheRename)
                c.edit(item);
            return true;
        });
        EXPECT_EQ(r.problem, Problem::notSameFile);
        EXPECT_EQ(r.difference, ExpectedFile::Difference::edited);
        EXPECT_TRUE(r.strayInTrash.isEmpty());
        EXPECT_NE(readFile(item), QByteArray(4096, 'o'));
        EXPECT_EQ(namesIn(homeTrash() + "/files"), QList<QByteArray>{});
        EXPECT_EQ(namesIn(homeTrash() + "/info"), QList<QByteArray>{});
        removeTree(homeTrash());
        removeTree(path("work"));
    }
}

// A drive mounted inside a folder after its last look goes along with the rename: the folder
// is put back at once, since emptying the Trash would empty that drive.
TEST_F(TrashTest, AFolderWithADriveMountedInsideAsItMovesIsPutBack)
{
    {
        ScratchVolume probe(path("probe"));
        SKIP_UNLESS_MOUNTED(probe);
    }
    for (const char* innerName : {"card", "deeper/card"}) {
        const QByteArray inner(innerName);
        SCOPED_TRACE(innerName);
        ASSERT_TRUE(makeDir(path("work")));
        ASSERT_TRUE(makeDir(path("work/photos")));
        ASSERT_TRUE(makeDir(path("work/photos/deeper")));
        ASSERT_TRUE(makeDir(path("work/photos/" + inner)));
        const ExpectedFile seen = *ExpectedFile::capture(path("work/photos"));
        std::optional<ScratchVolume> card;
        FreedesktopTrash::Environment env = trashEnvironment(homeTrash());
        env.beforeRename = [&] {
            card.emplace(path("work/photos/" + inner));
            ASSERT_TRUE(writeFile(path("work/photos/" + inner + "/IMG_0001.JPG"), "on the card"));
        };
        const auto r = FreedesktopTrash(env).moveToTrash(path("work/photos"), &seen);
        if (r.moved()) // without the fix: take the drive out of the Trash again
            ::umount2((r.trashedPath + '/' + inner).constData(), MNT_DETACH);
        ASSERT_TRUE(card && card->mounted());
        EXPECT_EQ(r.problem, Problem::mountInside);
        EXPECT_EQ(readFile(path("work/photos/" + inner + "/IMG_0001.JPG")), "on the card");
        EXPECT_EQ(namesIn(homeTrash() + "/files"), QList<QByteArray>{});
        EXPECT_EQ(namesIn(homeTrash() + "/info"), QList<QByteArray>{});
        card.reset();
        removeTree(homeTrash());
        removeTree(path("work"));
    }
}

// A path the batch under way does not list moves with an info file of its own, noted as the
// batch's are; a batch of no paths at all leaves every move to its own notes.
TEST_F(TrashTest, APathNoBatchListsMovesWithItsOwnInfoFile)
{
    for (const bool batchOfNothing : {true, false}) {
        SCOPED_TRACE(batchOfNothing ? "a batch of no paths" : "a batch of other paths");
        ASSERT_TRUE(makeDir(path("work")));
        ASSERT_TRUE(writeFile(path("work/listed"), "listed") && writeFile(path("work/unlisted"), "unlisted"));
        const FreedesktopTrash t = trash();
        const auto batch = t.prepare(batchOfNothing ? std::vector<QByteArray>() : std::vector<QByteArray>{path("work/listed")});
        const auto r = t.moveToTrash(path("work/unlisted"));
        ASSERT_TRUE(r.moved()) << int(r.problem) << " " << r.error;
        EXPECT_EQ(readFile(homeTrash() + "/files/unlisted"), "unlisted");
        EXPECT_TRUE(exists(homeTrash() + "/info/unlisted.trashinfo"));
        removeTree(homeTrash());
        removeTree(path("work"));
    }
}

// The folder of the last item is reused while its path still names it; when it moved and a
// link took its old name, the next item is judged and recorded where it really is now.
TEST_F(TrashTest, AnItemIsJudgedWhereItIsAfterItsFolderMoved)
{
    for (const bool prepared : {false, true}) {
        SCOPED_TRACE(prepared ? "info files written ahead" : "one by one");
        ASSERT_TRUE(makeDir(path("work")));
        ASSERT_TRUE(writeFile(path("work/a"), "a"));
        ASSERT_TRUE(writeFile(path("work/b"), "b"));
        const FreedesktopTrash t = trash();
        const auto batch = prepared ? t.prepare({path("work/a"), path("work/b")}) : FreedesktopTrash::Batch();
        ASSERT_TRUE(t.moveToTrash(path("work/a")).moved());
        ASSERT_EQ(::rename(path("work").constData(), path("moved").constData()), 0);
        ASSERT_EQ(::symlink(path("moved").constData(), path("work").constData()), 0);

        QByteArray judged;
        const auto r = t.moveToTrash(path("work/b"), nullptr, [&](const ExpectedFile& now) {
            judged = now.place;
            return true;
        });
        ASSERT_TRUE(r.moved());
        EXPECT_EQ(judged, path("moved/b"));
        QSet<QByteArray> originals;
        for (const auto& e : FreedesktopTrash::entries(homeTrash()))
            originals << e.originalPath;
        EXPECT_EQ(originals, (QSet<QByteArray>{path("work/a"), path("moved/b")}));
        EXPECT_EQ(namesIn(homeTrash() + "/info"), (QList<QByteArray>{"a.trashinfo", "b.trashinfo"}));
        removeTree(homeTrash());
        removeTree(path("moved"));
        ::unlink(path("work").constData());
    }
}

// Another kind of entry put in the item's place right before the rename is what moved: the move
// names the kind. It goes back where the rename can refuse to replace, and stays in the Trash with
// its info file where it cannot.
TEST_F(TrashTest, AnotherKindOfEntryInItsPlaceAtTheRenameIsNamed)
{
    for (const bool noReplaceRename : {true, false})
        for (const bool folder : {false, true}) {
            SCOPED_TRACE(std::string(folder ? "a folder swapped for a file" : "a file swapped for a folder")
                         + (noReplaceRename ? "" : ", a drive without the no-replace rename"));
            ASSERT_TRUE(makeDir(path("work")));
            const QByteArray item = path("work/report");
            if (folder)
                ASSERT_TRUE(makeDir(item));
            else
                ASSERT_TRUE(writeFile(item, "scanned"));
            FreedesktopTrash::Environment env = trashEnvironment(homeTrash());
            env.noReplaceRename = noReplaceRename;
            env.beforeRename = [&] {
                ASSERT_EQ(::rename(item.constData(), path("kept").constData()), 0);
                if (folder)
                    ASSERT_TRUE(writeFile(item, "someone else's"));
                else
                    ASSERT_TRUE(makeDir(item));
            };
            const auto r = FreedesktopTrash(env).moveToTrash(item);
            EXPECT_EQ(r.problem, Problem::notSameFile);
            EXPECT_EQ(r.difference, ExpectedFile::Difference::type);
            EXPECT_TRUE(exists(path("kept")));
            if (noReplaceRename) {
                EXPECT_TRUE(exists(item));
                EXPECT_EQ(namesIn(homeTrash() + "/files"), QList<QByteArray>{});
                EXPECT_EQ(namesIn(homeTrash() + "/info"), QList<QByteArray>{});
            } else {
                EXPECT_FALSE(exists(item));
                EXPECT_EQ(r.putBackProblem, Problem::noPutBackHere);
                const auto listed = FreedesktopTrash::entries(homeTrash());
                ASSERT_EQ(listed.size(), 1u);
                EXPECT_EQ(listed[0].trashedPath, r.strayInTrash);
                EXPECT_EQ(listed[0].originalPath, item);
            }
            removeTree(homeTrash());
            removeTree(path("work"));
            removeTree(path("kept"));
            ::rmdir(path("kept").constData());
            ::unlink(path("kept").constData());
        }
}

// A batch writes the info files of its items before the first move; what no move used is
// removed when it ends, and only while it is still the file the batch made. A leftover info
// file without an item (a crash between the flush and the moves) is read and stepped around.
TEST_F(TrashTest, ABatchWritesItsInfoFilesAheadAndLeavesNoneUnused)
{
    ASSERT_TRUE(makeDir(path("work")));
    ASSERT_TRUE(makeDir(path("work/folder")));
    for (const char* name : {"a", "b", "c", "d", "folder/inside"})
        ASSERT_TRUE(writeFile(path(QByteArray("work/") + name), name));
    // Left over from an earlier batch cut off by a crash.
    ASSERT_TRUE(makeDir(path("xdg")));
    ASSERT_TRUE(makeDir(homeTrash()));
    ASSERT_TRUE(makeDir(homeTrash() + "/info"));
    ASSERT_TRUE(writeFile(homeTrash() + "/info/a.trashinfo", "[Trash Info]\nPath=/elsewhere/a\nDeletionDate=2024-01-01T00:00:00\n"));

    const FreedesktopTrash t = trash();
    {
        const auto batch = t.prepare({path("work/a"), path("work/b"), path("work/c"), path("work/d"), path("work/folder"),
                                      path("work/folder/inside"), path("work/missing")});
        // One each for the items, none for what goes along with its folder or is not there.
        EXPECT_EQ(batch.unused(), 5u);
        QSet<QByteArray> written;
        for (const auto& e : FreedesktopTrash::entries(homeTrash()))
            written << e.originalPath;
        EXPECT_EQ(written, (QSet<QByteArray>{"/elsewhere/a", path("work/a"), path("work/b"), path("work/c"),
                                             path("work/d"), path("work/folder")}));

        // Someone takes the name claimed for b in files/; the move steps around it.
        ASSERT_TRUE(writeFile(homeTrash() + "/files/b", "someone else's"));
        // The info file claimed for c is replaced by another one: not ours to remove.
        ASSERT_TRUE(writeFile(homeTrash() + "/info/stranger", "[Trash Info]\nPath=/elsewhere/c\n"));
        ASSERT_EQ(::rename((homeTrash() + "/info/stranger").constData(), (homeTrash() + "/info/c.trashinfo").constData()), 0);

        const auto a = t.moveToTrash(path("work/a"));
        ASSERT_TRUE(a.moved());
        EXPECT_EQ(a.trashedPath, homeTrash() + "/files/a.2");
        const auto b = t.moveToTrash(path("work/b"));
        ASSERT_TRUE(b.moved());
        EXPECT_EQ(b.trashedPath, homeTrash() + "/files/b.2");
        EXPECT_TRUE(t.moveToTrash(path("work/folder")).moved());
        EXPECT_EQ(batch.unused(), 2u); // c and d
    }
    QMap<QByteArray, QByteArray> listed;
    for (const auto& e : FreedesktopTrash::entries(homeTrash()))
        listed[e.trashedPath.mid(e.trashedPath.lastIndexOf('/') + 1)] = e.originalPath;
    EXPECT_EQ(listed, (QMap<QByteArray, QByteArray>{{"a", "/elsewhere/a"},
                                                    {"a.2", path("work/a")},
                                                    {"b.2", path("work/b")},
                                                    {"c", "/elsewhere/c"},
                                                    {"folder", path("work/folder")}}));
    EXPECT_EQ(readFile(homeTrash() + "/files/b"), "someone else's");
    EXPECT_TRUE(exists(path("work/c")));
    EXPECT_TRUE(exists(path("work/d")));
}

// A long batch is written in runs while its first items move: a move waits for the run of its
// item, in any order, and every item ends up with the one info file that restores it. Items of
// one folder take their place from the first; what is missing, or another file system mounted
// in the folder, gets no claim.
TEST_F(TrashTest, ALongBatchIsWrittenAheadInRunsWhileItsItemsMove)
{
    ASSERT_TRUE(makeDir(path("a")));
    ASSERT_TRUE(makeDir(path("b")));
    std::vector<QByteArray> paths;
    for (int i = 0; i < 300; ++i) {
        const QByteArray name = "f-" + QByteArray::number(i);
        ASSERT_TRUE(writeFile(path("a/" + name), name));
        paths.push_back(path("a/" + name));
    }
    // The same name in another folder, and names that are not there, far beyond the first run.
    ASSERT_TRUE(writeFile(path("b/f-7"), "b"));
    paths.push_back(path("b/f-7"));
    paths.insert(paths.begin() + 150, path("a/missing"));
    paths.push_back(path("a/missing-too"));
    ScratchVolume volume(path("a/volume"));
    if (volume.mounted())
        paths.insert(paths.begin() + 200, path("a/volume"));

    const FreedesktopTrash t = trash();
    {
        const auto batch = t.prepare(paths);
        // Last first: it waits for its run. Names are claimed in the order of the list.
        const auto last = t.moveToTrash(path("b/f-7"));
        ASSERT_TRUE(last.moved()) << int(last.problem);
        EXPECT_EQ(last.trashedPath, homeTrash() + "/files/f-7.2");
        for (int i = 0; i < 300; ++i) {
            const auto r = t.moveToTrash(path("a/f-" + QByteArray::number(i)));
            ASSERT_TRUE(r.moved()) << i << " " << int(r.problem);
            EXPECT_EQ(readFile(r.trashedPath), "f-" + QByteArray::number(i));
        }
        EXPECT_EQ(batch.unused(), 0u);
        EXPECT_FALSE(exists(homeTrash() + "/info/volume.trashinfo"));
    }
    QMap<QByteArray, QByteArray> listed;
    for (const auto& e : FreedesktopTrash::entries(homeTrash()))
        listed[e.trashedPath.mid(e.trashedPath.lastIndexOf('/') + 1)] = e.originalPath;
    ASSERT_EQ(listed.size(), 301);
    EXPECT_EQ(listed["f-7"], path("a/f-7"));
    EXPECT_EQ(listed["f-7.2"], path("b/f-7"));
    EXPECT_EQ(listed["f-299"], path("a/f-299"));
    EXPECT_EQ(namesIn(homeTrash() + "/info").size(), 301);
}

// A batch that ends before all its items moved, or that another batch replaces while its info
// files are still being written, leaves the info files of what moved and nothing else.
TEST_F(TrashTest, ABatchCutShortLeavesOnlyTheInfoFilesOfWhatMoved)
{
    ASSERT_TRUE(makeDir(path("work")));
    std::vector<QByteArray> first, second;
    for (int i = 0; i < 900; ++i) {
        const QByteArray name = "f-" + QByteArray::number(i);
        ASSERT_TRUE(writeFile(path("work/" + name), name));
        (i < 600 ? first : second).push_back(path("work/" + name));
    }
    const FreedesktopTrash t = trash();
    {
        const auto batch = t.prepare(first);
        for (int i = 0; i < 10; ++i)
            ASSERT_TRUE(t.moveToTrash(first[size_t(i)]).moved());
        const auto replacing = t.prepare(second);
        ASSERT_TRUE(t.moveToTrash(second.back()).moved());
        // An item of the replaced batch moves with an info file of its own.
        ASSERT_TRUE(t.moveToTrash(first[599]).moved());
    }
    ASSERT_TRUE(t.moveToTrash(first[10]).moved());
    QSet<QByteArray> listed;
    for (const auto& e : FreedesktopTrash::entries(homeTrash()))
        listed << e.originalPath;
    QSet<QByteArray> moved{second.back(), first[599]};
    for (int i = 0; i <= 10; ++i)
        moved << first[size_t(i)];
    EXPECT_EQ(listed, moved);
    EXPECT_EQ(namesIn(homeTrash() + "/info").size(), moved.size());
    EXPECT_EQ(namesIn(homeTrash() + "/files").size(), moved.size());
}

// What the rename took and must go back, but whose name was taken meanwhile, stays in the Trash
// with the info file that restores it, and the result says so and where: something else that
// took the item's place, the user's own file edited as it moved, or a folder with a drive
// mounted inside it.
TEST_F(TrashTest, APutBackThatFailsSaysWhereTheItemIs)
{
    const struct {
        const char* name;
        bool folder;
        std::function<void(const QByteArray& item)> duringTheMove; // right before the rename
        bool nameTaken;                                              // right after it
        Problem problem;
        PutBack putBack;
        QByteArray inTheTrash; // what the Trash holds then (a file's content)
        bool noReplaceRename = true;
        bool unnamedFiles = true;
    } rows[] = {
        {"another file took its place, the name taken again", false,
         [&](const QByteArray& item) {
             ASSERT_TRUE(writeFile(path("stranger"), "someone else's"));
             ASSERT_EQ(::rename(path("stranger").constData(), item.constData()), 0);
         },
         true, Problem::notSameFile, PutBack::failed, "someone else's"},
        {"another file took its place and went back", false,
         [&](const QByteArray& item) {
             ASSERT_TRUE(writeFile(path("stranger"), "someone else's"));
             ASSERT_EQ(::rename(path("stranger").constData(), item.constData()), 0);
         },
         false, Problem::notSameFile, PutBack::done, {}},
        {"the user's file edited as it moved, its name taken", false,
         [&](const QByteArray& item) { ASSERT_TRUE(writeFile(item, QByteArray(100 * 1024, 'e'))); }, true,
         Problem::notSameFile, PutBack::failed, QByteArray(100 * 1024, 'e')},
        {"a drive mounted inside the folder, its name taken", true, {}, true, Problem::mountInside, PutBack::failed, {}},
        // Without unnamed files its name in the Trash carries a random part; it goes back all the same.
        {"the user's file edited as it moved, on a drive without unnamed files", false,
         [&](const QByteArray& item) { ASSERT_TRUE(writeFile(item, QByteArray(100 * 1024, 'e'))); }, false,
         Problem::notSameFile, PutBack::done, {}, true, false},
        // Without the no-replace rename nothing goes back, its place taken or not.
        {"the user's file edited as it moved, on a drive without the no-replace rename", false,
         [&](const QByteArray& item) { ASSERT_TRUE(writeFile(item, QByteArray(100 * 1024, 'e'))); }, false,
         Problem::notSameFile, PutBack::failed, QByteArray(100 * 1024, 'e'), false},
        {"a drive mounted inside the folder, on a drive without the no-replace rename", true, {}, false,
         Problem::mountInside, PutBack::failed, {}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(makeDir(path("work")));
        const QByteArray item = path("work/report");
        if (row.folder)
            ASSERT_TRUE(makeDir(item));
        else
            ASSERT_TRUE(writeFile(item, "scanned"));
        ASSERT_TRUE(setModified(item, {1000, 0}));
        const ExpectedFile seen = *ExpectedFile::capture(item);
        std::optional<ScratchVolume> card;
        FreedesktopTrash::Environment env = trashEnvironment(homeTrash());
        env.noReplaceRename = row.noReplaceRename;
        env.unnamedFiles = row.unnamedFiles;
        env.beforeRename = [&] {
            if (row.folder)
                card.emplace(item + "/card");
            else
                row.duringTheMove(item);
        };
        env.afterRename = [&] {
            if (row.nameTaken) {
                ASSERT_TRUE(writeFile(item, "new"));
            }
        };
        const auto r = FreedesktopTrash(env).moveToTrash(item, &seen);
        if (row.folder && !(card && card->mounted())) {
            removeTree(homeTrash());
            removeTree(path("work"));
            continue; // mounting a drive needs root
        }
        EXPECT_EQ(r.problem, row.problem);
        EXPECT_EQ(r.putBack, row.putBack);
        EXPECT_EQ(r.putBackProblem, row.noReplaceRename ? Problem::none : Problem::noPutBackHere);
        if (row.putBack == PutBack::failed) {
            if (row.noReplaceRename) {
                EXPECT_EQ(r.strayInTrash, homeTrash() + "/files/report");
            } else {
                EXPECT_TRUE(r.strayInTrash.startsWith(homeTrash() + "/files/report.")) << r.strayInTrash.constData();
            }
            if (!row.folder) {
                EXPECT_EQ(readFile(r.strayInTrash), row.inTheTrash);
            }
            const auto listed = FreedesktopTrash::entries(homeTrash());
            ASSERT_EQ(listed.size(), 1u);
            EXPECT_EQ(listed[0].trashedPath, r.strayInTrash);
            EXPECT_EQ(listed[0].originalPath, item);
            EXPECT_EQ(exists(item), row.nameTaken);
            if (row.nameTaken) {
                EXPECT_EQ(readFile(item), "new");
            }
        } else {
            EXPECT_TRUE(r.strayInTrash.isEmpty());
            EXPECT_EQ(namesIn(homeTrash() + "/files"), QList<QByteArray>{});
            EXPECT_EQ(namesIn(homeTrash() + "/info"), QList<QByteArray>{});
        }
        if (card && !r.strayInTrash.isEmpty())
            ::umount2((r.strayInTrash + "/card").constData(), MNT_DETACH);
        card.reset();
        removeTree(homeTrash());
        removeTree(path("work"));
    }
}

// An item counts as moved only into a Trash a viewer lists: its folder, files/ and info/ where
// they were opened. Moved away or swapped for a link before the rename, the Trash is opened
// again; after it, the item goes back. What was written into the folders that went is taken back.
TEST_F(TrashTest, AnItemGoesOnlyIntoATrashAViewerLists)
{
    const QByteArray aside = path("aside");
    const auto trashMovedAway = [&] { ASSERT_EQ(::rename(homeTrash().constData(), aside.constData()), 0); };
    const auto infoSwappedForALink = [&] {
        ASSERT_EQ(::rename((homeTrash() + "/info").constData(), aside.constData()), 0);
        ASSERT_EQ(::symlink(aside.constData(), (homeTrash() + "/info").constData()), 0);
    };
    // When: right before the rename, right after it, or while the info file (taken away by the
    // Trash emptied after the rename) is written again.
    enum class When { beforeRename, afterRename, infoWrittenAgain };
    const struct {
        const char* name;
        When when;
        std::function<void()> meanwhile;
        Problem first;  // the item the change came with
        Problem second; // the next one
    } rows[] = {
        {"the Trash moved away right after the rename", When::afterRename, trashMovedAway, Problem::noInfoFile,
         Problem::none},
        {"info/ swapped for a link right after the rename", When::afterRename, infoSwappedForALink, Problem::noInfoFile,
         Problem::noUsableTrash},
        {"the Trash moved away right before the rename", When::beforeRename, trashMovedAway, Problem::none, Problem::none},
        {"info/ swapped for a link right before the rename", When::beforeRename, infoSwappedForALink,
         Problem::noUsableTrash, Problem::noUsableTrash},
        {"the Trash moved away while the info file was written again", When::infoWrittenAgain, trashMovedAway,
         Problem::noInfoFile, Problem::none},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(makeDir(path("work")));
        const QByteArray first = path("work/first");
        const QByteArray second = path("work/second");
        ASSERT_TRUE(writeFile(first, "1") && writeFile(second, "2"));
        FreedesktopTrash::Environment env = trashEnvironment(homeTrash());
        bool done = false;
        const auto once = [&] {
            if (!std::exchange(done, true))
                row.meanwhile();
        };
        bool infoTaken = false;
        switch (row.when) {
        case When::beforeRename: env.beforeRename = once; break;
        case When::afterRename: env.afterRename = once; break;
        case When::infoWrittenAgain:
            env.afterRename = [&] {
                if (!std::exchange(infoTaken, true)) {
                    ASSERT_EQ(::unlink((homeTrash() + "/info/first.trashinfo").constData()), 0);
                }
            };
            env.infoFolderFlushFails = [&] {
                if (infoTaken)
                    once();
                return 0;
            };
            break;
        }
        const FreedesktopTrash t(env);
        std::vector<FreedesktopTrash::Result> results;
        {
            const auto batch = t.prepare({first, second});
            results.push_back(t.moveToTrash(first));
            results.push_back(t.moveToTrash(second));
        }
        const auto listed = FreedesktopTrash::entries(homeTrash());
        for (const auto& [r, expected, item] :
             {std::tuple{results[0], row.first, first}, std::tuple{results[1], row.second, second}}) {
            SCOPED_TRACE(item.constData());
            EXPECT_EQ(r.problem, expected);
            if (r.moved()) {
                EXPECT_TRUE(std::any_of(listed.begin(), listed.end(), [&](const auto& e) {
                    return e.trashedPath == r.trashedPath && e.originalPath == item;
                }));
            } else {
                EXPECT_TRUE(exists(item));
                EXPECT_NE(r.putBack, PutBack::failed);
            }
            if (expected == Problem::noInfoFile) {
                EXPECT_EQ(r.error, ENOENT);
            }
        }
        // Nothing of ours stays where no viewer looks.
        for (const char* folder : {"", "/info", "/files"})
            for (const QByteArray& name : namesIn(aside + folder))
                EXPECT_TRUE(name == "files" || name == "info") << folder << "/" << name.constData();
        removeTree(homeTrash());
        removeTree(aside);
        ::unlink(aside.constData());
        removeTree(path("work"));
    }
}

// Where the Trash lies on a FUSE file system, which a flush of the whole file system does not
// reach, info files are flushed one by one.
TEST_F(TrashTest, OnFuseTheInfoFilesAreFlushedOneByOne)
{
    ASSERT_TRUE(makeDir(path("work")));
    std::vector<QByteArray> paths;
    for (int i = 0; i < 40; ++i) {
        paths.push_back(path("work/f-" + QByteArray::number(i)));
        ASSERT_TRUE(writeFile(paths.back(), "x"));
    }
    for (const bool fuse : {false, true}) {
        SCOPED_TRACE(fuse ? "FUSE" : "a disk's own file system");
        FreedesktopTrash::Environment env = trashEnvironment(homeTrash());
        if (fuse)
            env.fileSystemType = [](int) { return 0x65735546L; };
        std::vector<std::pair<size_t, bool>> flushes;
        std::mutex lock;
        env.flushing = [&](size_t files, bool eachFile) {
            std::lock_guard guard(lock);
            flushes.emplace_back(files, eachFile);
        };
        const FreedesktopTrash t(env);
        {
            const auto batch = t.prepare(paths);
            ASSERT_EQ(batch.unused(), 40u);
        }
        // 16, then 24: more than a few, so the whole file system is flushed where that reaches the disk.
        EXPECT_EQ(flushes, (std::vector<std::pair<size_t, bool>>{{16, fuse}, {24, fuse}}));
        removeTree(homeTrash());
    }

    // A real FUSE file system, where there is one to mount: it has no unnamed files, but each name
    // carries a random part there, under which a part of our bytes is ours too: the info files are
    // written ahead and flushed one by one.
    const QByteArray fuseTrash = path("fuse/Trash");
    const FuseMount fuse(path("fuse-backing"), path("fuse"));
    if (!fuse.mounted())
        GTEST_SKIP() << "no FUSE file system to mount (bindfs)";
    ASSERT_TRUE(makeDir(path("fuse/work")));
    std::vector<QByteArray> onFuse;
    for (int i = 0; i < 20; ++i) {
        onFuse.push_back(path("fuse/work/f-" + QByteArray::number(i)));
        ASSERT_TRUE(writeFile(onFuse.back(), "x"));
    }
    FreedesktopTrash::Environment env = trashEnvironment(fuseTrash);
    std::vector<bool> each;
    env.flushing = [&](size_t, bool eachFile) { each.push_back(eachFile); };
    const FreedesktopTrash t(env);
    {
        const auto batch = t.prepare(onFuse);
        for (const QByteArray& p : onFuse) {
            EXPECT_TRUE(t.moveToTrash(p).moved());
        }
        EXPECT_EQ(batch.unused(), 0u);
    }
    EXPECT_EQ(each, (std::vector<bool>{true, true}));
    EXPECT_EQ(namesIn(fuseTrash + "/info").size(), 20);
    EXPECT_EQ(namesIn(fuseTrash + "/files").size(), 20);
}

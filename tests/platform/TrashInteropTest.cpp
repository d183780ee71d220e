// Other implementations of the Trash must understand what we move, and we theirs.

#include "TrashFixture.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <map>
#include <optional>
#include <set>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

class TrashInterop : public TrashTest {
protected:
    void SetUp() override
    {
        TrashTest::SetUp();
        ASSERT_TRUE(makeDir(path("home")));
    }

    // Runs a tool with this test's home and trash; its standard output, or none on failure.
    std::optional<QByteArray> run(const QString& tool, const QStringList& args, const QByteArray& input = {},
                                  const QByteArray& workingDir = {})
    {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            return std::nullopt;
        QByteArray error;
        auto out = runTrashTool(m_root, path("home"), path("xdg"), tool, args, input, workingDir, &error);
        if (!out)
            ADD_FAILURE() << tool.toStdString() << " failed: " << error.toStdString();
        return out;
    }

    FreedesktopTrash realClockTrash() const
    {
        FreedesktopTrash::Environment env = trashEnvironment(homeTrash());
        env.now = {};
        return FreedesktopTrash(env);
    }

    // The date trash-list shows for an info file of ours.
    static QByteArray listedDate(const QByteArray& infoPath)
    {
        const QByteArray info = readFile(infoPath);
        const qsizetype at = info.indexOf("DeletionDate=") + 13;
        return info.mid(at, 19).replace('T', ' ');
    }
};

#define REQUIRE_TOOL(name)                                                                               \
    if (QStandardPaths::findExecutable(QStringLiteral(name)).isEmpty())                                 \
    GTEST_SKIP() << name " is not installed (scripts/install-deps installs it)"

} // namespace

TEST_F(TrashInterop, TrashCliListsAndRestoresWhatWeMoved)
{
    REQUIRE_TOOL("trash-list");
    REQUIRE_TOOL("trash-restore");
    // A drive mounted outside this test whose Trash the tools cannot read (its info/ a file, as
    // when another program's Trash vanishes while they look at it) fails neither of them.
    QTemporaryDir elsewhere(QStringLiteral("/tmp/drovenkel-elsewhere-XXXXXX"));
    std::optional<ScratchVolume> other;
    if (elsewhere.isValid()) {
        const QByteArray at = QFile::encodeName(elsewhere.path());
        other.emplace(at);
        const QByteArray otherTrash = at + "/.Trash-" + QByteArray::number(::geteuid());
        if (other->mounted()) {
            ASSERT_TRUE(makeDir(otherTrash, 0700) && writeFile(otherTrash + "/info", ""));
        }
    }
    ASSERT_TRUE(makeDir(path("one")));
    ASSERT_TRUE(makeDir(path("two")));
    ASSERT_TRUE(makeDir(path("two/folder")));
    ASSERT_TRUE(writeFile(path("one/plain.txt"), "first"));
    ASSERT_TRUE(writeFile(path("two/plain.txt"), "second"));
    ASSERT_TRUE(writeFile(path("two/folder/inner ä #1.txt"), "inner"));

    QList<QPair<QByteArray, QByteArray>> moved; // original, info file
    // Two of them with their info files written ahead, as a clean-up request writes them.
    const FreedesktopTrash trash = realClockTrash();
    const auto batch = trash.prepare({path("one/plain.txt"), path("two/folder")});
    for (const QByteArray& item : {path("one/plain.txt"), path("two/plain.txt"), path("two/folder")}) {
        const auto r = trash.moveToTrash(item);
        ASSERT_TRUE(r.moved()) << item.constData();
        moved.append({item, r.infoPath});
    }

    const auto listing = run(QStringLiteral("trash-list"), {});
    ASSERT_TRUE(listing);
    for (const auto& [original, info] : moved)
        EXPECT_TRUE(listing->contains(listedDate(info) + ' ' + original + '\n'))
            << original.constData() << " in\n" << listing->constData();

    // trash-restore offers what was trashed below the given folder and asks which one.
    for (const QByteArray& original : {path("two/plain.txt"), path("two/folder")}) {
        const auto out = run(QStringLiteral("trash-restore"), {QFile::decodeName(original)}, "0\n");
        ASSERT_TRUE(out);
        EXPECT_TRUE(out->contains(original)) << out->constData();
    }
    EXPECT_EQ(readFile(path("two/plain.txt")), "second");
    EXPECT_EQ(readFile(path("two/folder/inner ä #1.txt")), "inner");
    EXPECT_FALSE(exists(path("one/plain.txt")));
    const auto rest = run(QStringLiteral("trash-list"), {});
    ASSERT_TRUE(rest);
    EXPECT_TRUE(rest->contains(path("one/plain.txt")));
    EXPECT_FALSE(rest->contains(path("two/")));
}

TEST_F(TrashInterop, TrashCliFindsWhatWeMovedIntoAVolumeTrash)
{
    REQUIRE_TOOL("trash-list");
    REQUIRE_TOOL("trash-restore");
    const QByteArray volume = path("volume");
    ScratchVolume mount(volume);
    SKIP_UNLESS_MOUNTED(mount);
    ASSERT_TRUE(makeDir(volume + "/photos"));
    ASSERT_TRUE(writeFile(volume + "/photos/img 1.jpg", "jpeg"));

    const auto r = realClockTrash().moveToTrash(volume + "/photos/img 1.jpg");
    ASSERT_TRUE(r.moved());
    EXPECT_TRUE(r.trashedPath.startsWith(volume + "/.Trash-"));

    const auto listing = run(QStringLiteral("trash-list"), {});
    ASSERT_TRUE(listing);
    EXPECT_TRUE(listing->contains(listedDate(r.infoPath) + ' ' + volume + "/photos/img 1.jpg\n")) << listing->constData();
    ASSERT_TRUE(run(QStringLiteral("trash-restore"), {QFile::decodeName(volume + "/photos")}, "0\n"));
    EXPECT_EQ(readFile(volume + "/photos/img 1.jpg"), "jpeg");
}

TEST_F(TrashInterop, WhatGioMovedIsSeenAsTrashedAndStaysThere)
{
    REQUIRE_TOOL("gio");
    ASSERT_TRUE(writeFile(path("home/letter.odt"), "letter"));
    ASSERT_TRUE(run(QStringLiteral("gio"), {QStringLiteral("trash"), QFile::decodeName(path("home/letter.odt"))}));

    const auto listed = FreedesktopTrash::entries(homeTrash());
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].originalPath, path("home/letter.odt"));
    EXPECT_EQ(readFile(listed[0].trashedPath), "letter");
    EXPECT_TRUE(FreedesktopTrash::isTrashPath(listed[0].trashedPath, homeTrash()));

    // Moving it again would strip it of its info file: refused.
    EXPECT_EQ(realClockTrash().moveToTrash(listed[0].trashedPath).problem, FreedesktopTrash::Problem::insideTrash);
    EXPECT_EQ(readFile(listed[0].trashedPath), "letter");
}

TEST_F(TrashInterop, OddNamesAreRecordedAsGioRecordsThemAndRestoreToTheirBytes)
{
    REQUIRE_TOOL("gio");
    REQUIRE_TOOL("trash-list");
    REQUIRE_TOOL("trash-restore");
    struct Name {
        QByteArray bytes;
        bool trashCliKeepsIt; // trash-cli turns bytes that are not UTF-8 into U+FFFD, and lists by line
    };
    const std::vector<Name> names{
        {"a b", true},           {"100%", true},     {"#x?y=z&w", true},      {"\xc3\xa4\xc3\xb6.txt", true},
        {"+:@!*'(),;$[]", true}, {"~-_.name", true}, {"bad\xff\xfe", false}, {"new\nline", false},
    };
    ASSERT_TRUE(makeDir(path("ours")));
    ASSERT_TRUE(makeDir(path("gio")));
    // Another program's cache of folder sizes: left to the readers that rebuild it, as GLib does.
    ASSERT_TRUE(makeDir(path("xdg")));
    ASSERT_TRUE(makeDir(homeTrash()));
    const QByteArray sizes = "4096 1700000000 old%20folder\n";
    ASSERT_TRUE(writeFile(homeTrash() + "/directorysizes", sizes));

    std::map<QByteArray, QByteArray> ourInfo; // name → recorded "Path=" value
    for (const Name& n : names) {
        ASSERT_TRUE(writeFile(path("ours/") + n.bytes, "ours " + n.bytes));
        ASSERT_TRUE(writeFile(path("gio/") + n.bytes, "gio " + n.bytes));
        const auto r = realClockTrash().moveToTrash(path("ours/") + n.bytes);
        ASSERT_TRUE(r.moved()) << n.bytes.toPercentEncoding().constData();
        const QByteArray info = readFile(r.infoPath);
        const qsizetype at = info.indexOf("\nPath=") + 6;
        ourInfo[n.bytes] = info.mid(at, info.indexOf('\n', at) - at);
    }
    // Through the shell, so that names which are not UTF-8 reach gio as they are.
    ASSERT_TRUE(run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exec gio trash -- \"$0\"/*"),
                                           QFile::decodeName(path("gio"))}));
    ASSERT_TRUE(makeDir(path("ours/folder")));
    ASSERT_TRUE(realClockTrash().moveToTrash(path("ours/folder")).moved());
    EXPECT_EQ(readFile(homeTrash() + "/directorysizes"), sizes);

    // The same percent-encoding as GLib's, byte for byte, and we read GLib's back exactly.
    const QByteArray ours = FreedesktopTrash::encodePath(path("ours/"));
    const QByteArray theirs = FreedesktopTrash::encodePath(path("gio/"));
    std::set<QByteArray> gioNames;
    for (const auto& entry : FreedesktopTrash::entries(homeTrash())) {
        if (!entry.originalPath.startsWith(path("gio/")))
            continue;
        const QByteArray name = entry.originalPath.mid(path("gio/").size());
        gioNames.insert(name);
        EXPECT_EQ(readFile(entry.trashedPath), "gio " + name);
        const QByteArray info = readFile(homeTrash() + "/info/" + entry.trashedPath.mid(entry.trashedPath.lastIndexOf('/') + 1)
                                         + ".trashinfo");
        ASSERT_TRUE(ourInfo.count(name)) << name.toPercentEncoding().constData();
        EXPECT_TRUE(info.contains("\nPath=" + theirs + ourInfo[name].mid(ours.size()) + '\n'))
            << info.constData() << " vs " << ourInfo[name].constData();
    }
    EXPECT_EQ(gioNames.size(), names.size());

    // trash-cli lists ours under their names and brings them back with their bytes.
    const auto listing = run(QStringLiteral("trash-list"), {});
    ASSERT_TRUE(listing);
    for (const Name& n : names) {
        if (!n.trashCliKeepsIt)
            continue;
        const QByteArray original = path("ours/") + n.bytes;
        EXPECT_TRUE(listing->contains(' ' + original + '\n')) << original.constData() << " in\n" << listing->constData();
        ASSERT_TRUE(run(QStringLiteral("trash-restore"), {QFile::decodeName(original)}, "0\n"));
        EXPECT_EQ(readFile(original), "ours " + n.bytes) << original.constData();
    }
}

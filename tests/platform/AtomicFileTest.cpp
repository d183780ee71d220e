#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <QFileInfo>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace drovenkel;

namespace {

void touch(const QString& path, const QByteArray& content = "x")
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList entries(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

TEST(AtomicFile, AWriteReplacesTheFileAndLeavesNoTemporary)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.json"));
    ASSERT_TRUE(AtomicFile::write(path, "old"));
    ASSERT_TRUE(AtomicFile::write(path, "new"));
    EXPECT_EQ(readAll(path), "new");
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("history.json")});

    // Dropped before the commit: the previous file stays and the temporary goes.
    {
        AtomicFile::Writer writer(path);
        ASSERT_TRUE(writer.open());
        ASSERT_TRUE(writer.write("half", 4));
        EXPECT_EQ(entries(dir.path()).size(), 2);
    }
    EXPECT_EQ(readAll(path), "new");
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("history.json")});

    QString error;
    EXPECT_FALSE(AtomicFile::write(dir.filePath(QStringLiteral("missing/x.json")), "x", &error));
    EXPECT_FALSE(error.isEmpty());
}

// Only temporaries of our own names that nobody writes any more are removed; everything else
// in the folder stays, however much it looks alike.
TEST(AtomicFile, StaleTemporariesOfOurNamesAreRemovedAndNothingElse)
{
    QTemporaryDir dir;
    const auto at = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
    const QStringList stale{QStringLiteral("diagnostics.json.tmp-Ab3dEf"), QStringLiteral("settings.json.tmp-000000"),
                            QStringLiteral("file-search-index.plist.prepared-x1Y2z3")};
    for (const auto& name : stale)
        touch(dir.filePath(name), QByteArray(1000, 'x'));
    const QStringList kept{QStringLiteral("diagnostics.json"),
                           QStringLiteral("diagnostics.json.tmp-Ab3dE"),
                           QStringLiteral("diagnostics.json.tmp-Ab3dEfg"),
                           QStringLiteral("diagnostics.json.tmp-Ab-dEf"),
                           QStringLiteral("diagnostics.json.tmpAb3dEf"),
                           QStringLiteral("diagnostics.json.Ab3dEf"),
                           QStringLiteral("settings.json.backup"),
                           QStringLiteral("other.json.tmp-Ab3dEf"),
                           QStringLiteral("diagnostics.json.unreadable-20250101-000000"),
                           QStringLiteral("file-search-index.plist.prepared-x1Y2z")};
    for (const auto& name : kept)
        touch(dir.filePath(name));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("settings.json.tmp-Dir123")));
    ASSERT_EQ(::symlink(at("settings.json.backup").toUtf8().constData(), at("settings.json.tmp-Lnk123").toUtf8().constData()), 0);

    // One temporary is being written by this process, one by another process.
    AtomicFile::Writer writer(at("storage-snapshots2.json"));
    ASSERT_TRUE(writer.open());
    touch(at("cleanup-records.json.tmp-OtherP"));
    QProcess other;
    other.start(QStringLiteral("flock"), {at("cleanup-records.json.tmp-OtherP"), QStringLiteral("-c"),
                                           QStringLiteral("echo held; sleep 5")});
    ASSERT_TRUE(other.waitForReadyRead(5000));

    const QStringList before = entries(dir.path());
    const QStringList removed = AtomicFile::removeStaleTemporaries(
        dir.path(), {AtomicFile::temporaryPrefix(QStringLiteral("diagnostics.json")),
                     AtomicFile::temporaryPrefix(QStringLiteral("settings.json")),
                     AtomicFile::temporaryPrefix(QStringLiteral("storage-snapshots2.json")),
                     AtomicFile::temporaryPrefix(QStringLiteral("cleanup-records.json")),
                     QStringLiteral("file-search-index.plist.prepared-")});
    other.kill();
    other.waitForFinished();

    QStringList expectedRemoved = stale;
    expectedRemoved.sort();
    QStringList sortedRemoved = removed;
    sortedRemoved.sort();
    EXPECT_EQ(sortedRemoved, expectedRemoved);
    QStringList left = before;
    for (const auto& name : stale)
        left.removeAll(name);
    EXPECT_EQ(entries(dir.path()), left);

    // The writer that was left alone still puts its file in place.
    ASSERT_TRUE(writer.write("kept", 4));
    EXPECT_TRUE(writer.commit());
    EXPECT_EQ(readAll(at("storage-snapshots2.json")), "kept");
}

// An export names its own file: what stands at the name decides whether it may be written.
TEST(AtomicFile, AChosenFileIsWrittenOnlyWhenItIsARegularFileOrANewName)
{
    QTemporaryDir dir;
    const auto at = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
    touch(at("report.md"), "old");
    touch(at("target.md"), "old");
    ASSERT_TRUE(QFile::link(at("target.md"), at("link.md")));
    ASSERT_TRUE(QFile::link(at("not-yet.md"), at("dangling.md")));
    touch(at("readonly.md"), "old");
    ASSERT_TRUE(QFile::setPermissions(at("readonly.md"), QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    ASSERT_EQ(::mkfifo(QFile::encodeName(at("fifo")).constData(), 0600), 0);
    QDir().mkpath(at("folder"));
    const bool device = ::mknod(QFile::encodeName(at("null")).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;

    struct Case {
        const char* name;
        bool written;
        const char* reason;  // part of the refusal's reason
        const char* landsIn; // the file that then holds the report
    };
    std::vector<Case> cases = {
        {"report.md", true, "", "report.md"},
        {"new.md", true, "", "new.md"},
        {"link.md", true, "", "target.md"},
        {"dangling.md", true, "", "not-yet.md"},
        {"readonly.md", false, "read-only", nullptr},
        {"fifo", false, "not a regular file", nullptr},
        {"folder", false, "not a regular file", nullptr},
    };
    if (device)
        cases.push_back({"null", false, "not a regular file", nullptr});
    for (const Case& c : cases) {
        QString error;
        EXPECT_EQ(AtomicFile::writeChosenFile(at(c.name), "report", &error), c.written) << c.name;
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.reason))) << c.name << " " << error.toStdString();
        if (c.landsIn) {
            EXPECT_EQ(readAll(at(c.landsIn)), "report") << c.name;
        }
    }
    // What was refused or followed is still what it was.
    EXPECT_TRUE(QFileInfo(at("link.md")).isSymLink());
    EXPECT_TRUE(QFileInfo(at("dangling.md")).isSymLink());
    EXPECT_EQ(readAll(at("readonly.md")), "old");
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(at("fifo")).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    if (device) {
        ASSERT_EQ(::stat(QFile::encodeName(at("null")).constData(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
    EXPECT_FALSE(entries(dir.path()).join(QLatin1Char(' ')).contains(QStringLiteral(".tmp-")));
}

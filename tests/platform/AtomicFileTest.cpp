#include "platform/AtomicFile.h"
#include "platform/DiagnosticLog.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <QFileInfo>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <csignal>
#include <sys/wait.h>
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
    // chain.md → hop.md → sub/mid.md → end.md: the last link counts from its own folder.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    ASSERT_EQ(::symlink("hop.md", QFile::encodeName(at("chain.md")).constData()), 0);
    ASSERT_EQ(::symlink("sub/mid.md", QFile::encodeName(at("hop.md")).constData()), 0);
    ASSERT_EQ(::symlink("end.md", QFile::encodeName(at("sub/mid.md")).constData()), 0);
    ASSERT_EQ(::symlink("loop-b", QFile::encodeName(at("loop-a")).constData()), 0);
    ASSERT_EQ(::symlink("loop-a", QFile::encodeName(at("loop-b")).constData()), 0);
    touch(at("linked.md"), "old");
    ASSERT_EQ(::link(QFile::encodeName(at("linked.md")).constData(), QFile::encodeName(at("twin.md")).constData()), 0);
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
        {"chain.md", true, "", "sub/end.md"},
        {"loop-a", false, "symbolic links", nullptr},
        {"linked.md", false, "hard links", nullptr},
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
    for (const char* link : {"chain.md", "hop.md", "sub/mid.md"})
        EXPECT_TRUE(QFileInfo(at(link)).isSymLink()) << link;
    EXPECT_EQ(readAll(at("twin.md")), "old"); // neither split from its twin nor written half
    struct stat linked, twin;
    ASSERT_EQ(::stat(QFile::encodeName(at("linked.md")).constData(), &linked), 0);
    ASSERT_EQ(::stat(QFile::encodeName(at("twin.md")).constData(), &twin), 0);
    EXPECT_EQ(linked.st_ino, twin.st_ino);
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

// A report written over a file keeps who may read it: its mode, owner and group.
TEST(AtomicFile, AReplacedChosenFileKeepsItsModeAndOwner)
{
    QTemporaryDir dir;
    const bool root = ::geteuid() == 0;
    const uid_t other = root ? 4321 : ::geteuid(); // a user of its own where we may give one
    const gid_t group = root ? 4322 : ::getegid();
    struct Case {
        const char* name;
        mode_t mode;
        mode_t kept; // set-id and sticky bits are not carried over
    };
    const Case cases[] = {{"private.md", 0600, 0600}, {"shared.md", 0664, 0664}, {"setuid.md", 04755, 0755}};
    for (const Case& c : cases) {
        const QByteArray path = QFile::encodeName(dir.filePath(QString::fromLatin1(c.name)));
        touch(QFile::decodeName(path), "old");
        ASSERT_EQ(::chown(path.constData(), other, group), 0) << c.name;
        ASSERT_EQ(::chmod(path.constData(), c.mode), 0) << c.name;
        QString error;
        ASSERT_TRUE(AtomicFile::writeChosenFile(QFile::decodeName(path), "report", &error)) << c.name << error.toStdString();
        struct stat st;
        ASSERT_EQ(::stat(path.constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.kept) << c.name;
        EXPECT_EQ(st.st_uid, other) << c.name;
        EXPECT_EQ(st.st_gid, group) << c.name;
        EXPECT_EQ(readAll(QFile::decodeName(path)), "report") << c.name;
    }

    // Another user's file, written by someone who cannot give it back to its owner: refused,
    // instead of handing the other user's report to the writer.
    if (!root)
        return;

    // Our own file in a folder whose new files take the folder's group: it keeps its group.
    const QByteArray shared = QFile::encodeName(dir.filePath(QStringLiteral("setgid")));
    ASSERT_EQ(::mkdir(shared.constData(), 0775), 0);
    ASSERT_EQ(::chown(shared.constData(), ::geteuid(), 4323), 0);
    ASSERT_EQ(::chmod(shared.constData(), 02775), 0);
    const QByteArray ours = shared + "/ours.md";
    touch(QFile::decodeName(ours), "old");
    ASSERT_EQ(::chown(ours.constData(), ::geteuid(), ::getegid()), 0);
    QString sharedError;
    ASSERT_TRUE(AtomicFile::writeChosenFile(QFile::decodeName(ours), "report", &sharedError)) << sharedError.toStdString();
    struct stat kept;
    ASSERT_EQ(::stat(ours.constData(), &kept), 0);
    EXPECT_EQ(kept.st_gid, ::getegid());
    EXPECT_EQ(readAll(QFile::decodeName(ours)), "report");

    const QByteArray theirs = QFile::encodeName(dir.filePath(QStringLiteral("theirs.md")));
    touch(QFile::decodeName(theirs), "old");
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    ASSERT_EQ(::chmod(theirs.constData(), 0666), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        QString error;
        AtomicFile::ChosenFileRefusal refusal;
        const bool written = AtomicFile::writeChosenFile(QFile::decodeName(theirs), "report", &error, &refusal);
        ::_exit(!written && error.contains(QStringLiteral("owner")) && refusal == AtomicFile::ChosenFileRefusal::ownerNotKept ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readAll(QFile::decodeName(theirs)), "old");
    EXPECT_FALSE(entries(dir.path()).join(QLatin1Char(' ')).contains(QStringLiteral(".tmp-")));
}

// The folder of a chosen file is the user's: files there that merely look like temporaries (of
// an earlier version's shape or of ours) stay as they were, whichever way the file is written,
// and a write that ends leaves nothing beside the file.
TEST(AtomicFile, AChosenWriteLeavesTheUsersLookAlikesAndNothingElse)
{
    for (const bool unnamedFiles : {true, false}) {
        for (const bool replacing : {true, false}) {
            QTemporaryDir dir;
            QTemporaryDir pending;
            const QString label = QStringLiteral("%1 %2").arg(unnamedFiles ? "unnamed" : "named", replacing ? "replacing" : "new");
            const QStringList theirs{QStringLiteral("rep.json.tmp-backup"), QStringLiteral("rep.json.tmp-2024Q1"),
                                     QStringLiteral("rep.json.tmp-abcdef"), QStringLiteral("rep.json.tmp-ABC123"),
                                     QStringLiteral(".rep.json.drovenkel-abcdefABCDEF"), QStringLiteral("rep.json~")};
            for (const QString& name : theirs)
                touch(dir.filePath(name), name.toUtf8());
            if (replacing)
                touch(dir.filePath(QStringLiteral("rep.json")), "old");
            AtomicFile::ChosenWriteOptions options;
            options.pendingFolder = pending.path();
            options.unnamedFiles = unnamedFiles;
            QString error;
            ASSERT_TRUE(AtomicFile::writeChosenFile(dir.filePath(QStringLiteral("rep.json")), "report", &error, nullptr, options))
                << label.toStdString() << error.toStdString();
            EXPECT_EQ(readAll(dir.filePath(QStringLiteral("rep.json"))), "report") << label.toStdString();
            QStringList expected = theirs;
            expected << QStringLiteral("rep.json");
            expected.sort();
            QStringList after = entries(dir.path());
            after.sort();
            EXPECT_EQ(after, expected) << label.toStdString();
            for (const QString& name : theirs)
                EXPECT_EQ(readAll(dir.filePath(name)), name.toUtf8()) << label.toStdString() << " " << name.toStdString();
            EXPECT_TRUE(entries(pending.path()).isEmpty()) << label.toStdString();
        }
    }
}

// A write killed half-way leaves the old file whole. What it left beside it is taken away by the
// next chosen write only while it is provably the file that writer made; a file of the user's
// that took such a name since, and every look-alike, stays.
TEST(AtomicFile, AKilledChosenWriteLeavesOnlyWhatIsProvenOursAndThatIsUndone)
{
    using Step = AtomicFile::ChosenWriteOptions::Step;
    struct Case {
        const char* label;
        bool unnamedFiles;
        bool replacing;
        Step killedAt;
        bool userTakesTheName; // the user puts a file of their own at the left name before the next write
    };
    const Case cases[] = {
        {"unnamed, new, written", true, false, Step::written, false},
        {"unnamed, replacing, written", true, true, Step::written, false},
        {"unnamed, replacing, named", true, true, Step::namedTemporary, false},
        {"named, new, named", false, false, Step::namedTemporary, false},
        {"named, replacing, written", false, true, Step::written, false},
        {"named, replacing, taken by the user", false, true, Step::written, true},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        QTemporaryDir pending;
        const QString report = dir.filePath(QStringLiteral("report.md"));
        if (c.replacing)
            touch(report, "old");
        touch(dir.filePath(QStringLiteral("report.md.tmp-Ab3dEf")), "theirs");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            AtomicFile::ChosenWriteOptions options;
            options.pendingFolder = pending.path();
            options.unnamedFiles = c.unnamedFiles;
            options.at = [&](Step step) {
                if (step == c.killedAt)
                    ::raise(SIGKILL);
            };
            AtomicFile::writeChosenFile(report, "report", nullptr, nullptr, options);
            ::_exit(1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << c.label;
        EXPECT_EQ(readAll(report), c.replacing ? QByteArray("old") : QByteArray()) << c.label;
        EXPECT_EQ(QFileInfo::exists(report), c.replacing) << c.label;

        QStringList left = entries(dir.path());
        left.removeAll(QStringLiteral("report.md"));
        left.removeAll(QStringLiteral("report.md.tmp-Ab3dEf"));
        const bool leftOne = !(c.unnamedFiles && c.killedAt == Step::written);
        ASSERT_EQ(left.size(), leftOne ? 1 : 0) << c.label << " " << left.join(QLatin1Char(' ')).toStdString();
        if (leftOne) {
            EXPECT_TRUE(left[0].startsWith(QStringLiteral(".report.md.drovenkel-"))) << c.label;
            if (c.userTakesTheName) {
                ASSERT_TRUE(QFile::remove(dir.filePath(left[0])));
                touch(dir.filePath(left[0]), "the user's own");
            }
        }

        // The next chosen write, of any name, undoes what is provably ours.
        AtomicFile::ChosenWriteOptions options;
        options.pendingFolder = pending.path();
        ASSERT_TRUE(AtomicFile::writeChosenFile(dir.filePath(QStringLiteral("other.md")), "other", nullptr, nullptr, options));
        QStringList expected{QStringLiteral("report.md.tmp-Ab3dEf"), QStringLiteral("other.md")};
        if (c.replacing)
            expected << QStringLiteral("report.md");
        if (c.userTakesTheName)
            expected << left[0];
        expected.sort();
        QStringList after = entries(dir.path());
        after.sort();
        EXPECT_EQ(after, expected) << c.label;
        EXPECT_EQ(readAll(dir.filePath(QStringLiteral("report.md.tmp-Ab3dEf"))), "theirs") << c.label;
        if (c.userTakesTheName) {
            EXPECT_EQ(readAll(dir.filePath(left[0])), "the user's own") << c.label;
        }
        EXPECT_TRUE(entries(pending.path()).isEmpty()) << c.label;
    }
}

namespace {

// Holds what is logged while it lives.
class CapturedLog final : public DiagnosticLog {
public:
    CapturedLog() : m_previous(DiagnosticLog::install(this)) {}
    ~CapturedLog() override
    {
        DiagnosticLog::uninstall(*this);
        DiagnosticLog::install(m_previous);
    }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;
    void log(DiagnosticLevel, const QString&, const QString& message, const LogContext&) override { messages << message; }
    QStringList messages;

private:
    DiagnosticLog* m_previous;
};

// The temporaries the notes in `pendingFolder` name (a note's second line).
QStringList notedNames(const QString& pendingFolder)
{
    QStringList names;
    for (const QString& note : QDir(pendingFolder).entryList({QStringLiteral("*.pending")}, QDir::Files | QDir::Hidden)) {
        const QList<QByteArray> lines = readAll(pendingFolder + QLatin1Char('/') + note).split('\n');
        if (lines.size() >= 2)
            names << QFile::decodeName(QByteArray::fromPercentEncoding(lines[1]));
    }
    return names;
}

} // namespace

// Without unnamed files the content goes into a hidden file in the user's folder. Its name is
// noted before the file exists and its identity before anything is written into it, so a write
// killed at any step is undone by the next chosen write from its note. Only a write killed
// between making the file and noting what it is leaves one: empty, and never removed, as its
// note proves nothing; nor is a file of the user's at a noted name.
TEST(AtomicFile, AKilledWriteOfAHiddenFileIsUndoneFromItsNote)
{
    using Step = AtomicFile::ChosenWriteOptions::Step;
    struct Case {
        const char* label;
        bool replacing;
        Step killedAt;
        bool userTakesTheName; // the user puts a file of their own at the noted name before the next write
        bool hiddenFileMade;   // the hidden file exists when the write is killed
        bool hiddenFileStays;  // and after the next write
        bool noteHoldsNoIdentity;
    };
    const Case cases[] = {
        {"new, name noted", false, Step::notedName, false, false, false, true},
        {"replacing, name noted, the user takes it", true, Step::notedName, true, false, true, true},
        {"new, file made", false, Step::createdTemporary, false, true, true, true},
        {"replacing, file made", true, Step::createdTemporary, false, true, true, true},
        {"new, file made and noted", false, Step::namedTemporary, false, true, false, false},
        {"replacing, file made and noted", true, Step::namedTemporary, false, true, false, false},
        {"replacing, file made and noted, the user takes it", true, Step::namedTemporary, true, true, true, false},
        {"new, written", false, Step::written, false, true, false, false},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        QTemporaryDir pending;
        const QString report = dir.filePath(QStringLiteral("report.md"));
        if (c.replacing)
            touch(report, "old");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            AtomicFile::ChosenWriteOptions options;
            options.pendingFolder = pending.path();
            options.unnamedFiles = false;
            options.at = [&](Step step) {
                if (step == c.killedAt)
                    ::raise(SIGKILL);
            };
            AtomicFile::writeChosenFile(report, "report", nullptr, nullptr, options);
            ::_exit(1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << c.label;
        EXPECT_EQ(readAll(report), c.replacing ? QByteArray("old") : QByteArray()) << c.label;

        // Never a hidden file that no note names.
        QStringList hidden = entries(dir.path());
        hidden.removeAll(QStringLiteral("report.md"));
        const QStringList noted = notedNames(pending.path());
        ASSERT_EQ(noted.size(), 1) << c.label;
        EXPECT_TRUE(noted[0].startsWith(QStringLiteral(".report.md.drovenkel-"))) << c.label;
        EXPECT_EQ(hidden, c.hiddenFileMade ? QStringList{noted[0]} : QStringList{}) << c.label;
        if (c.userTakesTheName) {
            QFile::remove(dir.filePath(noted[0]));
            touch(dir.filePath(noted[0]), "the user's own");
        }

        CapturedLog log;
        AtomicFile::ChosenWriteOptions options;
        options.pendingFolder = pending.path();
        ASSERT_TRUE(AtomicFile::writeChosenFile(dir.filePath(QStringLiteral("other.md")), "other", nullptr, nullptr, options));
        QStringList expected{QStringLiteral("other.md")};
        if (c.replacing)
            expected << QStringLiteral("report.md");
        if (c.hiddenFileStays)
            expected << noted[0];
        expected.sort();
        QStringList after = entries(dir.path());
        after.sort();
        EXPECT_EQ(after, expected) << c.label;
        if (c.hiddenFileStays) {
            EXPECT_EQ(readAll(dir.filePath(noted[0])), c.userTakesTheName ? QByteArray("the user's own") : QByteArray())
                << c.label;
        }
        EXPECT_TRUE(entries(pending.path()).isEmpty()) << c.label;
        EXPECT_EQ(log.messages.contains(QStringLiteral("Notiz ohne Dateikennung verworfen")), c.noteHoldsNoIdentity)
            << c.label << " " << log.messages.join(QLatin1Char('|')).toStdString();
    }
}

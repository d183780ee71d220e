#include "TrashFixture.h"

#include "platform/BornFile.h"
#include "platform/DiagnosticLog.h"
#include "platform/FileDescriptor.h"
#include "platform/Sha256.h"
#include "platform/trash/TrashClaimRecord.h"
#include "platform/trash/TrashInfoFile.h"

#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <atomic>
#include <csignal>
#include <cstring>
#include <functional>
#include <thread>
#include <sys/resource.h>
#include <sys/statfs.h>
#include <sys/wait.h>

using namespace drovenkel;
using namespace drovenkel::testing;
using Problem = FreedesktopTrash::Problem;
using PutBack = FreedesktopTrash::Result::PutBack;

namespace {

class ClaimsLog : public DiagnosticLog {
public:
    void log(DiagnosticLevel, const QString&, const QString& message, const LogContext&) override { messages << message; }
    QStringList messages;
};

// Runs `work` in a child process, which kills itself at the end of it (with `killed`), as a
// crash or a kill would end a clean-up: no destructor runs.
void killed()
{
    ::raise(SIGKILL);
}
void inKilledChild(const std::function<void()>& work)
{
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        work();
        std::_Exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
}

// Moves `paths` in one batch, as a clean-up does; in a child, a move that fails ends it with
// status 2, which `inKilledChild` reports. The batch ends with the last move.
void moveAllInOneBatch(const FreedesktopTrash& t, const std::vector<QByteArray>& paths)
{
    const auto batch = t.prepare(paths);
    for (const QByteArray& p : paths)
        if (!t.moveToTrash(p).moved())
            std::_Exit(2);
}

// Gives the entry at `path` the modification time `mark`, as an earlier version marked its stand-ins.
bool markAs(const QByteArray& path, qint64 mark)
{
    const struct timespec times[2] = {{mark, 0}, {mark, 0}};
    return ::utimensat(AT_FDCWD, path.constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// The name a take-back sets an entry aside under, where a record would derive one.
const QByteArray kAside = ".drovenkel-aside-0123456789abcdef";

QByteArray encoded(const QByteArray& path)
{
    return path.toPercentEncoding();
}

// The note of the info file `name` of the trash folder `root`, holding `content`, as a record
// writes it.
QByteArray claimLine(const QByteArray& root, const QByteArray& name, const QByteArray& content)
{
    return encoded(root) + ' ' + encoded(name) + ' ' + QByteArray::number(content.size()) + ' '
        + Sha256::digest(content).toHex();
}

// A record with `lines`, as an earlier version wrote it (or someone by hand), left by a kill; named
// `name` where one is given.
bool writeRecord(const QByteArray& folder, const QList<QByteArray>& lines, QByteArray name = {})
{
    QByteArray data = "drovenkel trash claims 2\n";
    for (const QByteArray& line : lines)
        data += line + '\n';
    static int made = 0;
    if (name.isEmpty())
        name = "0000000" + QByteArray::number(++made) + ".claims";
    return makeDir(folder) && writeFile(folder + '/' + name, data);
}

// Empties the Trash and the work folder a row made in `base`: on a FUSE mount file by file (the
// mount stays), elsewhere whole.
void emptyTrashAndWork(const QByteArray& base, bool onFuse)
{
    if (!onFuse) {
        removeTree(base + "/Trash");
        removeTree(base + "/work");
        return;
    }
    for (const char* folder : {"/Trash/files/", "/Trash/info/", "/work/"})
        for (const QByteArray& name : namesIn(base + folder))
            ::unlink((base + folder + name).constData());
}

// The names in files/ and the names their info files give, which must be the same.
struct TrashContent {
    QSet<QByteArray> items;
    QSet<QByteArray> infos;
};
TrashContent contentOf(const QByteArray& trash)
{
    TrashContent c;
    for (const QByteArray& name : namesIn(trash + "/files"))
        c.items << name;
    for (const QByteArray& name : namesIn(trash + "/info"))
        c.infos << name.chopped(int(sizeof(".trashinfo") - 1));
    return c;
}

} // namespace

// An info file is ours only while it is the entry we made and holds exactly the bytes we wrote;
// a record of claims knows only their length and digest. Under a name with a random part, the look
// right before the rename asks only for the entry and its length, which cannot tell bytes of the
// same length (the look after it reads them).
// Nothing here depends on the clock: an entry rewritten in place keeps its inode and its birth time.
TEST_F(TrashTest, AnInfoFileIsOursOnlyWithItsEntryAndItsBytes)
{
    using Match = TrashInfoFile::Match;
    const QByteArray content = "[Trash Info]\nPath=/home/anna/thesis.txt\nDeletionDate=2026-12-14T10:00:00\n";
    const QByteArray other = "[Trash Info]\nPath=/home/anna/other!.txt\nDeletionDate=2026-12-14T10:00:00\n";
    ASSERT_EQ(content.size(), other.size());
    const QByteArray info = path("info");
    const QByteArray named = info + "/thesis.txt.trashinfo";
    const auto rewrite = [&](const QByteArray& bytes) {
        const int fd = ::open(named.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
        ::close(fd);
    };
    const struct {
        const char* name;
        std::function<void()> meanwhile;
        Match byBytes;  // known by its entry and its bytes, as a move knows it
        Match byDigest; // known by the length and digest of its bytes, as a record notes it
        Match byLength; // known by its entry and its length, as a move knows it under a random name
    } rows[] = {
        {"as written", [] {}, Match::ours, Match::ours, Match::ours},
        {"the same entry, other bytes of the same length", [&] { rewrite(other); }, Match::notOurs, Match::notOurs,
         Match::ours},
        {"the same entry, one byte more", [&] { rewrite(content + '\n'); }, Match::notOurs, Match::notOurs,
         Match::notOurs},
        {"the same entry, emptied", [&] { rewrite(""); }, Match::notOurs, Match::notOurs, Match::notOurs},
        {"another entry with the same bytes",
         [&] {
             ASSERT_EQ(::rename(named.constData(), path("aside").constData()), 0); // its inode stays taken
             ASSERT_TRUE(writeFile(named, content));
         },
         Match::notOurs, Match::ours, Match::notOurs},
        {"a link to it",
         [&] {
             ASSERT_EQ(::rename(named.constData(), path("aside").constData()), 0);
             ASSERT_EQ(::symlink(path("aside").constData(), named.constData()), 0);
         },
         Match::notOurs, Match::notOurs, Match::notOurs},
        {"a folder in its place",
         [&] {
             ASSERT_EQ(::unlink(named.constData()), 0);
             ASSERT_TRUE(makeDir(named));
         },
         Match::notOurs, Match::notOurs, Match::notOurs},
        {"gone", [&] { ASSERT_EQ(::unlink(named.constData()), 0); }, Match::notOurs, Match::notOurs, Match::notOurs},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(makeDir(info));
        const FileDescriptor dir(::open(info.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        TrashInfoFile file(dir.get(), content, true, TrashInfoFile::Flush::no);
        ASSERT_EQ(file.name("thesis.txt", kAside), 0);
        row.meanwhile();
        const auto written = TrashInfoFile::Written::bytes(file.made(), content);
        EXPECT_EQ(TrashInfoFile::match(dir.get(), "thesis.txt.trashinfo", written), row.byBytes);
        EXPECT_EQ(TrashInfoFile::matchByLength(dir.get(), "thesis.txt.trashinfo", written), row.byLength);
        TrashInfoFile::Written noted;
        noted.length = content.size();
        noted.digest = Sha256::digest(content);
        EXPECT_EQ(TrashInfoFile::match(dir.get(), "thesis.txt.trashinfo", noted), row.byDigest);
        // Taken back only when ours; whatever else has the name stays as it is.
        const bool wasThere = exists(named);
        EXPECT_TRUE(TrashInfoFile::takeBack(dir.get(), "thesis.txt.trashinfo", written, kAside));
        EXPECT_EQ(exists(named), wasThere && row.byBytes != Match::ours);
        ::unlink(path("aside").constData());
        removeTree(info);
    }
}

// Taking an info file back removes only the very entry judged ours: another program may put
// something else under its name between the look and the removal, and that stays as it is.
TEST_F(TrashTest, ATakeBackRemovesOnlyTheEntryItJudged)
{
    const QByteArray content = "[Trash Info]\nPath=/home/anna/thesis.txt\nDeletionDate=2026-12-14T10:00:00\n";
    const QByteArray theirs = "[Trash Info]\nPath=/home/anna/thesis.txt\nDeletionDate=2026-12-14T10:00:01\n";
    const QByteArray info = path("info");
    const QByteArray named = info + "/thesis.txt.trashinfo";
    const struct {
        const char* name;
        std::function<void()> meanwhile; // between the look and the removal
        QByteArray stays;                // what the name holds afterwards
    } rows[] = {
        {"nothing", [] {}, {}},
        {"another program's info file took the name",
         [&] {
             ASSERT_EQ(::unlink(named.constData()), 0);
             ASSERT_TRUE(writeFile(named, theirs));
         },
         theirs},
        {"another entry with the very same bytes took the name",
         [&] {
             ASSERT_EQ(::rename(named.constData(), path("aside").constData()), 0); // its inode stays taken
             ASSERT_TRUE(writeFile(named, content));
         },
         content},
        {"it was taken away", [&] { ASSERT_EQ(::unlink(named.constData()), 0); }, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(makeDir(info));
        const FileDescriptor dir(::open(info.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        TrashInfoFile file(dir.get(), content, true, TrashInfoFile::Flush::no);
        ASSERT_EQ(file.name("thesis.txt", kAside), 0);
        EXPECT_TRUE(TrashInfoFile::takeBack(dir.get(), "thesis.txt.trashinfo",
                                            TrashInfoFile::Written::bytes(file.made(), content), kAside, row.meanwhile));
        EXPECT_EQ(readFile(named), row.stays);
        EXPECT_EQ(exists(named), !row.stays.isEmpty());
        // Nothing is left aside.
        EXPECT_EQ(namesIn(info), row.stays.isEmpty() ? QList<QByteArray>{} : QList<QByteArray>{"thesis.txt.trashinfo"});
        ::unlink(path("aside").constData());
        removeTree(info);
    }
}

// A batch cut short leaves the info files written ahead for items that never moved: the next
// recovery takes back exactly those, and only while they are still the files the batch wrote;
// whatever the user or another program did meanwhile stays.
TEST_F(TrashTest, WhatABatchCutShortWroteAheadIsTakenBackAndNothingElse)
{
    const QByteArray info = homeTrash() + "/info/";
    const QByteArray files = homeTrash() + "/files/";
    const struct {
        const char* name;
        // Done after the kill, before the recovery; gives the names of info files that must stay
        // besides those of the moved items, and of moved items that are gone from the Trash.
        std::function<void(QSet<QByteArray>& stay, QSet<QByteArray>& gone)> meanwhile;
        bool itemsStayToo; // the staying info files have their items
    } rows[] = {
        {"nothing happened meanwhile", [](QSet<QByteArray>&, QSet<QByteArray>&) {}, true},
        {"a moved item was restored by the user",
         [&](QSet<QByteArray>&, QSet<QByteArray>& gone) {
             ASSERT_EQ(::rename((files + "f-3").constData(), path("work/f-3").constData()), 0);
             ASSERT_EQ(::unlink((info + "f-3.trashinfo").constData()), 0);
             gone << "f-3";
         },
         true},
        {"the Trash was emptied, and another program trashed an item of a claimed name",
         [&](QSet<QByteArray>& stay, QSet<QByteArray>& gone) {
             for (const QByteArray& name : namesIn(homeTrash() + "/files"))
                 gone << name;
             removeTree(homeTrash());
             ASSERT_TRUE(makeDir(homeTrash()) && makeDir(homeTrash() + "/files") && makeDir(homeTrash() + "/info"));
             ASSERT_TRUE(writeFile(info + "f-60.trashinfo", "[Trash Info]\nPath=/elsewhere/f-60\nDeletionDate=2024-01-01T00:00:00\n"));
             ASSERT_TRUE(writeFile(files + "f-60", "theirs"));
             stay << "f-60";
         },
         true},
        {"a claimed info file was replaced by another program's",
         [&](QSet<QByteArray>& stay, QSet<QByteArray>&) {
             ASSERT_TRUE(writeFile(path("theirs"), "[Trash Info]\nPath=/elsewhere/f-61\nDeletionDate=2024-01-01T00:00:00\n"));
             ASSERT_EQ(::rename(path("theirs").constData(), (info + "f-61.trashinfo").constData()), 0);
             // Its item is not there: it is not ours to judge.
             stay << "f-61";
         },
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(makeDir(path("work")));
        std::vector<QByteArray> paths;
        for (int i = 0; i < 300; ++i) {
            paths.push_back(path("work/f-" + QByteArray::number(i)));
            ASSERT_TRUE(writeFile(paths.back(), "x"));
        }
        inKilledChild([&] {
            const FreedesktopTrash t = trash();
            const auto batch = t.prepare(paths);
            for (int i = 0; i < 40; ++i)
                if (!t.moveToTrash(paths[size_t(i)]).moved())
                    std::_Exit(2);
            killed();
        });
        const TrashContent killed = contentOf(homeTrash());
        ASSERT_EQ(killed.items.size(), 40);
        ASSERT_GT(killed.infos.size(), 40); // written ahead
        EXPECT_EQ(namesIn(claimsFolder()).size(), 1);

        QSet<QByteArray> stay;
        QSet<QByteArray> gone;
        row.meanwhile(stay, gone);
        ClaimsLog log;
        const auto recovered = trash().recoverClaims(&log);
        EXPECT_EQ(recovered.recordsDone, 1);
        EXPECT_EQ(log.messages.contains(QStringLiteral("Papierkorb-Einträge ohne Objekt entfernt")), recovered.removed > 0);

        const QSet<QByteArray> moved = killed.items - gone;
        const TrashContent after = contentOf(homeTrash());
        EXPECT_EQ(after.items, row.itemsStayToo ? moved | stay : moved);
        EXPECT_EQ(after.infos, moved | stay);
        EXPECT_EQ(namesIn(claimsFolder()), QList<QByteArray>{});
        for (int i = 40; i < 300; ++i)
            EXPECT_TRUE(exists(paths[size_t(i)]));
        removeTree(homeTrash());
        removeTree(path("work"));
    }
}

// The batch's thread writes its info files only so far ahead of the moves (2,048 info files
// without their item, the run it begins included): a batch cut short leaves no more than that to
// take back.
TEST_F(TrashTest, ABatchWritesItsInfoFilesOnlySoFarAheadOfTheMoves)
{
    ASSERT_TRUE(makeDir(path("work")));
    std::vector<QByteArray> paths;
    for (int i = 0; i < 4000; ++i) {
        paths.push_back(path("work/f-" + QByteArray::number(i)));
        ASSERT_TRUE(writeFile(paths.back(), "x"));
    }
    inKilledChild([&] {
        std::atomic<bool> waiting{false};
        FreedesktopTrash::Environment env = trashEnvironment(homeTrash());
        env.writerWaits = [&] { waiting = true; };
        const FreedesktopTrash t(env);
        const auto batch = t.prepare(paths);
        for (int i = 0; i < 10; ++i)
            if (!t.moveToTrash(paths[size_t(i)]).moved())
                std::_Exit(2);
        // The batch's thread writes on as far as it may, then waits for the moves.
        for (int round = 0; !waiting && round < 6000; ++round)
            ::usleep(10000);
        if (!waiting)
            std::_Exit(3);
        killed();
    });
    EXPECT_EQ(namesIn(homeTrash() + "/files").size(), 10);
    EXPECT_GT(namesIn(homeTrash() + "/info").size(), 10 + 1024);
    EXPECT_LE(namesIn(homeTrash() + "/info").size(), 10 + qsizetype(FreedesktopTrash::maxAhead));
    trash().recoverClaims();
    EXPECT_EQ(namesIn(homeTrash() + "/info").size(), 10);
}

// With no thread to be had for the batch (a limit of processes), nothing beyond its first run is
// written ahead: the other moves write their own info files, and the bound holds.
TEST_F(TrashTest, WithoutAThreadABatchWritesNoMoreAheadThanItsFirstRun)
{
    ASSERT_TRUE(makeDir(path("work")));
    std::vector<QByteArray> paths;
    for (int i = 0; i < 3000; ++i) {
        paths.push_back(path("work/f-" + QByteArray::number(i)));
        ASSERT_TRUE(writeFile(paths.back(), "x"));
    }
    FreedesktopTrash::Environment env = trashEnvironment(homeTrash());
    env.threadRefused = [] { return true; };
    const FreedesktopTrash t(env);
    {
        const auto batch = t.prepare(paths);
        const qsizetype ahead = namesIn(homeTrash() + "/info").size();
        EXPECT_GT(ahead, 0);
        EXPECT_LE(ahead, qsizetype(FreedesktopTrash::maxAhead));
        EXPECT_EQ(batch.unused(), size_t(ahead));
        // Past the first run each move writes its own.
        for (size_t i = 0; i < 40; ++i)
            ASSERT_TRUE(t.moveToTrash(paths[i]).moved()) << paths[i].constData();
    }
    const TrashContent after = contentOf(homeTrash());
    EXPECT_EQ(after.items.size(), 40);
    EXPECT_EQ(after.items, after.infos);
}

// An info file that got its name but could not be put on the disk (its folder's flush failed)
// is taken back before the move reports the failure: the Trash keeps no entry of an item that
// stayed where it was. Where nothing can be noted (no folder takes a record), nothing is named at
// all, and the result names the folder the notes go to.
TEST_F(TrashTest, AnInfoFileThatCouldNotReachTheDiskIsTakenBack)
{
    ASSERT_TRUE(makeDir(path("work")));
    ASSERT_TRUE(writeFile(path("work/thesis.txt"), "x"));
    ASSERT_TRUE(writeFile(path("blocked"), "")); // a file where the data folder should be
    for (const bool noted : {true, false}) {
        SCOPED_TRACE(noted ? "noted in a record" : "no folder takes a record");
        FreedesktopTrash::Environment env = trashEnvironment(homeTrash());
        if (!noted)
            env.claimsFolder = path("blocked/claims");
        env.infoFolderFlushFails = [] { return EIO; };
        const FreedesktopTrash t(env);
        // The info file a batch would write ahead is flushed in its run: the move writes its own.
        const auto r = t.moveToTrash(path("work/thesis.txt"));
        if (noted) {
            EXPECT_EQ(r.problem, Problem::moveFailed);
            EXPECT_EQ(r.error, EIO);
            EXPECT_EQ(r.unwritableTrash, homeTrash());
        } else {
            EXPECT_EQ(r.problem, Problem::notesUnwritable);
            EXPECT_EQ(r.notesFolder, path("blocked/claims"));
        }
        EXPECT_TRUE(exists(path("work/thesis.txt")));
        EXPECT_EQ(namesIn(homeTrash() + "/info"), QList<QByteArray>{});
        EXPECT_EQ(namesIn(homeTrash() + "/files"), QList<QByteArray>{});
        EXPECT_EQ(namesIn(claimsFolder()), QList<QByteArray>{});
    }
}

// The record of a batch that still runs is left alone; one on a file system that keeps no birth
// times proves nothing, and its info files stay, as the log says.
TEST_F(TrashTest, ARecoveryTouchesNoRunningBatchAndNothingItCannotProve)
{
    ASSERT_TRUE(makeDir(path("work")));
    std::vector<QByteArray> paths;
    for (int i = 0; i < 40; ++i) {
        paths.push_back(path("work/f-" + QByteArray::number(i)));
        ASSERT_TRUE(writeFile(paths.back(), "x"));
    }
    {
        SCOPED_TRACE("a batch under way");
        const FreedesktopTrash t = trash();
        const auto batch = t.prepare(paths);
        ASSERT_EQ(batch.unused(), 40u);
        ClaimsLog log;
        const auto recovered = FreedesktopTrash(trashEnvironment(homeTrash())).recoverClaims(&log);
        EXPECT_EQ(recovered.removed, 0);
        EXPECT_EQ(recovered.recordsDone, 0);
        EXPECT_EQ(namesIn(homeTrash() + "/info").size(), 40);
        EXPECT_EQ(namesIn(claimsFolder()).size(), 1);
        ASSERT_TRUE(t.moveToTrash(paths[0]).moved());
    }
    EXPECT_EQ(namesIn(homeTrash() + "/info"), QList<QByteArray>{"f-0.trashinfo"});
    EXPECT_EQ(namesIn(claimsFolder()), QList<QByteArray>{});

    {
        SCOPED_TRACE("noted by an earlier version, without birth times");
        inKilledChild([&] {
            const auto batch = trash().prepare(paths);
            (void)batch.unused();
            killed();
        });
        ASSERT_EQ(namesIn(homeTrash() + "/info").size(), 40);
        const QList<QByteArray> records = namesIn(claimsFolder());
        ASSERT_EQ(records.size(), 1);
        // As a file system without birth times had it noted before: device and inode only.
        QByteArray v1 = "drovenkel trash claims 1\n";
        for (const QByteArray& name : namesIn(homeTrash() + "/info")) {
            struct stat st;
            ASSERT_EQ(::stat((homeTrash() + "/info/" + name).constData(), &st), 0);
            v1 += homeTrash().toPercentEncoding() + ' ' + name.chopped(10).toPercentEncoding() + ' '
                + QByteArray::number(qulonglong(st.st_dev)) + ' ' + QByteArray::number(qulonglong(st.st_ino)) + " -\n";
        }
        ASSERT_TRUE(writeFile(claimsFolder() + '/' + records[0], v1));
        for (int round = 0; round < 2; ++round) {
            ClaimsLog log;
            const auto recovered = trash().recoverClaims(&log);
            EXPECT_EQ(recovered.removed, 0);
            EXPECT_EQ(recovered.unjudged, 39);
            // Kept, for when the info files or their items change.
            EXPECT_EQ(recovered.recordsKept, 1);
            EXPECT_TRUE(log.messages.contains(QStringLiteral("Papierkorb-Einträge, die sich nicht als eigene belegen ließen, belassen")));
            EXPECT_EQ(namesIn(homeTrash() + "/info").size(), 40);
            EXPECT_EQ(namesIn(claimsFolder()), records);
        }
    }
}

// With the data folder on a FUSE drive (a home mounted over the network, say), a record gets its
// name by a second link, which to the kernel may be a file of its own, with a length and a lock of
// its own: a recovery beside a running batch still finds its record held, and one right after a
// kill reads all it notes.
TEST_F(TrashTest, OnAFuseHomeARecordIsHeldWhileItsBatchRunsAndReadWholeAfterAKill)
{
    QStringList skipped;
    for (const auto kind : kEveryDrive) {
        // fusefat leaves broken remnants of entries renamed in a folder of a few dozen (mv and rm
        // alone do it), which a batch's take-back of forty info files meets.
        if (!kind || *kind == FuseMount::Kind::fusefat)
            continue;
        SCOPED_TRACE(driveName(kind));
        const QByteArray base = path("home-" + FuseMount::name(*kind));
        FuseMount home(path("backing-" + FuseMount::name(*kind)), base, *kind);
        if (!home.mounted()) {
            skipped << QString::fromUtf8(home.skipReason());
            continue;
        }
        FreedesktopTrash::Environment env = trashEnvironment(base + "/Trash");
        env.claimsFolder = base + "/claims";
        const QByteArray info = base + "/Trash/info";
        ASSERT_TRUE(makeDir(base + "/work"));
        std::vector<QByteArray> paths;
        for (int i = 0; i < 40; ++i) {
            paths.push_back(base + "/work/f-" + QByteArray::number(i));
            ASSERT_TRUE(writeFile(paths.back(), "x"));
        }
        {
            SCOPED_TRACE("a batch under way");
            const FreedesktopTrash t(env);
            const auto batch = t.prepare(paths);
            ASSERT_EQ(batch.unused(), 40u);
            ClaimsLog log;
            const auto recovered = FreedesktopTrash(env).recoverClaims(&log);
            EXPECT_EQ(recovered.removed, 0);
            EXPECT_EQ(recovered.recordsDone, 0);
            EXPECT_EQ(namesIn(info).size(), 40);
            EXPECT_EQ(namesIn(env.claimsFolder).size(), 1);
        }
        EXPECT_EQ(namesIn(info), QList<QByteArray>{});
        EXPECT_EQ(namesIn(env.claimsFolder), QList<QByteArray>{});
        {
            SCOPED_TRACE("killed once its info files were written, recovered at once");
            inKilledChild([&] {
                const auto batch = FreedesktopTrash(env).prepare(paths);
                (void)batch.unused();
                killed();
            });
            ASSERT_EQ(namesIn(info).size(), 40);
            ClaimsLog log;
            const auto recovered = FreedesktopTrash(env).recoverClaims(&log);
            EXPECT_EQ(recovered.removed, 40);
            EXPECT_EQ(recovered.recordsDone, 1);
            EXPECT_EQ(namesIn(info), QList<QByteArray>{});
            EXPECT_EQ(namesIn(env.claimsFolder), QList<QByteArray>{});
        }
        for (const QByteArray& p : paths)
            EXPECT_TRUE(exists(p));
    }
    if (!skipped.isEmpty())
        GTEST_SKIP() << "not on every drive: " << skipped.join(QStringLiteral("; ")).toStdString();
}

// An info file claimed ahead and taken away before its item moves (a Trash emptied during the
// batch), or replaced by another program's file, is noticed right before the rename: the item
// gets a fresh info file, and the other program's file stays.
TEST_F(TrashTest, AClaimTakenAwayBeforeTheMoveIsWrittenAfresh)
{
    ASSERT_TRUE(makeDir(path("work")));
    std::vector<QByteArray> paths;
    for (int i = 0; i < 60; ++i) {
        paths.push_back(path("work/f-" + QByteArray::number(i)));
        ASSERT_TRUE(writeFile(paths.back(), "x"));
    }
    const FreedesktopTrash t = trash();
    {
        const auto batch = t.prepare(paths);
        ASSERT_EQ(batch.unused(), 60u);
        // Emptied: every info file written ahead is gone.
        for (const QByteArray& name : namesIn(homeTrash() + "/info"))
            ASSERT_EQ(::unlink((homeTrash() + "/info/" + name).constData()), 0);
        // Another program trashes an item named as one of ours, perhaps on a freed inode.
        ASSERT_TRUE(writeFile(homeTrash() + "/info/f-7.trashinfo",
                              "[Trash Info]\nPath=/elsewhere/f-7\nDeletionDate=2024-01-01T00:00:00\n"));
        ASSERT_TRUE(writeFile(homeTrash() + "/files/f-7", "theirs"));
        for (const QByteArray& p : paths)
            ASSERT_TRUE(t.moveToTrash(p).moved()) << p.constData();
    }
    QMap<QByteArray, QByteArray> listed;
    for (const auto& e : FreedesktopTrash::entries(homeTrash()))
        listed[e.trashedPath.mid(e.trashedPath.lastIndexOf('/') + 1)] = e.originalPath;
    EXPECT_EQ(listed.size(), 61);
    EXPECT_EQ(listed["f-7"], "/elsewhere/f-7");
    EXPECT_EQ(listed["f-7.2"], path("work/f-7"));
    EXPECT_EQ(listed["f-59"], path("work/f-59"));
    EXPECT_EQ(contentOf(homeTrash()).items, contentOf(homeTrash()).infos);
    EXPECT_EQ(readFile(homeTrash() + "/files/f-7"), "theirs");
}

// Another program's info file that took the inode of one of ours (the file system hands a freed
// inode out again at once) is not ours: the batch's end leaves it.
TEST_F(TrashTest, AnInfoFileOnTheInodeOfAClaimIsNotTakenForIt)
{
    ASSERT_TRUE(makeDir(path("work")));
    ASSERT_TRUE(writeFile(path("work/a"), "a"));
    const FreedesktopTrash t = trash();
    const QByteArray claimed = homeTrash() + "/info/a.trashinfo";
    const QByteArray theirs = "[Trash Info]\nPath=/elsewhere/a\nDeletionDate=2024-01-01T00:00:00\n";
    bool reused = false;
    {
        const auto batch = t.prepare({path("work/a")});
        ASSERT_EQ(batch.unused(), 1u);
        struct stat ours;
        ASSERT_EQ(::stat(claimed.constData(), &ours), 0);
        // Emptied, and a new info file made until one gets the freed inode.
        ASSERT_EQ(::unlink(claimed.constData()), 0);
        for (int attempt = 0; attempt < 200 && !reused; ++attempt) {
            ASSERT_TRUE(writeFile(claimed, theirs));
            struct stat now;
            ASSERT_EQ(::stat(claimed.constData(), &now), 0);
            reused = now.st_ino == ours.st_ino;
            if (!reused) {
                ASSERT_TRUE(writeFile(path("spare-" + QByteArray::number(attempt)), "")); // hold it
                ASSERT_EQ(::rename(claimed.constData(), path("spare-" + QByteArray::number(attempt)).constData()), 0);
            }
        }
    }
    if (!reused)
        GTEST_SKIP() << "the file system did not hand out the freed inode again";
    EXPECT_EQ(readFile(claimed), theirs);
}

// An item renamed into the Trash counts as moved only with its info file there. A Trash emptied
// right before the rename took the info file the batch wrote ahead, or the one the move wrote
// itself: it is written again. Where its name was taken by another program's info file
// meanwhile, the item goes back; where it cannot, the result says where it lies.
TEST_F(TrashTest, AnItemRenamedAfterItsInfoFileWentGetsItAgainOrGoesBack)
{
    enum class Ahead { unnamed, randomNames, none };
    for (const Ahead ahead : {Ahead::unnamed, Ahead::randomNames, Ahead::none}) {
        SCOPED_TRACE(ahead == Ahead::unnamed       ? "info files written ahead"
                     : ahead == Ahead::randomNames ? "info files written ahead under names with a random part"
                                                   : "each move writes its own");
        ASSERT_TRUE(makeDir(path("work")));
        std::vector<QByteArray> paths;
        for (int i = 0; i < 20; ++i) {
            paths.push_back(path("work/f-" + QByteArray::number(i)));
            ASSERT_TRUE(writeFile(paths.back(), "x"));
        }
        FreedesktopTrash::Environment env = trashEnvironment(homeTrash());
        // Without unnamed files the names carry a random part; without a record on the disk (the
        // notes in the runtime folder) nothing is written ahead.
        env.unnamedFiles = ahead == Ahead::unnamed;
        if (ahead == Ahead::none) {
            ASSERT_TRUE(writeFile(path("blocked"), ""));
            env.claimsFolder = path("blocked/claims");
            env.claimsFallbackFolder = path("runtime/claims");
        }
        int renames = 0;
        env.beforeRename = [&] {
            if (++renames != 10)
                return;
            for (const char* folder : {"/files/", "/info/"})
                for (const QByteArray& name : namesIn(homeTrash() + folder))
                    ASSERT_EQ(::unlink((homeTrash() + folder + name).constData()), 0);
        };
        const FreedesktopTrash t(env);
        {
            const auto batch = t.prepare(paths);
            EXPECT_EQ(batch.unused(), ahead == Ahead::none ? 0u : 20u);
            for (const QByteArray& p : paths) {
                const auto r = t.moveToTrash(p);
                ASSERT_TRUE(r.moved()) << p.constData() << " " << int(r.problem);
                EXPECT_TRUE(exists(r.infoPath)) << p.constData();
            }
        }
        const TrashContent after = contentOf(homeTrash());
        EXPECT_EQ(after.items.size(), 11);
        EXPECT_EQ(after.items, after.infos);
        for (const auto& e : FreedesktopTrash::entries(homeTrash())) {
            const QByteArray inTrash = e.trashedPath.mid(e.trashedPath.lastIndexOf('/') + 1);
            const QByteArray own = ahead != Ahead::unnamed ? inTrash.left(inTrash.lastIndexOf('.')) : inTrash;
            EXPECT_EQ(e.originalPath, path("work/" + own));
        }
        removeTree(homeTrash());
        removeTree(path("work"));
        removeTree(path("runtime"));
        ::unlink(path("blocked").constData());
    }

    const QByteArray theirs = "[Trash Info]\nPath=/elsewhere/report\nDeletionDate=2024-01-01T00:00:00\n";
    for (const bool placeTaken : {false, true}) {
        SCOPED_TRACE(placeTaken ? "its place taken meanwhile" : "its place free");
        ASSERT_TRUE(makeDir(path("work")));
        const QByteArray item = path("work/report");
        ASSERT_TRUE(writeFile(item, "mine"));
        FreedesktopTrash::Environment env = trashEnvironment(homeTrash());
        env.beforeRename = [&] {
            ASSERT_EQ(::unlink((homeTrash() + "/info/report.trashinfo").constData()), 0);
            ASSERT_TRUE(writeFile(homeTrash() + "/info/report.trashinfo", theirs));
        };
        env.afterRename = [&] {
            if (placeTaken) {
                ASSERT_TRUE(writeFile(item, "new"));
            }
        };
        const FreedesktopTrash t(env);
        const auto batch = t.prepare({item});
        const auto r = t.moveToTrash(item);
        EXPECT_EQ(r.problem, Problem::noInfoFile);
        EXPECT_EQ(r.error, EEXIST);
        EXPECT_EQ(r.unwritableTrash, homeTrash());
        EXPECT_EQ(readFile(homeTrash() + "/info/report.trashinfo"), theirs);
        if (placeTaken) {
            EXPECT_EQ(r.putBack, PutBack::failed);
            EXPECT_EQ(r.strayInTrash, homeTrash() + "/files/report");
            EXPECT_EQ(readFile(r.strayInTrash), "mine");
            EXPECT_EQ(readFile(item), "new");
        } else {
            EXPECT_EQ(r.putBack, PutBack::done);
            EXPECT_EQ(readFile(item), "mine");
            EXPECT_EQ(namesIn(homeTrash() + "/files"), QList<QByteArray>{});
        }
        removeTree(homeTrash());
        removeTree(path("work"));
    }

    // Under a name with a random part (a drive without the no-replace rename), another program that
    // lists info/ puts a file of the same length under the info file's name as the item moves: the
    // look after the rename reads the bytes, so the item does not count as moved, and the result
    // says where it lies; the other program's file stays.
    SCOPED_TRACE("under a name with a random part, another program's info file of the same length");
    ASSERT_TRUE(makeDir(path("work")));
    const QByteArray item = path("work/report");
    ASSERT_TRUE(writeFile(item, "mine"));
    FreedesktopTrash::Environment env = trashEnvironment(homeTrash());
    env.fileSystemType = [](int) { return long(0x65735546); }; // as on FUSE: numbers tell nothing
    QByteArray sameLength;
    env.afterRename = [&] {
        const QList<QByteArray> infos = namesIn(homeTrash() + "/info");
        ASSERT_EQ(infos.size(), 1);
        const QByteArray at = homeTrash() + "/info/" + infos[0];
        sameLength = readFile(at);
        sameLength.replace("/work/report", "/work/REPORT");
        ASSERT_EQ(::unlink(at.constData()), 0);
        ASSERT_TRUE(writeFile(at, sameLength));
    };
    const FreedesktopTrash t(env);
    const auto batch = t.prepare({item});
    const auto r = t.moveToTrash(item);
    EXPECT_EQ(r.problem, Problem::noInfoFile);
    EXPECT_EQ(r.putBack, PutBack::failed);
    EXPECT_EQ(r.putBackProblem, Problem::noPutBackHere);
    const QList<QByteArray> inTrash = namesIn(homeTrash() + "/files");
    ASSERT_EQ(inTrash.size(), 1);
    EXPECT_TRUE(inTrash[0].startsWith("report."));
    EXPECT_EQ(r.strayInTrash, homeTrash() + "/files/" + inTrash[0]);
    EXPECT_EQ(readFile(r.strayInTrash), "mine");
    EXPECT_EQ(readFile(homeTrash() + "/info/" + inTrash[0] + ".trashinfo"), sameLength);
}

// Info files whose items went meanwhile are taken back when the batch ends; where that fails (the
// drive remounted read-only after errors), the record stays, and a recovery that cannot remove
// them either keeps it too, until one can.
TEST_F(TrashTest, WhatABatchCouldNotTakeBackStaysNotedUntilItIs)
{
    ScratchVolume volume(path("card"), "size=16m,nr_inodes=8000,mode=0755");
    SKIP_UNLESS_MOUNTED(volume);
    const QByteArray trashAt = path("card/Trash");
    ASSERT_TRUE(makeDir(path("card/work")));
    std::vector<QByteArray> paths;
    for (int i = 0; i < 500; ++i) {
        paths.push_back(path("card/work/f-" + QByteArray::number(i)));
        ASSERT_TRUE(writeFile(paths.back(), "x"));
    }
    const FreedesktopTrash t(trashEnvironment(trashAt));
    {
        const auto batch = t.prepare(paths);
        for (size_t i = 0; i < 100; ++i)
            ASSERT_TRUE(t.moveToTrash(paths[i]).moved());
        ASSERT_EQ(batch.unused(), 400u);
        // The rest went while their info files waited, and the drive turned read-only.
        for (size_t i = 100; i < 500; ++i)
            ASSERT_EQ(::unlink(paths[i].constData()), 0);
        ASSERT_TRUE(volume.setReadOnly(true));
        for (size_t i = 100; i < 300; ++i)
            EXPECT_EQ(t.moveToTrash(paths[i]).problem, Problem::notFound);
    }
    EXPECT_EQ(namesIn(trashAt + "/info").size(), 500);
    ASSERT_EQ(namesIn(claimsFolder()).size(), 1);

    ClaimsLog stillReadOnly;
    const auto first = t.recoverClaims(&stillReadOnly);
    EXPECT_EQ(first.removed, 0);
    EXPECT_EQ(first.recordsKept, 1);
    EXPECT_TRUE(stillReadOnly.messages.contains(
        QStringLiteral("Papierkorb-Einträge ohne Objekt ließen sich nicht entfernen; Notiz für später behalten")));
    ASSERT_EQ(namesIn(claimsFolder()).size(), 1);

    ASSERT_TRUE(volume.setReadOnly(false));
    const auto second = t.recoverClaims();
    EXPECT_EQ(second.removed, 400);
    EXPECT_EQ(second.recordsDone, 1);
    EXPECT_EQ(namesIn(claimsFolder()), QList<QByteArray>{});
    const TrashContent after = contentOf(trashAt);
    EXPECT_EQ(after.items.size(), 100);
    EXPECT_EQ(after.items, after.infos);
}

// A batch killed right before its 30th rename, then a start, then the next clean-up of what is
// left, on every kind of drive and record: the data folder unwritable (the notes in the runtime
// folder, nothing written ahead), a file system without unnamed files, one without the no-replace
// rename (names with a random part, written ahead), and real FUSE drives, also mounted again
// before the start (with another device number, or with the same one and its inodes numbered
// anew). After the start every info file has its item and every item its info file, the item in
// flight is at its place and nothing else of ours is in the Trash's folder; after the next
// clean-up every item is in the Trash once.
TEST_F(TrashTest, AKilledBatchLeavesNothingAfterTheNextCleanUp)
{
    FuseMount bindfs(path("fuse-backing"), path("fuse"));
    FuseMount unionfs(path("union-backing"), path("union"), FuseMount::Kind::unionfs);
    enum class Remount { none, anotherDevice, sameDevice };
    const struct {
        const char* name;
        bool claimsFolderWritable;
        bool unnamedFiles; // the file system makes unnamed files
        bool noReplaceRename;
        FuseMount* fuse;
        Remount remount = Remount::none; // the drive mounted again before the start
    } rows[] = {
        {"the data folder cannot be written", false, true, true, nullptr},
        {"a file system without unnamed files", true, false, true, nullptr},
        {"without the no-replace rename, written ahead", true, true, false, nullptr},
        {"without the no-replace rename and the data folder unwritable", false, true, false, nullptr},
        {"a real FUSE file system (bindfs)", true, true, true, &bindfs},
        {"FUSE with the data folder unwritable", false, true, true, &bindfs},
        {"FUSE mounted again with another device number", true, true, true, &bindfs, Remount::anotherDevice},
        {"unionfs mounted again at once: the same device, its inodes numbered anew", true, true, true, &unionfs,
         Remount::sameDevice},
    };
    constexpr int kKillAt = 30;
    QStringList skipped;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.fuse && !row.fuse->mounted())
            continue; // no FUSE here
        const QByteArray last = "f-" + QByteArray::number(kKillAt - 1); // the item in flight
        const QByteArray base = row.fuse == &bindfs ? path("fuse") : row.fuse == &unionfs ? path("union") : m_root;
        const QByteArray where = base + "/work";
        const QByteArray trashAt = base + "/Trash";
        ASSERT_TRUE(makeDir(where));
        std::vector<QByteArray> paths;
        for (int i = 0; i < 300; ++i) {
            paths.push_back(where + "/f-" + QByteArray::number(i));
            ASSERT_TRUE(writeFile(paths.back(), "x"));
        }
        const auto environment = [&](bool killedRun) {
            FreedesktopTrash::Environment env = trashEnvironment(trashAt);
            env.claimsFallbackFolder = path("runtime/claims");
            env.unnamedFiles = row.unnamedFiles;
            env.noReplaceRename = row.noReplaceRename;
            if (killedRun && !row.claimsFolderWritable)
                env.claimsFolder = path("unwritable/claims");
            return env;
        };
        // A file where the data folder should be: nothing can be made in it.
        ASSERT_TRUE(writeFile(path("unwritable"), ""));
        inKilledChild([&] {
            int renames = 0;
            FreedesktopTrash::Environment env = environment(true);
            env.beforeRename = [&] {
                if (++renames == kKillAt)
                    killed();
            };
            moveAllInOneBatch(FreedesktopTrash(env), paths);
        });
        const TrashContent killedAt = contentOf(trashAt);
        EXPECT_EQ(killedAt.items.size(), kKillAt - 1);
        // Written ahead only where each can be taken back: a record on the disk, and unnamed files
        // or names with a random part.
        const bool randomNames = !row.noReplaceRename || row.fuse || !row.unnamedFiles;
        const bool writtenAhead = row.claimsFolderWritable && (row.unnamedFiles || randomNames);
        if (writtenAhead) {
            EXPECT_GT((killedAt.infos - killedAt.items).size(), 1);
        } else {
            EXPECT_LE((killedAt.infos - killedAt.items).size(), 1);
        }

        if (row.remount != Remount::none) {
            struct stat before;
            struct stat now;
            ASSERT_EQ(::stat(trashAt.constData(), &before), 0);
            ASSERT_TRUE(row.fuse->remount(row.remount == Remount::anotherDevice));
            ASSERT_EQ(::stat(trashAt.constData(), &now), 0);
            if (row.remount == Remount::sameDevice && before.st_dev != now.st_dev) {
                // Another mount (a test beside this one) kept the number: this row tells nothing.
                skipped << QString::fromUtf8(row.name) + QStringLiteral(": the drive did not get its device number back");
                ASSERT_EQ(::unlink(path("unwritable").constData()), 0);
                removeTree(path("claims"));
                removeTree(path("runtime"));
                emptyTrashAndWork(base, true);
                continue;
            }
            EXPECT_EQ(before.st_dev == now.st_dev, row.remount == Remount::sameDevice);
        }
        const FreedesktopTrash next(environment(false));
        next.recoverClaims();
        const TrashContent started = contentOf(trashAt);
        EXPECT_EQ(started.items.size(), kKillAt - 1);
        EXPECT_EQ(started.infos, started.items);
        EXPECT_TRUE(exists(where + '/' + last));
        QList<QByteArray> trashFolder = namesIn(trashAt);
        trashFolder.removeAll("directorysizes");
        EXPECT_EQ(trashFolder, (QList<QByteArray>{"files", "info"}));
        std::vector<QByteArray> rest(paths.begin() + (kKillAt - 1), paths.end());
        {
            const auto batch = next.prepare(rest);
            for (const QByteArray& p : rest) {
                const auto moved = next.moveToTrash(p);
                ASSERT_TRUE(moved.moved()) << p.constData() << ": problem " << int(moved.problem) << ", "
                                           << std::strerror(moved.error) << ", put back " << int(moved.putBack)
                                           << ", difference " << int(moved.difference);
            }
        }
        const TrashContent after = contentOf(trashAt);
        EXPECT_EQ(after.infos, after.items);
        EXPECT_EQ(after.items.size(), 300);
        QSet<QByteArray> restoring;
        for (const auto& entry : FreedesktopTrash::entries(trashAt))
            restoring << entry.originalPath;
        EXPECT_EQ(restoring, QSet<QByteArray>(paths.begin(), paths.end()));
        EXPECT_EQ(namesIn(claimsFolder()), QList<QByteArray>{});
        EXPECT_EQ(namesIn(path("runtime/claims")), QList<QByteArray>{});
        ASSERT_EQ(::unlink(path("unwritable").constData()), 0);
        removeTree(path("claims"));
        removeTree(path("runtime"));
        emptyTrashAndWork(base, row.fuse != nullptr);
    }
    if (!skipped.isEmpty())
        GTEST_SKIP() << skipped.join(QStringLiteral("; ")).toStdString();
}

// A Trash moved away in the middle of a batch gets no more info files: the batch writes the next
// runs into the Trash at its path, and takes back at once what it wrote ahead into the moved one,
// which its record names by a path where no recovery would find it. So neither a batch that ends
// nor one killed later leaves an info file without its item there.
TEST_F(TrashTest, ATrashMovedAwayMidBatchKeepsNoInfoFileWithoutItsItem)
{
    const QByteArray aside = path("aside");
    std::vector<QByteArray> paths;
    ASSERT_TRUE(makeDir(path("work")));
    for (int i = 0; i < 3000; ++i) {
        paths.push_back(path("work/f-" + QByteArray::number(i)));
        ASSERT_TRUE(writeFile(paths.back(), "x"));
    }
    for (const bool killedLater : {false, true}) {
        SCOPED_TRACE(killedLater ? "killed at the 500th move" : "the batch ends");
        const auto moveAll = [&] {
            int renames = 0;
            FreedesktopTrash::Environment env = trashEnvironment(homeTrash());
            env.beforeRename = [&] {
                ++renames;
                if (renames == 50) {
                    ASSERT_EQ(::rename(homeTrash().constData(), aside.constData()), 0);
                }
                if (renames == 500 && killedLater)
                    killed();
            };
            moveAllInOneBatch(FreedesktopTrash(env), paths);
        };
        if (killedLater)
            inKilledChild(moveAll);
        else
            moveAll();
        // The 49 items moved before, each with its info file, and nothing else.
        const TrashContent moved = contentOf(aside);
        EXPECT_EQ(moved.items.size(), 49);
        EXPECT_EQ(moved.infos, moved.items);
        trash().recoverClaims();
        const TrashContent here = contentOf(homeTrash());
        EXPECT_EQ(here.items.size(), killedLater ? 449 : 2951); // the move that found it moved was tried again
        EXPECT_EQ(here.infos, here.items);
        EXPECT_EQ(namesIn(claimsFolder()), QList<QByteArray>{});
        removeTree(homeTrash());
        removeTree(aside);
        for (const QByteArray& p : paths)
            if (!exists(p)) {
                ASSERT_TRUE(writeFile(p, "x"));
            }
    }
}

// Earlier versions held a name with a stand-in, an empty entry carrying a mark (a modification time
// long past) noted before it was made, in files/ (often a link to one empty, marked file of the
// batch's beside files/) or, as an item went back, at the item's own place. A start still settles
// their records: a stand-in in files/ goes only as an empty entry still carrying its mark, and only
// while the info file of its Trash entry still holds the bytes written; the batch's file goes only
// as empty, marked and under one name. Anything else is left as it is: an empty entry without the
// mark (it may be the item, or the user's), and every stand-in at an item's own place, which lies
// outside any Trash. No info file that may belong to an item in the Trash is removed.
TEST_F(TrashTest, AStartSettlesTheStandInsOfAnEarlierVersionOnlyAsTheVeryEntriesMade)
{
    const QByteArray files = homeTrash() + "/files";
    const QByteArray info = homeTrash() + "/info";
    const QByteArray work = path("work");
    const QByteArray item = work + "/thesis";
    const QByteArray content = "[Trash Info]\nPath=" + item + "\nDeletionDate=2026-12-14T10:00:00\n";
    const QByteArray theirs = "[Trash Info]\nPath=" + path("elsewhere/thesis") + "\nDeletionDate=2026-12-14T11:00:00\n";
    const qint64 mark = 600000000; // in 1989: a mark
    const auto nothing = [](const QByteArray&) {};
    enum class Note {
        marked,   // noted with its mark, which the stand-in got
        unmarked, // noted with its mark, killed in the instant before the stand-in got it
        older,    // by an earlier version: the item's device and inode, and once made the stand-in's
    };
    // What the stand-in's place holds afterwards.
    enum class Place { gone, emptyEntry, theirs };
    // Where a stand-in file in the Trash lies: in its place (made there, on a drive without links),
    // or as a link to the batch's own file beside files/, which a kill may leave alone there.
    enum class Made { inPlace, sourceOnly, linked };
    const struct {
        const char* name;
        bool folder;  // the item and its stand-in
        bool putBack; // the stand-in is at the item's place, the item in the Trash
        Note note;
        std::function<void(const QByteArray& standIn)> meanwhile; // after the kill
        Place after;
        bool infoGoes;
        Made made = Made::inPlace;
    } rows[] = {
        {"killed before the rename", false, false, Note::marked, nothing, Place::gone, true},
        {"killed before the rename of a folder", true, false, Note::marked, nothing, Place::gone, true},
        {"killed after the rename: the (empty) item is there", false, false, Note::marked,
         [&](const QByteArray& standIn) { ASSERT_EQ(::rename(item.constData(), standIn.constData()), 0); }, Place::emptyEntry,
         false},
        {"the same for a folder", true, false, Note::marked,
         [&](const QByteArray& standIn) { ASSERT_EQ(::rename(item.constData(), standIn.constData()), 0); }, Place::emptyEntry,
         false},
        {"written into since", false, false, Note::marked, [](const QByteArray& at) { ASSERT_TRUE(writeFile(at, "someone's")); },
         Place::theirs, false},
        {"a folder stand-in with something in it since", true, false, Note::marked,
         [](const QByteArray& at) { ASSERT_TRUE(writeFile(at + "/inside", "someone's")); }, Place::theirs, false},
        {"killed between making it and marking it, the item in place", false, false, Note::unmarked, nothing,
         Place::emptyEntry, false},
        {"the same for a folder", true, false, Note::unmarked, nothing, Place::emptyEntry, false},
        // The loss a remount caused: the first item's note, its stand-in's inode now the item's.
        {"an older note of the stand-in's inode, the user's empty item on it after a remount", false, false, Note::older,
         [&](const QByteArray& standIn) { ASSERT_EQ(::rename(item.constData(), standIn.constData()), 0); }, Place::emptyEntry,
         false},
        {"an older note, killed before the rename, the item in place", false, false, Note::older, nothing,
         Place::emptyEntry, false},
        {"another program's empty file in its place, on its freed inode", false, false, Note::marked,
         [&](const QByteArray& standIn) {
             ASSERT_EQ(::unlink(standIn.constData()), 0);
             ASSERT_TRUE(writeFile(standIn, ""));
         },
         Place::emptyEntry, false},
        {"another program's info file under the name", false, false, Note::marked,
         [&](const QByteArray&) { ASSERT_TRUE(writeFile(info + "/thesis.trashinfo", theirs)); }, Place::emptyEntry, false},
        {"the Trash emptied, then another program's empty file and info file under the name", false, false, Note::marked,
         [&](const QByteArray& standIn) {
             ASSERT_EQ(::unlink(standIn.constData()), 0);
             ASSERT_EQ(::unlink((info + "/thesis.trashinfo").constData()), 0);
             ASSERT_TRUE(writeFile(standIn, "") && writeFile(info + "/thesis.trashinfo", theirs));
         },
         Place::emptyEntry, false},
        // At the item's own place nothing is touched: the document stays in the Trash with its info
        // file.
        {"a put-back killed before the rename", false, true, Note::marked, nothing, Place::emptyEntry, false},
        {"a put-back of a folder killed before the rename", true, true, Note::marked, nothing, Place::emptyEntry, false},
        {"an empty file without the mark at a put-back's place", false, true, Note::unmarked, nothing, Place::emptyEntry,
         false},
        {"a put-back of a folder killed between making the stand-in and marking it", true, true, Note::unmarked, nothing,
         Place::emptyEntry, false},
        {"a put-back noted by an earlier version", false, true, Note::older, nothing, Place::emptyEntry, false},
        {"a put-back whose place holds content since", false, true, Note::marked,
         [](const QByteArray& at) { ASSERT_TRUE(writeFile(at, "someone's")); }, Place::theirs, false},
        // The Trash emptied since: its info file, without its item, goes; the stand-in stays.
        {"a put-back whose item is no longer in the Trash", false, true, Note::marked,
         [&](const QByteArray&) {
             ASSERT_EQ(::rename((files + "/thesis").constData(), path("elsewhere").constData()), 0);
         },
         Place::emptyEntry, true},
        {"the batch's file killed before its mark, no stand-in linked yet: nothing proves it the one made", false,
         false, Note::unmarked, nothing, Place::gone, true, Made::sourceOnly},
        {"the batch's file marked, no stand-in linked yet", false, false, Note::marked, nothing, Place::gone, true,
         Made::sourceOnly},
        {"a stand-in linked to the batch's file", false, false, Note::marked, nothing, Place::gone, true, Made::linked},
        {"a stand-in linked to the batch's file, written into since", false, false, Note::marked,
         [](const QByteArray& at) { ASSERT_TRUE(writeFile(at, "someone's")); }, Place::theirs, false, Made::linked},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(makeDir(work) && makeDir(path("xdg")) && makeDir(homeTrash()) && makeDir(files) && makeDir(info));
        // The item: empty (a stand-in's twin) unless it is put back, where it holds the user's edits.
        if (row.folder) {
            ASSERT_TRUE(makeDir(item) && (!row.putBack || writeFile(item + "/chapter", "edited")));
        } else {
            ASSERT_TRUE(writeFile(item, row.putBack ? "edited" : ""));
        }
        struct stat itemStat;
        ASSERT_EQ(::stat(item.constData(), &itemStat), 0);
        ASSERT_TRUE(writeFile(info + "/thesis.trashinfo", content));
        if (row.putBack) {
            ASSERT_EQ(::rename(item.constData(), (files + "/thesis").constData()), 0);
        }
        const QByteArray folder = row.putBack ? work : files;
        const QByteArray standIn = folder + "/thesis";
        const QByteArray recordName = "0123456789abcdef.claims";
        // The batch's file its stand-ins in files/ are links to.
        const QByteArray source = homeTrash() + '/' + TrashClaimRecord::sourceName(recordName, homeTrash());
        const QByteArray madeAt = row.made == Made::inPlace ? standIn : source;
        ASSERT_TRUE(row.folder ? makeDir(madeAt, 0700) : writeFile(madeAt, ""));
        if (row.note == Note::marked) {
            ASSERT_TRUE(markAs(madeAt, mark));
        }
        if (row.made == Made::linked) {
            ASSERT_EQ(::link(source.constData(), standIn.constData()), 0);
        }
        row.meanwhile(standIn);
        if (row.note == Note::older) {
            // What an earlier version noted once the stand-in was made: the identity the entry there
            // has now.
            const auto made = BornFile::at(AT_FDCWD, standIn.constData());
            ASSERT_TRUE(made);
            const QByteArray tail = encoded(folder) + " thesis " + (row.folder ? "folder " : "file ")
                + QByteArray::number(qulonglong(itemStat.st_dev)) + ' '
                + QByteArray::number(qulonglong(itemStat.st_ino) + 1000); // numbered anew since
            ASSERT_TRUE(writeRecord(claimsFolder(), {claimLine(homeTrash(), "thesis", content),
                                                     encoded(homeTrash()) + " thesis stand-in " + tail,
                                                     encoded(homeTrash()) + " thesis stand-in-made " + tail + ' ' + made->text()}));
        } else {
            const QByteArray kind = row.folder ? "folder" : "file";
            QList<QByteArray> lines{claimLine(homeTrash(), "thesis", content),
                                    encoded(homeTrash()) + " thesis marked-stand-in " + encoded(folder) + " thesis " + kind
                                        + ' ' + QByteArray::number(mark)};
            if (row.made != Made::inPlace)
                lines << encoded(homeTrash()) + " - stand-in-file 0 " + QByteArray::number(mark);
            ASSERT_TRUE(writeRecord(claimsFolder(), lines, recordName));
        }
        trash().recoverClaims();
        // The batch's file goes only as made: empty and marked. One written into, or killed
        // before its mark, stays.
        if (row.made != Made::inPlace) {
            EXPECT_EQ(exists(source), row.after == Place::theirs || row.note != Note::marked);
        }
        switch (row.after) {
        case Place::gone: EXPECT_FALSE(exists(standIn)); break;
        case Place::emptyEntry:
            EXPECT_TRUE(row.folder ? namesIn(standIn).isEmpty() && exists(standIn) : exists(standIn) && readFile(standIn).isEmpty());
            break;
        case Place::theirs:
            EXPECT_EQ(readFile(row.folder ? standIn + "/inside" : standIn), "someone's");
            break;
        }
        EXPECT_EQ(exists(info + "/thesis.trashinfo"), !row.infoGoes);
        EXPECT_EQ(namesIn(claimsFolder()), QList<QByteArray>{});
        // Never an item in the Trash without its info file.
        if (exists(files + "/thesis")) {
            EXPECT_TRUE(exists(info + "/thesis.trashinfo"));
        }
        // Nothing left aside.
        for (const QByteArray& where : {files, info, work}) {
            for (const QByteArray& name : namesIn(where))
                EXPECT_FALSE(name.startsWith(".drovenkel-aside-")) << name.constData();
        }
        removeTree(homeTrash());
        removeTree(work);
        removeTree(path("elsewhere"));
        ::unlink(path("elsewhere").constData());
    }

    // Where the record takes no more notes (its drive full or failing), a move names no info file:
    // the item stays, and the result names the folder of the notes. Also where no record can be
    // made at all, under names with a random part as under the item's own.
    for (const bool inABatch : {true, false}) {
        SCOPED_TRACE(inABatch ? "a batch's record full" : "no record to be made, names with a random part");
        ASSERT_TRUE(makeDir(work) && writeFile(item, "thesis"));
        // The batch's notes go to the runtime folder (its data folder a file): nothing is written
        // ahead then.
        const QByteArray notes = inABatch ? path("runtime/claims") : claimsFolder();
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            FreedesktopTrash::Environment env = trashEnvironment(homeTrash());
            env.noReplaceRename = inABatch;
            if (inABatch) {
                if (!writeFile(path("blocked"), ""))
                    std::_Exit(2);
                env.claimsFolder = path("blocked/claims");
                env.claimsFallbackFolder = notes;
            }
            const FreedesktopTrash t(env);
            std::optional<FreedesktopTrash::Batch> batch;
            if (inABatch)
                batch.emplace(t.prepare({item}));
            // From here on no file may grow: the next notes cannot be written.
            const QList<QByteArray> records = namesIn(notes);
            struct stat record;
            if (records.size() != (inABatch ? 1 : 0)
                || (inABatch && ::stat((notes + '/' + records[0]).constData(), &record) != 0))
                std::_Exit(2);
            ::signal(SIGXFSZ, SIG_IGN);
            const rlim_t size = inABatch ? rlim_t(record.st_size) : 0;
            const struct rlimit limit{size, size};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            const auto r = t.moveToTrash(item);
            std::_Exit(r.problem == Problem::notesUnwritable && r.notesFolder == notes ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(readFile(item), "thesis");
        EXPECT_EQ(namesIn(files), QList<QByteArray>{});
        EXPECT_EQ(namesIn(info), QList<QByteArray>{});
        trash().recoverClaims();
        EXPECT_EQ(namesIn(claimsFolder()), QList<QByteArray>{});
        removeTree(homeTrash());
        removeTree(work);
        removeTree(path("runtime"));
        ::unlink(path("blocked").constData());
    }
}

// A record names only what a record can name: a stand-in in files/ of its Trash under the item's
// own name, or the item's former place in a put-back whose info file it notes as well. A record
// with a line that names anything else (written by hand, say) is set aside unread: nothing it
// names is touched, though it be empty and tied to an item in the Trash.
TEST_F(TrashTest, ARecordNamingPlacesOutsideTheTrashIsSetAsideAndTouchesNothing)
{
    const QByteArray files = homeTrash() + "/files";
    const QByteArray info = homeTrash() + "/info";
    const QByteArray docs = path("docs");
    const QByteArray keepMe = docs + "/.keep-me";
    const QByteArray project = docs + "/projects/new-project";
    const QByteArray content = "[Trash Info]\nPath=" + path("old.txt") + "\nDeletionDate=2026-12-14T10:00:00\n";
    const QByteArray other = files + "/other.txt"; // another item in the Trash, empty
    using Places = std::vector<std::tuple<QByteArray, QByteArray, bool>>; // folder, name, is a folder
    const Places outside = {{docs, ".keep-me", false}, {docs + "/projects", "new-project", true}};
    const struct {
        const char* name;
        bool notesTheInfoFile; // the forged record notes the item's info file too, by its very bytes
        Places standIns;
    } rows[] = {
        {"stand-in lines alone", false, outside},
        {"stand-in lines beside the note of the item's info file, which restores elsewhere", true, outside},
        {"a stand-in in files/ under another item's name", true, {{files, "other.txt", false}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(makeDir(path("xdg")) && makeDir(homeTrash()) && makeDir(files) && makeDir(info));
        ASSERT_TRUE(makeDir(docs) && makeDir(docs + "/projects") && makeDir(project) && writeFile(keepMe, ""));
        ASSERT_TRUE(writeFile(files + "/old.txt", "") && writeFile(info + "/old.txt.trashinfo", content));
        ASSERT_TRUE(writeFile(other, "") && writeFile(info + "/other.txt.trashinfo", content));
        {
            QList<QByteArray> lines;
            if (row.notesTheInfoFile)
                lines << claimLine(homeTrash(), "old.txt", content);
            // Each carries the mark noted, as an earlier version noted its stand-ins: only what the
            // record names tells them apart.
            qint64 mark = 600000000;
            for (const auto& [folder, name, isFolder] : row.standIns) {
                mark += 2;
                ASSERT_TRUE(markAs(folder + '/' + name, mark));
                lines << encoded(homeTrash()) + " old.txt marked-stand-in " + encoded(folder) + ' ' + encoded(name)
                        + (isFolder ? " folder " : " file ") + QByteArray::number(mark);
            }
            ASSERT_TRUE(writeRecord(claimsFolder(), lines));
        }
        ClaimsLog log;
        const auto recovered = trash().recoverClaims(&log);
        EXPECT_EQ(recovered.recordsSetAside, 1);
        EXPECT_EQ(recovered.standInsRemoved, 0);
        EXPECT_EQ(log.messages, QStringList{QStringLiteral(
                                    "Notiz über Papierkorb-Einträge nennt Orte außerhalb des Papierkorbs; beiseitegelegt")});
        EXPECT_TRUE(exists(keepMe));
        EXPECT_TRUE(exists(project));
        EXPECT_TRUE(exists(files + "/old.txt") && exists(info + "/old.txt.trashinfo"));
        EXPECT_TRUE(exists(other) && exists(info + "/other.txt.trashinfo"));
        removeTree(homeTrash());
        removeTree(docs);
        removeTree(claimsFolder());
    }
}

// A folder made on a drive to see whose the drive shows a new entry as, which a kill left, goes with
// the next recovery while it is empty, by the name its record derives, and only at the top of a
// mounted drive or in the shared ".Trash" there: one that holds something now stays, with what it
// holds, and a record that notes one anywhere else is set aside and touches nothing.
TEST_F(TrashTest, AProbeAKillLeftGoesWhileEmptyAndOnlyAtADrivesTop)
{
    const QByteArray volume = path("vol");
    const ScratchVolume tmpfs(volume);
    if (!tmpfs.mounted())
        GTEST_SKIP() << "a tmpfs is mounted only as root";
    ASSERT_TRUE(makeDir(volume + "/.Trash", 01777) && ::chmod((volume + "/.Trash").constData(), 01777) == 0);
    const QByteArray docs = path("docs");
    ASSERT_TRUE(makeDir(docs));
    const struct {
        const char* name;
        QByteArray parent;
        bool filled;
        bool setAside;
    } rows[] = {
        {"an empty probe at the drive's top", volume, false, false},
        {"an empty probe in the drive's shared .Trash", volume + "/.Trash", false, false},
        {"a probe that holds something now", volume, true, false},
        {"a probe noted in a folder that is no drive's top", docs, false, true},
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QByteArray recordName = "00000" + QByteArray::number(++n) + "0.claims";
        const QByteArray probe = row.parent + '/' + TrashClaimRecord::probeName(recordName, row.parent);
        ASSERT_TRUE(makeDir(probe));
        if (row.filled) {
            ASSERT_TRUE(writeFile(probe + "/note.txt", "mine"));
        }
        ASSERT_TRUE(writeRecord(claimsFolder(), {encoded(row.parent) + " - owner-probe"}, recordName));
        ClaimsLog log;
        const auto recovered = trash().recoverClaims(&log);
        const bool stays = row.filled || row.setAside;
        EXPECT_EQ(exists(probe), stays);
        EXPECT_EQ(recovered.probesRemoved, stays ? 0 : 1);
        EXPECT_EQ(recovered.probesLeft, row.filled ? 1 : 0);
        EXPECT_EQ(recovered.recordsSetAside, row.setAside ? 1 : 0);
        EXPECT_EQ(recovered.recordsDone, row.setAside ? 0 : 1);
        if (row.filled) {
            EXPECT_EQ(readFile(probe + "/note.txt"), "mine");
        }
        const QList<QByteArray> left = namesIn(claimsFolder());
        EXPECT_EQ(left.size(), row.setAside ? 1 : 0);
        removeTree(probe);
        removeTree(claimsFolder());
    }
}

// A take-back moves the entry it removes aside first, under a name its batch's record finds
// again: a kill between that move and the removal leaves the entry there, and the next recovery
// judges it as the entry it was, removing it or giving it back its name. Where that name was taken
// again meanwhile, the entry stays aside and the record with it, until a later recovery can give
// it back. What an earlier version set aside at an item's own place (a stand-in on the item's way
// back) lies outside any Trash: it is left there.
TEST_F(TrashTest, WhatATakeBackLeftAsideIsSettledByTheNextRecovery)
{
    const QByteArray files = homeTrash() + "/files";
    const QByteArray info = homeTrash() + "/info";
    const QByteArray work = path("work");
    const QByteArray content = "[Trash Info]\nPath=" + work + "/thesis\nDeletionDate=2026-12-14T10:00:00\n";
    const QByteArray theirs = "[Trash Info]\nPath=" + work + "/thesis\nDeletionDate=2026-12-14T11:00:00\n";
    const QByteArray newer = "[Trash Info]\nPath=" + work + "/thesis\nDeletionDate=2026-12-14T12:00:00\n";
    const qint64 mark = 600000000;
    enum class Kind { infoFile, standIn, putBackStandIn };
    enum class Aside { goes, givenBack, stays };
    const struct {
        const char* name;
        Kind kind;
        std::function<void(const QByteArray& aside)> make; // what lies aside, and what is around it
        Aside fate;
        std::function<void()> retake = {}; // takes the name again while the entry lies aside
    } rows[] = {
        {"an info file whose item never arrived", Kind::infoFile,
         [&](const QByteArray& aside) { ASSERT_TRUE(writeFile(aside, content)); }, Aside::goes},
        {"an info file whose item lies in the Trash", Kind::infoFile,
         [&](const QByteArray& aside) { ASSERT_TRUE(writeFile(aside, content) && writeFile(files + "/thesis", "x")); },
         Aside::givenBack},
        {"another program's info file", Kind::infoFile, [&](const QByteArray& aside) { ASSERT_TRUE(writeFile(aside, theirs)); },
         Aside::givenBack},
        {"another program's info file, its name taken again meanwhile", Kind::infoFile,
         [&](const QByteArray& aside) { ASSERT_TRUE(writeFile(aside, theirs)); }, Aside::givenBack,
         [&] { ASSERT_TRUE(writeFile(info + "/thesis.trashinfo", newer)); }},
        {"an earlier version's stand-in still carrying its mark", Kind::standIn,
         [&](const QByteArray& aside) { ASSERT_TRUE(writeFile(aside, "") && markAs(aside, mark)); }, Aside::goes},
        {"an empty file without the mark", Kind::standIn, [&](const QByteArray& aside) { ASSERT_TRUE(writeFile(aside, "")); },
         Aside::givenBack},
        {"an empty file without the mark, its name taken again meanwhile", Kind::standIn,
         [&](const QByteArray& aside) { ASSERT_TRUE(writeFile(aside, "")); }, Aside::givenBack,
         [&] { ASSERT_TRUE(writeFile(files + "/thesis", "another item")); }},
        {"a put-back's stand-in at the item's place, the item back there", Kind::putBackStandIn,
         [&](const QByteArray& aside) {
             ASSERT_TRUE(writeFile(aside, "") && markAs(aside, mark) && writeFile(work + "/thesis", "x"));
         },
         Aside::stays},
    };
    const QByteArray recordName = "0123456789abcdef.claims";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(makeDir(path("xdg")) && makeDir(homeTrash()) && makeDir(files) && makeDir(info) && makeDir(work));
        const QByteArray folder = row.kind == Kind::infoFile ? info : row.kind == Kind::standIn ? files : work;
        const QByteArray name = row.kind == Kind::infoFile ? "thesis.trashinfo" : "thesis";
        QList<QByteArray> lines{claimLine(homeTrash(), "thesis", content)};
        if (row.kind != Kind::infoFile)
            lines << encoded(homeTrash()) + " thesis marked-stand-in " + encoded(folder) + " thesis file "
                    + QByteArray::number(mark);
        ASSERT_TRUE(writeRecord(claimsFolder(), lines, recordName));
        const QByteArray aside = folder + '/' + TrashClaimRecord::asideName(recordName, folder, name);
        if (row.kind == Kind::putBackStandIn) {
            ASSERT_TRUE(writeFile(info + "/thesis.trashinfo", content));
        }
        row.make(aside);
        const QByteArray taken = folder + '/' + name;
        if (row.retake) {
            row.retake();
            const QByteArray takenWith = readFile(taken);
            trash().recoverClaims();
            // It cannot go back yet: it stays aside, and the record stays for the next start.
            EXPECT_TRUE(exists(aside));
            EXPECT_EQ(readFile(taken), takenWith);
            EXPECT_EQ(namesIn(claimsFolder()).size(), 1);
            ASSERT_EQ(::unlink(taken.constData()), 0);
        }
        trash().recoverClaims();
        EXPECT_EQ(exists(aside), row.fate == Aside::stays);
        EXPECT_EQ(exists(taken), row.fate != Aside::goes);
        if (row.kind == Kind::putBackStandIn) {
            EXPECT_EQ(readFile(taken), "x");
        }
        EXPECT_EQ(namesIn(claimsFolder()), QList<QByteArray>{});
        removeTree(homeTrash());
        removeTree(work);
    }
}

// A record acts only inside a Trash the program itself would move into for the user: the home
// Trash (by the real path a move writes, also where the home is reached through a link), or a
// ".Trash-<uid>" or ".Trash/<uid>" at the top of a mounted drive, named exactly as a move names it.
// A record naming any other folder holding files/ and info/ (written by hand, say) is set aside,
// and nothing in that folder is touched, though its files carry the very bytes and marks noted.
TEST_F(TrashTest, ARecordActsOnlyInsideATrashOfTheUsers)
{
    const QByteArray uid = QByteArray::number(::geteuid());
    const QByteArray docs = path("docs");
    const QByteArray report = "[Trash Info]\nPath=" + path("report.txt") + "\nDeletionDate=2026-12-14T10:00:00\n";
    const QByteArray keepMe = "[Trash Info]\nPath=" + path("keep-me") + "\nDeletionDate=2026-12-14T10:00:00\n";
    const QByteArray volume = path("volume");
    ASSERT_EQ(::symlink(path("xdg").constData(), path("link").constData()), 0);
    const struct {
        const char* name;
        QByteArray at;    // where files/ and info/ lie
        QByteArray named; // the root the record names
        bool olderStandInLine; // the stand-in noted as an earlier version did, with no birth time
        bool onVolume;
        bool honoured;
    } rows[] = {
        {"a folder of the user's named as the Trash", docs, docs, false, false, false},
        {"the same named through the Trash and \"..\"", docs, path("xdg/Trash/../../docs"), false, false, false},
        {"the same with an older stand-in line without a birth time", docs, docs, true, false, false},
        {"a \".Trash-<uid>\" in a folder that is no drive's top", docs + "/.Trash-" + uid, docs + "/.Trash-" + uid, false,
         false, false},
        {"the home Trash, its home reached through a link", homeTrash(), homeTrash(), false, false, true},
        {"the home Trash named through the link", homeTrash(), path("link/Trash"), false, false, false},
        {"a drive's \".Trash-<uid>\" at its top", volume + "/.Trash-" + uid, volume + "/.Trash-" + uid, false, true, true},
        {"a drive's \".Trash/<uid>\"", volume + "/.Trash/" + uid, volume + "/.Trash/" + uid, false, true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::optional<ScratchVolume> drive;
        if (row.onVolume) {
            drive.emplace(volume);
            if (!drive->mounted())
                continue; // no drive of its own here
            ASSERT_TRUE(makeDir(volume + "/.Trash", 01777));
        }
        ASSERT_TRUE(makeDir(path("xdg")) && makeDir(docs) && makeDir(row.at) && makeDir(row.at + "/files")
                    && makeDir(row.at + "/info"));
        ASSERT_TRUE(writeFile(row.at + "/info/report.txt.trashinfo", report));
        ASSERT_TRUE(writeFile(row.at + "/files/keep-me", "") && writeFile(row.at + "/info/keep-me.trashinfo", keepMe));
        const qint64 mark = 600000000;
        ASSERT_TRUE(markAs(row.at + "/files/keep-me", mark));
        const QByteArray folder = encoded(row.named + "/files") + " keep-me file ";
        const auto made = BornFile::at(AT_FDCWD, (row.at + "/files/keep-me").constData());
        ASSERT_TRUE(made);
        const QByteArray standIn = row.olderStandInLine
            ? encoded(row.named) + " keep-me stand-in-made " + folder + "1 1 " + QByteArray::number(qulonglong(made->device))
                + ' ' + QByteArray::number(qulonglong(made->inode)) + " -"
            : encoded(row.named) + " keep-me marked-stand-in " + folder + QByteArray::number(mark);
        ASSERT_TRUE(writeRecord(claimsFolder(), {claimLine(row.named, "report.txt", report),
                                                 claimLine(row.named, "keep-me", keepMe), standIn}));
        FreedesktopTrash::Environment env = trashEnvironment(path("link/Trash"));
        const auto recovered = FreedesktopTrash(env).recoverClaims();
        EXPECT_EQ(recovered.recordsSetAside, row.honoured ? 0 : 1);
        EXPECT_EQ(exists(row.at + "/info/report.txt.trashinfo"), !row.honoured);
        EXPECT_EQ(exists(row.at + "/files/keep-me"), !row.honoured);
        EXPECT_EQ(exists(row.at + "/info/keep-me.trashinfo"), !row.honoured);
        removeTree(docs);
        removeTree(homeTrash());
        removeTree(claimsFolder());
    }
}

// A record is made whole and locked before a recovery can see it: a recovery running all the
// while finds every batch with its record, and warns of nothing.
TEST_F(TrashTest, ARecoveryBesideManyNewRecordsFindsEachWholeAndWarnsOfNothing)
{
    constexpr int kRecords = 20000;
    std::atomic<bool> done{false};
    ClaimsLog log;
    TrashClaimRecord::Recovery recovered;
    std::thread recovering([&] {
        while (!done)
            recovered += TrashClaimRecord::recover(claimsFolder(), {homeTrash(), ::geteuid()}, &log);
    });
    int made = 0;
    for (int i = 0; i < kRecords; ++i) {
        const auto record = TrashClaimRecord::create(claimsFolder());
        if (record && record->note(homeTrash(), "f-" + QByteArray::number(i), "[Trash Info]\n"))
            ++made;
    }
    done = true;
    recovering.join();
    EXPECT_EQ(made, kRecords);
    EXPECT_EQ(recovered.recordsSetAside, 0);
    EXPECT_EQ(log.messages, QStringList{});
    EXPECT_EQ(namesIn(claimsFolder()), QList<QByteArray>{});
}

// A record that cannot be read (empty, garbage, a link, a folder) is set aside once, with one
// warning, under a name later recoveries pass by.
TEST_F(TrashTest, AnUnreadableRecordIsSetAsideOnce)
{
    const struct {
        const char* name;
        std::function<bool(const QByteArray& at)> make;
    } rows[] = {
        {"empty", [](const QByteArray& at) { return writeFile(at, ""); }},
        {"garbage", [](const QByteArray& at) { return writeFile(at, QByteArray("\x01\x02 not a record\n")); }},
        {"a link", [&](const QByteArray& at) { return ::symlink(path("elsewhere").constData(), at.constData()) == 0; }},
        {"a folder", [](const QByteArray& at) { return makeDir(at); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(makeDir(claimsFolder()));
        ASSERT_TRUE(row.make(claimsFolder() + "/0123abcd.claims"));
        ClaimsLog first;
        EXPECT_EQ(TrashClaimRecord::recover(claimsFolder(), {homeTrash(), ::geteuid()}, &first).recordsSetAside, 1);
        EXPECT_EQ(first.messages, QStringList{QStringLiteral("Unlesbare Notiz über Papierkorb-Einträge beiseitegelegt")});
        const QList<QByteArray> names = namesIn(claimsFolder());
        ASSERT_EQ(names.size(), 1);
        EXPECT_TRUE(names[0].startsWith("0123abcd.claims.unreadable-")) << names[0].constData();
        ClaimsLog second;
        EXPECT_EQ(TrashClaimRecord::recover(claimsFolder(), {homeTrash(), ::geteuid()}, &second).recordsSetAside, 0);
        EXPECT_EQ(second.messages, QStringList{});
        removeTree(claimsFolder());
    }
}

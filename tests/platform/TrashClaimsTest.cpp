#include "TrashFixture.h"

#include "platform/DiagnosticLog.h"

#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <csignal>
#include <functional>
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

// The batch's thread writes its info files only so far ahead of the moves (2,048 items, and the
// run it began): a batch cut short leaves no more than that to take back.
TEST_F(TrashTest, ABatchWritesItsInfoFilesOnlySoFarAheadOfTheMoves)
{
    ASSERT_TRUE(makeDir(path("work")));
    std::vector<QByteArray> paths;
    for (int i = 0; i < 4000; ++i) {
        paths.push_back(path("work/f-" + QByteArray::number(i)));
        ASSERT_TRUE(writeFile(paths.back(), "x"));
    }
    inKilledChild([&] {
        const FreedesktopTrash t = trash();
        const auto batch = t.prepare(paths);
        for (int i = 0; i < 10; ++i)
            if (!t.moveToTrash(paths[size_t(i)]).moved())
                std::_Exit(2);
        ::usleep(300000); // time for the batch's thread to write on, as far as it may
        killed();
    });
    EXPECT_EQ(namesIn(homeTrash() + "/files").size(), 10);
    EXPECT_LE(namesIn(homeTrash() + "/info").size(), 10 + 2048 + 1024);
    trash().recoverClaims();
    EXPECT_EQ(namesIn(homeTrash() + "/info").size(), 10);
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
        SCOPED_TRACE("no birth times");
        inKilledChild([&] {
            const auto batch = trash().prepare(paths);
            (void)batch.unused();
            killed();
        });
        ASSERT_EQ(namesIn(homeTrash() + "/info").size(), 40);
        const QList<QByteArray> records = namesIn(claimsFolder());
        ASSERT_EQ(records.size(), 1);
        const QByteArray record = claimsFolder() + '/' + records[0];
        // As a file system without birth times would have it noted.
        QString text = QString::fromLatin1(readFile(record));
        text.replace(QRegularExpression(QStringLiteral(" -?\\d+ \\d+\\n")), QStringLiteral(" -\n"));
        ASSERT_TRUE(writeFile(record, text.toLatin1()));
        ClaimsLog log;
        const auto recovered = trash().recoverClaims(&log);
        EXPECT_EQ(recovered.removed, 0);
        EXPECT_EQ(recovered.withoutBirthTime, 39);
        EXPECT_TRUE(log.messages.contains(QStringLiteral("Papierkorb-Einträge ohne Geburtszeit nicht geprüft und belassen")));
        EXPECT_EQ(namesIn(homeTrash() + "/info").size(), 40);
    }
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

#include "analysis/cleanup/CleanupEngine.h"

#include "CleanupTrashTest.h"
#include "platform/DirectoryAccess.h"
#include "platform/PathNormalization.h"
#include "scan/ScanEngine.h"

#include <cstring>
#include <map>
#include <set>
#include <sys/wait.h>

#include <gmock/gmock.h>

using namespace drovenkel;
using namespace drovenkel::testing;
using ::testing::UnorderedElementsAre;
using Problem = FreedesktopTrash::Problem;

// Named apart: the program's test sources are built as one.
namespace twocleanups {

// All `size` bytes at `at` through `fd` with `call` (read or write), going on after an interrupted
// or short call.
template <typename Call, typename Byte>
bool transferAll(Call call, int fd, Byte* at, size_t size)
{
    while (size > 0) {
        const ssize_t n = call(fd, at, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        at += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool writeAll(int fd, const void* data, size_t size)
{
    return transferAll(::write, fd, static_cast<const char*>(data), size);
}

bool readAll(int fd, void* data, size_t size)
{
    return transferAll(::read, fd, static_cast<char*>(data), size);
}

// Another process beside the clean-up under test, as a second clean-up of the same items (or a
// file manager) is: it moves an entry to the Trash with a FreedesktopTrash of its own, touches it
// or writes to it when told, and answers once that is done. Told at given steps of the first
// clean-up (its hooks), what it does falls between two of them, whatever the timing. Forked
// before the clean-up starts; it ends with the object.
class SecondProcess {
public:
    enum class Order : char { moveToTrash = 'm', touch = 't', edit = 'e', quit = 'q' };

    // `writesWhole`: the drive writes a file only whole (rclone).
    SecondProcess(const FreedesktopTrash::Environment& trash, qint64 touchedTime, bool writesWhole)
    {
        int orders[2];
        int answers[2];
        if (::pipe2(orders, O_CLOEXEC) != 0)
            return;
        if (::pipe2(answers, O_CLOEXEC) != 0) {
            ::close(orders[0]);
            ::close(orders[1]);
            return;
        }
        m_child = ::fork();
        if (m_child == 0) {
            ::close(orders[1]);
            ::close(answers[0]);
            serve(orders[0], answers[1], trash, touchedTime, writesWhole);
            std::_Exit(0);
        }
        ::close(orders[0]);
        ::close(answers[1]);
        m_orders = orders[1];
        m_answers = answers[0];
    }
    ~SecondProcess()
    {
        if (m_child > 0) {
            tell(Order::quit, {});
            int status = 0;
            ::waitpid(m_child, &status, 0);
        }
        if (m_orders >= 0)
            ::close(m_orders);
        if (m_answers >= 0)
            ::close(m_answers);
    }
    SecondProcess(const SecondProcess&) = delete;
    SecondProcess& operator=(const SecondProcess&) = delete;

    bool running() const { return m_child > 0; }
    // Whether the order was carried out: moved (into the Trash), touched, written to.
    bool tell(Order order, const QByteArray& path)
    {
        const auto what = static_cast<char>(order);
        const auto length = static_cast<uint32_t>(path.size());
        char done = 0;
        return m_orders >= 0 && writeAll(m_orders, &what, 1) && writeAll(m_orders, &length, sizeof length)
            && writeAll(m_orders, path.constData(), length) && (order == Order::quit || readAll(m_answers, &done, 1))
            && (order == Order::quit || done == 1);
    }

private:
    static void serve(int orders, int answers, const FreedesktopTrash::Environment& env, qint64 touchedTime,
                      bool writesWhole)
    {
        const FreedesktopTrash trash(env);
        for (;;) {
            char what = 0;
            uint32_t length = 0;
            if (!readAll(orders, &what, 1) || !readAll(orders, &length, sizeof length))
                return;
            QByteArray path(static_cast<qsizetype>(length), '\0');
            if (!readAll(orders, path.data(), length))
                return;
            bool done = false;
            switch (static_cast<Order>(what)) {
            case Order::moveToTrash:
                done = trash.moveToTrash(path).moved();
                break;
            case Order::touch: {
                const struct timespec times[2] = {{touchedTime, 0}, {touchedTime, 0}};
                done = ::utimensat(AT_FDCWD, path.constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
                break;
            }
            case Order::edit: {
                // Written over in place, as an editor saving it does: its size stays, its times move.
                // rclone writes a file only from its start on, truncated: there it is written anew
                // whole, in one go. fusefat keeps a file's times as it is written to (and may hang
                // on a file it truncated): there they are set as the write would have.
                const QByteArray edited = readFile(path).toUpper();
                struct stat before;
                struct stat after;
                done = !edited.isEmpty() && ::lstat(path.constData(), &before) == 0;
                if (done && writesWhole) {
                    done = writeFile(path, edited);
                } else if (done) {
                    const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
                    done = fd >= 0 && ::pwrite(fd, edited.constData(), size_t(edited.size()), 0) == edited.size();
                    if (fd >= 0)
                        done = ::close(fd) == 0 && done;
                }
                done = done && readFile(path) == edited && ::lstat(path.constData(), &after) == 0;
                if (done && after.st_mtim.tv_sec == before.st_mtim.tv_sec
                    && after.st_mtim.tv_nsec == before.st_mtim.tv_nsec)
                    done = ::utimensat(AT_FDCWD, path.constData(), nullptr, AT_SYMLINK_NOFOLLOW) == 0;
                break;
            }
            case Order::quit:
                return;
            }
            const char answer = done ? 1 : 0;
            if (!writeAll(answers, &answer, 1))
                return;
        }
    }

    pid_t m_child = -1;
    int m_orders = -1;
    int m_answers = -1;
};

class TwoCleanUps : public CleanupTrashTest {};

} // namespace twocleanups

using twocleanups::SecondProcess;
using twocleanups::TwoCleanUps;

// Two clean-ups of the same items at once: what the other one moved away reads "no longer exists",
// also where a look met it halfway through its move, and what was really edited still reads
// "edited" and stays. A look that meets a move under way sees the entry under its old name with
// what the rename gave it (a new change time on ntfs-3g and the drives that pass on the disk's,
// RenamesUnderWay.h), then it is gone: here the second process touches an item (the halfway look)
// and moves it away when the first looks again, at each of the first's three looks (the check of
// the request, the move's first look and its last before the rename).
TEST_F(TwoCleanUps, WhatTheOtherMovedReadsGoneAndWhatWasEditedReadsEditedOnEveryDrive)
{
    constexpr qint64 kScanned = 1600000000; // even: FAT keeps it as it is
    constexpr qint64 kTouched = kScanned + 10;
    const QString gone = QStringLiteral("Der Pfad \"%1\" existiert nicht (mehr).");
    const QString edited =
        QStringLiteral("\"%1\" hat sich seit der Analyse geändert. Die Datei wurde seitdem bearbeitet.");
    const auto setTime = [](const QByteArray& at, qint64 seconds) {
        const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
        return ::utimensat(AT_FDCWD, at.constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
    };
    const auto nameOf = [](const QByteArray& path) { return path.mid(path.lastIndexOf('/') + 1); };
    QStringList skipped;
    for (const auto fuse : kEveryDrive) {
        SCOPED_TRACE(driveName(fuse));
        std::optional<FuseMount> mount;
        if (fuse) {
            mount.emplace(path("backing-" + FuseMount::name(*fuse)), path("home/card"), *fuse);
            if (!mount->mounted()) {
                skipped << QString::fromStdString(driveName(fuse)) + QStringLiteral(": ")
                        + QString::fromUtf8(mount->skipReason());
                continue;
            }
        }
        const QByteArray base = fuse ? path("home/card") : path("home");
        const QByteArray work = base + "/work";
        const QByteArray trashAt = fuse ? base + "/.Trash-" + QByteArray::number(::geteuid()) : userTrash();
        // fusefat loses a folder's content as it renames it: no folder is moved there.
        const bool folders = fuse != FuseMount::Kind::fusefat;
        const auto at = [&](const char* name) { return work + '/' + name; };

        // What the analysis saw: files with their times set, and a folder of the user's.
        ASSERT_TRUE(makeDir(work));
        for (const char* name : {"first", "taken", "halfway", "edited", "halfway-at-check", "touched", "last-halfway",
                                 "last-edited"})
            ASSERT_TRUE(writeFile(at(name), QByteArray("content of ") + name) && setTime(at(name), kScanned)) << name;
        std::vector<CleanupItem> items;
        for (const char* name : {"first", "taken", "halfway", "edited", "halfway-at-check", "touched"})
            items.emplace_back(fileUrlFromNativePath(at(name)), 1, PathGuard::Purpose::general,
                               ExpectedFile::capture(at(name)));
        if (folders) {
            ASSERT_TRUE(makeDir(at("album")) && writeFile(at("album/photo"), "photo"));
            const FSNodePtr node = ScanEngine().scan(fileUrlFromNativePath(at("album")), {}, {}).root;
            ASSERT_TRUE(node);
            CleanupItem album(node->url(), node->size(), PathGuard::Purpose::general, node->expectedFile());
            album.content = ScannedContent{node->size(), node->newestChangeBelow(), node->entriesBelow()};
            items.push_back(std::move(album));
        }

        SecondProcess second(trashEnvironment(userTrash()), kTouched, fuse == FuseMount::Kind::rclone);
        ASSERT_TRUE(second.running());
        using Order = SecondProcess::Order;
        // Before the clean-up starts: one item it will find touched and then gone, one touched only.
        ASSERT_TRUE(second.tell(Order::touch, at("halfway-at-check")));
        ASSERT_TRUE(second.tell(Order::touch, at("touched")));

        auto trash = trashEnvironment(userTrash());
        bool started = false;
        // As the first item moves: one item is taken whole, one is met halfway through its move,
        // one is written to.
        trash.beforeRename = [&] {
            if (std::exchange(started, true))
                return;
            EXPECT_TRUE(second.tell(Order::moveToTrash, at("taken")));
            EXPECT_TRUE(second.tell(Order::touch, at("halfway")));
            EXPECT_TRUE(second.tell(Order::edit, at("edited")));
        };
        // The items met halfway are gone by the look that decides; the edited ones stay.
        std::set<std::string> lookedAgain;
        trash.lookingAgain = [&](const QByteArray& item) {
            const QByteArray name = nameOf(item);
            lookedAgain.insert(name.toStdString());
            if (name == "halfway" || name == "halfway-at-check" || name == "last-halfway") {
                EXPECT_TRUE(second.tell(Order::moveToTrash, item)) << name.constData();
            }
        };
        CleanupEngine::Environment env;
        env.guard = {QFile::decodeName(home()), &m_exclusions, nullptr};
        env.trash = FreedesktopTrash(trash);
        // Asked right before the folder's content is measured: the folder goes meanwhile.
        env.mountPoints = [&] {
            EXPECT_TRUE(second.tell(Order::moveToTrash, at("album")));
            return DirectoryAccess::system().mountPoints();
        };
        const auto out = CleanupEngine([](const CleanupRecord&) {}, std::move(env))
                             .cleanup(items, QStringLiteral("s"), QStringLiteral("c"), QStringLiteral("d"));

        EXPECT_THAT(out.trashed, UnorderedElementsAre(fileUrlFromNativePath(at("first"))));
        std::map<std::string, std::string> reasons;
        for (const auto& failed : out.failed)
            reasons[failed.url.fileName().toStdString()] = failed.reason.toStdString();
        std::map<std::string, std::string> expected{
            {"taken", gone.arg("taken").toStdString()},
            {"halfway", gone.arg("halfway").toStdString()},
            {"halfway-at-check", gone.arg("halfway-at-check").toStdString()},
            {"edited", edited.arg("edited").toStdString()},
            {"touched", edited.arg("touched").toStdString()},
        };
        if (folders)
            expected["album"] = gone.arg("album").toStdString();
        EXPECT_EQ(reasons, expected);
        // Every look that found an item changed looked again (taken was gone at the first look).
        EXPECT_EQ(lookedAgain, (std::set<std::string>{"halfway", "halfway-at-check", "edited", "touched"}));

        // The last look before the rename, met halfway through the other's move, and an item
        // written to right before it. The veto is the caller's word right before that look.
        for (const char* name : {"last-halfway", "last-edited"}) {
            SCOPED_TRACE(name);
            const ExpectedFile seen = *ExpectedFile::capture(at(name));
            const bool halfway = std::strcmp(name, "last-halfway") == 0;
            const auto result = FreedesktopTrash(trash).moveToTrash(at(name), &seen, [&](const ExpectedFile&) {
                return second.tell(halfway ? Order::touch : Order::edit, at(name));
            });
            EXPECT_EQ(int(result.problem), int(halfway ? Problem::notFound : Problem::notSameFile));
            EXPECT_EQ(int(result.difference),
                      int(halfway ? ExpectedFile::Difference::none : ExpectedFile::Difference::edited));
        }

        // The edited ones stay as they are now; whatever either process moved lies in the Trash once,
        // with its info file.
        EXPECT_EQ(readFile(at("edited")).toStdString(), "CONTENT OF EDITED");
        EXPECT_EQ(readFile(at("touched")).toStdString(), "content of touched");
        EXPECT_EQ(readFile(at("last-edited")).toStdString(), "CONTENT OF LAST-EDITED");
        std::multiset<std::string> inTrash;
        for (const auto& entry : FreedesktopTrash::entries(trashAt)) {
            EXPECT_TRUE(exists(entry.trashedPath)) << entry.trashedPath.constData();
            inTrash.insert(nameOf(entry.originalPath).toStdString());
        }
        std::multiset<std::string> moved{"first", "taken", "halfway", "halfway-at-check", "last-halfway"};
        if (folders)
            moved.insert("album");
        EXPECT_EQ(inTrash, moved);
        for (const std::string& name : moved)
            EXPECT_FALSE(exists(work + '/' + QByteArray::fromStdString(name))) << name;
        EXPECT_EQ(namesIn(trashAt + "/files").size(), moved.size());
        if (::testing::Test::HasFailure())
            return;
        removeTree(trashAt);
        removeTree(work);
        removeTree(claimsFolder());
    }
    if (!skipped.isEmpty())
        GTEST_SKIP() << skipped.join(QStringLiteral("; ")).toStdString();
}

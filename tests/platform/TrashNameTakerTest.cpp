#include "TrashFixture.h"

#include <QHash>
#include <QSet>
#include <atomic>
#include <chrono>
#include <map>
#include <random>
#include <cstring>
#include <dirent.h>
#include <ftw.h>
#include <iostream>
#include <poll.h>
#include <sstream>
#include <thread>
#include <sys/inotify.h>

using namespace drovenkel;
using namespace drovenkel::testing;
using Problem = FreedesktopTrash::Problem;

namespace {

// Another program that breaks the freedesktop rules: it watches info/ of a Trash and, as an info
// file appears, makes a file of its own under the name in files/ that the info file reserves: at
// once, or after a pause of up to `maxPause`, drawn anew for each name.
class NameTaker {
public:
    using Clock = std::chrono::steady_clock;
    NameTaker(const QByteArray& trash, std::chrono::microseconds maxPause)
        : m_files(trash + "/files"), m_maxPause(maxPause), m_watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_watch >= 0 && ::inotify_add_watch(m_watch, (trash + "/info").constData(), IN_CREATE | IN_MOVED_TO) >= 0)
            m_thread = std::thread([this] { run(); });
    }
    ~NameTaker() { stop(); }
    bool watching() const { return m_thread.joinable(); }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_watch >= 0)
            ::close(m_watch);
        m_watch = -1;
    }
    // The names it took, with what it wrote there, and how often writing or closing one failed.
    QHash<QByteArray, QByteArray> taken;
    int failedWrites = 0;
    static QByteArray bytesFor(const QByteArray& name) { return "another program's file " + name + '\n'; }

private:
    void take(const QByteArray& name)
    {
        const QByteArray bytes = bytesFor(name);
        const int fd = ::open((m_files + '/' + name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            return;
        taken.insert(name, bytes);
        const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
        if (::close(fd) != 0 || !written)
            ++failedWrites;
    }
    void run()
    {
        std::multimap<Clock::time_point, QByteArray> due;
        std::mt19937 random(std::random_device{}());
        std::uniform_int_distribution<long> pause(0, long(m_maxPause.count()));
        alignas(struct inotify_event) char buffer[64 * 1024];
        while (!m_stop) {
            const auto now = Clock::now();
            while (!due.empty() && due.begin()->first <= now) {
                take(due.begin()->second);
                due.erase(due.begin());
            }
            const auto wait = due.empty() ? std::chrono::microseconds(20000)
                                          : std::chrono::duration_cast<std::chrono::microseconds>(due.begin()->first - now);
            const struct timespec timeout{0, long(std::max<long>(wait.count(), 0)) * 1000};
            struct pollfd p{m_watch, POLLIN, 0};
            if (::ppoll(&p, 1, &timeout, nullptr) <= 0)
                continue;
            const ssize_t n = ::read(m_watch, buffer, sizeof buffer);
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const struct inotify_event*>(buffer + at);
                at += ssize_t(sizeof(struct inotify_event) + e->len);
                const QByteArray info(e->len ? e->name : "");
                if (!info.endsWith(".trashinfo"))
                    continue;
                const QByteArray name = info.chopped(int(strlen(".trashinfo")));
                if (m_maxPause.count() == 0)
                    take(name);
                else
                    due.emplace(Clock::now() + std::chrono::microseconds(pause(random)), name);
            }
        }
    }

    QByteArray m_files;
    std::chrono::microseconds m_maxPause;
    int m_watch = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// How a file reads: its bytes, or the error.
struct Read {
    QByteArray bytes;
    int error = 0; // 0: read whole
};
Read readBack(const QByteArray& at)
{
    Read out;
    const int fd = ::open(at.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return {{}, errno};
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        out.bytes.append(buffer, n);
    if (n < 0)
        out.error = errno;
    ::close(fd);
    return out;
}

// Every file below `root` by its bytes (the small ones).
QHash<QByteArray, QList<QByteArray>> filesByBytes(const QByteArray& root)
{
    static thread_local QHash<QByteArray, QList<QByteArray>>* found = nullptr;
    QHash<QByteArray, QList<QByteArray>> out;
    found = &out;
    ::nftw(
        root.constData(),
        [](const char* path, const struct stat* st, int type, struct FTW*) {
            if (type == FTW_F && S_ISREG(st->st_mode) && st->st_size < 4096)
                (*found)[readBack(path).bytes] << QByteArray(path);
            return 0;
        },
        16, FTW_PHYS);
    found = nullptr;
    return out;
}

class TrashNameTakerTest : public TrashTest, public ::testing::WithParamInterface<std::optional<FuseMount::Kind>> {};

} // namespace

// A program that breaks the rules takes a name in files/ as soon as its info file appears, beside a
// clean-up of 300 small files. Where the drive's rename can refuse to replace (the home's own
// drive), nothing of either is lost: a move steps around a taken name. Where it cannot (every FUSE
// drive), a name taken between the move's look that it is free and the rename is renamed over:
// on most drives the item replaces the other program's file, whose bytes are gone (its loss, which
// no program that honours info files meets). rclone instead writes the other program's file over
// the item as that file is closed, and the item's bytes are gone; where the drive shows that by the
// end of the move (another size or time, or a read that fails), the item is not counted as moved
// and its entry stays in the Trash, said where. Checked: every item counted as moved reads back
// whole, but on rclone one whose name the other program took (its file closed after the move's
// last look); every item not moved is at its place, or in the Trash where the result says, with
// its info file. What happened is printed per drive.
TEST_P(TrashNameTakerTest, AnItemIsLostOnlyUnderANameAnotherProgramTook)
{
    constexpr int kItems = 300;
    const std::optional<FuseMount::Kind> kind = GetParam();
    std::optional<FuseMount> mount;
    const QByteArray backing = kind ? path("backing-" + FuseMount::name(*kind)) : QByteArray();
    if (kind) {
        mount.emplace(backing, path("card"), *kind);
        if (!mount->mounted())
            GTEST_SKIP() << driveName(kind) << ": " << mount->skipReason().toStdString();
    } else {
        ASSERT_TRUE(makeDir(path("card")));
    }
    const QByteArray work = path("card/work");
    const QByteArray trashAt = kind ? path("card/.Trash-" + QByteArray::number(::geteuid())) : homeTrash();
    ASSERT_TRUE(makeDir(work));
    const auto ours = [](int i) {
        // Of 12 to 75 bytes, each its own.
        return "our item " + QByteArray::number(i) + ' ' + QByteArray(i % 64, 'x') + '\n';
    };
    std::vector<QByteArray> paths;
    std::vector<ExpectedFile> expected;
    for (int i = 0; i < kItems; ++i) {
        paths.push_back(work + "/f" + QByteArray::number(i));
        ASSERT_TRUE(writeFile(paths.back(), ours(i)));
        expected.push_back(*ExpectedFile::capture(paths.back()));
    }
    // The Trash is made by a first move, then watched. The other program takes a name at once or
    // up to a millisecond after its info file appears (on rclone, whose every step takes longer, up
    // to four): now and then between a move's look and its rename.
    ASSERT_TRUE(writeFile(work + "/first", "first"));
    const FreedesktopTrash t(trashEnvironment(homeTrash()));
    ASSERT_TRUE(t.moveToTrash(work + "/first").moved());
    NameTaker taker(trashAt, std::chrono::microseconds(kind == FuseMount::Kind::rclone ? 4000 : 1000));
    ASSERT_TRUE(taker.watching());
    std::vector<FreedesktopTrash::Result> results;
    {
        const auto batch = t.prepare(paths);
        for (int i = 0; i < kItems; ++i)
            results.push_back(t.moveToTrash(paths[size_t(i)], &expected[size_t(i)]));
    }
    taker.stop();

    const auto nameOf = [](const QByteArray& at) { return at.mid(at.lastIndexOf('/') + 1); };
    const auto describe = [](const Read& read) {
        return read.error ? std::string("fails with ") + std::strerror(read.error)
                          : "holds \"" + read.bytes.trimmed().left(40).toStdString() + '"';
    };
    // Where our bytes lie on the drive, and below it where the drive shows a folder as it is.
    const auto onDrive = filesByBytes(kind ? path("card") : m_root);
    const bool folderBelow = kind && *kind != FuseMount::Kind::ntfs && *kind != FuseMount::Kind::exfat
        && *kind != FuseMount::Kind::gocryptfs && *kind != FuseMount::Kind::fusefat;
    auto below = folderBelow ? filesByBytes(backing) : QHash<QByteArray, QList<QByteArray>>();
    if (folderBelow && !mount->otherBranch().isEmpty())
        for (const auto& [bytes, at] : filesByBytes(mount->otherBranch()).asKeyValueRange())
            below[bytes] += at;
    int moved = 0, movedWhole = 0, notWhole = 0, failedOtherwise = 0, collisions = 0, lost = 0;
    std::ostringstream story;
    for (int i = 0; i < kItems; ++i) {
        const auto& r = results[size_t(i)];
        const QByteArray bytes = ours(i);
        const QByteArray at = r.moved() ? r.trashedPath : r.strayInTrash;
        const bool tookOurs = !at.isEmpty() && taker.taken.contains(nameOf(at));
        collisions += tookOurs;
        const Read there = at.isEmpty() ? Read{} : readBack(at);
        const bool whole = there.error == 0 && there.bytes == bytes;
        if (!onDrive.contains(bytes))
            ++lost;
        if (tookOurs || (r.moved() && !whole) || r.problem == Problem::notWhole)
            story << "\n  f" << i << (r.moved() ? " counted as moved" : r.problem == Problem::notWhole ? " not whole" : " failed")
                  << (tookOurs ? ", under a name the other program took" : "") << ": " << describe(there)
                  << (!folderBelow ? std::string()
                                        : "; our bytes below " + (below.contains(bytes) ? below[bytes].join(' ').toStdString()
                                                                                       : std::string("nowhere")));
        if (r.moved()) {
            ++moved;
            movedWhole += whole;
            if (!(kind == FuseMount::Kind::rclone && tookOurs)) {
                EXPECT_TRUE(whole) << "f" << i << " counted as moved to " << at.constData() << ": " << describe(there);
            }
            continue;
        }
        if (r.problem == Problem::notWhole) {
            ++notWhole;
            EXPECT_TRUE(exists(trashAt + "/info/" + nameOf(at) + ".trashinfo")) << at.constData();
        } else {
            ++failedOtherwise;
            EXPECT_EQ(readBack(paths[size_t(i)]).bytes, bytes) << "f" << i << " failed (" << int(r.problem) << ", error "
                                                               << r.error << ") and is not at its place";
            if (failedOtherwise <= 3)
                story << "\n  f" << i << " failed: problem " << int(r.problem) << ", " << std::strerror(r.error)
                      << "; at its place it " << describe(readBack(paths[size_t(i)]));
        }
    }
    // What a name both took holds now: the item's bytes (the other program's file is gone), the
    // other program's, or nothing that reads.
    int nowOurs = 0, nowTheirs = 0, nowUnreadable = 0;
    for (int i = 0; i < kItems; ++i) {
        const auto& r = results[size_t(i)];
        const QByteArray at = r.moved() ? r.trashedPath : r.strayInTrash;
        if (at.isEmpty() || !taker.taken.contains(nameOf(at)))
            continue;
        const Read now = readBack(at);
        nowOurs += now.error == 0 && now.bytes == ours(i);
        nowTheirs += now.error == 0 && now.bytes == taker.taken[nameOf(at)];
        nowUnreadable += now.error != 0;
    }
    std::cout << "[ name taker ] " << driveName(kind) << ": " << taker.taken.size() << " names taken ("
              << taker.failedWrites << " written or closed with an error); " << collisions
              << " of " << kItems << " items renamed onto one (now holding our bytes: " << nowOurs << ", the other's: "
              << nowTheirs << ", unreadable: " << nowUnreadable << "); " << moved << " counted as moved (" << movedWhole
              << " read back whole), " << notWhole << " not whole, " << failedOtherwise << " failed otherwise; "
              << lost << " items' bytes nowhere on the drive" << story.str() << std::endl;
}

// fusefat aside: a few renames over a file in one folder corrupt the folder there (fsck.vfat finds
// entries twice), and what is renamed into it afterwards is gone, counted as moved or not; with the
// other program about, nothing holds on that drive.
namespace {

std::vector<std::optional<FuseMount::Kind>> drivesButFusefat()
{
    std::vector<std::optional<FuseMount::Kind>> out;
    for (const auto kind : kEveryDrive)
        if (kind != FuseMount::Kind::fusefat)
            out.push_back(kind);
    return out;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(EveryDrive, TrashNameTakerTest, ::testing::ValuesIn(drivesButFusefat()),
                         [](const ::testing::TestParamInfo<std::optional<FuseMount::Kind>>& info) {
                             return info.param ? FuseMount::name(*info.param).toStdString() : std::string("home");
                         });

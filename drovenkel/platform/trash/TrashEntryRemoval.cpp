#include "platform/trash/TrashEntryRemoval.h"

#include "platform/FileDescriptor.h"
#include "platform/UserFileOpen.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace drovenkel::TrashEntryRemoval {

namespace {

bool takenAt(int dirFd, const QByteArray& name)
{
    struct stat st;
    return ::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

// A rename that never replaces an entry. Where the file system has no such rename (FUSE), the
// name is looked at, then renamed: only ever for a name of our own aside, which nothing else
// takes. (A link is not used: FUSE keeps showing the count of links the file had before.)
int renameAside(int dirFd, const QByteArray& from, const QByteArray& aside)
{
    if (::renameat2(dirFd, from.constData(), dirFd, aside.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    if (takenAt(dirFd, aside))
        return EEXIST;
    return ::renameat(dirFd, from.constData(), dirFd, aside.constData()) == 0 ? 0 : errno;
}

// The way back from a name of our own aside, never replacing what took the name meanwhile: a file
// by a link where the file system has no no-replace rename (the aside, ours alone, then goes),
// anything else by a plain rename only while the name is free.
int renameBack(int dirFd, const QByteArray& from, const QByteArray& to, bool folder)
{
    if (::renameat2(dirFd, from.constData(), dirFd, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    if (!folder && ::linkat(dirFd, from.constData(), dirFd, to.constData(), 0) == 0) {
        ::unlinkat(dirFd, from.constData(), 0);
        return 0;
    }
    if (!folder && errno == EEXIST)
        return EEXIST;
    if (takenAt(dirFd, to))
        return EEXIST;
    return ::renameat(dirFd, from.constData(), dirFd, to.constData()) == 0 ? 0 : errno;
}

// What lies aside and is not ours goes back under its name; while that cannot be (the name was
// taken again meanwhile) it stays aside, and that is left for later.
Outcome giveBack(int dirFd, const QByteArray& aside, const QByteArray& name, bool folder, Outcome otherwise)
{
    return renameBack(dirFd, aside, name, folder) == 0 ? otherwise : Outcome::unsettled;
}

// Judged where it lies aside, which no one else knows of: removed when ours, else given back its
// name.
Outcome judgeAside(int dirFd, const QByteArray& name, const QByteArray& aside, bool folder, const Judge& judge)
{
    const Verdict verdict = judge(dirFd, aside);
    bool filled = false;
    if (verdict == Verdict::ours) {
        if (::unlinkat(dirFd, aside.constData(), folder ? AT_REMOVEDIR : 0) == 0)
            return Outcome::removed;
        filled = folder && (errno == ENOTEMPTY || errno == EEXIST);
    }
    return giveBack(dirFd, aside, name, folder,
                    verdict == Verdict::notOurs || filled ? Outcome::left : Outcome::unsettled);
}

// Sets the entry `name` aside under `aside` once `judge` accepts it: none once it lies there
// (whatever had the name at the rename), else what came of it.
std::optional<Outcome> setAside(int dirFd, const QByteArray& name, const Judge& judge, const QByteArray& aside,
                                const std::function<void()>& meanwhile = {})
{
    if (aside.isEmpty())
        return Outcome::unsettled;
    switch (judge(dirFd, name)) {
    case Verdict::notOurs: return Outcome::left;
    case Verdict::unknown: return Outcome::unsettled;
    case Verdict::ours: break;
    }
    if (meanwhile)
        meanwhile();
    if (const int e = renameAside(dirFd, name, aside); e != 0)
        return e == ENOENT ? Outcome::left : Outcome::unsettled;
    return std::nullopt;
}

bool lookAt(int dirFd, const QByteArray& name, struct statx& st)
{
    return ::statx(dirFd, name.constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                   STATX_TYPE | STATX_INO | STATX_SIZE | STATX_MTIME, &st)
        == 0;
}

// Whether the two open files hold the same bytes, read side by side.
bool sameBytes(int a, int b, quint64 size)
{
    constexpr qint64 kChunk = 1 << 20;
    for (quint64 at = 0; at < size;) {
        const qint64 want = qint64(std::min<quint64>(kChunk, size - at));
        QByteArray first(want, Qt::Uninitialized);
        QByteArray second(want, Qt::Uninitialized);
        const ssize_t n = ::pread(a, first.data(), size_t(want), off_t(at));
        const ssize_t m = ::pread(b, second.data(), size_t(want), off_t(at));
        if (n != want || m != want || std::memcmp(first.constData(), second.constData(), size_t(want)) != 0)
            return false;
        at += quint64(want);
    }
    return true;
}

} // namespace

Outcome remove(int dirFd, const QByteArray& name, bool folder, const Judge& judge, const QByteArray& aside,
               const std::function<void()>& meanwhile)
{
    if (const auto outcome = setAside(dirFd, name, judge, aside, meanwhile))
        return *outcome;
    return judgeAside(dirFd, name, aside, folder, judge);
}

Outcome removeOwn(int dirFd, const QByteArray& name, const Judge& judge)
{
    switch (judge(dirFd, name)) {
    case Verdict::notOurs: return Outcome::left;
    case Verdict::unknown: return Outcome::unsettled;
    case Verdict::ours: break;
    }
    return ::unlinkat(dirFd, name.constData(), 0) == 0 || errno == ENOENT ? Outcome::removed : Outcome::unsettled;
}

LinkBack linkBack(int fromDir, const QByteArray& from, const QByteArray& fromAside, const Judge& isItem, int toDir,
                  const QByteArray& to, const std::function<void()>& linked)
{
    LinkBack result;
    if (const auto outcome = setAside(fromDir, from, isItem, fromAside)) {
        result.outcome = *outcome;
        return result;
    }
    if (::linkat(fromDir, fromAside.constData(), toDir, to.constData(), 0) != 0) {
        // The place taken meanwhile, or a drive that makes no links: the item keeps its name in the
        // Trash.
        result.error = errno;
        result.outcome = giveBack(fromDir, fromAside, from, false, Outcome::left);
        return result;
    }
    if (linked)
        linked();
    // Its name in the Trash goes only while the place holds the very file: where another program
    // replaced it meanwhile, the aside is the item's only name, and it goes back into the Trash.
    if (sameFile(fromDir, fromAside, toDir, to)) {
        result.placed = true;
        result.outcome = ::unlinkat(fromDir, fromAside.constData(), 0) == 0 ? Outcome::removed : Outcome::unsettled;
        return result;
    }
    result.error = EEXIST;
    result.outcome = giveBack(fromDir, fromAside, from, false, Outcome::left);
    return result;
}

int exchange(int aDir, const QByteArray& a, int bDir, const QByteArray& b)
{
    return ::renameat2(aDir, a.constData(), bDir, b.constData(), RENAME_EXCHANGE) == 0 ? 0 : errno;
}

Outcome putBack(int dirFd, const QByteArray& name, bool folder, const Judge& judge, const QByteArray& aside, int fromDir,
                const QByteArray& from, const QByteArray& fromAside, const std::function<void()>& meanwhile)
{
    if (folder) {
        if (judge(dirFd, name) != Verdict::ours)
            return Outcome::left;
        if (meanwhile)
            meanwhile();
        // Exchanged, what came out in the Trash is judged: only the stand-in leaves the place.
        const int e = exchange(fromDir, from, dirFd, name);
        if (e == 0) {
            if (judge(fromDir, from) == Verdict::ours)
                return remove(fromDir, from, true, judge, fromAside) == Outcome::unsettled ? Outcome::unsettled
                                                                                           : Outcome::removed;
            return exchange(fromDir, from, dirFd, name) == 0 ? Outcome::left : Outcome::unsettled;
        }
        if (e != EINVAL && e != ENOSYS && e != ENOTSUP)
            return e == ENOENT ? Outcome::left : Outcome::unsettled;
        // A drive that cannot exchange: a rename onto a folder replaces only an empty one, never
        // anything with content, never a file.
        if (::renameat(fromDir, from.constData(), dirFd, name.constData()) == 0)
            return Outcome::removed;
        return errno == ENOTEMPTY || errno == EEXIST || errno == ENOTDIR || errno == ENOENT ? Outcome::left
                                                                                             : Outcome::unsettled;
    }
    if (const auto outcome = setAside(dirFd, name, judge, aside))
        return *outcome;
    if (judge(dirFd, aside) != Verdict::ours)
        return giveBack(dirFd, aside, name, false, Outcome::left);
    if (meanwhile)
        meanwhile();
    // The stand-in lies aside, judged ours: the place is the item's again only as long as nothing
    // took it meanwhile, and a link never replaces what did.
    const auto isFile = [](int dir, const QByteArray& entry) {
        struct stat st;
        if (::fstatat(dir, entry.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT ? Verdict::notOurs : Verdict::unknown;
        return S_ISREG(st.st_mode) ? Verdict::ours : Verdict::notOurs;
    };
    const LinkBack back = linkBack(fromDir, from, fromAside, isFile, dirFd, name);
    const Outcome standIn = judgeAside(dirFd, name, aside, false, judge);
    if (back.outcome == Outcome::unsettled || standIn == Outcome::unsettled)
        return Outcome::unsettled;
    return back.outcome;
}

Outcome settleAside(int dirFd, const QByteArray& name, const QByteArray& aside, const Judge& judge)
{
    struct stat st;
    if (::fstatat(dirFd, aside.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? Outcome::left : Outcome::unsettled;
    return judgeAside(dirFd, name, aside, S_ISDIR(st.st_mode), judge);
}

bool isEmptyFolder(int dirFd, const QByteArray& name)
{
    const int fd = ::openat(dirFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    DIR* d = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!d) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    bool empty = true;
    while (const dirent* e = ::readdir(d))
        empty = empty && (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0);
    ::closedir(d);
    return empty;
}

bool sameFile(int aDir, const QByteArray& a, int bDir, const QByteArray& b)
{
    struct statx first;
    struct statx second;
    if (!lookAt(aDir, a, first) || !lookAt(bDir, b, second) || !S_ISREG(first.stx_mode) || !S_ISREG(second.stx_mode))
        return false;
    if (first.stx_ino == second.stx_ino && first.stx_dev_major == second.stx_dev_major
        && first.stx_dev_minor == second.stx_dev_minor)
        return true;
    if (first.stx_size != second.stx_size || first.stx_mtime.tv_sec != second.stx_mtime.tv_sec
        || first.stx_mtime.tv_nsec != second.stx_mtime.tv_nsec)
        return false;
    const FileDescriptor one(UserFileOpen::openAt(aDir, a.constData(), O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    const FileDescriptor other(UserFileOpen::openAt(bDir, b.constData(), O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    return one.valid() && other.valid() && sameBytes(one.get(), other.get(), first.stx_size);
}

} // namespace drovenkel::TrashEntryRemoval

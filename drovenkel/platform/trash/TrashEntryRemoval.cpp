#include "platform/trash/TrashEntryRemoval.h"

#include <cerrno>
#include <optional>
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

// The way back, never replacing what took the name meanwhile: a file by a link where the file
// system has no no-replace rename, anything else by a plain rename only while the name is free.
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
    return ::statx(dirFd, name.constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE | STATX_INO, &st) == 0;
}

} // namespace

Outcome remove(int dirFd, const QByteArray& name, bool folder, const Judge& judge, const QByteArray& aside,
               const std::function<void()>& meanwhile)
{
    if (const auto outcome = setAside(dirFd, name, judge, aside, meanwhile))
        return *outcome;
    return judgeAside(dirFd, name, aside, folder, judge);
}

Outcome putBack(int dirFd, const QByteArray& name, bool folder, const Judge& judge, const QByteArray& aside, int fromDir,
                const QByteArray& from, const std::function<void()>& meanwhile)
{
    if (folder) {
        // A rename onto a folder replaces only an empty one: never anything with content, never a
        // file, whatever came meanwhile.
        if (judge(dirFd, name) != Verdict::ours)
            return Outcome::left;
        if (meanwhile)
            meanwhile();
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
    if (::linkat(fromDir, from.constData(), dirFd, name.constData(), 0) != 0) {
        // Taken meanwhile, or a drive that makes no links: the item stays in the Trash.
        const Outcome outcome = errno == EEXIST || errno == EPERM || errno == EMLINK || errno == ENOTSUP
                || errno == ENOSYS || errno == ENOENT
            ? Outcome::left
            : Outcome::unsettled;
        return ::unlinkat(dirFd, aside.constData(), 0) == 0 ? outcome : Outcome::unsettled;
    }
    // A kill here leaves the item under both names, one file: the next start takes the Trash's.
    const bool gone = ::unlinkat(fromDir, from.constData(), 0) == 0;
    const bool standInGone = ::unlinkat(dirFd, aside.constData(), 0) == 0;
    return gone && standInGone ? Outcome::removed : Outcome::unsettled;
}

Outcome settleAside(int dirFd, const QByteArray& name, const QByteArray& aside, const Judge& judge)
{
    struct stat st;
    if (::fstatat(dirFd, aside.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? Outcome::left : Outcome::unsettled;
    return judgeAside(dirFd, name, aside, S_ISDIR(st.st_mode), judge);
}

bool sameFile(int aDir, const QByteArray& a, int bDir, const QByteArray& b)
{
    struct statx first;
    struct statx second;
    return lookAt(aDir, a, first) && lookAt(bDir, b, second) && S_ISREG(first.stx_mode) && S_ISREG(second.stx_mode)
        && first.stx_ino == second.stx_ino && first.stx_dev_major == second.stx_dev_major
        && first.stx_dev_minor == second.stx_dev_minor;
}

} // namespace drovenkel::TrashEntryRemoval

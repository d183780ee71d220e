#include "platform/trash/TrashEntryRemoval.h"

#include <QRandomGenerator>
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
// name is looked at, then renamed: for a name of our own aside, which nothing else takes, and for
// the place an entry of ours was just taken from. (A link is not used: FUSE keeps showing the
// count of links the file had before.)
int renameIfFree(int fromDir, const QByteArray& from, int toDir, const QByteArray& to)
{
    if (::renameat2(fromDir, from.constData(), toDir, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    if (takenAt(toDir, to))
        return EEXIST;
    return ::renameat(fromDir, from.constData(), toDir, to.constData()) == 0 ? 0 : errno;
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

// Judged where it lies aside, which no one else knows of: removed when ours, else given back its
// name (where that was taken again meanwhile, it stays aside rather than replace what took it).
Outcome judgeAside(int dirFd, const QByteArray& name, const QByteArray& aside, bool folder, const Judge& judge)
{
    const Verdict verdict = judge(dirFd, aside);
    bool filled = false;
    if (verdict == Verdict::ours) {
        if (::unlinkat(dirFd, aside.constData(), folder ? AT_REMOVEDIR : 0) == 0)
            return Outcome::removed;
        filled = folder && (errno == ENOTEMPTY || errno == EEXIST);
    }
    renameBack(dirFd, aside, name, folder);
    return verdict == Verdict::notOurs || filled ? Outcome::left : Outcome::unsettled;
}

// Sets the entry `name` aside under `aside` once `judge` accepts it: none once it lies there
// (whatever had the name at the rename), else what came of it.
std::optional<Outcome> setAside(int dirFd, const QByteArray& name, const Judge& judge, const QByteArray& aside,
                                const std::function<void()>& meanwhile = {})
{
    switch (judge(dirFd, name)) {
    case Verdict::notOurs: return Outcome::left;
    case Verdict::unknown: return Outcome::unsettled;
    case Verdict::ours: break;
    }
    if (meanwhile)
        meanwhile();
    if (const int e = renameIfFree(dirFd, name, dirFd, aside); e != 0)
        return e == ENOENT ? Outcome::left : Outcome::unsettled;
    return std::nullopt;
}

} // namespace

Outcome remove(int dirFd, const QByteArray& name, bool folder, const Judge& judge, const QByteArray& aside,
               const std::function<void()>& meanwhile)
{
    const QByteArray asideName = aside.isEmpty()
        ? ".drovenkel-aside-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16)
        : aside;
    if (const auto outcome = setAside(dirFd, name, judge, asideName, meanwhile))
        return *outcome;
    return judgeAside(dirFd, name, asideName, folder, judge);
}

Outcome replace(int dirFd, const QByteArray& name, bool folder, const Judge& judge, const QByteArray& aside, int fromDir,
                const QByteArray& from)
{
    if (const auto outcome = setAside(dirFd, name, judge, aside))
        return *outcome;
    const Verdict verdict = judge(dirFd, aside);
    if (verdict != Verdict::ours) {
        renameBack(dirFd, aside, name, folder);
        return verdict == Verdict::notOurs ? Outcome::left : Outcome::unsettled;
    }
    if (const int e = renameIfFree(fromDir, from, dirFd, name); e != 0) {
        renameBack(dirFd, aside, name, folder);
        return e == EEXIST || e == ENOENT ? Outcome::left : Outcome::unsettled;
    }
    // Filled meanwhile, it stays aside: its name holds the entry moved there now.
    ::unlinkat(dirFd, aside.constData(), folder ? AT_REMOVEDIR : 0);
    return Outcome::removed;
}

Outcome settleAside(int dirFd, const QByteArray& name, const QByteArray& aside, const Judge& judge)
{
    struct stat st;
    if (::fstatat(dirFd, aside.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? Outcome::left : Outcome::unsettled;
    return judgeAside(dirFd, name, aside, S_ISDIR(st.st_mode), judge);
}

} // namespace drovenkel::TrashEntryRemoval

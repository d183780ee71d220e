#include "platform/TrashEntryRemoval.h"

#include <QRandomGenerator>
#include <cerrno>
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

// The way aside: a rename that never replaces an entry. Where the file system has no such rename
// (FUSE), the name is one of our own, which nothing else takes: looked at, then renamed. (A link
// is not used: FUSE keeps showing the count of links the file had before.)
int renameAside(int dirFd, const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(dirFd, from.constData(), dirFd, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    if (takenAt(dirFd, to))
        return EEXIST;
    return ::renameat(dirFd, from.constData(), dirFd, to.constData()) == 0 ? 0 : errno;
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

} // namespace

Outcome remove(int dirFd, const QByteArray& name, bool folder, const Judge& judge, const QByteArray& aside,
               const std::function<void()>& meanwhile)
{
    switch (judge(dirFd, name)) {
    case Verdict::notOurs: return Outcome::left;
    case Verdict::unknown: return Outcome::unsettled;
    case Verdict::ours: break;
    }
    if (meanwhile)
        meanwhile();
    const QByteArray asideName = aside.isEmpty()
        ? ".drovenkel-aside-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16)
        : aside;
    if (const int e = renameAside(dirFd, name, asideName); e != 0)
        return e == ENOENT ? Outcome::left : Outcome::unsettled;
    // Whatever had the name at the rename is what lies aside now.
    return judgeAside(dirFd, name, asideName, folder, judge);
}

Outcome replace(int dirFd, const QByteArray& name, bool folder, const Judge& judge, const QByteArray& aside, int fromDir,
                const QByteArray& from)
{
    switch (judge(dirFd, name)) {
    case Verdict::notOurs: return Outcome::left;
    case Verdict::unknown: return Outcome::unsettled;
    case Verdict::ours: break;
    }
    if (const int e = renameAside(dirFd, name, aside); e != 0)
        return e == ENOENT ? Outcome::left : Outcome::unsettled;
    const Verdict verdict = judge(dirFd, aside);
    if (verdict != Verdict::ours) {
        renameBack(dirFd, aside, name, folder);
        return verdict == Verdict::notOurs ? Outcome::left : Outcome::unsettled;
    }
    int e = 0;
    if (::renameat2(fromDir, from.constData(), dirFd, name.constData(), RENAME_NOREPLACE) != 0) {
        e = errno;
        if (e == EINVAL || e == ENOSYS)
            e = takenAt(dirFd, name) ? EEXIST : ::renameat(fromDir, from.constData(), dirFd, name.constData()) == 0 ? 0 : errno;
    }
    if (e != 0) {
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

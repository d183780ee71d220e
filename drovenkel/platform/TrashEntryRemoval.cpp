#include "platform/TrashEntryRemoval.h"

#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace drovenkel::TrashEntryRemoval {

namespace {

// A rename that never replaces an entry. Where the file system has no such rename (FUSE), a
// random name of our own (`fresh`) is free anyway; a file goes back to its own name by a link,
// anything else by a plain rename only while that name is free. (A link is not used for the
// way aside: FUSE keeps showing the count of links the file had before.)
int renameNoReplace(int dirFd, const QByteArray& from, const QByteArray& to, bool folder, bool fresh)
{
    if (::renameat2(dirFd, from.constData(), dirFd, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    if (fresh)
        return ::renameat(dirFd, from.constData(), dirFd, to.constData()) == 0 ? 0 : errno;
    if (!folder && ::linkat(dirFd, from.constData(), dirFd, to.constData(), 0) == 0) {
        ::unlinkat(dirFd, from.constData(), 0);
        return 0;
    }
    if (!folder && errno == EEXIST)
        return EEXIST;
    struct stat st;
    if (::fstatat(dirFd, to.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return ::renameat(dirFd, from.constData(), dirFd, to.constData()) == 0 ? 0 : errno;
}

} // namespace

Outcome remove(int dirFd, const QByteArray& name, bool folder, const Judge& judge, const std::function<void()>& meanwhile)
{
    switch (judge(dirFd, name)) {
    case Verdict::notOurs: return Outcome::left;
    case Verdict::unknown: return Outcome::unsettled;
    case Verdict::ours: break;
    }
    if (meanwhile)
        meanwhile();
    // A random name of our own, which nothing else has.
    const QByteArray aside = ".drovenkel-aside-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    if (const int e = renameNoReplace(dirFd, name, aside, folder, true); e != 0)
        return e == ENOENT ? Outcome::left : Outcome::unsettled;
    // Whatever had the name at the rename is what lies aside now, and no one else knows that name.
    const Verdict verdict = judge(dirFd, aside);
    bool filled = false;
    if (verdict == Verdict::ours) {
        if (::unlinkat(dirFd, aside.constData(), folder ? AT_REMOVEDIR : 0) == 0)
            return Outcome::removed;
        filled = folder && (errno == ENOTEMPTY || errno == EEXIST);
    }
    // Another entry (or a folder filled meanwhile) goes back under its name. Where that name was
    // taken again in this instant, it stays aside rather than replace what took it.
    renameNoReplace(dirFd, aside, name, folder, false);
    return verdict == Verdict::notOurs || filled ? Outcome::left : Outcome::unsettled;
}

} // namespace drovenkel::TrashEntryRemoval

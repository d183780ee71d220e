#include "platform/trash/TrashEntryRemoval.h"

#include "platform/FileDescriptor.h"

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
// name is looked at, then renamed: only ever onto a name of our own aside, which nothing else
// takes, or back onto the name given, which on such a drive carries a random part that no program
// following the freedesktop rules takes while its info file names it (see FreedesktopTrash).
int renameUnlessTaken(int dirFd, const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(dirFd, from.constData(), dirFd, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    if (takenAt(dirFd, to))
        return EEXIST;
    return ::renameat(dirFd, from.constData(), dirFd, to.constData()) == 0 ? 0 : errno;
}

// What lies aside and is not ours goes back under its name; while that cannot be (the name was
// taken again meanwhile) it stays aside, and that is left for later.
Outcome giveBack(int dirFd, const QByteArray& aside, const QByteArray& name, Outcome otherwise)
{
    return renameUnlessTaken(dirFd, aside, name) == 0 ? otherwise : Outcome::unsettled;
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
    return giveBack(dirFd, aside, name, verdict == Verdict::notOurs || filled ? Outcome::left : Outcome::unsettled);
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
    if (const int e = renameUnlessTaken(dirFd, name, aside); e != 0)
        return e == ENOENT ? Outcome::left : Outcome::unsettled;
    return std::nullopt;
}

} // namespace

Outcome remove(int dirFd, const QByteArray& name, bool folder, const Judge& judge, const QByteArray& aside,
               const std::function<void()>& meanwhile)
{
    if (const auto outcome = setAside(dirFd, name, judge, aside, meanwhile))
        return *outcome;
    return judgeAside(dirFd, name, aside, folder, judge);
}

Outcome removeOwn(int dirFd, const QByteArray& name, const Judge& judge, bool folder)
{
    switch (judge(dirFd, name)) {
    case Verdict::notOurs: return Outcome::left;
    case Verdict::unknown: return Outcome::unsettled;
    case Verdict::ours: break;
    }
    return ::unlinkat(dirFd, name.constData(), folder ? AT_REMOVEDIR : 0) == 0 || errno == ENOENT ? Outcome::removed
                                                                                                   : Outcome::unsettled;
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

} // namespace drovenkel::TrashEntryRemoval

#include "platform/trash/TrashFolders.h"

#include "platform/InodeNumbers.h"
#include "platform/PathNormalization.h"
#include "platform/VolumeProbe.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace drovenkel {

namespace {

constexpr long kFuseMagic = 0x65735546; // fuseblk too
// Network file systems: their renames cannot be trusted to refuse to replace an entry.
constexpr long kNetworkMagics[] = {
    0x6969,               // NFS
    0xFF534D42,           // CIFS
    0xFE534D42,           // SMB2
    0x517B,               // SMB
    0x01021997,           // 9p
    0x00C36400,           // Ceph
    0x564c,               // NCP
    0x73757245,           // Coda
    0x5346414F,           // AFS
    0x6B414653,           // kAFS
};

// FUSE drives known to do what a Trash must allow for as it renames: FAT through fusefat drops what
// a folder holds, and gives a file it renames the time of the rename as its modification time;
// rclone writes a file that was open under a name to that name as it is closed, over what a rename
// put there meanwhile.
struct RenameFault {
    const char* type;
    bool foldersLoseContent;
    bool timesSetByRename;
    bool closeWritesOverRename;
};
constexpr RenameFault kRenameFaults[] = {{"fuse.fusefat", true, true, false}, {"fuse.rclone", false, false, true}};

// The type the mount table gives the FUSE drive of `fd` ("fuse.sshfs", "fuseblk").
QString fuseTypeOf(int fd)
{
    struct stat st;
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (::fstat(fd, &st) != 0 || !table.open(QIODevice::ReadOnly))
        return {};
    for (const VolumeProbe::Mount& mount : VolumeProbe::parseMountInfo(table.readAll()))
        if (mount.major == major(st.st_dev) && mount.minor == minor(st.st_dev))
            return mount.fsType;
    return {};
}

// Drives that keep no Unix permissions, by type: the kernel's FAT, exFAT and NTFS, and the FUSE
// drivers of those (a drive on a block device, "fuseblk", is NTFS or exFAT as a rule; FAT through
// fusefat). Such a drive may refuse a mode it cannot show rather than ignore it.
constexpr long kNoModesMagics[] = {
    0x4d44,     // FAT
    0x2011BAB0, // exFAT
    0x5346544e, // NTFS (the old driver)
};
constexpr const char* kNoModesFuseTypes[] = {"fuseblk", "fuse.fusefat", "fuse.exfat", "fuse.ntfs-3g"};

bool keepsNoModesByType(int fd)
{
    struct statfs fs;
    if (::fstatfs(fd, &fs) != 0)
        return false;
    for (const long magic : kNoModesMagics)
        if (static_cast<long>(fs.f_type) == magic)
            return true;
    if (static_cast<long>(fs.f_type) != kFuseMagic)
        return false;
    const QString type = fuseTypeOf(fd);
    for (const char* known : kNoModesFuseTypes)
        if (type == QLatin1String(known))
            return true;
    return false;
}

// What a drive does with the modes it is given and whose it shows a new entry as, learnt once per
// trash folder opened.
struct DriveHabits {
    std::optional<bool> kept;
    std::optional<bool> showsOthers; // every entry as another user's
};

// Where a trash folder is about to be made, or found reading as another user's: the folder it lies
// in, and how a probe there is noted first.
struct ProbePlace {
    const QByteArray& parent;
    const TrashFolders::ProbeNotes& notes;
};

// Whether the drive shows every entry as another user's than `uid` (NTFS or exFAT mounted without
// the user's id): a folder made in `parentFd` under the name the probe's note gives, looked at, and
// taken away again at once, learnt once per opening. None where it cannot be told: the folder could
// not be made (a read-only drive), or not noted first (`notNoted` with errno), and then nothing was
// made.
std::optional<bool> showsOthers(int parentFd, uid_t uid, DriveHabits& habits, const ProbePlace& probe, bool& notNoted)
{
    notNoted = false;
    if (habits.showsOthers)
        return habits.showsOthers;
    errno = 0;
    const QByteArray name = probe.notes.note ? probe.notes.note(probe.parent) : QByteArray();
    if (name.isEmpty()) {
        if (errno == 0)
            errno = EIO;
        notNoted = true;
        return std::nullopt;
    }
    // One left by a probe of the same note whose removal failed is the same name, and ours too.
    if (::mkdirat(parentFd, name.constData(), 0700) != 0 && errno != EEXIST)
        return std::nullopt;
    struct stat st;
    const bool seen = ::fstatat(parentFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
    // The name is the note's alone; only an empty folder goes. What stays is the note's to settle.
    if (::unlinkat(parentFd, name.constData(), AT_REMOVEDIR) != 0 && errno != ENOENT && probe.notes.keep)
        probe.notes.keep();
    if (seen)
        habits.showsOthers = st.st_uid != uid;
    return habits.showsOthers;
}

// Whether the drive keeps the mode a folder is given: the folder held as `fd`, which reads `seen`,
// is given 0700 and read back, then given its mode again. Through the folder held, never its name:
// a link put in its place meanwhile must not lend its target to the probe. A drive that keeps no
// Unix permissions shows every entry with the mount's modes, whatever it is given, or refuses to be
// given any; elsewhere a probe that fails tells nothing, and the drive counts as keeping them, so
// that a folder writable by others is refused.
bool keepsModes(int fd, mode_t seen)
{
    const FileDescriptor held(::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!held.valid() || ::fchmod(held.get(), 0700) != 0)
        return !keepsNoModesByType(fd);
    struct stat now;
    const bool shownAsGiven = ::fstat(held.get(), &now) != 0 || (now.st_mode & 07777) == 0700;
    if (shownAsGiven)
        ::fchmod(held.get(), seen & 07777);
    return shownAsGiven;
}

// Takes away the folder `name` of `parentFd`, held as `fd`, that an opening made a moment ago for a
// trash folder it then refused: nothing is left behind for nothing. Only while the name still names
// the folder held and it is empty.
void unmake(int parentFd, const char* name, int fd)
{
    struct stat there;
    struct stat held;
    if (::fstatat(parentFd, name, &there, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &held) == 0
        && S_ISDIR(there.st_mode) && there.st_dev == held.st_dev && there.st_ino == held.st_ino)
        ::unlinkat(parentFd, name, AT_REMOVEDIR);
}

// Opens the folder `name` in `parentFd`, making it (0700) when it is missing; `made` tells whether
// it did. With `strict` it must belong to `uid` and be writable by no one else: in a shared place
// another user could have made it first, or put a link there. Writable by others is asked only
// where the drive keeps the modes it is given. A folder it made and then refused goes again. With
// `probe` (a trash folder itself), whose the drive shows a new entry as is asked before it is
// made, and where it reads as another user's: on a drive that shows every entry as another user's
// nothing is made, and that is the reason.
FileDescriptor openOrMakeDir(int parentFd, const char* name, bool strict, uid_t uid, DriveHabits& modes,
                             TrashFolders::Failure& failure, bool& made, int access = O_PATH,
                             const std::function<void()>& beforeModeProbe = {}, const ProbePlace* probe = nullptr)
{
    using Unsafe = TrashFolders::Unsafe;
    made = false;
    bool notNoted = false;
    if (probe) {
        struct stat there;
        if (::fstatat(parentFd, name, &there, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) {
            const auto others = showsOthers(parentFd, uid, modes, *probe, notNoted);
            if (notNoted) {
                failure.error = errno;
                failure.notesUnwritable = true;
                return {};
            }
            if (others.value_or(false)) {
                failure.unsafe = Unsafe::shownAsOthers;
                return {};
            }
        }
    }
    made = ::mkdirat(parentFd, name, 0700) == 0;
    if (!made && errno != EEXIST) {
        failure.error = errno;
        return {};
    }
    FileDescriptor fd(::openat(parentFd, name, access | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid() && access != O_PATH && errno == EACCES)
        fd = FileDescriptor(::openat(parentFd, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)); // no flush then
    if (!fd.valid() && (errno == ENOTDIR || errno == ELOOP)) {
        struct stat there;
        const bool link = ::fstatat(parentFd, name, &there, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(there.st_mode);
        failure.unsafe = link ? Unsafe::link : Unsafe::notFolder;
        return {};
    }
    struct stat st;
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0) {
        failure.error = errno;
        return {};
    }
    const auto refuse = [&](Unsafe why) {
        failure.unsafe = why;
        if (made)
            unmake(parentFd, name, fd.get());
        return FileDescriptor();
    };
    if (!S_ISDIR(st.st_mode))
        return refuse(Unsafe::notFolder);
    // Made by us a moment ago and read as another user's, or found so where a folder made beside it
    // reads so too: the drive shows every entry so.
    if (strict && st.st_uid != uid)
        return refuse(made || (probe && showsOthers(parentFd, uid, modes, *probe, notNoted).value_or(false))
                          ? Unsafe::shownAsOthers
                          : Unsafe::otherOwner);
    if (!strict || !(st.st_mode & (S_IWGRP | S_IWOTH)))
        return fd;
    // Made 0700 a moment ago and read otherwise: the drive keeps no modes.
    if (made && !modes.kept)
        modes.kept = false;
    if (!modes.kept) {
        if (beforeModeProbe)
            beforeModeProbe();
        modes.kept = keepsModes(fd.get(), st.st_mode);
    }
    if (*modes.kept)
        return refuse(Unsafe::writableByOthers);
    return fd;
}

// mkdir -p with 0700 for the folders it makes, as the XDG rules ask.
bool makePath(const QByteArray& path, TrashFolders::Failure& failure)
{
    QByteArray sofar;
    for (const QByteArray& c : path.split('/')) {
        if (c.isEmpty())
            continue;
        sofar += '/';
        sofar += c;
        if (::mkdir(sofar.constData(), 0700) != 0 && errno != EEXIST) {
            failure.error = errno;
            failure.folder = sofar;
            return false;
        }
    }
    return true;
}

// files/ and info/ of the trash folder `root`, held as `rootFd`; false with `failure` set, and
// what it made for them gone again.
bool openSubfolders(int rootFd, const QByteArray& root, bool strict, uid_t uid, DriveHabits& modes, TrashFolders& out,
                    TrashFolders::Failure& failure, const std::function<void()>& beforeModeProbe)
{
    bool filesMade = false;
    bool infoMade = false;
    out.files = openOrMakeDir(rootFd, "files", strict, uid, modes, failure, filesMade, O_PATH, beforeModeProbe);
    if (!out.files.valid()) {
        failure.folder = root + "/files";
        return false;
    }
    out.info = openOrMakeDir(rootFd, "info", strict, uid, modes, failure, infoMade, O_RDONLY, beforeModeProbe);
    if (out.info.valid())
        return true;
    failure.folder = root + "/info";
    if (filesMade)
        unmake(rootFd, "files", out.files.get());
    out.files.reset();
    return false;
}

} // namespace

bool TrashFolders::openHome(const QByteArray& homeTrash, uid_t uid, TrashFolders& out, Failure& failure)
{
    if (!makePath(homeTrash, failure))
        return false;
    failure.folder = homeTrash;
    // The home trash may be a link the user made; the folders inside it may not.
    out.rootFolder = FileDescriptor(::open(homeTrash.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!out.rootFolder.valid()) {
        failure.error = errno;
        return false;
    }
    out.root = realPathOfDescriptor(out.rootFolder.get());
    if (out.root.isEmpty())
        out.root = homeTrash;
    DriveHabits modes;
    return openSubfolders(out.rootFolder.get(), homeTrash, false, uid, modes, out, failure, {});
}

bool TrashFolders::openVolume(const QByteArray& topdir, uid_t uid, TrashFolders& out, Failure& failure,
                              const ProbeNotes& probes, const std::function<void()>& beforeModeProbe)
{
    const QByteArray uidName = QByteArray::number(uid);
    const QByteArray base = topdir.endsWith('/') ? topdir : topdir + '/';
    const QByteArray ownName = ".Trash-" + uidName;
    failure.folder = base + ownName;
    FileDescriptor top(::open(topdir.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!top.valid()) {
        failure.error = errno;
        return false;
    }
    out.topdir = topdir;
    DriveHabits modes;

    // An administrator's shared ".Trash" counts only as a real folder with the sticky bit.
    FileDescriptor shared(::openat(top.get(), ".Trash", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (shared.valid() && ::fstat(shared.get(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        Failure ignored;
        bool made = false;
        const QByteArray sharedPath = base + ".Trash";
        const ProbePlace inShared{sharedPath, probes};
        FileDescriptor mine = openOrMakeDir(shared.get(), uidName.constData(), true, uid, modes, ignored, made, O_PATH,
                                            beforeModeProbe, &inShared);
        if (mine.valid()
            && openSubfolders(mine.get(), base + ".Trash/" + uidName, true, uid, modes, out, ignored, beforeModeProbe)) {
            out.root = base + ".Trash/" + uidName;
            out.rootFolder = std::move(mine);
            return true;
        }
        if (mine.valid() && made)
            unmake(shared.get(), uidName.constData(), mine.get());
    }

    bool made = false;
    const ProbePlace atTop{topdir, probes};
    FileDescriptor mine = openOrMakeDir(top.get(), ownName.constData(), true, uid, modes, failure, made, O_PATH,
                                        beforeModeProbe, &atTop);
    if (!mine.valid())
        return false;
    if (!openSubfolders(mine.get(), base + ownName, true, uid, modes, out, failure, beforeModeProbe)) {
        if (made)
            unmake(top.get(), ownName.constData(), mine.get());
        return false;
    }
    out.root = base + ownName;
    out.rootFolder = std::move(mine);
    return true;
}

// The entry at `path`, a link at the end not followed, must be a folder with the numbers of the one
// held. A FUSE drive may number an entry anew once the kernel forgets it, never while it is held:
// there the folder held is looked at now too.
bool TrashFolders::isHeld(const QByteArray& path, int fd, const struct stat& held) const
{
    struct statx there;
    if (::statx(AT_FDCWD, path.constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE | STATX_INO, &there) != 0
        || !S_ISDIR(there.stx_mode))
        return false;
    struct stat now = held;
    if (numbersProveNothing && ::fstat(fd, &now) != 0)
        return false;
    return there.stx_ino == now.st_ino && makedev(there.stx_dev_major, there.stx_dev_minor) == now.st_dev;
}

bool TrashFolders::stillInPlace() const
{
    // The home trash may be a link, which viewers follow: there files/ and info/ tell. A drive's
    // trash folder that is a link is one no viewer takes.
    return isHeld(root + "/files", files.get(), m_filesSeen) && isHeld(root + "/info", info.get(), m_infoSeen)
        && (topdir.isEmpty() || isHeld(root, rootFolder.get(), m_rootSeen));
}

void TrashFolders::learnFileSystem(long type)
{
    ::fstat(rootFolder.get(), &m_rootSeen);
    ::fstat(files.get(), &m_filesSeen);
    ::fstat(info.get(), &m_infoSeen);
    flushEachFile = type == kFuseMagic;
    numbersProveNothing = !InodeNumbers::tellEntriesOfType(type);
    bool network = false;
    for (const long magic : kNetworkMagics)
        network = network || type == magic;
    noReplaceRename = !(flushEachFile || network);
    if (flushEachFile) {
        const QString fuseType = fuseTypeOf(info.get());
        for (const RenameFault& fault : kRenameFaults) {
            if (fuseType != QLatin1String(fault.type))
                continue;
            foldersLoseContent = fault.foldersLoseContent;
            timesSetByRename = fault.timesSetByRename;
            closeWritesOverRename = fault.closeWritesOverRename;
        }
    }
    // An unnamed file made and dropped again; it would be linked into place through /proc.
    FileDescriptor probe(::openat(info.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(probe.get());
    unnamedFiles = probe.valid() && ::access(self.constData(), F_OK) == 0;
}

} // namespace drovenkel

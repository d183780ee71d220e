/*
 * Records what a path names at one moment and tells how a later record differs from it. The
 * capturer opens the item's folder, looks at the item relative to that descriptor, and adds the
 * volume stamp and the resolved place to the record. Between calls it keeps the folder and what it
 * learned about its file system, so these members have to be renewed together when the folder
 * changes. Comparing touches no file system: it works on two finished records and returns the
 * first difference in a fixed order.
 */
#include "platform/ExpectedFile.h"

#include "platform/InodeNumbers.h"
#include "platform/PathNormalization.h"
#include "platform/SettledLook.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#ifndef STATX_MNT_ID_UNIQUE
// For building with headers that lack the constant; whether the running kernel knows it is told by
// stx_mask.
#define STATX_MNT_ID_UNIQUE 0x00004000U
#endif

namespace drovenkel {

namespace {

// Dates that went through a store may have lost their fractions of a second.
bool sameMoment(Date seen, Date now)
{
    if (std::fabs(seen.secondsSince(now)) < 1e-6)
        return true;
    // Only a stored date without a fraction gets this leeway: seen 100.0 matches 100.7 now, but
    // seen 100.3 does not.
    return seen == seen.truncatedToWholeSeconds() && now.truncatedToWholeSeconds() == seen;
}

} // namespace

bool VolumeStamp::matches(const VolumeStamp& now) const
{
    // Different mount ids settle it, but equal ones do not: the file-system ids must still agree
    // where both are known.
    if (mountId && now.mountId && *mountId != *now.mountId)
        return false;
    return fileSystemId == 0 || now.fileSystemId == 0 || fileSystemId == now.fileSystemId;
}

std::optional<VolumeStamp> VolumeStamp::of(int fd, bool* inodeIsIdentity, ChangeTimes::Kept* changeTimes)
{
    VolumeStamp stamp;
    struct statx st;
    if (::statx(fd, "", AT_EMPTY_PATH | AT_NO_AUTOMOUNT, STATX_MNT_ID_UNIQUE, &st) == 0
        && (st.stx_mask & STATX_MNT_ID_UNIQUE))
        stamp.mountId = st.stx_mnt_id;
    struct statfs fs;
    const bool asked = ::fstatfs(fd, &fs) == 0;
    if (inodeIsIdentity)
        *inodeIsIdentity = !asked || InodeNumbers::tellEntriesOfType(static_cast<long>(fs.f_type));
    // Needs the mount id, so it has to come after the statx call above.
    if (changeTimes)
        *changeTimes = asked ? ChangeTimes::of(fd, static_cast<long>(fs.f_type), stamp.mountId) : ChangeTimes::Kept::perEntry;
    if (asked) {
        // The members of f_fsid are not portably accessible, so its bytes are copied out. Halves
        // of 1 and 2 give 0x0000000100000002.
        uint32_t halves[2];
        static_assert(sizeof halves == sizeof fs.f_fsid);
        std::memcpy(halves, &fs.f_fsid, sizeof halves);
        stamp.fileSystemId = (uint64_t(halves[0]) << 32) | halves[1];
    }
    // With neither id there is nothing to compare. The two out parameters are already set by then
    // and stay valid.
    if (!stamp.mountId && stamp.fileSystemId == 0)
        return std::nullopt;
    return stamp;
}

// Anything that is not a folder becomes a file, and a value the kernel did not report stays empty,
// so that compare skips it. 8 blocks give 4096 bytes. Place, inodeIsIdentity and changeTimes keep
// their defaults until the caller sets them.
ExpectedFile ExpectedFile::fromStatx(const struct statx& st, std::optional<VolumeStamp> volume)
{
    ExpectedFile e;
    e.type = S_ISDIR(st.stx_mode) ? Type::folder : Type::file;
    e.identity = {makedev(st.stx_dev_major, st.stx_dev_minor), st.stx_ino};
    e.volume = volume;
    if (e.type == Type::file) {
        if (st.stx_mask & STATX_BLOCKS)
            e.allocatedSize = static_cast<qint64>(st.stx_blocks) * 512;
        if (st.stx_mask & STATX_SIZE)
            e.byteSize = static_cast<qint64>(st.stx_size);
        if (st.stx_mask & STATX_MTIME)
            e.modified = dateOfStatx(st.stx_mtime);
        if (st.stx_mask & STATX_CTIME)
            e.changed = dateOfStatx(st.stx_ctime);
    }
    return e;
}

std::optional<ExpectedFile> ExpectedFile::capture(const QByteArray& path, int* error)
{
    return ExpectedFileCapturer().capture(path, error);
}

ExpectedFileCapturer::~ExpectedFileCapturer()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::optional<ExpectedFile> ExpectedFileCapturer::capture(const QByteArray& path, int* error)
{
    const auto fail = [error](int e) -> std::optional<ExpectedFile> {
        if (error)
            *error = e;
        return std::nullopt;
    };
    // "/a/b//" gives folder "/a" and name "b", "/b" gives folder "/" and name "b". The root and a
    // bare name without a slash have no folder part to open and fail with EINVAL.
    QByteArray trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith('/'))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf('/');
    if (slash < 0 || trimmed == "/")
        return fail(EINVAL);
    const QByteArray folder = slash == 0 ? QByteArray("/") : trimmed.left(slash);
    const QByteArray name = trimmed.mid(slash + 1);

    // The folder held from the last item serves while its path still names it.
    struct stat st;
    if (::stat(folder.constData(), &st) != 0)
        return fail(errno);
    // The same path text is not enough: if the folder was renamed and another put in its place,
    // the held descriptor would still lead to the old one.
    if (m_fd < 0 || folder != m_folder || !(m_identity == FileIdentity{st.st_dev, st.st_ino})) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        // Asked again from the descriptor, because the path may have come to name another folder
        // since the stat above.
        if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
            return fail(errno);
        m_folder = folder;
        m_identity = {st.st_dev, st.st_ino};
        struct statx mount;
        // Cleared first, so that a failed statx cannot leave the previous folder's mount id in
        // place.
        m_mountId.reset();
        if (::statx(m_fd, "", AT_EMPTY_PATH | AT_NO_AUTOMOUNT, STATX_MNT_ID, &mount) == 0 && (mount.stx_mask & STATX_MNT_ID))
            m_mountId = mount.stx_mnt_id;
        m_volume = VolumeStamp::of(m_fd, &m_inodeIsIdentity, &m_changeTimes);
        m_settle = SettledLook::needed(m_fd);
    }

    // Where the drive's answers about a file move for a moment, its settled one, as the moves take.
    struct statx item;
    bool settled = true;
    // The name is looked up in the held folder, and a link at the end is not followed, so the
    // check below gets to see it.
    if (m_settle ? !SettledLook::look(m_fd, name.constData(), STATX_BASIC_STATS | STATX_MNT_ID, item, settled)
                 : ::statx(m_fd, name.constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_BASIC_STATS | STATX_MNT_ID,
                           &item)
                     != 0)
        return fail(errno);
    if (S_ISLNK(item.stx_mode))
        return fail(ELOOP);
    // On the folder's mount the item lies on the folder's file system; elsewhere (a mount point
    // itself) it is asked.
    std::optional<VolumeStamp> volume;
    bool inodeIsIdentity = m_inodeIsIdentity;
    ChangeTimes::Kept changeTimes = m_changeTimes;
    // The usual case, which needs no further descriptor. If either mount id is missing, the item
    // is opened and asked itself.
    if (m_mountId && (item.stx_mask & STATX_MNT_ID) && item.stx_mnt_id == *m_mountId) {
        volume = m_volume;
    } else {
        // O_PATH is enough for the questions asked here and needs no read permission on the item.
        const int fd = ::openat(m_fd, name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return fail(errno);
        volume = VolumeStamp::of(fd, &inodeIsIdentity, &changeTimes);
        ::close(fd);
    }
    ExpectedFile out = ExpectedFile::fromStatx(item, volume);
    out.inodeIsIdentity = inodeIsIdentity;
    out.changeTimes = changeTimes;
    // Read anew for each item, as the held folder may have been moved meanwhile. If it cannot be
    // told, place stays empty and compare leaves it out.
    const QByteArray real = realPathOfDescriptor(m_fd);
    if (!real.isEmpty())
        out.place = real == "/" ? "/" + name : real + '/' + name;
    return out;
}

// The order decides the answer when several things differ: another inode at another place is
// reported as replaced, not as place, and changed times count only once place and volume agree or
// are unknown.
ExpectedFile::Difference ExpectedFile::compare(const ExpectedFile& now) const
{
    if (type != now.type)
        return Difference::type;
    const auto known = [](uint64_t a, uint64_t b) { return a != 0 && b != 0; };
    if (inodeIsIdentity
        && ((known(identity.inode, now.identity.inode) && identity.inode != now.identity.inode)
            || (known(identity.device, now.identity.device) && identity.device != now.identity.device)))
        return Difference::replaced;
    // A path that leads somewhere else now (a folder on the way replaced by a link) meets another
    // entry, or another drive, there: its times or drive differ because of the place. Only where
    // inode numbers tell entries is another file there told as such, above.
    if (!place.isEmpty() && !now.place.isEmpty() && place != now.place)
        return Difference::place;
    if (volume && now.volume && !volume->matches(*now.volume))
        return Difference::otherVolume;
    // The first value known on both sides that differs makes it an edit. The change time is among
    // them, so even a change of permissions alone counts.
    if (type == Type::file) {
        if (allocatedSize && now.allocatedSize && *allocatedSize != *now.allocatedSize)
            return Difference::edited;
        if (byteSize && now.byteSize && *byteSize != *now.byteSize)
            return Difference::edited;
        if (modified && now.modified && !sameMoment(*modified, *now.modified))
            return Difference::edited;
        if (changed && now.changed && !sameMoment(*changed, *now.changed))
            return Difference::edited;
    }
    return Difference::none;
}

} // namespace drovenkel

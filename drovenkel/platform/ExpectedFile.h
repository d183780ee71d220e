#pragma once

#include "platform/ChangeTimes.h"
#include "platform/Date.h"
#include "platform/DirectoryAccess.h"

#include <QByteArray>
#include <cstdint>
#include <optional>

struct statx;

namespace drovenkel {

// The file system a file lives on, in a form that a device number alone does not give: a new
// mount (another card in the same slot, which may get the same device number) has another
// unique mount id, and another file system another file-system id.
struct VolumeStamp {
    std::optional<uint64_t> mountId; // unique while the system runs; absent on older kernels
    uint64_t fileSystemId = 0;       // 0: not known

    // Each part compared where both sides know it.
    bool matches(const VolumeStamp& now) const;
    bool operator==(const VolumeStamp&) const = default;

    // Of the file system the open descriptor (any kind, O_PATH too) lies on; `inodeIsIdentity`, where
    // given, gets whether its inode numbers tell its entries (see InodeNumbers; true where its type
    // cannot be asked, so that the numbers stay compared), and `changeTimes` whether it keeps change
    // times (ChangeTimes; perEntry where its type cannot be asked).
    static std::optional<VolumeStamp> of(int fd, bool* inodeIsIdentity = nullptr,
                                         ChangeTimes::Kept* changeTimes = nullptr);
};

// What an analysis saw of a file or folder it offers for removal. A clean-up moves the path only
// while it still names this: the same kind of entry, the same file on the same file system, not
// edited since, found at the same place.
struct ExpectedFile {
    enum class Type : uint8_t { file, folder };
    // How what is there now differs; `none` when it is what was seen.
    enum class Difference : uint8_t { none, type, replaced, otherVolume, edited, place };

    Type type = Type::file;
    FileIdentity identity; // a device or inode of 0 is not known
    // False where device and inode numbers are no identity (InodeNumbers: FUSE). The entry is then
    // told by its type, size, times, place and volume alone: `compare` skips the numbers.
    bool inodeIsIdentity = true;
    std::optional<VolumeStamp> volume;
    // Whether the drive keeps change times (ChangeTimes), as the look that made this found it; not
    // compared. A node of a walk asks its root's.
    ChangeTimes::Kept changeTimes = ChangeTimes::Kept::yes;
    // Compared for files only: a folder's own size and dates change whenever anything inside it
    // does, and it is the folder the user chose.
    std::optional<qint64> allocatedSize; // blocks × 512
    // The length: on a drive that hands out blocks in large steps (exFAT's clusters) or counts
    // them from the length (sshfs), another file fits the same blocks. None where it was not kept
    // (results saved by an earlier version).
    std::optional<qint64> byteSize;
    std::optional<Date> modified;
    std::optional<Date> changed; // status change
    // Where it was found, links resolved; empty when not known.
    QByteArray place;

    bool operator==(const ExpectedFile&) const = default;

    // What a path names now, not following a final link (none for a link, a missing path or
    // an unreadable one; `error` tells which). `place` is resolved from the path's folder.
    static std::optional<ExpectedFile> capture(const QByteArray& path, int* error = nullptr);
    static ExpectedFile fromStatx(const struct statx& st, std::optional<VolumeStamp> volume);

    // How `now` differs from this, the cause first: another kind, another file by its numbers, another
    // place, another drive, then an edit. `place` and each value are compared only where both know
    // it, device and inode only where this says they are an identity.
    Difference compare(const ExpectedFile& now) const;
    // Whether this entry's change time tells an edit whose modification time was put back
    // (ChangeTimes::tellEdits).
    bool changeTimeTellsEdits() const { return ChangeTimes::tellEdits(changeTimes, modified, changed); }
};

// Captures one path after another (what a clean-up request names), keeping the folder of the
// last one open: items of one folder cost a look at the folder, its real path read anew from the
// held folder, and the item. The same values as ExpectedFile::capture. Not for sharing between
// threads.
class ExpectedFileCapturer {
public:
    ExpectedFileCapturer() = default;
    ~ExpectedFileCapturer();
    ExpectedFileCapturer(const ExpectedFileCapturer&) = delete;
    ExpectedFileCapturer& operator=(const ExpectedFileCapturer&) = delete;

    std::optional<ExpectedFile> capture(const QByteArray& path, int* error = nullptr);

private:
    QByteArray m_folder; // as given
    int m_fd = -1;
    FileIdentity m_identity;
    std::optional<uint64_t> m_mountId;
    std::optional<VolumeStamp> m_volume;
    bool m_inodeIsIdentity = true;
    ChangeTimes::Kept m_changeTimes = ChangeTimes::Kept::yes;
    bool m_settle = false; // see SettledLook
};

} // namespace drovenkel

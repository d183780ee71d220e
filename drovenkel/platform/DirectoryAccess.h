#pragma once

#include "platform/Date.h"

#include <QByteArray>
#include <QtGlobal>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

struct statx_timestamp;

namespace drovenkel {

// A time stamp as statx reports it.
Date dateOfStatx(const struct statx_timestamp& t);

// Identity of a file for hard-link detection: the same (device, inode) is the same file.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

struct FileIdentityHash {
    size_t operator()(const FileIdentity& id) const noexcept
    {
        return std::hash<uint64_t>()(id.inode * 0x9E3779B97F4A7C15ull ^ id.device);
    }
};

// Which mount a directory belongs to. Mount ids tell mounts apart even where device numbers
// do not (and subvolumes of one mount share their mount id); without one the device decides.
struct MountIdentity {
    std::optional<uint64_t> mountId;
    uint64_t device = 0;

    bool sameMountAs(const MountIdentity& other) const
    {
        if (mountId && other.mountId)
            return *mountId == *other.mountId;
        return device == other.device;
    }
};

// One entry of a directory as the readers report it. The name is valid only during the
// visitor call.
struct DirectoryEntry {
    enum class Type : uint8_t { file, directory, symbolicLink };

    std::string_view name;
    Type type = Type::file;
    // False when the entry's metadata could not be read (fallback reader), or for a symbolic
    // link the bulk reader reports without a look: everything below is then unknown.
    bool hasValues = true;
    int valuesError = 0; // why not, when hasValues is false (an error number; 0: not known)
    bool hasAllocatedSize = false;
    qint64 allocatedSize = 0; // bytes actually used on disk
    qint64 fileSize = 0;      // logical size
    std::optional<Date> lastAccessed;
    std::optional<Date> lastModified;
    std::optional<Date> created; // birth time; many file systems and the fallback reader have none
    std::optional<Date> lastChanged; // status change: moves with every write, even one whose date was put back
    FileIdentity identity;
    uint32_t linkCount = 1;
    bool hasMount = false; // whether `mount` was read
    MountIdentity mount;
};

// Where a read finds its folder. `path` is always the whole path. With an open `parent` folder
// the read opens `name` inside it instead: one lookup however deep the folder lies, where a
// path is looked up component by component. With `keep`, the read hands over a descriptor of
// the folder (-1 when it has none) for the reads of the folders inside it; the caller closes it.
struct FolderLocation {
    const char* path = nullptr;
    int parent = -1;
    std::string_view name;
    int* keep = nullptr;
};

// Sees one entry; returns false to end the listing early (which then fails with ECANCELED).
using EntryVisitor = std::function<bool(const DirectoryEntry&)>;
// Which subdirectories (by name) the bulk reader should read the metadata of.
using DirectoryFilter = std::function<bool(std::string_view name)>;

// The file-system calls the scan makes. The default implementation talks to the kernel;
// tests substitute one that fails where they want it to.
class DirectoryAccess {
public:
    virtual ~DirectoryAccess() = default;

    // The kernel-backed instance.
    static DirectoryAccess& system();

    // Lists a directory in bulk (getdents64 with a large buffer, then statx relative to the
    // directory). Returns 0, or the error number when the directory could not be read this
    // way; the visitor may then have seen some of its entries. Entries that vanish while
    // being read are left out. With a filter, a subdirectory whose type the listing already
    // tells is only looked at when the filter asks for it; it then comes with its type alone.
    virtual int readBulk(const char* path, const EntryVisitor& visit, const DirectoryFilter* statDirectory = nullptr);

    // Lists a directory entry by entry (readdir, then fstatat). Returns 0 or the error
    // number of the listing; an entry whose metadata cannot be read comes with hasValues
    // false. Directory entries carry their mount identity.
    virtual int readFallback(const char* path, const EntryVisitor& visit);

    // The same reads of a folder given by its location. Here they read by path and keep
    // nothing; the kernel-backed instance opens relative to the parent and keeps the folder.
    virtual int readBulkAt(const FolderLocation& at, const EntryVisitor& visit,
                           const DirectoryFilter* statDirectory = nullptr);
    virtual int readFallbackAt(const FolderLocation& at, const EntryVisitor& visit);

    // The mount a path belongs to (following a final symbolic link when asked to).
    virtual std::optional<MountIdentity> mountOf(const char* path, bool followLinks);

    // Where file systems are mounted, from the mount table; none when it cannot be read.
    virtual std::optional<std::vector<QByteArray>> mountPoints();
    // The mount points of a table in the form of /proc/self/mountinfo.
    static std::vector<QByteArray> mountPointsFromTable(const QByteArray& table);
};

} // namespace drovenkel

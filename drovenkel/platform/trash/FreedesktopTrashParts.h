#pragma once

// The inner parts of FreedesktopTrash that its single move (FreedesktopTrash.cpp) and its batch
// (FreedesktopTrashBatch.cpp) share. Not for use elsewhere.

#include "platform/trash/FreedesktopTrash.h"
#include "platform/trash/TrashFolders.h"
#include "platform/trash/TrashInfoFile.h"

#include <QHash>
#include <QSet>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace drovenkel {

namespace TrashPathParts {

inline QByteArray parentOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

inline QByteArray joined(const QByteArray& dir, const QByteArray& name)
{
    return dir.endsWith('/') ? dir + name : dir + '/' + name;
}

// An absolute path without empty or "." components; none for a relative path or one with "..",
// which would make the item's folder ambiguous.
std::optional<QByteArray> cleanAbsolute(const QByteArray& path);

// The name in the trash for attempt `n`: the item's own name, then "name.2", "name.3", …,
// then random suffixes; with `random` a random suffix of 64 bits from the first attempt on. Cut
// to fit beside the info suffix, on a character boundary.
QByteArray trashName(const QByteArray& name, int attempt, bool random = false);
constexpr int kNameAttempts = 200;

// "YYYY-MM-DDThh:mm:ss" in local time, as info files give the deletion date.
QByteArray trashDeletionDate(std::time_t now);

// What the info file of the item at `itemPath` (real) records: volume trashes record the path
// relative to the volume, so it restores wherever it is mounted.
inline QByteArray recordedPath(const TrashFolders& trash, const QByteArray& itemPath)
{
    if (trash.topdir.isEmpty())
        return itemPath;
    return trash.topdir == "/" ? itemPath.mid(1) : itemPath.mid(trash.topdir.size() + 1);
}

// What we wrote into an info file of `trash`, to be told again: on FUSE by its bytes alone, as the
// drive may number it anew.
inline TrashInfoFile::Written writtenInto(const TrashFolders& trash, const BornFile& made, const QByteArray& content)
{
    TrashInfoFile::Written written = TrashInfoFile::Written::bytes(made, content);
    if (trash.numbersProveNothing)
        written.made = nullptr;
    return written;
}

} // namespace TrashPathParts

// The folder of an item, held open while its path still names it, for the next items in it.
struct FreedesktopTrash::HeldFolder {
    std::shared_ptr<FileDescriptor> fd;
    QByteArray path; // as given
    FileIdentity id;
    std::optional<uint64_t> mount; // its mount id
    std::optional<VolumeStamp> volume;
    bool inodeIsIdentity = true; // see InodeNumbers
    bool settle = false;         // its drive's answers about a file move for a moment (SettledLook)
};

// An item found, held, and matched with the Trash it goes into.
struct FreedesktopTrash::Located {
    QByteArray name;
    std::shared_ptr<FileDescriptor> parent;
    QByteArray realParent;
    QByteArray itemPath; // its real place
    struct statx st;
    ExpectedFile now;
    MountIdentity mount; // the item's
    std::shared_ptr<TrashFolders> trash;
    QByteArray recorded; // the path its info file records
    bool settle = false; // as its folder's
};

// A name in the Trash claimed ahead by a batch, with its info file written and flushed.
struct TrashClaim {
    std::shared_ptr<TrashFolders> trash;
    QByteArray name;     // in files/
    QByteArray recorded; // what its info file restores to, before encoding
    BornFile info;       // the info file we made: only that one is ever removed again
    QByteArray content;  // what it holds
    bool random = false; // the name carries a random part

    // Removes its info file, when it is still the one the claim made, set aside first under a name
    // its batch's `record` (if any) finds again. False when that is left unsettled (see
    // TrashInfoFile::takeBack).
    bool drop(const TrashClaimRecord* record) const;
};

struct TrashPathHash {
    size_t operator()(const QByteArray& path) const { return qHash(path); }
};
using TrashClaimsByPath = std::unordered_map<QByteArray, TrashClaim, TrashPathHash>;

// What a batch claims: its paths in their order, each once.
struct FreedesktopTrash::Plan {
    uint64_t batch = 0;
    std::vector<QByteArray> paths;
    QHash<QByteArray, size_t> listed; // each path's place in `paths`
    QByteArray date; // the deletion date written
    // Where its info files are noted until the batch ends; none when they cannot be.
    std::shared_ptr<TrashClaimRecord> record;

    // Whether the path lies inside another path of the list, with which it goes.
    bool insideAnother(QByteArray path) const;
    // Something noted could not be taken back: the record outlives the batch, for a recovery.
    void leftUnsettled() const
    {
        if (record)
            record->keep();
    }
    // Whether info files for `trash` may be written ahead of their moves: only where each can be
    // taken back after a kill or a power cut (a record on the disk, and either unnamed files, so
    // that no half-written one is ever left, or names drawn at random, which no other program
    // would have chosen first, under which a part of our bytes is ours).
    bool writesAheadInto(const TrashFolders& trash) const
    {
        return record && record->onDisk() && (trash.unnamedFiles || trash.randomNames());
    }

};

struct FreedesktopTrash::Cache {
    std::mutex mutex;
    bool homeKnown = false;
    QByteArray home;     // the home trash as configured, standardised
    QByteArray realHome; // the same with links resolved, when it exists
    std::optional<MountIdentity> homeMount;
    std::vector<std::pair<MountIdentity, std::shared_ptr<TrashFolders>>> opened;
    HeldFolder held; // the folder of the last item moved
    // The claims of the batch under way, by the path given to `prepare`.
    TrashClaimsByPath claims;
    uint64_t batch = 0; // which batch they belong to
    // Paths of that batch whose info files are still being written: their moves wait for them.
    QSet<QByteArray> unclaimed;
    std::condition_variable claimed; // signalled as the claims of a run are ready, and as moves go on
    std::shared_ptr<const Plan> plan; // that batch's, while it runs
    size_t reached = 0;               // its paths up to here have been asked to move
    size_t awaited = SIZE_MAX;        // the batch's thread waits for the moves to reach this far
};

// The batch's own thread: it writes the info files of a long list run by run, ahead of the moves.
struct FreedesktopTrash::Batch::Worker {
    std::atomic<bool> stop{false};
    std::thread thread;
    ~Worker()
    {
        stop = true;
        if (thread.joinable())
            thread.join();
    }
};

// The info files of a run of a batch's paths, written and not yet flushed.
struct FreedesktopTrash::Run {
    size_t from = 0;
    size_t to = 0;
    std::map<TrashFolders*, std::vector<QByteArray>> written;
    TrashClaimsByPath claims;
};

} // namespace drovenkel

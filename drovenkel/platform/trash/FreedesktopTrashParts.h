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
// then random suffixes; cut to fit beside the info suffix, on a character boundary.
QByteArray trashName(const QByteArray& name, int attempt);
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

} // namespace TrashPathParts

// The folder of an item, held open while its path still names it, for the next items in it.
struct FreedesktopTrash::HeldFolder {
    std::shared_ptr<FileDescriptor> fd;
    QByteArray path; // as given
    FileIdentity id;
    std::optional<uint64_t> mount; // its mount id
    std::optional<VolumeStamp> volume;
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
};

// A name in the Trash claimed ahead by a batch, with its info file written and flushed.
struct TrashClaim {
    std::shared_ptr<TrashFolders> trash;
    QByteArray name;     // in files/
    QByteArray recorded; // what its info file restores to, before encoding
    BornFile info;       // the info file we made: only that one is ever removed again
    QByteArray content;  // what it holds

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
    // taken back after a kill or a power cut (a record on the disk, and unnamed files, so that
    // no half-written one is ever left).
    bool writesAheadInto(const TrashFolders& trash) const
    {
        return record && record->onDisk() && trash.unnamedFiles;
    }

    // Where a Trash's drive has no no-replace rename, the stand-ins a batch puts in its files/ are
    // links to one empty file of the batch's own: made and marked once, beside files/ and info/
    // (where no viewer looks) under a name the record derives and notes first, and taken away when
    // the batch ends, while it is still empty, marked and under no other name. Each stand-in carries
    // its mark from the instant it has its place. One found written into is another program's: it
    // stays as it is, and the next stand-in links to a new one, a generation on.
    struct StandInSource {
        std::shared_ptr<TrashFolders> trash;
        FileDescriptor root; // the Trash's folder
        int generation = 0;
        QByteArray name;
        qint64 mark = 0;
        bool made = false;
        // Those of earlier generations that were made, for the batch's end: (name, mark).
        std::vector<std::pair<QByteArray, qint64>> earlier;
    };
    // The source for `trash`, with its mark chosen and noted (not made yet where it is new; the note
    // goes to the disk with the next flush); under `lock`.
    StandInSource& sourceFor(const std::shared_ptr<TrashFolders>& trash, const std::unique_lock<std::mutex>& lock) const;
    // Gives up `source` for good (its name holds what is not ours): the next generation, noted.
    void nextSource(StandInSource& source, const std::unique_lock<std::mutex>& lock) const;
    std::unique_lock<std::mutex> lockSources() const { return std::unique_lock(m_sourcesMutex); }
    ~Plan();

private:
    mutable std::mutex m_sourcesMutex;
    mutable std::vector<std::unique_ptr<StandInSource>> m_sources;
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

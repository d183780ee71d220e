#pragma once

#include "platform/trash/TrashEntryRemoval.h"

#include <QByteArray>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <sys/types.h>

namespace drovenkel {

class DiagnosticLog;

// The info files a batch of moves to the Trash makes, noted in the program's own folder before
// each gets its name: a batch cut short (the program killed, a crash, a power cut) would
// otherwise leave an info file for every item it wrote ahead but never moved, which Trash
// viewers list as an item with nothing to restore. A note gives the info file's name and the
// length and digest of its content; only a file with exactly that content is ever taken for
// ours. One file per batch, made whole and locked before its name appears and held locked
// while its batch runs, so that a recovery never sees an empty record or touches a batch under
// way.
class TrashClaimRecord {
public:
    // A new record in `folder` (made when missing); none when it cannot be written. `onDisk`:
    // the folder outlives a restart of the system (else it serves after a kill only).
    static std::unique_ptr<TrashClaimRecord> create(const QByteArray& folder, bool onDisk = true);
    // The batch is over: its record goes, unless it is to be kept.
    ~TrashClaimRecord();
    TrashClaimRecord(const TrashClaimRecord&) = delete;
    TrashClaimRecord& operator=(const TrashClaimRecord&) = delete;

    // Notes the info file `name` + ".trashinfo" of the trash folder `trashRoot`, about to be
    // made with `content`. Written with the next flush, which must come before the info file gets
    // its name. False when the record takes no more notes.
    bool note(const QByteArray& trashRoot, const QByteArray& name, const QByteArray& content);
    // Notes a stand-in about to be made where no rename can refuse to replace an entry (FUSE): an
    // empty file or folder named `name` in the folder `folder` (its real path), holding that name
    // for the item that the Trash entry `trashName` of `trashRoot` is for, until the item is
    // renamed over it: in files/ of the Trash, or, as the item is put back, in its own folder.
    // `mark` is the modification time it gets the moment it is made (see `newMark`): only an
    // empty entry that still carries it is ever taken for the stand-in. Written with the next
    // flush, which must come before the stand-in is made.
    bool noteStandIn(const QByteArray& trashRoot, const QByteArray& trashName, const QByteArray& folder,
                     const QByteArray& name, bool isFolder, qint64 mark);
    // A mark for a stand-in: a modification time in whole, even seconds (as FAT keeps them) taken
    // at random from twenty years long past, which no file written since has and which survives
    // a remount, where device and inode numbers prove nothing.
    static qint64 newMark();
    // Writes the notes (all at once) and puts them on the disk. False when they could not be
    // written: then none of the noted info files may be made.
    bool flush();
    // Whether it lies where it outlives a restart of the system.
    bool onDisk() const { return m_onDisk; }
    // Something it notes could not be taken back (a read-only drive, say): the record stays when
    // the batch ends, for a later recovery to settle.
    void keep() { m_keep = true; }
    // The name under which an entry `name` of `folder` that this batch notes is set aside while it
    // is taken back (see TrashEntryRemoval): one of the record's own, which no one else makes and
    // a recovery finds again after a kill.
    QByteArray asideName(const QByteArray& folder, const QByteArray& name) const;
    static QByteArray asideName(const QByteArray& recordName, const QByteArray& folder, const QByteArray& name);
    // The name of the empty file, made and marked in the Trash folder `trashRoot` (beside files/
    // and info/), whose links are this batch's stand-ins in files/: a kill leaves it under that
    // name, which a recovery derives and takes away while it is still empty, marked and under no
    // other name. One found written into is given up for good, and the next `generation` made.
    QByteArray sourceName(const QByteArray& trashRoot, int generation = 0) const;
    static QByteArray sourceName(const QByteArray& recordName, const QByteArray& trashRoot, int generation = 0);
    // Notes that file of `generation`, about to be made with the modification time `mark`.
    // Written with the next flush, which must come before it is made.
    bool noteSource(const QByteArray& trashRoot, int generation, qint64 mark);
    // Whether such a file is still the program's own right now: empty, marked, under no other name
    // (looked at anew, not as a FUSE drive remembers it) and `uid`'s.
    static TrashEntryRemoval::Judge sourceJudge(qint64 mark, uid_t uid);
    // The folder the record lies in: where a clean-up says it could not note what it makes.
    QByteArray folder() const { return m_path.left(m_path.lastIndexOf('/')); }

    struct Recovery {
        int removed = 0;          // info files whose item never arrived
        int standInsRemoved = 0;  // stand-ins the item was never renamed over
        int itemsPutBack = 0;     // items whose put-back a kill cut short, back at their place
        int unjudged = 0;         // not proven ours (noted by the first version, or unreadable): left alone
        int standInsLeft = 0;     // an empty entry where a stand-in was noted, not proven the one made: left
        int recordsDone = 0;      // records settled and removed
        int recordsKept = 0;      // a trash folder out of reach, an entry not judged or not removed: for later
        int recordsSetAside = 0;  // unreadable, or naming what no record names: "<name>.unreadable-<time>"
        Recovery& operator+=(const Recovery& other);
    };
    // The Trash folders of the user whose records are recovered: the home trash as configured
    // ($XDG_DATA_HOME/Trash), and the user, whose ".Trash-<uid>" and ".Trash/<uid>" at the top of
    // a mounted file system count too.
    struct Owner {
        QByteArray homeTrash;
        uid_t uid = 0;
        // Tests: runs as a put-back cut short is finished, right before the item takes its place.
        std::function<void()> putBackMeanwhile;
    };
    // Settles the records that no running batch holds, each in steps: the file a batch's stand-ins
    // are links to (see sourceName); what a take-back cut short left aside; the stand-ins in
    // a Trash (removed only as an empty entry still carrying its mark, and only while the info
    // file of its entry still holds exactly the bytes written); the put-backs cut short (the item
    // takes its place again where its marked stand-in holds it; the stand-in goes by its mark also
    // where the item is no longer in the Trash); then the info files whose item never arrived
    // (removed while they still hold exactly the bytes written); then the record goes, once
    // nothing it names lies aside or is left to judge. An empty entry without its mark is never
    // removed, replaced or moved over: it may be the user's. A record that names a place no
    // record of ours names (a folder that is no Trash of `owner`'s, a stand-in anywhere but where
    // its item goes) is set aside unread. Logged to `log` (the shared log when null).
    static Recovery recover(const QByteArray& folder, const Owner& owner, DiagnosticLog* log = nullptr);

private:
    TrashClaimRecord(int fd, QByteArray path, bool onDisk) : m_fd(fd), m_path(std::move(path)), m_onDisk(onDisk) {}
    // Adds a line to the notes the next flush writes; false once the record takes no more.
    bool add(const QByteArray& line);
    std::mutex m_mutex;
    int m_fd = -1;
    QByteArray m_path;
    QByteArray m_pending; // notes not written yet
    bool m_onDisk = true;
    bool m_failed = false;
    std::atomic<bool> m_keep{false};
};

} // namespace drovenkel

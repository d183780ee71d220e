#pragma once

#include "platform/trash/TrashEntryRemoval.h"

#include <QByteArray>
#include <QSet>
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
    // made with `content`. With `randomName` the name carries a random part no other program would
    // have chosen first, and the note keeps the bytes themselves: an info file cut short under such
    // a name (a kill between making it and writing it) is still told for ours by holding a start of
    // them.
    // Written with the next flush, which must come before the info file gets its name. False when
    // the record takes no more notes.
    bool note(const QByteArray& trashRoot, const QByteArray& name, const QByteArray& content, bool randomName = false);
    // Notes that a folder is about to be made in the folder `parent` (a drive's top folder, or its
    // shared ".Trash") to see whose the drive shows a new entry as, and puts the note on the disk;
    // gives the folder's name (probeName), or none (errno) where it could not be noted. A recovery
    // takes away what a kill left of it: the folder under that name, while it is empty.
    QByteArray noteProbe(const QByteArray& parent);
    // The name of such a folder: one of the record's own, which no one else makes.
    static QByteArray probeName(const QByteArray& recordName, const QByteArray& parent);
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
    // Earlier versions put stand-ins (empty entries holding a name, each with a mark: a
    // modification time long past) in files/ as links to one empty, marked file beside files/ and
    // info/, named after the record and its generation. A recovery still settles what their
    // records note.
    static QByteArray sourceName(const QByteArray& recordName, const QByteArray& trashRoot, int generation = 0);
    // The folder the record lies in: where a clean-up says it could not note what it makes.
    QByteArray folder() const { return m_path.left(m_path.lastIndexOf('/')); }

    struct Recovery {
        int removed = 0;          // info files whose item never arrived
        int standInsRemoved = 0;  // stand-ins of an earlier version the item was never renamed over
        int unjudged = 0;         // not proven ours (noted by the first version, or unreadable): left alone
        int standInsLeft = 0;     // an entry where an earlier version noted a stand-in, not proven one in a Trash: left
        int recordsDone = 0;      // records settled and removed
        int recordsKept = 0;      // a trash folder out of reach, an entry not judged or not removed: for later
        int recordsSetAside = 0;  // unreadable, or naming what no record names: "<name>.unreadable-<time>"
        int probesRemoved = 0;    // folders made to see whose a drive shows a new entry as, left by a kill
        int probesLeft = 0;       // such a folder that holds something now: left as it is
        Recovery& operator+=(const Recovery& other);
    };
    // The Trash folders of the user whose records are recovered: the home trash as configured
    // ($XDG_DATA_HOME/Trash), and the user, whose ".Trash-<uid>" and ".Trash/<uid>" at the top of
    // a mounted file system count too.
    struct Owner {
        QByteArray homeTrash;
        uid_t uid = 0;
    };
    // Settles the records that no running batch holds, each in steps: what a take-back cut short
    // left aside; the stand-ins an earlier version noted in files/ of a Trash and the file they
    // were links to (removed only as an empty entry still carrying its mark, a stand-in only while
    // the info file of its entry still holds exactly the bytes written); then the info files whose
    // item never arrived (removed while they still hold the bytes written, or under a random name
    // a start of them); then the record goes, once nothing it names lies aside or is left to
    // judge. Anything else an earlier version noted (a stand-in at an item's own place, an entry
    // without its mark) is left as it is and logged: it may be the user's. A record that names a
    // place no record of ours names (a folder that is no Trash of `owner`'s, a stand-in in files/
    // under another name than its entry's) is set aside unread. Logged to `log` (the shared log
    // when null).
    // A probe a record notes (noteProbe) is taken away while it is an empty folder, where its folder
    // is the top of a mounted file system or the shared ".Trash" there; a record that notes one
    // elsewhere is set aside too.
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
    QSet<QByteArray> m_probed; // the folders a probe is noted for
};

} // namespace drovenkel

#pragma once

#include "platform/BornFile.h"

#include <QByteArray>
#include <memory>
#include <mutex>

namespace drovenkel {

class DiagnosticLog;

// The info files a batch of moves to the Trash writes ahead of its moves, noted in the program's
// own folder: a batch cut short (the program killed, a crash, a power cut) would otherwise leave
// an info file for every item it wrote ahead but never moved, which Trash viewers list as an
// item with nothing to restore. One file per batch, held locked while its batch runs, so that a
// recovery never touches a batch under way; each info file is noted before its name exists.
class TrashClaimRecord {
public:
    // A new record in `folder` (made when missing); none when it cannot be written.
    static std::unique_ptr<TrashClaimRecord> create(const QByteArray& folder);
    // The batch is over: its record goes.
    ~TrashClaimRecord();
    TrashClaimRecord(const TrashClaimRecord&) = delete;
    TrashClaimRecord& operator=(const TrashClaimRecord&) = delete;

    // Notes the info file `name` + ".trashinfo" of the trash folder `trashRoot`, written at once
    // (so a killed process leaves it noted) and on the disk with the next flush. False when the
    // note could not be written: then the info file must not be made.
    bool note(const QByteArray& trashRoot, const QByteArray& name, const BornFile& info);
    // On the disk: asked before any item of the noted info files moves.
    bool flush();
    // The device the record lies on.
    dev_t device() const { return m_device; }

    struct Recovery {
        int removed = 0;          // info files whose item never arrived
        int withoutBirthTime = 0; // on a file system that keeps none: left alone
        int recordsDone = 0;      // records settled and removed
        int recordsKept = 0;      // a trash folder out of reach (a drive not mounted): for later
    };
    // Settles the records that no running batch holds: an info file noted there is removed when
    // its item (files/NAME) is not in the Trash and it is still the very file written (device,
    // inode and birth time); then the record goes. Logged to `log` (the shared log when null).
    static Recovery recover(const QByteArray& folder, DiagnosticLog* log = nullptr);

private:
    TrashClaimRecord(int fd, QByteArray path, dev_t device) : m_fd(fd), m_path(std::move(path)), m_device(device) {}
    std::mutex m_mutex;
    int m_fd = -1;
    QByteArray m_path;
    dev_t m_device = 0;
    bool m_failed = false;
};

} // namespace drovenkel

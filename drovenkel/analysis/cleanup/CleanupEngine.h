#pragma once

#include "analysis/cleanup/CleanupOutcome.h"
#include "platform/Date.h"
#include "platform/DiagnosticLog.h"
#include "platform/VolumeProbe.h"
#include "platform/trash/FreedesktopTrash.h"
#include "scan/PathGuard.h"

#include <functional>
#include <vector>

namespace drovenkel {

// The only component that removes anything, and only by moving it to the Trash. Each item is
// checked on its own: one refused by the path guard, gone, changed since the analysis saw it,
// a folder holding a protected folder, one of the program's own folders or another drive, or a
// copy whose kept copies are gone, fails alone with its reason; the others move one by one, a
// failed move affecting only its item, an item named twice moving once, and one protocol line
// records what really moved.
// Never throws; one request at a time in the whole program.
class CleanupEngine {
public:
    using Item = CleanupItem;
    using Failure = CleanupFailure;
    using Outcome = CleanupOutcome;
    // Appends a line to the clean-up protocol; throws when it cannot.
    using SaveRecord = std::function<void(const CleanupRecord&)>;

    struct Environment {
        PathGuard::Environment guard = PathGuard::Environment::current();
        FreedesktopTrash trash = FreedesktopTrash();
        DiagnosticLog* log = nullptr; // the shared log unless given
        std::function<Date()> now;    // the record's time stamp
        // Where file systems are mounted now; the system's mount table unless given.
        std::function<std::optional<std::vector<QByteArray>>()> mountPoints;
        // What each mount shows of its drive, which tells a kept copy on a drive without inode
        // identity from the copies that go (DrivePlace); the system's mount table unless given.
        std::function<std::vector<VolumeProbe::Mount>()> mounts;
        // Takes a line out of the clean-up protocol again (throws when it cannot). Given, the
        // run's line is stored unfinished before the first move and completed after the last;
        // without it, only after the last.
        std::function<void(const QUuid&)> dropRecord;
    };

    explicit CleanupEngine(SaveRecord saveRecord);
    CleanupEngine(SaveRecord saveRecord, Environment environment);

    Outcome cleanup(const std::vector<Item>& items, const QString& sourceID, const QString& categoryID,
                    const QString& displayName);

    // Why the path guard refused an item, in the window's language: the reason a refused item
    // carries (the log keeps the raw reason as stored).
    static QString refusalText(PathGuard::DenyReason reason);
    // The same for a verdict, with the system area it names where it names one.
    static QString refusalText(const PathGuard::Verdict& verdict);

private:
    DiagnosticLog& log() const;

    SaveRecord m_saveRecord;
    Environment m_env;
};

} // namespace drovenkel

#pragma once

#include "platform/DirectoryAccess.h"
#include "platform/ExpectedFile.h"
#include "platform/trash/TrashClaimRecord.h"
#include "platform/trash/TrashFolders.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <sys/types.h>
#include <vector>

// The Trash, as one piece. A move makes one entry where the user and other programs see it, the
// info file in info/, before its item arrives in files/. A kill at any instant must leave nothing
// that the next start cannot prove its own and settle, and nothing of the user's may ever be taken
// for the program's. So every move keeps to one protocol:
// 1. Note. The info file's name and bytes are noted in the record of its batch
//    (TrashClaimRecord), and the note is on the disk before the name exists. Without that,
//    nothing is named: the item stays. So is the folder made at a drive's top, before its Trash
//    folder is made, to see whose the drive shows a new entry as (TrashFolders::openVolume).
// 2. Reserve. The info file is written whole before it gets its name (an unnamed file linked
//    into place), or made under its name with O_EXCL and written at once: no program that
//    follows the freedesktop rules takes a name whose info file exists.
// 3. Move. Where the drive's rename can refuse to replace an entry (ext4, btrfs, xfs, tmpfs), the
//    item is renamed into files/ under its own name (or name.2, …) without replacing anything.
//    Where it cannot (FUSE, network file systems), only the info file holds the name: the name
//    carries a random part of 64 bits, and the item is renamed onto it after one look that it is
//    free. That rests on other programs honouring info files: the info file names it in info/ for
//    anyone to read, and a program that takes such a name anyway may have its file replaced (on
//    rclone, its file written over the item as it closes).
// 4. Judge. What landed is looked at (on FUSE by its kind, size and times, never by inode
//    numbers; on rclone by the drive's own answers once they settled, before the rename and after
//    it, and read a byte of; and its info file by its bytes). What is not the item as it was goes
//    back to its place by the no-replace rename, or, where that would replace what took the place
//    or the drive has none, stays in the Trash with its info file, and the result says where. The
//    move counts only once the item and its info file are seen in the Trash after the last write,
//    and the caller did not recall it then: what it recalls (the move took a file the caller keeps,
//    under another name) goes back the same way, and where the drive has no such rename after one
//    look that its place is free.
// 5. Settle. Nothing is removed by its name alone (TrashEntryRemoval). The next start reads the
//    records no batch holds (TrashClaimRecord::recover) and takes back the info files whose item
//    never arrived, each set aside under a name its record derives and judged there by its bytes,
//    and a folder made to see whose a drive shows an entry as, under a name its record derives,
//    while it is empty. A record stays until all it names is settled.
// The parts: FreedesktopTrash (one move; FreedesktopTrashBatch.cpp the batch that writes info
// files ahead), TrashFolders (one Trash's folders), TrashInfoFile, TrashClaimRecord (notes and
// their recovery), TrashEntryRemoval (removing only the very entry judged) and TrashPlaces (which
// paths are a Trash).

namespace drovenkel {

// The freedesktop Trash: moves a file or folder into the user's home trash, or into the trash
// of the volume it lies on, and writes the info file from which any file manager restores it.
// It never deletes, never copies across file systems, never replaces an item already in a
// trash, and never moves a trash folder or anything inside one. Safe to use from any thread;
// an instance keeps the trash folders it has checked and opened for its later moves.
class FreedesktopTrash {
    struct Cache;

public:
    struct Environment {
        Environment() = default;
        Environment(QByteArray homeTrash, uid_t uid, std::function<std::time_t()> now)
            : homeTrash(std::move(homeTrash)), uid(uid), now(std::move(now))
        {
        }

        QByteArray homeTrash; // $XDG_DATA_HOME/Trash
        uid_t uid = 0;
        // The moment written as the deletion date.
        std::function<std::time_t()> now;
        // Where a batch (or a move outside one) notes what it makes in the Trash until its items
        // moved, so that one cut short can be settled later. Where nothing can be noted, nothing
        // moves.
        QByteArray claimsFolder;
        // Where they are noted when `claimsFolder` cannot be written (the runtime folder): it
        // outlives a kill of the program, not a restart of the system, so nothing is written
        // ahead there.
        QByteArray claimsFallbackFolder;
        // Tests: act as on a file system without the no-replace rename, or without unnamed
        // files, and run something just before and right after the item is renamed.
        bool noReplaceRename = true;
        bool unnamedFiles = true;
        std::function<void()> beforeRename;
        std::function<void()> afterRename;
        // Tests: run with the item's path when a look at it found it other than expected, right
        // before it waits for the renames under way there to end and looks again (lookAgain).
        std::function<void(const QByteArray& path)> lookingAgain;
        // Tests: run once what landed in the Trash was looked at and found the item, right before
        // its info file is looked at again.
        std::function<void()> landedLooked;
        // Tests: run as the batch's thread waits for the moves to catch up, with every info file
        // it may write ahead of them written.
        std::function<void()> writerWaits;
        // Tests: the error number an info file fails with (written ahead or by the move), the
        // flush of its folder after a move named it, and the item's rename (0: none); whether no
        // thread is to be had for a batch.
        std::function<int()> infoFileFails;
        std::function<int()> renameFails;
        std::function<int()> infoFolderFlushFails;
        std::function<bool()> threadRefused;
        // Tests: the error number opening (or making) a trash folder fails with (0: none); run once a
        // drive's trash folder that reads writable by others is held, before the drive is asked
        // whether it keeps modes.
        std::function<int()> trashFolderFails;
        std::function<void()> beforeModeProbe;
        // Tests: the type of the file system an open folder lies on (statfs's f_type), and a
        // look at each flush of info files: how many, and whether file by file.
        std::function<long(int fd)> fileSystemType;
        std::function<void(size_t files, bool eachFile)> flushing;

        // The current user's trash.
        static Environment current();
    };

    enum class Problem {
        none,
        notFound,        // nothing at the path (any more)
        notSameFile,     // the path names another file than the expected one (see `difference`)
        vetoed,          // the caller's last check refused the item's real path
        insideTrash,     // a trash folder, something inside one, or a folder holding the trash
        otherFileSystem, // the volume's trash is on another file system
        noUsableTrash,   // the volume has no trash folder that passes the safety checks
        moveFailed,      // the system refused the move (see `error`)
        mountInside,     // a drive turned out to be mounted inside the folder as it moved
        noInfoFile,      // its info file vanished as it moved and could not be written again (see `error`)
        goneFromTrash,   // it reached the Trash and was taken out at once (the Trash emptied meanwhile)
        notesUnwritable, // what the move makes could not be noted on the disk first (see `notesFolder`)
        // (as `putBackProblem`) the drive's rename cannot refuse to replace an entry: nothing goes
        // back there, as it might replace what took the item's place meanwhile
        noPutBackHere,
        folderLosesContent, // a folder, on a drive known to lose what a folder holds when it renames it
        // a file renamed into the Trash that the drive then shows with another size or time, or
        // cannot read (`error` EIO): another program wrote under its name there as it moved (rclone).
        // It stays there with its info file (see `strayInTrash`).
        notWhole,
        // the caller's look once it was in the Trash sent it back (see `putBack`; `error` why it
        // could not go back, where the drive refused)
        recalled,
    };

    struct Result {
        Problem problem = Problem::none;
        int error = 0;          // the system's error number, when a call failed
        QByteArray trashedPath; // where the item is now
        QByteArray infoPath;    // its info file
        // A failed move: the Trash folder, when it is the Trash that could not be written
        // (not the item's own folder); empty otherwise.
        QByteArray unwritableTrash;
        ExpectedFile::Difference difference = ExpectedFile::Difference::none;
        // What the rename took that had to go back (something else in the item's stead, the
        // item changed as it moved, a folder with a drive mounted inside by then, or an item whose
        // info file could not be written again), and whether it went back.
        enum class PutBack { none, done, failed };
        PutBack putBack = PutBack::none;
        // When it could not go back: where it is in the Trash (with an info file that restores it,
        // except after `noInfoFile`), and why, where its place was not taken meanwhile
        // (`notesUnwritable`, `noPutBackHere`).
        QByteArray strayInTrash;
        Problem putBackProblem = Problem::none;
        // `notesUnwritable`: the folder where the notes go.
        QByteArray notesFolder;
        // `noUsableTrash`: the trash folder (or its files/ or info/) that could not be had, and why
        // it is unsafe to use; none where a call failed (see `error`).
        QByteArray trashFolder;
        TrashFolders::Unsafe unsafeTrash = TrashFolders::Unsafe::none;
        bool moved() const { return problem == Problem::none; }
    };

    // One item of a trash folder as its info file describes it.
    struct Entry {
        QByteArray trashedPath;
        QByteArray originalPath; // absolute, raw bytes
        QString deletionDate;    // as written: "YYYY-MM-DDThh:mm:ss"
    };

    explicit FreedesktopTrash(Environment environment = Environment::current());

    // A last word on the item as it is now (its place with the links in the folders above it
    // resolved), asked once its info file is written, right before the rename; false leaves
    // the item where it is.
    using Veto = std::function<bool(const ExpectedFile& now)>;
    // Asked once the item lies in the Trash with its info file, before the move counts: true sends it
    // back to its place at once (the move took, under another name of it, what the caller keeps).
    using Recall = std::function<bool()>;

    // Moves the item at the absolute `path` (raw bytes; never followed if it is a link). With
    // `expected`, only while the path names that file, checked in full right before the rename;
    // a file whose size or modification time changed as it moved, or a folder with a drive
    // mounted inside it by then, is put back where the drive's rename can refuse to replace.
    // `mayMove` is asked once its info file is written, right before the rename. Once renamed, the
    // item counts as moved only with its info file there: one taken away meanwhile (a Trash
    // emptied) is written again, else the item goes back (where it can, as above). What `recall` sends
    // back goes by the no-replace rename, and where the drive has none after one look that its place
    // is free; its info file is taken out.
    Result moveToTrash(const QByteArray& path, const ExpectedFile* expected = nullptr, const Veto& mayMove = {},
                       const Recall& recall = {}) const;

    // What the absolute `path` names once every rename under way out of its folder has ended, as
    // ExpectedFile::capture gives it (none with `error`): the look that decides after one found the
    // item other than expected, which may have met it halfway through another program's move
    // (RenamesUnderWay.h). The moves look again so themselves.
    std::optional<ExpectedFile> lookAgain(const QByteArray& path, int* error = nullptr) const;

    // The info files of a batch of moves, written ahead and flushed to the disk a run at a time,
    // each run before any of its items moves: the flush that keeps an item from lying in the
    // Trash without its info file after a power cut is paid a few times per batch, not per item.
    // While the batch lives, moves of its paths use those info files; when it ends it removes
    // the ones no move used.
    class Batch {
    public:
        Batch();
        Batch(Batch&& other) noexcept;
        Batch& operator=(Batch&& other) noexcept;
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        ~Batch();
        // Info files written for paths of the batch that no move has used yet, once all are
        // written.
        size_t unused() const;
        // Whether the path at `index` of the list given to `prepare` begins a run of info files
        // (the first run, at 0, aside).
        bool startsRun(size_t index) const;

    private:
        friend class FreedesktopTrash;
        struct Worker;
        void stopWorker();
        std::shared_ptr<Cache> m_cache;
        uint64_t m_id = 0;
        std::unique_ptr<Worker> m_worker;
    };
    // Items that lie inside another path of the list go along with it and get none. A long
    // list is written in runs, in its order: the first before this returns, the others by the
    // batch's own thread while the first items move, never more than `maxAhead` info files
    // without their item; a move of a path waits for its run. Each run is noted in the claims
    // folder, and the note is on the disk, before any of its info files gets its name; the note
    // goes when the batch ends. Only where every info file can be taken back after a kill (the
    // note on the disk, and unnamed files or random names) is anything written ahead: elsewhere
    // each move writes its own, noted first.
    [[nodiscard]] Batch prepare(const std::vector<QByteArray>& paths) const;
    static constexpr size_t maxAhead = 2048;

    // Removes the info files that batches cut short (killed, crashed) wrote ahead for items that
    // never arrived, while they are still the very files written; see TrashClaimRecord.
    TrashClaimRecord::Recovery recoverClaims(DiagnosticLog* log = nullptr) const;

    // Whether `path` (absolute, standardised) is a trash folder or lies inside one: the home
    // trash, a volume's ".Trash" with its per-user folders, or a ".Trash-<uid>". By the path
    // alone, so it is cheap enough for analyses that offer removal.
    static bool isTrashPath(const QByteArray& path, const QByteArray& homeTrash);
    // The same for the current user (also the default home trash when XDG_DATA_HOME moved it).
    static bool isTrashPath(const QString& path);

    // The items listed in the info folder of a trash folder (home trash, ".Trash/<uid>" or
    // ".Trash-<uid>"); relative paths of a volume trash are resolved against its volume.
    // Unreadable or malformed info files are left out.
    static std::vector<Entry> entries(const QByteArray& trashDirectory);

    // The "Path" value of an info file: raw bytes percent-encoded, "/" and unreserved
    // characters kept.
    static QByteArray encodePath(const QByteArray& path);
    static std::optional<QByteArray> decodePath(const QByteArray& value);

private:
    struct Located;
    struct HeldFolder;
    struct Plan;
    class Move;
    // Waits until the renames under way in the folder `folder` of the item at `itemPath` ended.
    void awaitRenamesBeside(const QByteArray& itemPath, int folder) const;
    // `own`: the folder held by the caller's pass instead of the one the moves share. `record`: where
    // what is made to open the Trash is noted first (see trashFor).
    bool locate(const QByteArray& clean, const ExpectedFile* expected, Located& out, Result& result,
                HeldFolder* own = nullptr, TrashClaimRecord* record = nullptr) const;
    // The trash folders of the item's file system, opened once; false with `result` set. A folder made
    // on a drive to see whose it shows a new entry as is noted in `record` first; without a record
    // nothing is made (`notesUnwritable`).
    bool trashFor(const Located& at, const MountIdentity& itemMount, std::shared_ptr<TrashFolders>& out,
                  Result& result, TrashClaimRecord* record) const;
    struct Run;
    // Writes the info files of the plan's paths [from, to). `previous`: the last item located in
    // full, whose real folder and Trash the next items of its folder share.
    Run writeRun(const Plan& plan, size_t from, size_t to, Located& previous, HeldFolder& held,
                 const std::atomic<bool>* stop) const;
    // Flushes them and hands their claims to the batch, when it is still the one under way.
    void settleRun(const Plan& plan, Run& run) const;
    // The paths of the plan from `from` on are left to their moves, each with an info file of its own.
    void handBack(const Plan& plan, size_t from) const;
    // The batch's thread: writes the runs after the first, as far ahead as the moves allow.
    void writeAhead(std::shared_ptr<const Plan> plan, size_t first, Located previous, HeldFolder held,
                    const std::atomic<bool>& stop) const;
    static void dropClaims(Cache& cache, uint64_t batch);
    // Trash folders found moved or replaced: opened again by the next move that needs them.
    void forget(const std::shared_ptr<TrashFolders>& folders) const;
    // A record for the notes of a batch (or of a move outside one): in the claims folder, else in
    // the fallback folder; none where neither can be written.
    std::shared_ptr<TrashClaimRecord> newRecord() const;
    Environment m_env;
    // The trash folders opened so far, shared by copies: one request sets them up once.
    std::shared_ptr<Cache> m_cache;
};

} // namespace drovenkel

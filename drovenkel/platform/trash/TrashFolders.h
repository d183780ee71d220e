#pragma once

#include "platform/FileDescriptor.h"

#include <QByteArray>
#include <atomic>
#include <cstdint>
#include <functional>
#include <sys/stat.h>
#include <sys/types.h>

namespace drovenkel {

// One trash folder, opened: the folder itself, files/ and info/ held, and what its file system
// allows.
struct TrashFolders {
    QByteArray root;   // the trash folder: files/ and info/ lie in it
    QByteArray topdir; // the volume's top folder; empty for the home trash
    FileDescriptor rootFolder;
    FileDescriptor files;
    FileDescriptor info;
    bool flushEachFile = false; // a file system that syncfs does not reach (FUSE)
    // Whether the file system makes unnamed files: an info file is then written whole before it
    // gets its name, and never left half-written by a kill.
    bool unnamedFiles = false;
    // Where device and inode numbers tell nothing (FUSE, an overlay: see InodeNumbers), what lands
    // is judged by its kind, size and times, an info file by its bytes.
    bool numbersProveNothing = false;
    // Whether the drive's rename can refuse to replace an entry: not on FUSE or network file
    // systems, or once the drive answered it with EINVAL or ENOSYS. Without it nothing goes back to
    // its place from the Trash.
    mutable std::atomic<bool> noReplaceRename{true};
    // Where only the info file holds a name (no no-replace rename), or an info file is made under
    // its name (no unnamed files, so a kill can leave it cut short), each name in files/ carries a
    // random part, which no other program would have chosen first.
    bool randomNames() const { return !noReplaceRename || !unnamedFiles; }
    // A drive known to lose what a folder holds when it renames the folder (FAT through fusefat):
    // no folder is moved into it.
    bool foldersLoseContent = false;
    // A drive known to give a file it renames a new modification time (FAT through fusefat): what
    // lands is judged by its size alone.
    bool timesSetByRename = false;
    // A drive known to write a file's bytes to the name it was opened under when the file is closed,
    // whatever a rename put there meanwhile (rclone): a file another program opened under the name
    // in files/ just before the item was renamed onto it takes the item's place below as it closes.
    // What lands there is looked at as the drive answers once its answers settled (it gives a file in
    // flight the moment asked as its modification time), against its settled answer about the item
    // right before the rename, and read a byte of.
    bool closeWritesOverRename = false;
    // Found moved or replaced since it was opened: nothing more is written into it.
    mutable std::atomic<bool> forgotten{false};

    // Whether the trash folder, files/ and info/ are still the folders held, looked at by their
    // paths, a link at the end not followed: one moved away, or swapped for a link, is no Trash a
    // viewer lists.
    bool stillInPlace() const;

    // Why a trash folder was found unsafe to use.
    enum class Unsafe : uint8_t {
        none,
        link,             // a link in its place
        notFolder,        // something else in its place
        otherOwner,       // another user's
        // it reads as another user's, as does a folder made a moment ago: the drive shows every entry so
        shownAsOthers,
        writableByOthers, // others may write into it, on a drive that keeps the modes it is given
    };
    // Why a trash folder could not be opened: the error number of a call that failed, or why it is
    // unsafe, and which folder.
    struct Failure {
        int error = 0;
        Unsafe unsafe = Unsafe::none;
        QByteArray folder;
        // A trash folder was to be made, and what it makes could not be noted first (see `error`):
        // nothing was made.
        bool notesUnwritable = false;
    };
    // Where a folder made to see whose the drive shows a new entry as is noted first.
    struct ProbeNotes {
        // Notes on the disk, before anything is made, that such a folder is about to be made in the
        // folder `parent` (its path) under a name of the note's own; gives that name, or none
        // (errno) where nothing could be noted.
        std::function<QByteArray(const QByteArray& parent)> note;
        // It could not be taken away again: the note is kept for a later recovery.
        std::function<void()> keep;
    };

    // The home trash ($XDG_DATA_HOME/Trash), made where missing.
    static bool openHome(const QByteArray& homeTrash, uid_t uid, TrashFolders& out, Failure& failure);
    // The trash of the volume whose top folder is `topdir`: an administrator's shared ".Trash"
    // with the user's folder in it, else ".Trash-<uid>", made where missing. Before a trash folder
    // is made, and where one that is there reads as another user's, a folder is made beside it
    // under a name `probes` noted, looked at and taken away again: where that one reads as
    // another user's too, the drive shows every entry so (mounted without the user's id), and
    // nothing is made. What it made for a trash folder it then refused goes again.
    // `beforeModeProbe` (tests) runs once a folder that reads writable by others is held, before the
    // drive is asked whether it keeps modes.
    static bool openVolume(const QByteArray& topdir, uid_t uid, TrashFolders& out, Failure& failure,
                           const ProbeNotes& probes, const std::function<void()>& beforeModeProbe = {});
    // Learns what the file system of info/ allows: `type` is its statfs type.
    void learnFileSystem(long type);

private:
    // Whether the entry at `path` is the folder held as `fd`, whose numbers at opening were `held`.
    bool isHeld(const QByteArray& path, int fd, const struct stat& held) const;
    struct stat m_rootSeen {};
    struct stat m_filesSeen {};
    struct stat m_infoSeen {};
};

} // namespace drovenkel

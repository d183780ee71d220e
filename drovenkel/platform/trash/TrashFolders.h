#pragma once

#include "platform/FileDescriptor.h"

#include <QByteArray>
#include <atomic>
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
    // FUSE: device and inode numbers tell nothing (a listing and a look may disagree, a number
    // changes once the kernel forgets the entry or the drive renames it). What lands is judged by
    // its kind, size and times, an info file by its bytes.
    bool numbersProveNothing = false;
    // A drive whose rename cannot refuse to replace an entry (FUSE, network file systems, or one
    // that answered the no-replace rename with EINVAL or ENOSYS): only the info file holds a
    // name there, and each name in files/ carries a random part no other program can know.
    mutable std::atomic<bool> randomNames{false};
    // A drive known to lose what a folder holds when it renames the folder (FAT through fusefat):
    // no folder is moved into it.
    bool foldersLoseContent = false;
    // Found moved or replaced since it was opened: nothing more is written into it.
    mutable std::atomic<bool> forgotten{false};

    // Whether the trash folder, files/ and info/ are still the folders held, looked at by their
    // paths, a link at the end not followed: one moved away, or swapped for a link, is no Trash a
    // viewer lists.
    bool stillInPlace() const;

    // The home trash ($XDG_DATA_HOME/Trash), made where missing. The error number when it fails.
    static bool openHome(const QByteArray& homeTrash, uid_t uid, TrashFolders& out, int* error);
    // The trash of the volume whose top folder is `topdir`: an administrator's shared ".Trash"
    // with the user's folder in it, else ".Trash-<uid>", made where missing.
    static bool openVolume(const QByteArray& topdir, uid_t uid, TrashFolders& out, int* error);
    // Learns what the file system of info/ allows: `type` is its statfs type.
    void learnFileSystem(long type);
};

} // namespace drovenkel

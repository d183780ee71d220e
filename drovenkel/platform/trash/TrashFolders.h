#pragma once

#include "platform/FileDescriptor.h"

#include <QByteArray>
#include <atomic>
#include <sys/types.h>

namespace drovenkel {

// One trash folder, opened: files/ and info/ held, and what its file system allows.
struct TrashFolders {
    QByteArray root;   // the trash folder: files/ and info/ lie in it
    QByteArray topdir; // the volume's top folder; empty for the home trash
    FileDescriptor files;
    FileDescriptor info;
    bool flushEachFile = false; // a file system that syncfs does not reach (FUSE)
    // Whether the file system makes unnamed files: an info file is then written whole before it
    // gets its name, and never left half-written by a kill.
    bool unnamedFiles = false;
    // Whether a rename into it needed a stand-in: the file system has no no-replace rename (FUSE),
    // and each move notes its stand-in along with its info file.
    mutable std::atomic<bool> standIns{false};
    // Whether a link into it was refused as the drive makes none (fusefat): a stand-in file is then
    // made in its place, and a file does not go back from it.
    mutable std::atomic<bool> noLinks{false};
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

    // What was opened, to be found again by `stillInPlace`.
    struct Held {
        QByteArray path;
        dev_t device = 0;
        ino_t inode = 0;
    };
    Held heldRoot;
    Held heldFiles;
    Held heldInfo;
};

} // namespace drovenkel

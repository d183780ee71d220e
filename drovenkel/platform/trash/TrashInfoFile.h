#pragma once

#include "platform/BornFile.h"
#include "platform/FileDescriptor.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace drovenkel {

// An info file of the Trash as this program writes it: the path it restores to and the deletion
// date. Its content is complete before it gets its name. Where the trash folder allows
// (`unnamed`), it is written as an unnamed file and linked into place, so its identity (device,
// inode, birth time) is known, and can be noted, before the name exists; elsewhere it is made
// under its name, and only its content tells it for ours again.
class TrashInfoFile {
public:
    static constexpr char suffix[] = ".trashinfo";
    static constexpr qsizetype maxSize = 64 * 1024;

    // "[Trash Info]" with the path (encoded already) and the date.
    static QByteArray contentFor(const QByteArray& encodedPath, const QByteArray& date);

    enum class Flush {
        no,  // left to a flush of the whole file system
        now, // as it is written
        // Made under its name and held open until `flushNamed`: a batch makes a part of its files,
        // then flushes them, and each flush finds the names of the others on the disk already
        // (through a FUSE daemon that works one request at a time, half the cost of flushing
        // each file as it is made).
        afterNaming,
    };
    // Writes `content` unnamed when `unnamed` (and the file system can), flushed to the disk as
    // `flush` says (an unnamed file, afterNaming too, as it is written).
    TrashInfoFile(int infoDir, QByteArray content, bool unnamed, Flush flush);

    // Gives it the name `trashName` + suffix, never replacing an entry: 0, or the error number
    // (EEXIST: the name is taken). Anything the caller notes about it comes first. Named again
    // (its first name dropped), it is written anew. Made under its name and cut short, it is taken
    // back set aside under `aside` (see TrashEntryRemoval); without one it stays.
    int name(const QByteArray& trashName, const QByteArray& aside);
    // After `name` with Flush::afterNaming: puts the file on the disk, 0 or the error number.
    // Where that fails it is taken back as a file cut short, and the name is free again.
    int flushNamed();
    // After `name`: the file made.
    const BornFile& made() const { return m_made; }
    const QByteArray& content() const { return m_content; }

    // What we wrote into an info file: its bytes (or, as a record of claims notes them, their
    // length and digest) and, where known, the entry we made.
    struct Written {
        const BornFile* made = nullptr;
        qint64 length = 0;
        const QByteArray* content = nullptr; // none: compared by `digest`
        QByteArray digest;                   // SHA-256, raw
        // Cut short as it was written: any start of `content` will do.
        bool orItsStart = false;
        static Written bytes(const BornFile& made, const QByteArray& content)
        {
            return {&made, content.size(), &content, {}};
        }
    };
    enum class Match {
        ours,      // the entry we made, with exactly the bytes we wrote
        notOurs,   // absent, or anything else
        unreadable // it could not be looked at or read: nothing can be told
    };
    // Whether the entry `infoName` in `infoDir` is an info file we wrote: a regular file, the very
    // entry we made (where known), of the same size and with the same bytes (or, `orItsStart`, with
    // no more than their start). Its birth time can tell at once that it is another file, never
    // alone that it is ours.
    static Match match(int infoDir, const QByteArray& infoName, const Written& written);
    // The same asked of the entry alone: a regular file of the length written (and the very entry
    // made, where known), as the drive has it now, not as the kernel last saw it. Its bytes are not
    // read, so another file of that length passes: this serves only as a first look under a name
    // with a random part, which a later look by the bytes confirms, and costs a FUSE drive one
    // request where reading the file back costs four.
    static Match matchByLength(int infoDir, const QByteArray& infoName, const Written& written);
    // Removes it when it is ours, and only the very entry judged so, set aside first under `aside`
    // (see TrashEntryRemoval). False when that is left unsettled: it could not be read, or not
    // removed (a read-only drive, say), or something still lies aside. `meanwhile` (tests) runs
    // between the first look and the removal.
    static bool takeBack(int infoDir, const QByteArray& infoName, const Written& written, const QByteArray& aside,
                         const std::function<void()>& meanwhile = {});

    // Whether the info files `names` in `infoDir`, and the folder's entries, are on the disk. With
    // `filesFlushed` (a file system that one flush of it does not reach: FUSE) each file was
    // flushed already, and only the folder is here; else few files are flushed file by file, more
    // by one flush of the file system. `look` (tests) sees each flush, and whether it goes file by
    // file.
    static bool flushed(int infoDir, const std::vector<QByteArray>& names, bool filesFlushed,
                        const std::function<void(size_t files, bool eachFile)>& look);
    // Whether what was written through `fd` (a file, or a folder's entries) is on the disk. A
    // file system that cannot flush a folder says so, and counts as flushed.
    static bool flushed(int fd);

    // What an info file says: the path it restores to (decoded; relative in a drive's trash) and
    // the deletion date, read as Trash viewers read them.
    struct Fields {
        std::optional<QByteArray> path;
        QString date;
    };
    static Fields fields(const QByteArray& content);
    // The place a path read from an info file of the trash folder `trashRoot` names: a relative
    // one counts from the drive's top folder.
    static QByteArray originalPath(const QByteArray& trashRoot, const QByteArray& path);
    // A percent-encoded path as info files record it; none where an escape is cut short or bad.
    static std::optional<QByteArray> decodePath(const QByteArray& value);

    // The content of a regular file in `dirFd`, not followed if a link, at most `maxSize` bytes.
    static std::optional<QByteArray> read(int dirFd, const char* name);

private:
    void writeUnnamed();
    // Taken back as the very file made, holding no more than a part of our bytes.
    void takeBackCutShort(const BornFile& made, const QByteArray& infoName, const QByteArray& aside) const;

    int m_infoDir;
    QByteArray m_content;
    Flush m_flush;
    bool m_linked = false;
    FileDescriptor m_unnamed;
    // Made under its name, held until `flushNamed`: its name, the name to set it aside under, the
    // file as made.
    FileDescriptor m_named;
    QByteArray m_namedAs;
    QByteArray m_aside;
    BornFile m_namedFile;
    BornFile m_made;
    int m_failure = 0;
};

} // namespace drovenkel

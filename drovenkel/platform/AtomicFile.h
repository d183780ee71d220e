#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <sys/types.h>

namespace drovenkel {

// Whole-file writes that never leave a half-written file behind.
//
// A write goes to a temporary beside the file, named "<file>.tmp-" and six letters or digits,
// that is renamed over the file at the end. While it exists the writer holds a lock on it, so
// that removeStaleTemporaries() takes only what a writer that no longer runs (a process
// killed mid-write) left behind. Writers that share a folder with other processes hold its
// DataFolderLock while they create a temporary and while they clean up.
namespace AtomicFile {

// A replacement of one file written piece by piece; commit() puts it in place. Dropped
// without a commit, it removes its temporary and the previous file stays as it was.
class Writer {
public:
    explicit Writer(QString path);
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Creates the temporary. False (with the system's reason) when it cannot be created.
    bool open(QString* error = nullptr);
    bool write(const char* data, qsizetype size, QString* error = nullptr);
    // Flushes the temporary to disk and renames it over the file.
    bool commit(QString* error = nullptr);
    // Removes the temporary; the file stays as it was.
    void cancel();

private:
    QString m_path;
    QByteArray m_temporary;
    int m_fd = -1;
};

// Writes `data` to a temporary file in the same folder and renames it over `path`.
// Returns false (and leaves any previous file intact) when anything fails.
bool write(const QString& path, const QByteArray& data, QString* error = nullptr);

// The same for a file the user named (an export): only a regular file or a new name is
// written. A chain of symbolic links is followed to its end, which is written (or created)
// while every link stays. A file that is replaced keeps its owner, group and mode. Refused with
// the reason: a read-only file, a file with other hard links (a new file would split it from
// them, and writing into it in place could leave all of them half written), one whose owner
// cannot be kept, and anything that is not a regular file (a FIFO, a device, a folder).
// `refusal`, when given, tells which of these refusals it was, so that the caller can say it in
// the user's language.
//
// The folder is the user's: nothing in it is removed by the shape of its name. The content is
// written into an unnamed file that is linked into place, so a killed write leaves nothing.
// Where a file is replaced (or the file system has no unnamed files) a hidden temporary
// ".<name>.drovenkel-…" is renamed over it. It is noted in the program's own folder first: a
// replacing write notes its device, inode and birth time before the name exists; without
// unnamed files its name is noted before the file is made, and its device, inode and birth time
// before anything is written into it. After a crash the next chosen write removes such a file
// only while it still is that very one. What can be left, on a file system without unnamed
// files only: a write killed between making the hidden file and noting its identity (two system
// calls) leaves that file, empty; its note proves nothing and is dropped, so the file stays until
// the user removes it. Where no note can be written at all (no data folder), a killed write
// leaves its hidden file likewise.
enum class ChosenFileRefusal { none, notRegularFile, readOnly, readOnlyDrive, otherHardLinks, ownerNotKept };
struct ChosenWriteOptions {
    // Where pending temporaries are noted; the program's data folder unless given.
    QString pendingFolder;
    // Tests: act as on a file system without unnamed files, and run something at each step.
    bool unnamedFiles = true;
    // notedName: the hidden name is noted, no file made; createdTemporary: the hidden file is
    // made, its identity not noted yet; namedTemporary: the hidden name exists and is noted
    // whole; written: the content is on the disk, not yet in place.
    enum class Step { written, namedTemporary, notedName, createdTemporary };
    std::function<void(Step)> at;
};
bool writeChosenFile(const QString& path, const QByteArray& data, QString* error = nullptr,
                     ChosenFileRefusal* refusal = nullptr, const ChosenWriteOptions& options = {});

// Why no file can be put at `path`: something that is not a file (a folder, a FIFO, a device)
// stands there, which is not ours to move. Nothing when the name is free or holds a file.
std::optional<QString> obstacle(const QString& path);

// The start of the names of the temporaries written for the file named `fileName`.
QString temporaryPrefix(const QString& fileName);

// Removes the files in `folder` whose names are one of `prefixes` followed by exactly six
// letters or digits and that no writer holds any more. Nothing else is ever touched. Returns
// the names removed.
QStringList removeStaleTemporaries(const QString& folder, const QStringList& prefixes);
// The same for a folder of many files of our own (a cache): the temporaries written for every
// file whose name `isOwnFile` accepts.
QStringList removeStaleTemporaries(const QString& folder, const std::function<bool(const QString& fileName)>& isOwnFile);

// Moves an unreadable file out of the way ("name.unreadable-YYYYMMDD-HHMMSS") so that
// a new file can be written without destroying what was there. Returns the new path,
// or an empty string when the file could not be moved.
QString setAside(const QString& path);

} // namespace AtomicFile
} // namespace drovenkel

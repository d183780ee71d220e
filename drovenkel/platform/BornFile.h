#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>
#include <optional>
#include <sys/stat.h>
#include <sys/types.h>
#include <utility>

namespace drovenkel {

// A file told apart from every other one: its device, inode and birth time. A file system hands
// a freed inode number to the next new file at once; the birth time it does not hand on. Notes
// about files the program made (temporaries, info files written ahead) keep this, so that only
// the very file noted is ever removed again. Without a birth time (a file system that keeps
// none) no file is taken for the one noted.
struct BornFile {
    dev_t device = 0;
    ino_t inode = 0;
    std::optional<std::pair<qint64, quint32>> born; // seconds and nanoseconds

    // The file `st` describes; ask statx for STATX_INO | STATX_BTIME.
    static BornFile of(const struct statx& st);
    // The entry `name` in `dirFd` (an empty name: `dirFd` itself), not following a link.
    static std::optional<BornFile> at(int dirFd, const char* name);

    // Whether `st` is this very file: device, inode and birth time all equal.
    bool isExactly(const struct statx& st) const;
    // Device and inode only: the same entry as long as it has not been freed meanwhile.
    bool sameEntry(const struct statx& st) const;
    // Whether `st` is surely another file: another entry, or another birth time. The same birth
    // time proves nothing alone: a freed inode comes back at once, within one tick of the clock.
    bool surelyOther(const struct statx& st) const;

    // "device inode seconds nanoseconds", "-" for the birth time when there is none.
    QByteArray text() const;
    static std::optional<BornFile> fromText(QByteArrayView text);
};

} // namespace drovenkel

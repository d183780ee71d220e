#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace drovenkel {

// The attributes of one file-system item as statx reports them; each is absent where the file
// system does not provide it (the birth time on many).
struct FileAttributes {
    std::optional<quint64> fileNumber; // the inode
    std::optional<qint64> size;
    std::optional<double> modifiedSince1970;
    std::optional<double> createdSince1970;
    quint64 device = 0; // the device the item lives on
    bool isRegularFile = false;

    enum class Links { follow, noFollow };
    // None when the item cannot be looked at.
    static std::optional<FileAttributes> read(const QByteArray& path, Links links = Links::follow);
    static std::optional<FileAttributes> read(const QString& path, Links links = Links::follow);

    // Sets the item's modification time to now, never following a link. False on failure.
    static bool touchModified(const QString& path);
};

} // namespace drovenkel

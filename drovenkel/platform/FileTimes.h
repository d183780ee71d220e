#pragma once

#include "platform/Date.h"
#include "platform/FileAttributes.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace drovenkel {

// The time stamps of one file-system item as dates (its attributes give them as seconds). The
// birth time is absent where the file system does not record it.
struct FileTimes {
    std::optional<Date> accessed;
    std::optional<Date> modified;
    std::optional<Date> created;

    using Links = FileAttributes::Links;
    // None when the item cannot be looked at.
    static std::optional<FileTimes> read(const QByteArray& path, Links links = Links::follow);
    static std::optional<FileTimes> read(const QString& path, Links links = Links::follow);
};

} // namespace drovenkel

#pragma once

#include "core/JsonFwd.h"
#include "core/RawEnum.h"
#include "platform/Date.h"
#include "platform/ExpectedFile.h"

#include <QString>
#include <QUrl>
#include <QUuid>
#include <optional>

namespace drovenkel {

// One file of the user's downloads folder.
struct DownloadEntry {
    enum class FileType { image, video, audio, document, archive, other };

    // Makes a new random id.
    DownloadEntry(QUrl url, QString name, qint64 size, std::optional<Date> lastModified, FileType fileType);

    QUuid id;
    QUrl url;
    QString name;
    qint64 size = 0;
    std::optional<Date> lastModified;
    FileType fileType = FileType::other;
    // What the analysis saw at the path; a removal goes only while the path still names it.
    std::optional<ExpectedFile> identity = std::nullopt;
    // Restored from saved results: removed only with the identity they kept.
    bool fromSavedResults = false;

    // Classifies a file by the lower-cased extension of its last path component.
    static FileType fileTypeFor(const QUrl& url);
};

template <> struct EnumTable<DownloadEntry::FileType> {
    static constexpr std::array<EnumCase<DownloadEntry::FileType>, 6> cases{{
        {DownloadEntry::FileType::image, "image"},
        {DownloadEntry::FileType::video, "video"},
        {DownloadEntry::FileType::audio, "audio"},
        {DownloadEntry::FileType::document, "document"},
        {DownloadEntry::FileType::archive, "archive"},
        {DownloadEntry::FileType::other, "other"}}};
};

} // namespace drovenkel

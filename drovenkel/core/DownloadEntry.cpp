/*
 * Builds entries for files in the downloads folder and sorts files into broad types by name alone,
 * without opening them. Classification takes the extension from the URL, lower-cases it and looks
 * it up in a table shared by all calls. The constructor stores the type it is given and does not
 * classify, so the caller picks it, for instance with the lookup here.
 */
#include "core/DownloadEntry.h"

#include "core/PathExtension.h"
#include "platform/UuidText.h"

#include <QHash>

namespace drovenkel {

// The identity and the saved-results flag are not parameters: they start as none and false, and
// the caller sets them afterwards where needed.
DownloadEntry::DownloadEntry(QUrl url_, QString name_, qint64 size_, std::optional<Date> lastModified_,
                             FileType fileType_)
    : id(newUuid())
    , url(std::move(url_))
    , name(std::move(name_))
    , size(size_)
    , lastModified(lastModified_)
    , fileType(fileType_)
{
}

namespace {

const QHash<QString, DownloadEntry::FileType>& fileTypeTable()
{
    // Built once and shared; the first set that holds an extension wins.
    static const QHash<QString, DownloadEntry::FileType> table = [] {
        QHash<QString, DownloadEntry::FileType> t;
        // Extensions must be listed in lower case and without a dot, since the lookup key is
        // lower-cased first.
        const auto add = [&t](DownloadEntry::FileType type, std::initializer_list<const char*> extensions) {
            for (const char* e : extensions)
                if (!t.contains(QLatin1String(e)))
                    t.insert(QString::fromLatin1(e), type);
        };
        using T = DownloadEntry::FileType;
        add(T::image, {"jpg", "jpeg", "png", "gif", "heic", "heif", "tiff", "tif", "bmp", "webp", "svg", "raw", "cr2",
                       "nef", "arw", "dng"});
        add(T::video, {"mp4", "mov", "avi", "mkv", "m4v", "wmv", "flv", "webm", "mpg", "mpeg", "3gp", "ts"});
        add(T::audio, {"mp3", "m4a", "aac", "wav", "flac", "ogg", "aiff", "opus", "wma"});
        add(T::document, {"pdf", "doc", "docx", "xls", "xlsx", "ppt", "pptx", "pages", "numbers", "keynote", "txt",
                          "rtf", "md", "csv"});
        add(T::archive, {"zip", "gz", "tar", "bz2", "7z", "rar", "xz", "dmg", "pkg", "iso", "tgz"});
        return t;
    }();
    return table;
}

} // namespace

// For a file named Photo.JPG the key becomes "jpg" and the result is image; a missing or unlisted
// extension gives other.
DownloadEntry::FileType DownloadEntry::fileTypeFor(const QUrl& url)
{
    const QString path = url.path(QUrl::FullyDecoded);
    const QString extension = pathExtension(lastPathComponentOf(path)).toLower();
    return fileTypeTable().value(extension, FileType::other);
}

} // namespace drovenkel

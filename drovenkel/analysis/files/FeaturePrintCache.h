#pragma once

#include "platform/Date.h"
#include "platform/ImagePrint.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace drovenkel {

// What a stored print was made from: the picture's size and exact modification time. A print
// is used again only for the very same file, even when two edits fall into one second.
struct ImageSourceStamp {
    qint64 size = 0;
    qint64 modifiedNanoseconds = 0;

    friend bool operator==(const ImageSourceStamp&, const ImageSourceStamp&) = default;

    // The stamp of the regular file at `path` (not following a link); nothing when it has none.
    static std::optional<ImageSourceStamp> of(const QByteArray& path);
};

// The on-disk store of image prints: one small file per picture, named by a key of its path
// and modification date, in a folder of the user's caches. A value: copies may be used from
// several threads at once.
class FeaturePrintCache {
public:
    // Allocated bytes the print files may take together.
    static constexpr qint64 kBudgetBytes = 500'000'000;
    static constexpr const char* kExtension = "featureprint";

    // <caches>/SimilarImagesCache; not created here.
    static QString defaultDirectory();

    explicit FeaturePrintCache(QString directory) : m_directory(std::move(directory)) {}
    const QString& directory() const { return m_directory; }

    // SHA-256 (64 lower-case hex digits) of the path's bytes, one NUL and the date in ISO 8601
    // with whole seconds, "0001-01-01T00:00:00Z" when there is none.
    static QString cacheKey(const QByteArray& path, const std::optional<Date>& modified);
    QString filePath(const QString& key) const;

    // The print stored under `key`, only when its file is intact, made by this version of the
    // print and from a source with this stamp; nothing otherwise (the caller prints anew and
    // stores over it).
    std::optional<ImagePrint> load(const QString& key, const ImageSourceStamp& source) const;
    // Creates the folder as needed and writes atomically. False when that fails.
    bool store(const ImagePrint& print, const QString& key, const ImageSourceStamp& source) const;
    // Removes the oldest print files until the rest fit the budget. Only files named like ours
    // are counted or removed. False (and nothing removed) when the folder or one of them cannot
    // be read; a missing folder is fine.
    bool prune(qint64 budget = kBudgetBytes) const;

    // The file form: exposed for tests that damage it.
    static QByteArray encode(const ImagePrint& print, const ImageSourceStamp& source);
    static std::optional<ImagePrint> decode(const QByteArray& data, const ImageSourceStamp& source);

private:
    QString m_directory;
};

} // namespace drovenkel

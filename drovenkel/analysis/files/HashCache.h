#pragma once

// The persistent digest cache ("hash-cache.json"): digests the duplicate search computed,
// keyed by the file's document identifier in decimal, so that unchanged files are not
// read again on the next scan. Where inode numbers prove nothing (FUSE) the key is the file's
// path instead, as `storedPath` writes it (always beginning with '/'). Files on drives whose
// change time tells no edit (ChangeTimes) neither use nor get entries.
//
// JSON form: "entries" and "partials" are objects keyed by that text; "savedAt" is ISO 8601
// text (whole seconds); "version" is kFileVersion; "modificationDate" and "changeDate" are
// seconds since 1970 as floating-point numbers written so that they read back to the
// identical value.

#include "core/JsonFwd.h"
#include "core/RawEnum.h"
#include "platform/Date.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

namespace drovenkel {

// One file whose whole content was hashed.
struct HashCacheEntry {
    qint64 documentID = 0; // 0 for an entry keyed by its path
    Date modificationDate;
    // The status change time (ctime): a rewrite whose modification time was put back still
    // moves it.
    Date changeDate;
    qint64 fileSize = 0;
    QString sha256;
    std::optional<QString> partialSha256;
};

// One file of which only the partial digest (head and tail) is known.
struct PartialHashEntry {
    Date modificationDate;
    Date changeDate;
    qint64 fileSize = 0;
    QString partialSha256;
};

struct HashCache {
    // The form of the whole-content digests: 2 is ContentHasher's digest over blocks. Saved
    // duplicate groups carry it, so it changes only with the digests themselves.
    static constexpr int kDigestVersion = 2;
    // The document's "version": 3 holds digests of form 2 keyed on the change time as well.
    // The entries of any other version (none, or an earlier one without change times) are
    // not trusted and are dropped on reading. A new digest form needs a new file version.
    static constexpr int kFileVersion = 3;
    static_assert(kDigestVersion == 2, "a new digest form needs a new kFileVersion");

    QHash<QString, HashCacheEntry> entries;
    QHash<QString, PartialHashEntry> partials;
    Date savedAt;

    // No entries, no partial entries, `savedAt` now.
    static HashCache empty();

    // The cache key of a file: its document identifier in decimal.
    static QString key(qint64 documentIdentifier) { return QString::number(documentIdentifier); }
    // The cache key of a file on a drive whose inode numbers prove nothing: its path. An entry
    // is then used for the same path, size and times only.
    static QString pathKey(const QByteArray& nativePath);

    // True when an entry still describes a file last modified at `modified`, last changed at
    // `changed` and of `size`. Dates are compared as the document stores them (seconds since
    // 1970 as a double), so an entry read back from disk matches the file it was made for.
    static bool matches(const HashCacheEntry& entry, Date modified, Date changed, qint64 size);
    static bool matches(const PartialHashEntry& entry, Date modified, Date changed, qint64 size);

    // Keeps only the entries and partial entries whose key is in `keys`.
    void retainKeys(const QSet<QString>& keys);

    // An upper bound of the document's encoded length, pretty-printed with up to four
    // spaces of indentation per level.
    qint64 encodedSizeBound() const;

    // Drops entries, those with the oldest modification date first, until the document fits
    // `maximumBytes`: measured by `encodedSize` (the writer's own encoding) when given and
    // the bound is exceeded, else by encodedSizeBound(). Returns the number dropped.
    qsizetype trimToBudget(qint64 maximumBytes, const std::function<qint64(const HashCache&)>& encodedSize = {});
};

void to_json(Json& j, const HashCacheEntry& e);
void from_json(const Json& j, HashCacheEntry& e);
void to_json(Json& j, const PartialHashEntry& e);
void from_json(const Json& j, PartialHashEntry& e);
void to_json(Json& j, const HashCache& c);
void from_json(const Json& j, HashCache& c);

} // namespace drovenkel

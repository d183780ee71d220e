#pragma once

// The persistent digest cache ("hash-cache.json"): digests the duplicate search computed,
// keyed by the file's document identifier in decimal, so that unchanged files are not
// read again on the next scan.
//
// JSON form: "entries" and "partials" are objects keyed by that text; "savedAt" is ISO 8601
// text (whole seconds); "version" is kDigestVersion; "modificationDate" is seconds since 1970 as a floating-point number
// written so that it reads back to the identical value.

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
    qint64 documentID = 0;
    Date modificationDate;
    qint64 fileSize = 0;
    QString sha256;
    std::optional<QString> partialSha256;
};

// One file of which only the partial digest (head and tail) is known.
struct PartialHashEntry {
    Date modificationDate;
    qint64 fileSize = 0;
    QString partialSha256;
};

struct HashCache {
    // The form of the whole-content digests ("version"): 2 is ContentHasher's digest over
    // blocks. A document of the first form (without "version") keeps only its partial
    // digests, which did not change, so that whole files are hashed once more; a document
    // of a form this build does not know keeps nothing.
    static constexpr int kDigestVersion = 2;

    QHash<QString, HashCacheEntry> entries;
    QHash<QString, PartialHashEntry> partials;
    Date savedAt;

    // No entries, no partial entries, `savedAt` now.
    static HashCache empty();

    // The cache key of a file: its document identifier in decimal.
    static QString key(qint64 documentIdentifier) { return QString::number(documentIdentifier); }

    // True when an entry recorded for (date, size) still describes a file with `modified`
    // and `size`. Dates are compared as the document stores them (seconds since 1970 as a
    // double), so an entry read back from disk matches the file it was made for.
    static bool matches(Date entryDate, qint64 entrySize, Date modified, qint64 size);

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

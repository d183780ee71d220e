#include "analysis/files/HashCache.h"
#include "core/JsonCoding.h"
#include "platform/DiagnosticLog.h"
#include "platform/PathNormalization.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace drovenkel {

namespace {

// Reads a date of an entry ("modificationDate", "changeDate"): seconds since 1970; a missing
// or non-numeric value reads as 1970-01-01 instead of failing the record (such an entry then
// matches no file of today).
Date lenientDate(const Json& j, const char* key)
{
    const auto it = j.find(key);
    if (it == j.end() || !it->is_number())
        return Date::fromSecondsSince1970(0);
    const double v = it->get<double>();
    return std::isfinite(v) ? Date::fromSecondsSince1970(v) : Date::fromSecondsSince1970(0);
}

// Length of a string once written as JSON, not counting its quotes: escaped characters
// take at most six bytes, everything else at most three (UTF-8 of one UTF-16 unit).
qint64 jsonStringBound(const QString& s)
{
    qint64 n = 0;
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == u'"' || u == u'\\')
            n += 6;
        else if (u < 0x80)
            n += 1;
        else
            n += 3;
    }
    return n;
}

qint64 decimalDigits(qint64 v)
{
    return static_cast<qint64>(std::to_string(v).size());
}

// Longest form of a double in the document (sign, 17 digits, point, exponent).
constexpr qint64 kDoubleBound = 25;
// A member line at entry depth: 12 spaces of indentation, quotes, ": ", ",\n".
constexpr qint64 kLine = 12 + 2 + 2 + 2;
// The key line of a record and its closing brace: 8 spaces, quotes, ": {\n", "},\n".
constexpr qint64 kRecord = (8 + 2 + 4) + (8 + 3);
// The document's own lines ("{", the two map keys and their braces, "savedAt", "version", "}").
constexpr qint64 kDocument = 200;

qint64 entryBound(const QString& key, const HashCacheEntry& e)
{
    qint64 n = kRecord + jsonStringBound(key);
    n += kLine + 10 + decimalDigits(e.documentID);
    n += kLine + 8 + decimalDigits(e.fileSize);
    n += kLine + 16 + kDoubleBound;
    n += kLine + 10 + kDoubleBound;
    n += kLine + 6 + 2 + jsonStringBound(e.sha256);
    if (e.partialSha256)
        n += kLine + 13 + 2 + jsonStringBound(*e.partialSha256);
    return n;
}

qint64 partialBound(const QString& key, const PartialHashEntry& e)
{
    qint64 n = kRecord + jsonStringBound(key);
    n += kLine + 8 + decimalDigits(e.fileSize);
    n += kLine + 16 + kDoubleBound;
    n += kLine + 10 + kDoubleBound;
    n += kLine + 13 + 2 + jsonStringBound(e.partialSha256);
    return n;
}

} // namespace

QString HashCache::pathKey(const QByteArray& nativePath)
{
    return storedPath(nativePath);
}

HashCache HashCache::empty()
{
    HashCache c;
    c.savedAt = Date::now();
    return c;
}

namespace {

// The document keeps seconds since 1970 as a double; converting to and from the in-memory
// reference date may move the value by one unit in the last place, far below a microsecond.
bool sameInstant(Date a, Date b)
{
    return std::fabs(a.secondsSince1970() - b.secondsSince1970()) < 1e-6;
}

} // namespace

bool HashCache::matches(const HashCacheEntry& entry, Date modified, Date changed, qint64 size)
{
    return entry.fileSize == size && sameInstant(entry.modificationDate, modified) && sameInstant(entry.changeDate, changed);
}

bool HashCache::matches(const PartialHashEntry& entry, Date modified, Date changed, qint64 size)
{
    return entry.fileSize == size && sameInstant(entry.modificationDate, modified) && sameInstant(entry.changeDate, changed);
}

void HashCache::retainKeys(const QSet<QString>& keys)
{
    entries.removeIf([&](const auto& it) { return !keys.contains(it.key()); });
    partials.removeIf([&](const auto& it) { return !keys.contains(it.key()); });
}

qint64 HashCache::encodedSizeBound() const
{
    qint64 n = kDocument;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        n += entryBound(it.key(), it.value());
    for (auto it = partials.cbegin(); it != partials.cend(); ++it)
        n += partialBound(it.key(), it.value());
    return n;
}

qsizetype HashCache::trimToBudget(qint64 maximumBytes, const std::function<qint64(const HashCache&)>& encodedSize)
{
    qint64 bound = encodedSizeBound();
    if (bound <= maximumBytes)
        return 0;
    qint64 size = encodedSize ? encodedSize(*this) : bound;
    if (size <= maximumBytes)
        return 0;

    struct Item {
        Date date;
        bool full;
        QString key;
        qint64 bytes;
    };
    std::vector<Item> items;
    items.reserve(static_cast<size_t>(entries.size() + partials.size()));
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        items.push_back({it->modificationDate, true, it.key(), entryBound(it.key(), it.value())});
    for (auto it = partials.cbegin(); it != partials.cend(); ++it)
        items.push_back({it->modificationDate, false, it.key(), partialBound(it.key(), it.value())});
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (a.date != b.date)
            return a.date < b.date;
        return a.key < b.key;
    });

    qsizetype dropped = 0;
    size_t next = 0;
    while (size > maximumBytes && next < items.size()) {
        // Drop the oldest entries worth the excess, scaled from the measured size to the
        // bound each entry carries; then measure again.
        const double scale = size > 0 ? static_cast<double>(bound) / static_cast<double>(size) : 1.0;
        const qint64 target = static_cast<qint64>(static_cast<double>(size - maximumBytes) * scale) + 1;
        qint64 removed = 0;
        while (removed < target && next < items.size()) {
            const Item& item = items[next++];
            if (item.full)
                entries.remove(item.key);
            else
                partials.remove(item.key);
            removed += item.bytes;
            bound -= item.bytes;
            ++dropped;
        }
        size = encodedSize ? encodedSize(*this) : bound;
    }
    return dropped;
}

void to_json(Json& j, const HashCacheEntry& e)
{
    j = Json::object();
    j["documentID"] = e.documentID;
    j["modificationDate"] = encodeDate(e.modificationDate, DateCoding::secondsSince1970);
    j["changeDate"] = encodeDate(e.changeDate, DateCoding::secondsSince1970);
    j["fileSize"] = e.fileSize;
    j["sha256"] = encode(e.sha256);
    putOptional(j, "partialSha256", e.partialSha256);
}

void from_json(const Json& j, HashCacheEntry& e)
{
    e.documentID = required<qint64>(j, "documentID");
    e.modificationDate = lenientDate(j, "modificationDate");
    e.changeDate = lenientDate(j, "changeDate");
    e.fileSize = required<qint64>(j, "fileSize");
    e.sha256 = required<QString>(j, "sha256");
    e.partialSha256 = optional<QString>(j, "partialSha256");
}

void to_json(Json& j, const PartialHashEntry& e)
{
    j = Json::object();
    j["modificationDate"] = encodeDate(e.modificationDate, DateCoding::secondsSince1970);
    j["changeDate"] = encodeDate(e.changeDate, DateCoding::secondsSince1970);
    j["fileSize"] = e.fileSize;
    j["partialSha256"] = encode(e.partialSha256);
}

void from_json(const Json& j, PartialHashEntry& e)
{
    e.modificationDate = lenientDate(j, "modificationDate");
    e.changeDate = lenientDate(j, "changeDate");
    e.fileSize = required<qint64>(j, "fileSize");
    e.partialSha256 = required<QString>(j, "partialSha256");
}

void to_json(Json& j, const HashCache& c)
{
    Json entries = Json::object();
    for (auto it = c.entries.cbegin(); it != c.entries.cend(); ++it)
        entries[it.key().toStdString()] = encode(it.value());
    Json partials = Json::object();
    for (auto it = c.partials.cbegin(); it != c.partials.cend(); ++it)
        partials[it.key().toStdString()] = encode(it.value());
    j = Json::object();
    j["entries"] = std::move(entries);
    j["partials"] = std::move(partials);
    j["savedAt"] = encodeDate(c.savedAt, DateCoding::iso8601);
    j["version"] = HashCache::kFileVersion;
}

void from_json(const Json& j, HashCache& c)
{
    const auto entries = j.find("entries");
    if (entries == j.end() || !entries->is_object())
        throw DecodingError("missing key \"entries\"");
    c.entries.clear();
    for (auto it = entries->begin(); it != entries->end(); ++it) {
        try {
            c.entries.insert(QString::fromStdString(it.key()), decode<HashCacheEntry>(it.value()));
        } catch (const DecodingError& e) {
            throw DecodingError("entry \"" + it.key() + "\": " + e.what());
        }
    }

    // A damaged partial map costs only some re-reading: it is dropped, not the document.
    c.partials.clear();
    const auto partials = j.find("partials");
    if (partials != j.end() && partials->is_object()) {
        try {
            for (auto it = partials->begin(); it != partials->end(); ++it)
                c.partials.insert(QString::fromStdString(it.key()), decode<PartialHashEntry>(it.value()));
        } catch (const DecodingError&) {
            c.partials.clear();
        }
    }

    const auto savedAt = j.find("savedAt");
    if (savedAt == j.end() || savedAt->is_null())
        throw DecodingError("missing key \"savedAt\"");
    try {
        c.savedAt = decodeDate(*savedAt, DateCoding::iso8601);
    } catch (const DecodingError& e) {
        throw DecodingError(std::string("key \"savedAt\": ") + e.what());
    }

    // Entries of another version are not trusted: those of the earlier ones were keyed without
    // the change time, so a file rewritten with its modification time put back would keep its
    // old digest. They cost one more reading of those files.
    const auto version = j.find("version");
    if (version == j.end() || !version->is_number_integer() || version->get<qint64>() != HashCache::kFileVersion) {
        const qsizetype dropped = c.entries.size() + c.partials.size();
        c.entries.clear();
        c.partials.clear();
        if (dropped > 0)
            DiagnosticLog::shared().info(QStringLiteral("Prüfsummen-Cache einer anderen Version verworfen"),
                                         QStringLiteral("HashCache"), {{QStringLiteral("entries"), QString::number(dropped)}});
    }
}

} // namespace drovenkel

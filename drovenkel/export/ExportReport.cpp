/*
 * Converts the report and its nested records to JSON and back. The ExportReport pair is the top
 * level: it hands its lists to encode and required, which work on the element types, so a record's
 * layout is set only in its own pair of functions. Key names are repeated as literals in the
 * writer and the reader, and both must change together. Most readers fill their struct by
 * position, so they also depend on the field order in the header.
 */
#include "export/ExportReport.h"
#include "core/JsonCoding.h"

namespace drovenkel {

// Keys are the field names; optionals without a value have no key.

void to_json(Json& j, const CategorySnapshot& v)
{
    // In nlohmann JSON a braced list becomes an object only when each entry is a pair starting
    // with a string; an entry of another shape would turn the whole value into an array.
    j = Json{{"id", encode(v.id)}, {"displayName", encode(v.displayName)}, {"bytes", v.bytes},
             {"riskLevel", encode(v.riskLevel)}, {"itemCount", v.itemCount}};
}

void from_json(const Json& j, CategorySnapshot& v)
{
    // The values are assigned by position: id, displayName, bytes, riskLevel, itemCount. Swapping
    // two fields of the same type in the struct would still compile and silently exchange their
    // contents.
    v = {required<QString>(j, "id"), required<QString>(j, "displayName"), required<qint64>(j, "bytes"),
         required<QString>(j, "riskLevel"), required<qint64>(j, "itemCount")};
}

void to_json(Json& j, const SourceSnapshot& v)
{
    // totalBytes is written as stored and not summed from the categories, so the two agree only if
    // whoever filled the snapshot made them agree.
    j = Json{{"id", encode(v.id)}, {"displayName", encode(v.displayName)}, {"totalBytes", v.totalBytes},
             {"categories", encode(v.categories)}};
}

void from_json(const Json& j, SourceSnapshot& v)
{
    v = {required<QString>(j, "id"), required<QString>(j, "displayName"), required<qint64>(j, "totalBytes"),
         required<std::vector<CategorySnapshot>>(j, "categories")};
}

void to_json(Json& j, const FileSnapshot& v)
{
    j = Json{{"name", encode(v.name)}, {"path", encode(v.path)}, {"bytes", v.bytes}};
    // An absent date leaves the key out instead of writing null, and the reader takes it back as
    // optional to match.
    putOptional(j, "lastAccessed", v.lastAccessed);
}

void from_json(const Json& j, FileSnapshot& v)
{
    v = {required<QString>(j, "name"), required<QString>(j, "path"), required<qint64>(j, "bytes"),
         optional<Date>(j, "lastAccessed")};
}

void to_json(Json& j, const JunkItemSnapshot& v)
{
    j = Json{{"displayName", encode(v.displayName)}, {"path", encode(v.path)}, {"bytes", v.bytes},
             {"riskLevel", encode(v.riskLevel)}};
}

// Only whole values are assigned: v is replaced after all four fields have been read, so an
// exception during reading leaves it as it was.
void from_json(const Json& j, JunkItemSnapshot& v)
{
    v = {required<QString>(j, "displayName"), required<QString>(j, "path"), required<qint64>(j, "bytes"),
         required<QString>(j, "riskLevel")};
}

void to_json(Json& j, const JunkCategorySnapshot& v)
{
    j = Json{{"id", encode(v.id)}, {"displayName", encode(v.displayName)}, {"totalBytes", v.totalBytes},
             {"itemCount", v.itemCount}, {"items", encode(v.items)}};
}

void from_json(const Json& j, JunkCategorySnapshot& v)
{
    // itemCount is taken from its own key and not compared with the length of items, so code using
    // the result should not index items by it.
    v = {required<QString>(j, "id"), required<QString>(j, "displayName"), required<qint64>(j, "totalBytes"),
         required<qint64>(j, "itemCount"), required<std::vector<JunkItemSnapshot>>(j, "items")};
}

void to_json(Json& j, const AppSnapshot& v)
{
    // dateSource is deliberately not among the keys. The five optional values follow separately
    // because a braced list cannot leave out an entry.
    j = Json{{"name", encode(v.name)}, {"path", encode(v.path)}, {"bytes", v.bytes}};
    putOptional(j, "lastUsedDate", v.lastUsedDate);
    putOptional(j, "daysSinceLastUse", v.daysSinceLastUse);
    putOptional(j, "version", v.version);
    putOptional(j, "origin", v.origin);
    putOptional(j, "bundleID", v.bundleID);
}

void from_json(const Json& j, AppSnapshot& v)
{
    // Eight values fill a struct of nine fields; dateSource, the last, falls back to unknown. A
    // snapshot with another source therefore does not compare equal to itself after a round trip.
    // A new field placed before dateSource needs its value at the same position here.
    v = {required<QString>(j, "name"),          required<QString>(j, "path"),
         required<qint64>(j, "bytes"),          optional<Date>(j, "lastUsedDate"),
         optional<qint64>(j, "daysSinceLastUse"), optional<QString>(j, "version"),
         optional<QString>(j, "origin"),        optional<QString>(j, "bundleID")};
}

void to_json(Json& j, const InsightPresentation& v)
{
    // Sizes and deltas go out as the finished display texts, so a reader of the JSON gets no byte
    // number for an insight.
    j = Json{{"ruleID", encode(v.ruleID)}, {"severityLabel", encode(v.severityLabel)},
             {"objectDisplayName", encode(v.objectDisplayName)}, {"formattedBytes", encode(v.formattedBytes)}};
    putOptional(j, "formattedDelta", v.formattedDelta);
    putOptional(j, "confidenceNote", v.confidenceNote);
}

void from_json(const Json& j, InsightPresentation& v)
{
    v = {required<QString>(j, "ruleID"),          required<QString>(j, "severityLabel"),
         required<QString>(j, "objectDisplayName"), required<QString>(j, "formattedBytes"),
         optional<QString>(j, "formattedDelta"),  optional<QString>(j, "confidenceNote")};
}

void to_json(Json& j, const TopMoverPresentation& v)
{
    // isGain is written beside the signed text so that a reader can tell the direction without
    // parsing formattedDelta.
    j = Json{{"objectDisplayName", encode(v.objectDisplayName)}, {"ruleID", encode(v.ruleID)},
             {"formattedDelta", encode(v.formattedDelta)}, {"isGain", v.isGain}};
}

void from_json(const Json& j, TopMoverPresentation& v)
{
    v = {required<QString>(j, "objectDisplayName"), required<QString>(j, "ruleID"),
         required<QString>(j, "formattedDelta"), required<bool>(j, "isGain")};
}

void to_json(Json& j, const CollectionPresentation& v)
{
    j = Json{{"tag", encode(v.tag)}, {"displayName", encode(v.displayName)},
             {"formattedBytes", encode(v.formattedBytes)}, {"objectCount", v.objectCount}};
}

void from_json(const Json& j, CollectionPresentation& v)
{
    v = {required<QString>(j, "tag"), required<QString>(j, "displayName"), required<QString>(j, "formattedBytes"),
         required<qint64>(j, "objectCount")};
}

void to_json(Json& j, const ExportReport& v)
{
    j = Json{{"generatedAt", encode(v.generatedAt)},
             {"appVersion", encode(v.appVersion)},
             {"diskCapacityBytes", v.diskCapacityBytes},
             {"diskFreeBytes", v.diskFreeBytes},
             {"sources", encode(v.sources)},
             {"topLargeFiles", encode(v.topLargeFiles)},
             {"junkCategories", encode(v.junkCategories)},
             {"installedApps", encode(v.installedApps)},
             {"duplicateGroupCount", v.duplicateGroupCount},
             {"duplicateWastedBytes", v.duplicateWastedBytes},
             {"cleanupHistory", encode(v.cleanupHistory)},
             {"insights", encode(v.insights)},
             {"collections", encode(v.collections)},
             {"topMovers", encode(v.topMovers)}};
    // Without a scan root the key is missing. Empty lists, by contrast, are still encoded under
    // their keys, which the reader asks for with required.
    putOptional(j, "scanRoot", v.scanRoot);
}

void from_json(const Json& j, ExportReport& v)
{
    // Fields are assigned one by one, so here the order in the struct does not matter. The price
    // is that an exception midway leaves v partly filled; read into a fresh report and discard it
    // on failure.
    v.generatedAt = required<Date>(j, "generatedAt");
    v.appVersion = required<QString>(j, "appVersion");
    v.scanRoot = optional<QString>(j, "scanRoot");
    v.diskCapacityBytes = required<qint64>(j, "diskCapacityBytes");
    v.diskFreeBytes = required<qint64>(j, "diskFreeBytes");
    v.sources = required<std::vector<SourceSnapshot>>(j, "sources");
    v.topLargeFiles = required<std::vector<FileSnapshot>>(j, "topLargeFiles");
    v.junkCategories = required<std::vector<JunkCategorySnapshot>>(j, "junkCategories");
    v.installedApps = required<std::vector<AppSnapshot>>(j, "installedApps");
    v.duplicateGroupCount = required<qint64>(j, "duplicateGroupCount");
    v.duplicateWastedBytes = required<qint64>(j, "duplicateWastedBytes");
    v.cleanupHistory = required<std::vector<CleanupRecord>>(j, "cleanupHistory");
    v.insights = required<std::vector<InsightPresentation>>(j, "insights");
    v.collections = required<std::vector<CollectionPresentation>>(j, "collections");
    v.topMovers = required<std::vector<TopMoverPresentation>>(j, "topMovers");
}

} // namespace drovenkel

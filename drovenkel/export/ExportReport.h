/*
 * Declares the value records that make up an analysis report, with the JSON conversions for each.
 * ExportReport is the root: it holds lists of snapshots for sources, files, junk and applications,
 * and lists of presentation records whose amounts are already formatted texts. Snapshots keep raw
 * byte counts, so a writer can still format them for its own locale. Field order is part of the
 * contract, because the records are filled by position when read from JSON.
 */
#pragma once

#include "core/AppUsageInfo.h"

#include "core/CleanupRecord.h"
#include "core/JsonFwd.h"
#include "core/RawEnum.h"
#include "platform/Date.h"

#include <QString>
#include <optional>
#include <vector>

namespace drovenkel {

// The analysis report and its records: plain values only, so a report can cross threads and
// never refers to a scanned node or the live state. Byte counts are allocated bytes.

struct CategorySnapshot {
    QString id;
    QString displayName;
    qint64 bytes = 0;
    QString riskLevel; // "low", "medium" or "high"
    qint64 itemCount = 0;
    bool operator==(const CategorySnapshot&) const = default;
};

struct SourceSnapshot {
    QString id;
    QString displayName;
    // Stored beside the categories; nothing in the type keeps it equal to their sum.
    qint64 totalBytes = 0;
    std::vector<CategorySnapshot> categories;
    bool operator==(const SourceSnapshot&) const = default;
};

// Also the element of the file search's JSON export, which fills it by position as name, path,
// bytes, lastAccessed.
struct FileSnapshot {
    QString name;
    QString path;
    qint64 bytes = 0;
    // Absent when no access time is known; the JSON then has no such key.
    std::optional<Date> lastAccessed;
    bool operator==(const FileSnapshot&) const = default;
};

struct JunkItemSnapshot {
    QString displayName;
    QString path;
    qint64 bytes = 0; // never negative
    QString riskLevel;
    bool operator==(const JunkItemSnapshot&) const = default;
};

struct JunkCategorySnapshot {
    QString id;
    QString displayName;
    qint64 totalBytes = 0;
    // A number of its own, not tied to items.size().
    qint64 itemCount = 0;
    std::vector<JunkItemSnapshot> items;
    bool operator==(const JunkCategorySnapshot&) const = default;
};

struct AppSnapshot {
    QString name;
    QString path;
    qint64 bytes = 0;
    std::optional<Date> lastUsedDate;
    // Relative to the moment and time zone given to appSnapshot, so it ages with a stored report
    // while lastUsedDate stays valid.
    std::optional<qint64> daysSinceLastUse;
    std::optional<QString> version;
    std::optional<QString> origin; // "App Store", "Homebrew" or absent
    std::optional<QString> bundleID;
    // Where the last use was read from, for the report's note on it; not part of the JSON
    // document.
    AppUsageInfo::DateSource dateSource = AppUsageInfo::DateSource::unknown;
    bool operator==(const AppSnapshot&) const = default;
};

struct InsightPresentation {
    QString ruleID;
    QString severityLabel; // "info", "notice" or "attention"
    QString objectDisplayName;
    // Already formatted text: it cannot be summed or sorted by size.
    QString formattedBytes;
    std::optional<QString> formattedDelta;
    std::optional<QString> confidenceNote;
    bool operator==(const InsightPresentation&) const = default;
};

struct TopMoverPresentation {
    QString objectDisplayName;
    QString ruleID;
    QString formattedDelta; // "+…" or "−…" (U+2212)
    // Gives the direction as a flag, since a test for an ASCII hyphen in formattedDelta would miss
    // the U+2212 minus.
    bool isGain = false;
    bool operator==(const TopMoverPresentation&) const = default;
};

struct CollectionPresentation {
    QString tag;
    QString displayName;
    QString formattedBytes;
    qint64 objectCount = 0;
    bool operator==(const CollectionPresentation&) const = default;
};

// Unlike the records above it has no operator==, so two reports have to be compared field by
// field.
struct ExportReport {
    Date generatedAt;
    QString appVersion;
    std::optional<QString> scanRoot;
    qint64 diskCapacityBytes = 0;
    qint64 diskFreeBytes = 0;
    std::vector<SourceSnapshot> sources;
    std::vector<FileSnapshot> topLargeFiles;
    std::vector<JunkCategorySnapshot> junkCategories;
    std::vector<AppSnapshot> installedApps;
    qint64 duplicateGroupCount = 0;
    qint64 duplicateWastedBytes = 0;
    std::vector<CleanupRecord> cleanupHistory;
    std::vector<InsightPresentation> insights;
    std::vector<CollectionPresentation> collections;
    std::vector<TopMoverPresentation> topMovers;
};

// These functions must stay in the namespace of the records, because nlohmann JSON finds them by
// argument-dependent lookup.
void to_json(Json& j, const CategorySnapshot& v);
void from_json(const Json& j, CategorySnapshot& v);
void to_json(Json& j, const SourceSnapshot& v);
void from_json(const Json& j, SourceSnapshot& v);
void to_json(Json& j, const FileSnapshot& v);
void from_json(const Json& j, FileSnapshot& v);
void to_json(Json& j, const JunkItemSnapshot& v);
void from_json(const Json& j, JunkItemSnapshot& v);
void to_json(Json& j, const JunkCategorySnapshot& v);
void from_json(const Json& j, JunkCategorySnapshot& v);
void to_json(Json& j, const AppSnapshot& v);
void from_json(const Json& j, AppSnapshot& v);
void to_json(Json& j, const InsightPresentation& v);
void from_json(const Json& j, InsightPresentation& v);
void to_json(Json& j, const TopMoverPresentation& v);
void from_json(const Json& j, TopMoverPresentation& v);
void to_json(Json& j, const CollectionPresentation& v);
void from_json(const Json& j, CollectionPresentation& v);
void to_json(Json& j, const ExportReport& v);
void from_json(const Json& j, ExportReport& v);

} // namespace drovenkel

#pragma once

#include "analysis/cleanup/CleanupOutcome.h"
#include "core/DownloadEntry.h"
#include "platform/Date.h"

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace drovenkel {

// What the downloads screen derives from the state's entries on every redraw (no widgets).
namespace DownloadsModel {

using FileType = DownloadEntry::FileType;

inline constexpr double kYearSeconds = 365.0 * 86400.0;
inline constexpr double kHalfYearSeconds = 180.0 * 86400.0;

// What the Trash button of an entry moves: the file the analysis saw.
CleanupItem cleanupItem(const DownloadEntry& e);

// Sum of all entries' sizes, whatever type is chosen (saturating).
qint64 totalSize(const std::vector<DownloadEntry>& entries);
// All entries without a type, else those of the type, in the state's order.
std::vector<const DownloadEntry*> filteredEntries(const std::vector<DownloadEntry>& entries, std::optional<FileType> type);

// Types with at least one byte, largest total first; equal totals keep declaration order.
struct TypeTotal {
    FileType type;
    qint64 bytes = 0;
};
std::vector<TypeTotal> typeTotals(const std::vector<DownloadEntry>& entries);

// Entries by age, each in the given order: older than a year; between a year and 180 days;
// the rest (no date counts as now). Exactly 180 days is recent, exactly 365 days is mid.
enum class AgeGroup { old, mid, recent };
struct AgeGroups {
    std::vector<const DownloadEntry*> old;
    std::vector<const DownloadEntry*> mid;
    std::vector<const DownloadEntry*> recent;
};
AgeGroup ageGroup(const std::optional<Date>& lastModified, Date now);
AgeGroups ageGroups(const std::vector<const DownloadEntry*>& entries, Date now);

// Keys and the look of one type.
QString typeTitleKey(FileType type);
QString typeSymbol(FileType type);
QString groupTitleKey(AgeGroup group);

} // namespace DownloadsModel
} // namespace drovenkel

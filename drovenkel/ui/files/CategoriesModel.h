#pragma once

#include "analysis/files/FileCategoryResult.h"

#include <QString>
#include <vector>

namespace drovenkel {

// What the file categories screen and its two sheets derive from the category results (no
// widgets).
namespace CategoriesModel {

// The sum of every category's size (saturating).
qint64 total(const std::vector<FileCategoryResult>& results);
// The category's share of the total, 0 … 1; 0 without a total.
double share(const FileCategoryResult& result, qint64 total);

// The share bar's fill in a track of `width`: the share of it, at least 10 points, at most the
// track; opaque in proportion to the share, from 0.4.
struct BarFill {
    double width = 0;
    double opacity = 0;
};
BarFill barFill(const FileCategoryResult& result, qint64 total, double width);

QString categoryNameKey(FileCategory category);
QString categorySymbol(FileCategory category);
// "87 files", as the table says for the count.
QString fileCountText(qint64 count);
// The row as a screen reader says it: name, size, file count.
QString rowAccessibleText(const FileCategoryResult& result);
// "<size> analysed" above the rows.
QString headerText(qint64 total);
// The rescan hint's summary: "4.2 GB · 318 files".
QString rescanSummaryText(const FileCategoryResult& result);

// ---- the archive sheet
enum class ArchiveTypeFilter { all, zipgz, rarsz, diskimage };
enum class ArchiveSortOrder { size, date, name };
inline constexpr ArchiveTypeFilter kArchiveTypeFilters[] = {ArchiveTypeFilter::all, ArchiveTypeFilter::zipgz,
                                                           ArchiveTypeFilter::rarsz, ArchiveTypeFilter::diskimage};
inline constexpr ArchiveSortOrder kArchiveSortOrders[] = {ArchiveSortOrder::size, ArchiveSortOrder::date,
                                                         ArchiveSortOrder::name};
QString chipKey(ArchiveTypeFilter filter);
QString chipKey(ArchiveSortOrder order);

// The node's stored extension as it is; else its URL's, lower-cased.
QString archiveExtension(const FSNode& node);
// The extension in upper case; empty without one.
QString typeLabel(const FSNode& node);
// Whether the filter admits the node; the stored extension is compared exactly.
bool admits(ArchiveTypeFilter filter, const FSNode& node);
// The files that contain `searchText` in their name (case-insensitive; an empty text passes
// all) and pass the filter, sorted stably by the order.
std::vector<FSNodePtr> visibleFiles(const std::vector<FSNodePtr>& topNodes, const QString& searchText,
                                    ArchiveTypeFilter filter, ArchiveSortOrder order);

// The file list as CSV: a header line and one line per file in the given order, fields
// quoted, lines joined by a line feed without one at the end. A text a spreadsheet would take
// for a formula gets a leading apostrophe, as in the report.
QString archiveCSV(const std::vector<FSNodePtr>& topNodes);

} // namespace CategoriesModel
} // namespace drovenkel

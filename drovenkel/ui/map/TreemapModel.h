#pragma once

#include "analysis/files/FileCategoryResult.h"
#include "core/FSNode.h"
#include "core/StorageSource.h"
#include "ui/map/StorageSizes.h"
#include "ui/map/TreemapLayout.h"

#include <vector>

namespace drovenkel {

// The tiles of each level of the map, in the order of their input, leaving out what measures
// less than 1 byte. No sorting, no limits, no colours: the layout sorts and the screen paints.
namespace TreemapModel {

// One item per source that has categories and measures at least 1 byte; id and sourceID are
// the source's id, the label its name in the window's language (the default locale).
std::vector<TreemapItem> sourceItems(const std::vector<StorageSource>& sources, const StorageSizes& sizes);
std::vector<TreemapItem> sourceItems(const std::vector<StorageSource>& sources);
// One item per category of at least 1 byte; id and sourceID are the category's id, the label
// as for sources.
std::vector<TreemapItem> categoryItems(const StorageSource& source, const std::vector<qint64>& categorySizes);
std::vector<TreemapItem> categoryItems(const StorageSource& source);
// One item per node of at least 1 byte (folders too); id and sourceID are its upper-case UUID text.
std::vector<TreemapItem> nodeItems(const std::vector<FSNodePtr>& nodes);
// One item per file category of at least 1 byte; id and sourceID are "file-category." and the
// category's German name, which is also the label (a key: the screen translates it when drawn).
std::vector<TreemapItem> fileCategoryItems(const std::vector<FileCategoryResult>& results);

inline const QString kFileCategoryPrefix = QStringLiteral("file-category.");

} // namespace TreemapModel
} // namespace drovenkel

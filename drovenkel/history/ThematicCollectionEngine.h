#pragma once

#include "core/StorageSource.h"
#include "history/ThematicCollection.h"
#include "knowledge/KnowledgeObject.h"
#include "l10n/L10nBundle.h"

#include <QLocale>
#include <array>
#include <vector>

namespace drovenkel {

// Groups the scanned space across storage sources by the tags of the knowledge objects that
// explain it. Pure.
namespace ThematicCollectionEngine {

// The collected tags, in result order.
inline constexpr std::array<const char*, 6> collectedTags{"development", "cache", "regenerable",
                                                         "package-manager", "personal", "container"};
// A collection needs at least this many bytes (decimal).
inline constexpr qint64 minimumBytes = 100'000'000;

// At most one collection per collected tag, in the order above. A category counts by its
// size (cached, else its files); a tag repeated in one object's list counts once.
std::vector<ThematicCollection> collections(const std::vector<StorageSource>& sources, const KnowledgeObjectMap& objects);

// The label of a tag in the given table: the ten known tags have a text ("tag." and the
// tag), any other tag is its own label.
QString displayNameForTag(const QString& tag, const L10nBundle& bundle);
// The same in the language of `locale` (the user's chosen language).
QString displayNameForTag(const QString& tag, const QLocale& locale);

} // namespace ThematicCollectionEngine
} // namespace drovenkel

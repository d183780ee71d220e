/*
 * Flattens sources and their categories into observations that share one scope id and one
 * measuring time.
 */
#include "knowledge/ObservationNormalizer.h"

#include "core/StablePathFingerprint.h"

namespace drovenkel::ObservationNormalizer {

QString scopeID(const std::optional<QUrl>& root)
{
    return stablePathFingerprint(root);
}

std::vector<ScanObservation> normalize(const std::vector<StorageSource>& sources, const std::optional<QUrl>& root,
                                       Date measuredAt)
{
    // Computed once, since the root is the same for the whole scan.
    const QString scope = scopeID(root);
    std::vector<ScanObservation> out;
    for (const auto& source : sources) {
        for (const auto& category : source.categories) {
            const qint64 bytes = category.size();
            // Drops zero and negative sizes alike, so emitted observations hold at least one byte.
            if (bytes < 1)
                continue;
            ScanObservation o;
            o.id = QUuid::createUuid();
            o.scannerID = QStringLiteral("sourceMapper");
            o.measuredAt = measuredAt;
            o.scopeID = scope;
            o.kind = ObservationKind::storageCategory;
            o.bytes = bytes;
            o.attributes.insert(QString::fromLatin1(ObservationAttribute::sourceID), source.id);
            // The category id doubles as the object id; ObjectResolver reads this attribute to
            // link and total the observation, and skips it when the id is empty.
            o.attributes.insert(QString::fromLatin1(ObservationAttribute::objectID), category.id);
            o.attributes.insert(QString::fromLatin1(ObservationAttribute::categoryName), category.displayName);
            o.quality = ObservationQuality::measured;
            out.push_back(std::move(o));
        }
    }
    return out;
}

} // namespace drovenkel::ObservationNormalizer

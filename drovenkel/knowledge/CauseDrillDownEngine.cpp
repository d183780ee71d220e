/*
 * Collects the observations that back one object's storage figure and joins them with an
 * explanation of the object. Resolutions select the observation ids, the ids are looked up in the
 * observation list, and the hits become evidence sorted by size. The evidence sum stands in for
 * the figure when the caller claims none. The locale overload only picks the string table and
 * hands over to the other one.
 */
#include "knowledge/CauseDrillDownEngine.h"

#include "core/SaturatingMath.h"
#include "knowledge/PresentationBuilder.h"
#include "l10n/L10n.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace drovenkel::CauseDrillDownEngine {

CauseDrillDown drillDown(const QString& objectID, const QString& objectDisplayName, std::optional<qint64> claimedBytes,
                         const std::vector<ScanObservation>& observations,
                         const std::vector<KnowledgeResolution>& resolutions,
                         const std::map<QString, KnowledgeObject>& objects, const QLocale& locale)
{
    return drillDown(objectID, objectDisplayName, claimedBytes, observations, resolutions, objects,
                     L10n::bundle(locale));
}

CauseDrillDown drillDown(const QString& objectID, const QString& objectDisplayName, std::optional<qint64> claimedBytes,
                         const std::vector<ScanObservation>& observations,
                         const std::vector<KnowledgeResolution>& resolutions,
                         const std::map<QString, KnowledgeObject>& objects, const L10nBundle& bundle)
{
    // Each backing observation counts once, however many resolutions point at it; only the
    // accounting owner's resolutions are evidence.
    std::vector<QUuid> observationIDs;
    // The set answers the duplicate check while the vector keeps the order of the resolutions,
    // which later settles ties between equal sizes.
    QSet<QUuid> seen;
    for (const auto& r : resolutions)
        if (r.objectID == objectID && r.role == ResolutionRole::accountingOwner && !seen.contains(r.observationID)) {
            seen.insert(r.observationID);
            observationIDs.push_back(r.observationID);
        }

    // An id that occurs twice in the list keeps its first observation.
    QHash<QUuid, const ScanObservation*> byID;
    // The loop variable must stay a reference: the map keeps addresses of elements in the caller's
    // vector, and a copy would leave them dangling.
    for (const auto& o : observations)
        if (!byID.contains(o.id))
            byID.insert(o.id, &o);

    CauseDrillDown result;
    result.objectID = objectID;
    result.objectDisplayName = objectDisplayName;
    result.claimedBytes = claimedBytes;
    std::vector<const ScanObservation*> backing;
    // A resolution whose observation is not in the list is skipped and adds no evidence.
    for (const QUuid& id : observationIDs)
        if (const ScanObservation* o = byID.value(id, nullptr))
            backing.push_back(o);
    // Stable, so observations of equal size keep their resolution order and the result is
    // repeatable.
    std::stable_sort(backing.begin(), backing.end(), [](const auto* a, const auto* b) { return a->bytes > b->bytes; });

    for (const ScanObservation* o : backing) {
        CauseDrillDown::EvidenceSource source;
        source.id = o->id;
        source.scannerID = o->scannerID;
        // Without this attribute the name stays unset, which differs from an empty name.
        if (const auto name = o->attributes.constFind(QString::fromLatin1(ObservationAttribute::categoryName));
            name != o->attributes.constEnd())
            source.categoryDisplayName = name.value();
        source.bytes = o->bytes;
        source.quality = o->quality;
        source.kind = o->kind;
        result.evidenceSources.push_back(std::move(source));
    }
    for (const auto& s : result.evidenceSources)
        result.evidenceBytes = saturatingAdd(result.evidenceBytes, s.bytes);

    // A claimed size always wins, even 0; otherwise only positive evidence is shown.
    std::optional<qint64> bytes = claimedBytes;
    // Evidence of 300 and 200 bytes gives 500 without a claim. With a claim of 400 the
    // presentation gets 400, while evidenceBytes remains 500.
    if (!bytes && result.evidenceBytes > 0)
        bytes = result.evidenceBytes;

    // An object missing from the map still gets a presentation, built from the caller's id and
    // name.
    const auto object = objects.find(objectID);
    result.presentation = object != objects.end()
        ? PresentationBuilder::presentation(object->second, bytes, std::nullopt, bundle)
        : PresentationBuilder::fallbackPresentation(objectID, objectDisplayName, bytes, bundle);
    return result;
}

} // namespace drovenkel::CauseDrillDownEngine

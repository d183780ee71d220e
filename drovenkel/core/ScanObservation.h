#pragma once

#include "core/JsonFwd.h"
#include "core/RawEnum.h"
#include "platform/Date.h"

#include <QMap>
#include <QString>
#include <QUuid>

namespace drovenkel {

// What a scanner observed.
enum class ObservationKind { storageCategory, scannerReport, fileNode };
// How good an observed figure is.
enum class ObservationQuality { measured, estimated, unknown };

template <> struct EnumTable<ObservationKind> {
    static constexpr std::array<EnumCase<ObservationKind>, 3> cases{{
        {ObservationKind::storageCategory, "storageCategory"},
        {ObservationKind::scannerReport, "scannerReport"},
        {ObservationKind::fileNode, "fileNode"}}};
};
template <> struct EnumTable<ObservationQuality> {
    static constexpr std::array<EnumCase<ObservationQuality>, 3> cases{{
        {ObservationQuality::measured, "measured"},
        {ObservationQuality::estimated, "estimated"},
        {ObservationQuality::unknown, "unknown"}}};
};

// Attribute keys of observations.
namespace ObservationAttribute {
inline constexpr const char* sourceID = "sourceID";         // id of the storage source
inline constexpr const char* objectID = "objectID";         // knowledge object the observation claims
inline constexpr const char* categoryName = "categoryName"; // shown name of the category
} // namespace ObservationAttribute

// One measured fact from one scanner: so many allocated bytes of a kind, in a scope, at a time.
struct ScanObservation {
    QUuid id;
    QString scannerID;
    Date measuredAt;
    QString scopeID; // stablePathFingerprint of the scan root, "unknown" without one
    ObservationKind kind = ObservationKind::storageCategory;
    qint64 bytes = 0;
    QMap<QString, QString> attributes;
    ObservationQuality quality = ObservationQuality::measured;
};

void to_json(Json& j, const ScanObservation& o);
void from_json(const Json& j, ScanObservation& o);

} // namespace drovenkel

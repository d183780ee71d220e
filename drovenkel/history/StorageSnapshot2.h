#pragma once

#include "core/JsonFwd.h"
#include "core/RawEnum.h"
#include "platform/Date.h"
#include "core/ScanCoverage.h"
#include "knowledge/ObjectAggregate.h"

#include <QString>
#include <QUrl>
#include <QUuid>
#include <optional>
#include <vector>

namespace drovenkel {

// The compact record one finished scan leaves in the storage history: bytes per knowledge
// object, their total and the disk figures. The scanned folder is named only by a fingerprint
// of its path; the path itself is never written by this system.
struct StorageSnapshot2 {
    static constexpr qint64 kCurrentSchemaVersion = 2;

    QUuid id;
    qint64 schemaVersion = kCurrentSchemaVersion;
    Date timestamp;
    QString appVersion;
    QString packID;
    QString packVersion;
    QString scopeID;
    std::optional<QUrl> scanRoot; // only ever read from older files
    qint64 totalBytes = 0;
    std::vector<ObjectAggregate> objectAggregates;
    std::optional<ScanCoverage> coverage; // present in every record this system writes
    std::optional<qint64> diskAvailable;
    std::optional<qint64> diskCapacity;

    // A new record: schema 2, the scope as the fingerprint of `scanRoot`, which is used for
    // nothing else and not kept.
    static StorageSnapshot2 make(QUuid id, Date timestamp, QString appVersion, QString packID, QString packVersion,
                                 const std::optional<QUrl>& scanRoot, qint64 totalBytes,
                                 std::vector<ObjectAggregate> objectAggregates, std::optional<ScanCoverage> coverage,
                                 std::optional<qint64> diskAvailable, std::optional<qint64> diskCapacity);

    // Whether `other` measured the same thing as this snapshot, judged with this one as the
    // reference and no taxonomy changes accepted.
    bool isComparable(const StorageSnapshot2& other) const;

    // The first aggregate for `objectID`, if any.
    std::optional<ObjectAggregate> aggregate(const QString& objectID) const;

    // Sum of the aggregates' bytes; saturates instead of wrapping.
    static qint64 totalOf(const std::vector<ObjectAggregate>& aggregates);
};

void to_json(Json& j, const StorageSnapshot2& s);
void from_json(const Json& j, StorageSnapshot2& s);

} // namespace drovenkel

#pragma once

#include <QHashFunctions>
#include <QSet>
#include <QString>

namespace drovenkel {

// A change of knowledge taxonomy ("packID@packVersion") that a caller accepts as comparable.
// Directed: it allows comparing a snapshot of `from` against a reference of `to` only.
struct SnapshotTaxonomyMigration {
    QString from;
    QString to;

    bool operator==(const SnapshotTaxonomyMigration&) const = default;
};

inline size_t qHash(const SnapshotTaxonomyMigration& m, size_t seed = 0)
{
    return qHashMulti(seed, m.from, m.to);
}

using SnapshotTaxonomyMigrations = QSet<SnapshotTaxonomyMigration>;

} // namespace drovenkel

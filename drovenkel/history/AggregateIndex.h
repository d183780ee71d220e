#pragma once

#include "knowledge/ObjectAggregate.h"

#include <QHash>
#include <vector>

namespace drovenkel {

// The first aggregate per object id of one snapshot. A snapshot should name each id once;
// one read from a file may not, and then the first entry counts and later ones are ignored.
class AggregateIndex {
public:
    explicit AggregateIndex(const std::vector<ObjectAggregate>& aggregates);

    const ObjectAggregate* find(const QString& objectID) const;
    bool contains(const QString& objectID) const { return m_first.contains(objectID); }
    // Whether the aggregate at `position` is the first one with its id.
    bool isFirst(size_t position) const { return m_isFirst[position]; }

private:
    const std::vector<ObjectAggregate>& m_aggregates;
    QHash<QString, size_t> m_first;
    std::vector<bool> m_isFirst;
};

} // namespace drovenkel

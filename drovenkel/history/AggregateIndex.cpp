/*
 * Maps each object id to the position of its first aggregate in the caller's vector, which is kept
 * by reference and must outlive the index.
 */
#include "history/AggregateIndex.h"

namespace drovenkel {

AggregateIndex::AggregateIndex(const std::vector<ObjectAggregate>& aggregates)
    : m_aggregates(aggregates), m_isFirst(aggregates.size(), false)
{
    m_first.reserve(static_cast<qsizetype>(aggregates.size()));
    for (size_t i = 0; i < aggregates.size(); ++i) {
        // operator[] inserts a missing id, so a grown size marks a first occurrence.
        const qsizetype before = m_first.size();
        size_t& first = m_first[aggregates[i].objectID];
        if (m_first.size() != before) {
            first = i;
            m_isFirst[i] = true;
        }
    }
}

const ObjectAggregate* AggregateIndex::find(const QString& objectID) const
{
    const auto it = m_first.constFind(objectID);
    return it == m_first.constEnd() ? nullptr : &m_aggregates[*it];
}

} // namespace drovenkel

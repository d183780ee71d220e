/*
 * Builds a group of look-alike pictures and derives its sums in one pass over the members.
 */
#include "core/SimilarImageGroup.h"

#include "core/SaturatingMath.h"

#include <algorithm>

namespace drovenkel {

std::optional<SimilarImageGroup> SimilarImageGroup::make(QUuid id, std::vector<SimilarImageEntry> members)
{
    if (members.size() < 2)
        return std::nullopt;
    SimilarImageGroup g;
    g.m_id = id;
    // front() needs the size check above.
    qint64 largest = members.front().fileSize;
    for (const SimilarImageEntry& m : members) {
        g.m_totalBytes = saturatingAdd(g.m_totalBytes, m.fileSize);
        largest = std::max(largest, m.fileSize);
    }
    // Sizes 5, 3 and 2 give a total of 10 and savings of 5.
    g.m_potentialSavingsBytes = saturatingSubtract(g.m_totalBytes, largest);
    g.m_members = std::move(members);
    return g;
}

} // namespace drovenkel

#pragma once

#include "core/SimilarImageEntry.h"

#include <optional>
#include <vector>

namespace drovenkel {

// Pictures that look alike, with what keeping only the largest would free. Made only with
// two or more members; the members and both sums can be replaced later, independently.
class SimilarImageGroup {
public:
    // Computes the sums; gives nothing for fewer than two members.
    static std::optional<SimilarImageGroup> make(QUuid id, std::vector<SimilarImageEntry> members);

    const QUuid& id() const { return m_id; }
    const std::vector<SimilarImageEntry>& members() const { return m_members; }
    void setMembers(std::vector<SimilarImageEntry> members) { m_members = std::move(members); }
    // Sum of the members' file sizes (saturating).
    qint64 totalBytes() const { return m_totalBytes; }
    void setTotalBytes(qint64 bytes) { m_totalBytes = bytes; }
    // totalBytes minus the largest member's size.
    qint64 potentialSavingsBytes() const { return m_potentialSavingsBytes; }
    void setPotentialSavingsBytes(qint64 bytes) { m_potentialSavingsBytes = bytes; }

private:
    SimilarImageGroup() = default;

    QUuid m_id;
    std::vector<SimilarImageEntry> m_members;
    qint64 m_totalBytes = 0;
    qint64 m_potentialSavingsBytes = 0;
};

} // namespace drovenkel

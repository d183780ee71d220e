#pragma once

#include "core/FSNode.h"
#include "core/FuzzyConfidence.h"

#include <QUuid>
#include <optional>
#include <vector>

namespace drovenkel {

// Files whose names are variants of one another and whose sizes are similar. Made only with
// two or more members; all fields are fixed.
class FuzzyDuplicateGroup {
public:
    // Gives nothing for fewer than two members: a builder drops such a candidate.
    static std::optional<FuzzyDuplicateGroup> make(QUuid id, std::vector<FSNodePtr> members,
                                                   FuzzyConfidence confidence, double nameSimilarity,
                                                   double sizeRatio);

    const QUuid& id() const { return m_id; }
    const std::vector<FSNodePtr>& members() const { return m_members; }
    FuzzyConfidence confidence() const { return m_confidence; }
    // Lowest name similarity over all pairs of members, 0 to 1.
    double nameSimilarity() const { return m_nameSimilarity; }
    // Lowest smaller-to-larger size ratio over all pairs of members, 0 to 1.
    double sizeRatio() const { return m_sizeRatio; }

    // Average member size (truncated) times all members but one (saturating).
    qint64 estimatedWastedBytes() const;
    bool hasProtectedMember() const;

    // Whether a path lies in system folders, a Trash (any freedesktop one too) or an app's
    // photo or message store; compared case-sensitively. Here the whole of /private/ counts.
    static bool isProtectedPath(const QString& path);

private:
    FuzzyDuplicateGroup(QUuid id, std::vector<FSNodePtr> members, FuzzyConfidence confidence,
                        double nameSimilarity, double sizeRatio);

    QUuid m_id;
    std::vector<FSNodePtr> m_members;
    FuzzyConfidence m_confidence = FuzzyConfidence::low;
    double m_nameSimilarity = 0;
    double m_sizeRatio = 0;
};

} // namespace drovenkel

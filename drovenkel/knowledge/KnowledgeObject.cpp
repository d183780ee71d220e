/*
 * Derives the trust level from the confidence alone, with no state.
 */
#include "knowledge/KnowledgeObject.h"

namespace drovenkel {

TrustLevel trustLevelFor(KnowledgeConfidence confidence)
{
    switch (confidence) {
    case KnowledgeConfidence::verified: return TrustLevel::verified;
    case KnowledgeConfidence::strong: return TrustLevel::safe;
    case KnowledgeConfidence::heuristic: return TrustLevel::review;
    case KnowledgeConfidence::unknown: return TrustLevel::caution;
    }
    // Reached only by a value outside the enumerators, which is graded like `unknown`.
    return TrustLevel::caution;
}

} // namespace drovenkel

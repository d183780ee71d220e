#include "core/SimilarImagesScanProgress.h"

#include <algorithm>

namespace drovenkel {

double SimilarImagesScanProgress::fractionCompleted() const
{
    switch (phase.kind()) {
    case Phase::Kind::collecting: return 0;
    case Phase::Kind::analyzingImages:
        return total >= 1 ? static_cast<double>(completed) * 0.8 / static_cast<double>(total) : 0;
    case Phase::Kind::clustering: return 0.8;
    case Phase::Kind::done: return 1;
    case Phase::Kind::cancelled:
    case Phase::Kind::failed:
        return static_cast<double>(completed) / static_cast<double>(std::max<qint64>(total, 1));
    }
    return 0;
}

} // namespace drovenkel

#include "pipeline/ScanAnalysisPayload.h"

namespace drovenkel {

qint64 ScanAnalysisPayload::itemCount() const
{
    return std::visit([](const auto& c) { return static_cast<qint64>(c.value.size()); }, m_value);
}

} // namespace drovenkel

/*
 * Counts the items of whichever case a payload holds.
 */
#include "pipeline/ScanAnalysisPayload.h"

#include "core/Overloaded.h"

namespace drovenkel {

qint64 ScanAnalysisPayload::itemCount() const
{
    // The generic overload needs a `value` with size(); a case shaped otherwise needs its own.
    return std::visit(Overloaded{
                          [](const Apps& c) { return static_cast<qint64>(c.apps.size()); },
                          [](const VirtualMachines& c) { return static_cast<qint64>(c.value.machines.size()); },
                          [](const auto& c) { return static_cast<qint64>(c.value.size()); },
                      },
                      m_value);
}

} // namespace drovenkel

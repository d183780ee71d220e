#pragma once

#include "analysis/vm/VMDetailAnalysisError.h"
#include "analysis/vm/VMDetailCache.h"
#include "analysis/vm/VMInventory.h"
#include "analysis/vm/VMProviderAdapter.h"
#include "analysis/vm/VMScopedAccess.h"

#include <map>
#include <memory>
#include <stop_token>

namespace drovenkel {

// Reads machines' own configurations through their provider's adapter, on request, and keeps
// each result in the detail cache under a fingerprint of the file the adapter reads. Holds no
// state between calls but its adapters and cache; calls may run on several threads at once.
class VMDetailCoordinator {
public:
    static constexpr int parserVersion = 3;
    static constexpr qint64 maximumConfigurationBytes = VMAdapterContext::detailAnalysisBytes;

    using AdapterTable = std::map<VMProvider, std::shared_ptr<const VMProviderAdapter>>;
    // One adapter per provider that has one; `unknown` has none.
    static AdapterTable defaultAdapters();

    explicit VMDetailCoordinator(std::optional<QString> cacheDirectory = VMDetailCache::defaultDirectory());
    VMDetailCoordinator(AdapterTable adapters, std::optional<QString> cacheDirectory);

    // Throws VMDetailAnalysisError, the adapter's VMAdapterError unchanged, or
    // VMAdapterError::inaccessible when the configuration file cannot be looked at. Access
    // begun is always ended; access refused is not ended.
    VMDetailAnalysis cachedDetail(const VirtualMachine& machine, const VMScopedAccess& access,
                                  const std::stop_token& stop = {});
    // Every machine that can be analysed is replaced by its analysed form, the others kept;
    // a cancelled run returns `inventory` as it was given. Never throws.
    VMInventory analyze(const VMInventory& inventory, const VMScopedAccess& access,
                        const std::stop_token& stop = {});

    // The text hashed into the fingerprint: "fileNumber:size:modified:packageCreated:
    // packageModified", dates in seconds since 1970 in their shortest exact form with at
    // least one decimal ("-1.0" when absent).
    static QString fingerprintText(std::optional<quint64> fileNumber, std::optional<qint64> size,
                                   std::optional<double> modified, std::optional<double> packageCreated,
                                   std::optional<double> packageModified);
    // The shortest decimal form that reads back as `value`, never in exponent form, with a
    // whole number keeping ".0".
    static QString shortestDecimal(double value);

private:
    VMDetailAnalysis analyzeOne(const VirtualMachine& machine, const VMScopedAccess& access,
                                const VMProviderAdapter& adapter, const std::stop_token& stop);
    QString fingerprint(const VirtualMachine& machine, const VMProviderAdapter& adapter,
                        const VMScopedAccess& access) const;

    AdapterTable m_adapters;
    VMDetailCache m_cache;
};

} // namespace drovenkel

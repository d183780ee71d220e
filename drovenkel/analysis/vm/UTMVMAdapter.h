#pragma once

#include "analysis/vm/VMProviderAdapter.h"

namespace drovenkel {

// Reads a UTM machine's "config.plist" (XML or binary); keys are found whatever their letter
// case, values are authoritative. Configurations of version 5 and later are not read in depth.
class UTMVMAdapter final : public VMProviderAdapter {
public:
    explicit UTMVMAdapter(VMProvider provider = VMProvider::utm) : m_provider(provider) {}
    VMProvider provider() const override { return m_provider; }
    VirtualMachine parse(const VirtualMachine& machine, const VMAdapterContext& context,
                         const std::stop_token& stop = {}) const override;
    std::optional<QUrl> configurationURL(const VirtualMachine& machine) const override;

private:
    VMProvider m_provider;
};

} // namespace drovenkel

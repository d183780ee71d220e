#pragma once

#include "analysis/vm/VMProviderAdapter.h"

namespace drovenkel {

// Reads a VMware configuration (".vmx" key = value text); values are authoritative.
class VMwareFusionAdapter final : public VMProviderAdapter {
public:
    explicit VMwareFusionAdapter(VMProvider provider = VMProvider::vmwareFusion) : m_provider(provider) {}
    VMProvider provider() const override { return m_provider; }
    VirtualMachine parse(const VirtualMachine& machine, const VMAdapterContext& context,
                         const std::stop_token& stop = {}) const override;
    std::optional<QUrl> configurationURL(const VirtualMachine& machine) const override;

private:
    VMProvider m_provider;
};

} // namespace drovenkel

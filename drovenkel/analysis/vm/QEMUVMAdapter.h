#pragma once

#include "analysis/vm/VMProviderAdapter.h"

namespace drovenkel {

// Reads a QEMU machine's JSON descriptor ("qemu.json" preferred); values are structural and
// the mode is always emulation.
class QEMUVMAdapter final : public VMProviderAdapter {
public:
    explicit QEMUVMAdapter(VMProvider provider = VMProvider::qemu) : m_provider(provider) {}
    VMProvider provider() const override { return m_provider; }
    VirtualMachine parse(const VirtualMachine& machine, const VMAdapterContext& context,
                         const std::stop_token& stop = {}) const override;
    std::optional<QUrl> configurationURL(const VirtualMachine& machine) const override;

private:
    VMProvider m_provider;
};

} // namespace drovenkel

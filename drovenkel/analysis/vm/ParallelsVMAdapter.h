#pragma once

#include "analysis/vm/VMProviderAdapter.h"

namespace drovenkel {

// Reads a Parallels configuration (".pvs" XML); values are structural. Elements are found by
// name anywhere in the document, in a pre-order walk that takes children last to first.
class ParallelsVMAdapter final : public VMProviderAdapter {
public:
    explicit ParallelsVMAdapter(VMProvider provider = VMProvider::parallels) : m_provider(provider) {}
    VMProvider provider() const override { return m_provider; }
    VirtualMachine parse(const VirtualMachine& machine, const VMAdapterContext& context,
                         const std::stop_token& stop = {}) const override;
    std::optional<QUrl> configurationURL(const VirtualMachine& machine) const override;

    // Searching a hostile document could take quadratic time; past this many element visits
    // in one parse the configuration counts as malformed.
    static constexpr qint64 searchBudget = 50'000'000;

private:
    VMProvider m_provider;
};

} // namespace drovenkel

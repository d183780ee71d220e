#pragma once

#include "analysis/vm/VMProviderAdapter.h"

#include <map>

namespace drovenkel {

// Reads a VirtualBox settings file (".vbox" XML); values are structural.
class VirtualBoxVMAdapter final : public VMProviderAdapter {
public:
    explicit VirtualBoxVMAdapter(VMProvider provider = VMProvider::virtualBox) : m_provider(provider) {}
    VMProvider provider() const override { return m_provider; }
    VirtualMachine parse(const VirtualMachine& machine, const VMAdapterContext& context,
                         const std::stop_token& stop = {}) const override;
    std::optional<QUrl> configurationURL(const VirtualMachine& machine) const override;

    // What the settings file states, collected in document order.
    struct Document {
        std::map<QString, QString> machine; // "uuid", "name", "ostype", "cpus", "memory"
        std::vector<QString> media;         // disk and image locations
        std::optional<QString> version;

        bool isSupportedVersion() const;
    };
    // Throws malformedConfiguration.
    static Document parseDocument(const QByteArray& bytes);

private:
    VMProvider m_provider;
};

} // namespace drovenkel

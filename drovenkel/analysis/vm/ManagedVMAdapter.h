#pragma once

#include "analysis/vm/VMProviderAdapter.h"

#include <map>

namespace drovenkel {

// Reads the small descriptor a managed provider (Multipass, Lima, Docker Desktop, the
// platform's virtualisation) keeps among a machine's files: JSON, a property list or
// key-value lines. Values are structural.
class ManagedVMAdapter final : public VMProviderAdapter {
public:
    // Only for multipass, lima, dockerDesktop and appleVirtualization.
    explicit ManagedVMAdapter(VMProvider provider);
    VMProvider provider() const override { return m_provider; }
    VirtualMachine parse(const VirtualMachine& machine, const VMAdapterContext& context,
                         const std::stop_token& stop = {}) const override;
    std::optional<QUrl> configurationURL(const VirtualMachine& machine) const override;

    static constexpr const char* virtualizationSchema = "drovenkel-vz-1";

    // A property-list dictionary, else a JSON object, else (for "yaml"/"yml") the key-value
    // lines of strict UTF-8 text. Throws malformedConfiguration.
    static VMConfigValue descriptorDictionary(const QByteArray& bytes, const QString& extension);
    // "key: value" lines; values lose surrounding quotes and apostrophes; a later key wins.
    static std::map<QString, QString> keyValueDictionary(QStringView text);

private:
    VMProvider m_provider;
};

} // namespace drovenkel

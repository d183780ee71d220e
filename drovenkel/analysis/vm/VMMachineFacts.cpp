/*
 * Picks a machine's identity and provider out of its JSON object, taking a missing or non-text
 * member as empty text. An empty provider becomes "unknown", but an empty identity is handed on as
 * it is.
 */
#include "analysis/vm/VMMachineFacts.h"

namespace drovenkel {

namespace {
QString textMember(const Json& object, const char* key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}
} // namespace

VMIdentity vmIdentityOf(const VirtualMachine& machine) { return {textMember(machine.object, "id")}; }

QString vmProviderOf(const VirtualMachine& machine)
{
    const QString provider = textMember(machine.object, "provider");
    return provider.isEmpty() ? QStringLiteral("unknown") : provider;
}

std::vector<VMEntry> vmEntriesFromMachines(const std::vector<VirtualMachine>&) { return {}; }

} // namespace drovenkel

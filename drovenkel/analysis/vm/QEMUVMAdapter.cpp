/*
 * Turns a JSON machine descriptor into facts on a copy of the machine it is given. parse checks
 * the provider, finds and reads the file, and insists on the right "kind" before it copies
 * anything. After that no single member is required: what is missing or of the wrong type leaves
 * the copied value alone, while the earlier checks throw a VMAdapterError.
 */
#include "analysis/vm/QEMUVMAdapter.h"

#include <algorithm>

namespace drovenkel {

namespace {

template <typename T>
VMFact<T> qemuFact(T value)
{
    return VMFact<T>::structural(std::move(value), VMFactSource::providerConfiguration);
}

// A text value, the empty text included.
const QString* textOf(const VMConfigValue& d, const char* key)
{
    // The returned pointer leads into d, so it must not outlive that value.
    const VMConfigValue* v = d.member(QString::fromLatin1(key));
    return v && v->type() == VMConfigValue::Type::text ? &v->textValue() : nullptr;
}

} // namespace

std::optional<QUrl> QEMUVMAdapter::configurationURL(const VirtualMachine& machine) const
{
    return locateConfiguration(machine, {QStringLiteral("json")}, {QStringLiteral("qemu.json")});
}

VirtualMachine QEMUVMAdapter::parse(const VirtualMachine& machine, const VMAdapterContext& context,
                                    const std::stop_token& stop) const
{
    if (machine.provider != m_provider)
        throw VMAdapterError::unsupportedProvider;
    const auto url = configurationURL(machine);
    if (!url)
        throw VMAdapterError::missingConfiguration;
    const auto d = jsonObject(readConfiguration(*url, context, stop));
    if (!d)
        throw VMAdapterError::malformedConfiguration;
    const QString* kind = textOf(*d, "kind");
    if (!kind || kind->toLower() != QLatin1String("qemu"))
        throw VMAdapterError::malformedConfiguration;

    // Starting from a copy keeps what earlier steps learned wherever the descriptor is silent.
    VirtualMachine out = machine;
    // An empty text still replaces the earlier name, because textOf returns it rather than null.
    if (const QString* t = textOf(*d, "name"))
        out.facts.displayName = qemuFact(*t);
    if (const QString* t = textOf(*d, "guestOS"))
        out.facts.operatingSystem = qemuFact(*t);
    if (const QString* t = textOf(*d, "guestOSVersion"))
        out.facts.operatingSystemVersion = qemuFact(*t);
    if (const QString* t = textOf(*d, "architecture"))
        out.facts.architecture = qemuFact(*t);
    if (const auto n = positive(configInt(d->member(QStringLiteral("cpuCount")))))
        out.hardware.cpuCount = qemuFact(*n);
    if (const auto bytes = positive(configInt(d->member(QStringLiteral("memoryBytes")))))
        out.hardware.memoryBytes = qemuFact(*bytes);
    out.hardware.mode = qemuFact(VMVirtualizationMode::emulation);

    std::vector<VirtualDisk> parsed;
    if (const VMConfigValue* disks = d->member(QStringLiteral("disks")); disks && disks->isList()) {
        const auto& elements = disks->elements();
        // All or nothing: a list such as ["a.img", 5] adds no disk at all.
        if (std::all_of(elements.begin(), elements.end(),
                        [](const VMConfigValue& e) { return e.type() == VMConfigValue::Type::text; }))
            for (const auto& e : elements)
                parsed.push_back(resolveDiskReference(e.textValue(), machine, context));
    }
    // Merged even when parsed is empty, with the disks already known as the second source.
    out.disks = mergeDisks(parsed, machine.disks);

    if (const QString* uuid = textOf(*d, "uuid"))
        out.id = nativeIdentity(machine, *uuid);
    return out;
}

} // namespace drovenkel

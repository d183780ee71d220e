/*
 * Turns a property-list configuration into facts on a copy of the machine it is given. parse
 * resolves the main dictionaries first, then reads names, hardware, disks, network adapters,
 * shared folders and the identity, trying older or alternative key places in a fixed order.
 * Lookups go through small helpers that accept a null dictionary, so a missing section simply
 * yields no value. Disks are merged with the known ones, whereas adapters and folders are
 * replaced.
 */
#include "analysis/vm/UTMVMAdapter.h"

namespace drovenkel {

namespace {

template <typename T>
VMFact<T> utmFact(T value)
{
    return VMFact<T>::authoritative(std::move(value), VMFactSource::providerConfiguration);
}

// An absent value gives a default-constructed fact, not an authoritative empty one.
template <typename T>
VMFact<T> utmFactIfGiven(const std::optional<T>& value)
{
    return value ? utmFact(*value) : VMFact<T>();
}

// Passing null through lets lookups be chained: if "Sharing" is missing, asking it for
// "Directories" gives null instead of a crash.
const VMConfigValue* key(const VMConfigValue* d, const char* name)
{
    return d ? d->memberIgnoringCase(QString::fromLatin1(name)) : nullptr;
}

// A value of another type counts as absent, which lets callers fall back.
const VMConfigValue* dictionaryAt(const VMConfigValue* d, const char* name)
{
    const VMConfigValue* v = key(d, name);
    return v && v->isDictionary() ? v : nullptr;
}

// The list under the first key, else under the second.
const VMConfigValue* listAt(const VMConfigValue* d, const char* first, const char* second)
{
    // A first key holding something other than a list is passed over, but an empty list there
    // still wins over the second key.
    for (const char* name : {first, second})
        if (const VMConfigValue* v = key(d, name); v && v->isList())
            return v;
    return nullptr;
}

VMNetworkMode utmNetworkMode(const QString& text)
{
    const QString t = text.toLower();
    if (t == QLatin1String("bridged"))
        return VMNetworkMode::bridged;
    if (t == QLatin1String("host") || t == QLatin1String("hostonly") || t == QLatin1String("host-only"))
        return VMNetworkMode::hostOnly;
    if (t == QLatin1String("shared"))
        return VMNetworkMode::shared;
    if (t == QLatin1String("nat"))
        return VMNetworkMode::nat;
    return VMNetworkMode::unknown;
}

} // namespace

std::optional<QUrl> UTMVMAdapter::configurationURL(const VirtualMachine& machine) const
{
    return locateConfiguration(machine, {QStringLiteral("plist")}, {QStringLiteral("config.plist")});
}

VirtualMachine UTMVMAdapter::parse(const VirtualMachine& machine, const VMAdapterContext& context,
                                   const std::stop_token& stop) const
{
    using A = VMProviderAdapter;
    if (machine.provider != m_provider)
        throw VMAdapterError::unsupportedProvider;
    const auto url = configurationURL(machine);
    if (!url)
        throw VMAdapterError::missingConfiguration;
    const auto parsedRoot = propertyListDictionary(readConfiguration(*url, context, stop));
    if (!parsedRoot)
        throw VMAdapterError::malformedConfiguration;
    // root, system and information all point into parsedRoot, which therefore has to live until
    // the end of parse.
    const VMConfigValue* root = &*parsedRoot;
    // Without a "System" dictionary the root stands in for it, so the system lookups below also
    // work on a flat layout.
    const VMConfigValue* system = dictionaryAt(root, "System");
    if (!system)
        system = root;
    const VMConfigValue* information = dictionaryAt(root, "Information");

    VirtualMachine out = machine;
    // Version 4 is read on, version 5 stops here. The three facts are marked unavailable,
    // overwriting earlier ones, while name, hardware, disks and id stay as they came in. A missing
    // or non-integer version does not stop the reading.
    if (const auto version = A::configInt(key(root, "ConfigurationVersion")); version && *version >= 5) {
        const auto unsupported = VMFact<QString>::unavailable(VMAvailabilityReason::unsupportedVersion);
        out.facts.operatingSystem = unsupported;
        out.facts.operatingSystemVersion = unsupported;
        out.facts.architecture = unsupported;
        return out;
    }

    auto name = A::configString(key(information, "Name"));
    if (!name)
        name = A::configString(key(root, "Name"));
    if (name)
        out.facts.displayName = utmFact(*name);
    if (auto arch = A::configString(key(system, "Architecture")))
        out.facts.architecture = utmFact(*arch);
    // The most specific place is asked first: the boot section, then the system itself, and
    // "Target" only as a last resort.
    auto os = A::configString(key(dictionaryAt(system, "Boot"), "OperatingSystem"));
    if (!os)
        os = A::configString(key(system, "OperatingSystem"));
    if (!os)
        os = A::configString(key(system, "Target"));
    if (os)
        out.facts.operatingSystem = utmFact(*os);

    // The root is asked only when the system gives no integer at all.
    auto cpus = A::configInt(key(system, "CPUCount"));
    if (!cpus)
        cpus = A::configInt(key(root, "CPUCount"));
    if (const auto n = A::positive(cpus))
        out.hardware.cpuCount = utmFact(*n);
    auto memory = A::configInt(key(system, "MemorySize"));
    if (!memory)
        memory = A::configInt(key(root, "MemorySize"));
    // The configuration counts memory in mebibytes but the field holds bytes, so 2048 stands for
    // 2147483648.
    if (const auto bytes = A::mebibytes(memory))
        out.hardware.memoryBytes = utmFact(*bytes);
    // Any backend text without "qemu" in it counts as virtualization; with no backend text the
    // copied mode stays.
    if (auto backend = A::configString(key(root, "Backend")))
        out.hardware.mode = utmFact(backend->toLower().contains(QLatin1String("qemu")) ? VMVirtualizationMode::emulation
                                                                                       : VMVirtualizationMode::virtualization);

    std::vector<VirtualDisk> parsed;
    if (const VMConfigValue* drives = listAt(root, "Drive", "Drives")) {
        for (const VMConfigValue& drive : drives->elements()) {
            if (!drive.isDictionary())
                continue;
            // The first of the three keys that gives a string names the image. A drive with none
            // of them, such as an empty removable one, adds no disk.
            auto path = A::configString(key(&drive, "ImagePath"));
            if (!path)
                path = A::configString(key(&drive, "ImageName"));
            if (!path)
                path = A::configString(key(&drive, "Path"));
            if (path)
                parsed.push_back(resolveDiskReference(*path, machine, context));
        }
    }
    out.disks = mergeDisks(parsed, machine.disks);

    // Cleared before the lookup, so a configuration without a network list ends with no adapters
    // rather than the earlier ones.
    out.hardware.networkAdapters.clear();
    if (const VMConfigValue* networks = listAt(root, "Network", "Networks")) {
        const auto& elements = networks->elements();
        for (size_t i = 0; i < elements.size(); ++i) {
            const VMConfigValue& e = elements[i];
            if (!e.isDictionary())
                continue;
            VMNetworkAdapter adapter;
            // The id uses the position in the list, skipped entries included: a non-dictionary
            // followed by a dictionary yields only "utm-network-1".
            adapter.id = QStringLiteral("utm-network-") + QString::number(i);
            // An unrecognised mode is recorded as an authoritative unknown, whereas a missing one
            // leaves the default fact.
            if (auto mode = A::configString(key(&e, "Mode")))
                adapter.mode = utmFact(utmNetworkMode(*mode));
            adapter.model = utmFactIfGiven(A::configString(key(&e, "Hardware")));
            adapter.macAddress = utmFactIfGiven(A::configString(key(&e, "MACAddress")));
            out.hardware.networkAdapters.push_back(std::move(adapter));
        }
    }

    out.hardware.sharedFolders.clear();
    const VMConfigValue* directories = nullptr;
    // An empty "Directories" list still wins; "SharedDirectories" is asked only when the first is
    // missing or not a list.
    if (const VMConfigValue* d = key(dictionaryAt(root, "Sharing"), "Directories"); d && d->isList())
        directories = d;
    else if (const VMConfigValue* d2 = key(root, "SharedDirectories"); d2 && d2->isList())
        directories = d2;
    if (directories) {
        const auto& elements = directories->elements();
        for (size_t i = 0; i < elements.size(); ++i) {
            const VMConfigValue& e = elements[i];
            if (!e.isDictionary())
                continue;
            VMSharedFolder folder;
            folder.id = QStringLiteral("utm-share-") + QString::number(i);
            folder.name = utmFactIfGiven(A::configString(key(&e, "Name")));
            // A folder without a path is still listed, just without a host URL.
            if (auto path = A::configString(key(&e, "Path")))
                folder.hostURL = utmFact(QUrl::fromLocalFile(*path));
            out.hardware.sharedFolders.push_back(std::move(folder));
        }
    }

    auto uuid = A::configString(key(information, "UUID"));
    if (!uuid)
        uuid = A::configString(key(root, "UUID"));
    // The identity is derived from the machine passed in, not from the copy changed above.
    if (uuid)
        out.id = nativeIdentity(machine, *uuid);
    return out;
}

} // namespace drovenkel

/*
 * Fills in a machine from its key = value configuration. The file is located, read, decoded and
 * split into a map, and the values found are laid over a copy of the machine passed in. Single
 * facts missing from the file keep their incoming value, whereas network adapters, shared folders
 * and snapshots are rebuilt from nothing. A wrong provider, a missing configuration or unusable
 * text ends in a VMAdapterError; a hardware version that is too high returns early with two facts
 * marked unavailable.
 */
#include "analysis/vm/VMwareFusionAdapter.h"

#include "analysis/vm/VMXConfiguration.h"
#include "core/PathExtension.h"
#include "platform/PathNormalization.h"

#include <QStringDecoder>

namespace drovenkel {

namespace {

const VMFactSource kSource = VMFactSource::providerConfiguration;

template <typename T>
VMFact<T> fusionFact(T value)
{
    return VMFact<T>::authoritative(std::move(value), kSource);
}

// Returns a pointer into the map, valid while that entry exists, or null for an absent key. The
// key must be given in lower case, as parseVMXKeyValues folds the names.
const QString* find(const std::map<QString, QString>& map, const char* key)
{
    const auto it = map.find(QString::fromLatin1(key));
    return it == map.end() ? nullptr : &it->second;
}

// Unrecognized text gives unknown; the comparison ignores case.
VMNetworkMode fusionNetworkMode(const QString& text)
{
    const QString t = text.toLower();
    if (t == QLatin1String("bridged"))
        return VMNetworkMode::bridged;
    if (t == QLatin1String("hostonly") || t == QLatin1String("host-only"))
        return VMNetworkMode::hostOnly;
    if (t == QLatin1String("nat"))
        return VMNetworkMode::nat;
    return VMNetworkMode::unknown;
}

// Both key and value must fit: "scsi0:0.filename" with "Disk.vmdk" is a disk, while
// "ide1:0.filename" with "cd.iso" is not. Case is folded only for the tests, so the path comes
// back as written.
std::optional<QString> diskPath(const QString& key, const QString& value)
{
    const QString k = key.toLower();
    const bool slot = k.startsWith(QLatin1String("scsi")) || k.startsWith(QLatin1String("sata"))
                      || k.startsWith(QLatin1String("ide")) || k.startsWith(QLatin1String("nvme"));
    if (slot && k.endsWith(QLatin1String(".filename")) && value.toLower().endsWith(QLatin1String(".vmdk")))
        return value;
    return std::nullopt;
}

// Judged by the file extension alone, so a resource without storage or URL counts as no snapshot.
bool isSnapshotResource(const VMResource& r)
{
    if (!r.storage || !r.storage->url)
        return false;
    const QString ext = pathExtension(lastPathComponentOf(filePathOf(*r.storage->url))).toLower();
    return ext == QLatin1String("vmsn") || ext == QLatin1String("vmsd");
}

} // namespace

std::optional<QUrl> VMwareFusionAdapter::configurationURL(const VirtualMachine& machine) const
{
    return locateConfiguration(machine, {QStringLiteral("vmx")}, {});
}

VirtualMachine VMwareFusionAdapter::parse(const VirtualMachine& machine, const VMAdapterContext& context,
                                          const std::stop_token& stop) const
{
    if (machine.provider != m_provider)
        throw VMAdapterError::unsupportedProvider;
    const auto url = configurationURL(machine);
    if (!url)
        throw VMAdapterError::missingConfiguration;
    const QByteArray bytes = readConfiguration(*url, context, stop);

    // Stateless makes a sequence cut off at the end of the bytes an error instead of holding it
    // back for a next call. The decoding runs when the result is converted to QString, so
    // hasError() must be asked after that.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError())
        throw VMAdapterError::malformedConfiguration;
    const VMXKeyValues values = parseVMXKeyValues(text);
    if (values.empty())
        throw VMAdapterError::malformedConfiguration;

    VirtualMachine out = machine;
    out.provider = m_provider;
    // Version 99 is still read and 100 is not. In the second case the disks, hardware and id stay
    // as they came in. A version that is no decimal number does not stop the reading.
    if (const QString* version = find(values, "virtualhw.version")) {
        if (const auto v = decimalInteger(*version); v && *v > 99) {
            out.facts.operatingSystem = VMFact<QString>::unavailable(VMAvailabilityReason::unsupportedVersion);
            out.facts.architecture = VMFact<QString>::unavailable(VMAvailabilityReason::unsupportedVersion);
            return out;
        }
    }

    if (const QString* name = find(values, "displayname"))
        out.facts.displayName = fusionFact(*name);
    if (const QString* os = find(values, "guestos"))
        out.facts.operatingSystem = fusionFact(*os);
    // A count that is not a usable number leaves the incoming fact in place.
    if (const QString* cpus = find(values, "numvcpus"))
        if (const auto n = positive(decimalInteger(*cpus)))
            out.hardware.cpuCount = fusionFact(*n);
    if (const QString* memory = find(values, "memsize"))
        if (const auto bytes = mebibytes(decimalInteger(*memory)))
            out.hardware.memoryBytes = fusionFact(*bytes);
    // Any present value other than "efi" is taken as bios; without the key the incoming fact
    // stays.
    if (const QString* firmware = find(values, "firmware"))
        out.hardware.firmware = fusionFact(firmware->toLower() == QLatin1String("efi") ? VMFirmware::efi : VMFirmware::bios);

    // The map's key order fixes the order of the parsed disks, so moving lines around in the file
    // does not change it: "ide0:0.filename" comes before "scsi0:0.filename".
    std::vector<VirtualDisk> parsed;
    for (const auto& [key, value] : values) // sorted by key
        if (const auto path = diskPath(key, value))
            parsed.push_back(resolveDiskReference(*path, machine, context));
    out.disks = mergeDisks(parsed, machine.disks);

    // The copy carries the adapters of the incoming machine; without clearing, parsing an already
    // parsed machine would list them twice.
    out.hardware.networkAdapters.clear();
    for (const auto& [number, fields] : vmxIndexedGroups(QStringLiteral("ethernet"), values)) {
        VMNetworkAdapter adapter;
        // The id uses the number from the key, not the position: ethernet0 and ethernet2 give
        // "vmware-network-0" and "vmware-network-2", even with no ethernet1.
        adapter.id = QStringLiteral("vmware-network-") + QString::number(number);
        if (const QString* mode = find(fields, "connectiontype"))
            adapter.mode = fusionFact(fusionNetworkMode(*mode));
        if (const QString* model = find(fields, "virtualdev"))
            adapter.model = fusionFact(*model);
        // An explicit address wins; the generated one is used only when the "address" key is
        // absent.
        if (const QString* mac = find(fields, "address"))
            adapter.macAddress = fusionFact(*mac);
        else if (const QString* generated = find(fields, "generatedaddress"))
            adapter.macAddress = fusionFact(*generated);
        out.hardware.networkAdapters.push_back(std::move(adapter));
    }

    out.hardware.sharedFolders.clear();
    for (const auto& [number, fields] : vmxIndexedGroups(QStringLiteral("sharedfolder"), values)) {
        // An entry without a host path names no folder to share and is left out; a missing guest
        // name only leaves the name fact at its default.
        const QString* hostPath = find(fields, "hostpath");
        if (!hostPath)
            continue;
        VMSharedFolder folder;
        folder.id = QStringLiteral("vmware-share-") + QString::number(number);
        if (const QString* guest = find(fields, "guestname"))
            folder.name = fusionFact(*guest);
        folder.hostURL = fusionFact(QUrl::fromLocalFile(*hostPath));
        out.hardware.sharedFolders.push_back(std::move(folder));
    }

    // Snapshots come from the machine's resource files, not from the configuration text. Each
    // matching resource gives one snapshot that refers back to it, with name and creation time
    // left at their defaults.
    out.snapshots.clear();
    for (const VMResource& r : machine.resources) {
        if (!isSnapshotResource(r))
            continue;
        VMSnapshot snapshot;
        snapshot.id = stableVMIdentifier(VMProvider::vmwareFusion, QStringLiteral("snapshot:") + r.id);
        snapshot.resourceIDs = {r.id};
        out.snapshots.push_back(std::move(snapshot));
    }

    // "uuid.location" is consulted only when "uuid.bios" is absent. With neither, the machine
    // keeps its incoming id.
    const QString* nativeID = find(values, "uuid.bios");
    if (!nativeID)
        nativeID = find(values, "uuid.location");
    if (nativeID)
        out.id = nativeIdentity(out, *nativeID);
    return out;
}

} // namespace drovenkel

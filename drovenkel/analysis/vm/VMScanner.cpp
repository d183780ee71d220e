/*
 * Sorts the nodes of an already scanned tree into machines, loose disks and per-provider storage
 * sums. `scan` sets up a `Walk`, whose `run` visits nodes from an explicit stack and hands a
 * recognised machine folder to `classifyNode`, which walks that folder on its own. Bytes inside
 * provider folders gather in `aggregates`, and `finish` turns them into entries and sorts the
 * lists, so it must follow a completed `run`. A stop at any point discards what was collected.
 * Disks and resources take their ids from `nodeIdentityKey`.
 */
#include "analysis/vm/VMScanner.h"

#include "core/SaturatingMath.h"
#include "platform/PathNormalization.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <tuple>

namespace drovenkel {

namespace {

using namespace std::string_view_literals;

// Names are compared as lower-case ASCII: every name and extension the rules know is ASCII,
// and ASCII-only folding keeps lengths, so a cut made in the lower-cased text fits the original.
class LowerName {
public:
    // A name longer than the buffer leaves the size at 0, so it reads as empty and matches no
    // rule. The longest name in the rules, "com.canonical.multipass", has 23 bytes; a rule name
    // above 32 bytes could never match unless the buffer grows with it.
    explicit LowerName(std::string_view name)
    {
        if (name.size() > sizeof(m_buffer))
            return;
        for (size_t i = 0; i < name.size(); ++i) {
            const char c = name[i];
            m_buffer[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        }
        m_size = name.size();
    }
    // The view points into this object's own buffer, so it must not outlive it. Calls such as
    // `extensionOf(name).view() == "hdd"sv` are fine because the temporary lives to the end of the
    // full expression.
    std::string_view view() const { return {m_buffer, m_size}; }

private:
    char m_buffer[32];
    size_t m_size = 0;
};

// The part after the last dot (a leading or trailing dot gives none), lower-cased.
LowerName extensionOf(std::string_view name)
{
    // "Disk.001.VMDK" gives "vmdk", while ".docker" and "disk." give an empty view. An extension
    // that does not fit the `LowerName` buffer also reads as none.
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size())
        return LowerName({});
    return LowerName(name.substr(dot + 1));
}

bool isOneOf(std::string_view s, std::initializer_list<std::string_view> set)
{
    return std::find(set.begin(), set.end(), s) != set.end();
}

// "hdd" is left out on purpose of this test: such a folder is a disk, not a machine, and the walks
// check for it separately.
bool isBundleExtension(std::string_view e) { return isOneOf(e, {"pvm"sv, "utm"sv, "vmwarevm"sv}); }
bool isConfigurationExtension(std::string_view e) { return isOneOf(e, {"vbox"sv, "vmx"sv}); }
// These two extensions are also in the disk image list below; for loose files they count only from
// `minimumSmallImageBytes` upwards.
bool isSmallImageExtension(std::string_view e) { return isOneOf(e, {"img"sv, "raw"sv}); }
bool isDiskImageExtension(std::string_view e)
{
    return isOneOf(e, {"hdd"sv, "vmdk"sv, "vdi"sv, "vhd"sv, "vhdx"sv, "qcow2"sv, "raw"sv, "img"sv, "asif"sv});
}
// A cheap filter on the folder name that decides whether `providerRoot` is asked at all. It must
// hold the last component of each entry in `kMarkers`; a marker added there alone would never be
// tried by the walk.
bool isProviderContainerName(std::string_view lowerName)
{
    return isOneOf(lowerName, {"com.docker.docker"sv, "group.com.docker"sv, "group.com.utmapp.utm"sv,
                               "com.utmapp.utm"sv, "com.parallels"sv, "com.vmware.fusion"sv,
                               "com.canonical.multipass"sv, ".docker"sv, ".lima"sv});
}

// Matches the whole folder name, so "mycache" names no kind. `pathFolderKind` tests the same names
// within a path, and the two lists have to change together.
std::optional<VMResourceKind> folderNameKind(std::string_view lowerName)
{
    if (isOneOf(lowerName, {"cache"sv, "caches"sv}))
        return VMResourceKind::cache;
    if (isOneOf(lowerName, {"log"sv, "logs"sv}))
        return VMResourceKind::log;
    if (isOneOf(lowerName, {"tmp"sv, "temp"sv, "temporary"sv}))
        return VMResourceKind::temporary;
    return std::nullopt;
}

// The extension rows of the file resource kind.
VMResourceKind extensionKind(std::string_view e)
{
    if (isOneOf(e, {"vbox"sv, "vmx"sv, "plist"sv, "pvs"sv}))
        return VMResourceKind::configuration;
    if (isOneOf(e, {"vmsn"sv, "vmsd"sv, "pvi"sv}))
        return VMResourceKind::snapshot;
    if (e == "nvram"sv)
        return VMResourceKind::nvram;
    if (isOneOf(e, {"vmss"sv, "sav"sv}))
        return VMResourceKind::savedState;
    if (e == "vmem"sv)
        return VMResourceKind::memoryImage;
    if (e == "log"sv)
        return VMResourceKind::log;
    if (e == "iso"sv)
        return VMResourceKind::iso;
    return VMResourceKind::other;
}

// The folder rows of the file resource kind, over a lower-cased path.
std::optional<VMResourceKind> pathFolderKind(const QString& lowerPath)
{
    // The slashes on both sides make only whole folder names match: "/a/cache/x.txt" is cache,
    // "/a/cache.txt" is not. A path that ends in a folder needs a trailing slash for that folder
    // to count. Cache is tested before log and log before temporary, however the folders are
    // nested.
    const auto has = [&lowerPath](const char* s) { return lowerPath.contains(QLatin1String(s)); };
    if (has("/cache/") || has("/caches/"))
        return VMResourceKind::cache;
    if (has("/log/") || has("/logs/"))
        return VMResourceKind::log;
    if (has("/tmp/") || has("/temp/") || has("/temporary/"))
        return VMResourceKind::temporary;
    return std::nullopt;
}

std::string_view nameOf(const FSNode& node) { return node.nativeName(); }

VMFact<Date> modificationFact(const FSNode& node)
{
    return VMFact<Date>::derivedOrNotProvided(node.lastModified(), VMFactSource::fileSystemMetadata);
}

// The one key serves both the disk's id and its storage extent. The id is built with the unknown
// provider, so the same node gets the same id whether it is found inside a machine or loose.
VirtualDisk diskOf(const FSNode& node, const QString& scopeRootPath, VMStorageLocation location,
                   VMReferenceStatus status)
{
    const QString key = VMScanner::nodeIdentityKey(node, scopeRootPath);
    const QString extension = QString::fromLatin1(extensionOf(nameOf(node)).view());
    return VirtualDisk(stableVMIdentifier(VMProvider::unknown, QStringLiteral("disk:") + key), node.name(),
                       diskFormat(extension), location, status, VMFact<VMAllocationKind>(), std::nullopt,
                       VMStorageExtent(key, node.url(), std::nullopt, node.size()), modificationFact(node));
}

// The configuration file a bundle or configuration folder is recognised by, or none.
const FSNode* configurationChild(const FSNode& folder, std::string_view folderExtension)
{
    // Looks at direct children only and returns the first match in their order. The pointer still
    // belongs to the folder. In the quick test below, `| 0x20` turns 'X' (0x58) into 'x' (0x78),
    // so both cases pass; the extension check afterwards makes the real decision.
    for (const auto& child : folder.children()) {
        if (child->isDirectory())
            continue;
        const std::string_view name = nameOf(*child);
        // A folder without a bundle extension is recognised by a ".vbox" or ".vmx" file: most
        // folders hold neither, and a name that does not end in "x" needs no closer look.
        if (folderExtension.empty() && (name.empty() || (name.back() | 0x20) != 'x'))
            continue;
        // Here the full file name must match, since other plists may lie in the same folder.
        if (folderExtension == "utm"sv) {
            if (LowerName(name).view() == "config.plist"sv)
                return child.get();
            continue;
        }
        const LowerName ext = extensionOf(name);
        if (folderExtension == "pvm"sv) {
            if (ext.view() == "pvs"sv)
                return child.get();
        } else if (folderExtension == "vmwarevm"sv) {
            if (ext.view() == "vmx"sv)
                return child.get();
        } else if (isConfigurationExtension(ext.view())) {
            return child.get();
        }
    }
    return nullptr;
}

// The folder's extension decides before the configuration's, so a ".utm" folder stays UTM even if
// it was recognised by a ".vmx" file. A plain folder with a ".vmx" file is VMware Fusion with an
// unknown package format.
std::pair<VMProvider, VMPackageFormat> packageProvider(std::string_view packageExtension,
                                                       std::string_view configurationExtension)
{
    if (packageExtension == "utm"sv)
        return {VMProvider::utm, VMPackageFormat::utm};
    if (packageExtension == "pvm"sv)
        return {VMProvider::parallels, VMPackageFormat::pvm};
    if (packageExtension == "vmwarevm"sv)
        return {VMProvider::vmwareFusion, VMPackageFormat::vmwarevm};
    if (configurationExtension == "vbox"sv)
        return {VMProvider::virtualBox, VMPackageFormat::virtualBoxDirectory};
    if (configurationExtension == "vmx"sv)
        return {VMProvider::vmwareFusion, VMPackageFormat::unknown};
    return {VMProvider::unknown, VMPackageFormat::unknown};
}

// `text` has to be lower-case, because it is searched for in a lower-cased path, and starts with a
// slash so that it matches only at the start of a folder name.
struct Marker {
    QLatin1String text;
    VMProvider provider;
};

// Table order decides, not the position in the path: "/u/.lima/x/.docker" gives Docker Desktop,
// because that row comes before the Lima one.
const Marker kMarkers[] = {
    {QLatin1String("/library/containers/com.docker.docker"), VMProvider::dockerDesktop},
    {QLatin1String("/library/group containers/group.com.docker"), VMProvider::dockerDesktop},
    {QLatin1String("/library/group containers/group.com.utmapp.utm"), VMProvider::utm},
    {QLatin1String("/library/containers/com.utmapp.utm"), VMProvider::utm},
    {QLatin1String("/library/containers/com.parallels"), VMProvider::parallels},
    {QLatin1String("/library/containers/com.vmware.fusion"), VMProvider::vmwareFusion},
    {QLatin1String("/library/application support/com.canonical.multipass"), VMProvider::multipass},
    {QLatin1String("/.docker"), VMProvider::dockerDesktop},
    {QLatin1String("/.lima"), VMProvider::lima},
};

// Replaces one code unit by one, so an offset found in the result is valid in the original text.
// `QString::toLower` can change the length for some letters and would not do for `providerRoot`.
QString asciiLower(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            c = QChar(c.unicode() - 'A' + 'a');
    return out;
}

} // namespace

const QSet<QString>& VMScanner::packageExtensions()
{
    // Built on the first call and kept for the life of the program, so callers may hold on to the
    // reference.
    static const QSet<QString> set{QStringLiteral("pvm"), QStringLiteral("utm"), QStringLiteral("vmwarevm"),
                                   QStringLiteral("hdd")};
    return set;
}

VMResourceKind VMScanner::fileResourceKind(const QString& path)
{
    // A folder name beats the extension: "/vm/logs/a.vmx" is a log, not a configuration.
    if (const auto kind = pathFolderKind(path.toLower()))
        return *kind;
    // Without a slash `lastIndexOf` gives -1, so the cut starts at 0 and takes the whole text.
    const QString extension = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    // Held in a local because the string view passed on below points into its bytes.
    const QByteArray utf8 = extension.toUtf8();
    return extensionKind(extensionOf(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size()))).view());
}

std::optional<VMScanner::ProviderContext> VMScanner::providerRoot(const QString& folderPath)
{
    const QString path = standardizedPath(folderPath);
    const QString lower = asciiLower(path);
    for (const Marker& m : kMarkers) {
        const qsizetype at = lower.indexOf(m.text);
        if (at < 0)
            continue;
        const qsizetype end = at + m.text.size();
        // The marker must end at a folder boundary. For "/u/.docker/run" it is found at 2 and ends
        // at 10, where a slash follows, so the root is "/u/.docker"; "/u/.docker-old" has '-'
        // there and is passed over. The root is cut from `path`, which keeps its original case.
        if (end != lower.size() && lower.at(end) != QLatin1Char('/'))
            continue;
        return ProviderContext{m.provider, path.left(end)};
    }
    return std::nullopt;
}

std::optional<VMResourceKind> VMScanner::directoryResourceKind(const FSNode& node)
{
    if (!node.isDirectory())
        return std::nullopt;
    return folderNameKind(LowerName(nameOf(node)).view());
}

QString VMScanner::nodeIdentityKey(const FSNode& node, const QString& scopeRootPath)
{
    // A key from the document identifier does not contain the node's own path, so it stays the
    // same when that node moves below the same root. The root path is part of it, so equal
    // identifiers under different roots stay apart.
    if (const auto id = node.documentIdentifier())
        return QStringLiteral("document:") + scopeRootPath + QLatin1Char(':') + QString::number(*id);
    return QStringLiteral("path:") + standardizedPath(node.path());
}

// Works on `package` as given and does not check that it is a machine. A null `configuration` is
// allowed: the provider then rests on the folder's extension alone and the package records no
// configuration URL.
std::optional<VirtualMachine> VMScanner::classifyNode(const FSNode& package, const FSNode* configuration,
                                                      const QString& scopeRootPath, const std::stop_token& stop) const
{
    const LowerName packageExtension = extensionOf(nameOf(package));
    const LowerName configurationExtension = configuration ? extensionOf(nameOf(*configuration)) : LowerName({});
    const auto [provider, format] = packageProvider(packageExtension.view(), configurationExtension.view());
    const QString packagePath = standardizedPath(package.path());

    VirtualMachine machine;
    // The machine is identified by its path even when the folder has a document identifier, so
    // moving the folder gives it another id.
    machine.id = VMIdentity::providerKey(provider, QStringLiteral("path:") + packagePath);
    machine.provider = provider;
    machine.classification = VMClassification::userManaged;
    machine.package = VMPackage{package.url(), format,
                                configuration ? std::optional<QUrl>(configuration->url()) : std::nullopt};
    machine.facts.displayName = VMFact<QString>::structural(package.name(), VMFactSource::packageStructure);
    machine.facts.lastModified = modificationFact(package);

    std::vector<const FSNode*> stack;
    for (const auto& child : package.children())
        stack.push_back(child.get());
    // Sum of the sizes that already went to a disk or resource; the remainder is worked out from
    // it after the loop.
    qint64 counted = 0;
    qint64 taken = 0;
    while (!stack.empty()) {
        const FSNode* node = stack.back();
        stack.pop_back();
        // Looks at the stop request on each 1024th node taken and drops the half-filled machine.
        if (++taken % yieldInterval == 0 && stop.stop_requested())
            return std::nullopt;
        const std::string_view name = nameOf(*node);
        if (node->isDirectory()) {
            // A disk bundle counts as one disk with its folder size. Its children are not pushed,
            // otherwise their bytes would be counted a second time.
            if (node->size() >= 1 && extensionOf(name).view() == "hdd"sv) {
                machine.disks.push_back(
                    diskOf(*node, scopeRootPath, VMStorageLocation::internal, VMReferenceStatus::available));
                counted = saturatingAdd(counted, node->size());
                continue;
            }
            for (const auto& child : node->children())
                stack.push_back(child.get());
            continue;
        }
        if (node->size() < 1)
            continue;
        counted = saturatingAdd(counted, node->size());
        // Unlike for loose files, there is no minimum size here: a small "img" or "raw" file
        // inside a machine is still listed as a disk.
        if (isDiskImageExtension(extensionOf(name).view())) {
            machine.disks.push_back(
                diskOf(*node, scopeRootPath, VMStorageLocation::internal, VMReferenceStatus::available));
            continue;
        }
        const QString key = nodeIdentityKey(*node, scopeRootPath);
        const QUrl url = node->url();
        machine.resources.push_back(VMResource{stableVMIdentifier(VMProvider::unknown, QStringLiteral("resource:") + key),
                                               node->name(), fileResourceKind(filePathOf(url)),
                                               VMStorageExtent(key, url, std::nullopt, node->size())});
    }

    // Bytes the folder reports beyond its listed contents become one extra resource, so the parts
    // add up to the package. With a package of 1000 bytes, a disk of 600 and files of 300, the
    // residual is 100; zero or a negative difference adds nothing.
    const qint64 residual = saturatingSubtract(package.size(), counted);
    if (residual >= 1)
        machine.resources.push_back(VMResource{QStringLiteral("package-residual:") + machine.id.rawValue,
                                               package.name(), VMResourceKind::other,
                                               VMStorageExtent(QStringLiteral("package-residual:") + packagePath,
                                                               package.url(), std::nullopt, residual)});
    return machine;
}

// The state of one discovery walk.
struct VMScanner::Walk {
    struct Item {
        const FSNode* node;
        int context;  // index into `contexts`, -1 for none
        int kind;     // inherited VMResourceKind, -1 for none
    };
    using AggregateKey = std::tuple<QString, int, int>; // root path, provider, kind

    // Both references must outlive the walk, which holds because it is a local of `scan`.
    const VMScanner& scanner;
    const std::stop_token& stop;
    QString scopeRootPath;
    std::optional<VMResourceKind> aboveRootKind; // what folders above the root make of a file
    // Only ever appended to, so the indices kept in stack items stay valid when the vector
    // reallocates; pointers would not.
    std::vector<ProviderContext> contexts;
    std::map<AggregateKey, qint64> aggregates;
    VMInventory inventory;

    // `context` must be a valid index, not -1. The key holds the root path rather than the index,
    // so two contexts with the same root, provider and kind share one sum. Negative sizes add
    // nothing.
    void addToAggregate(int context, VMResourceKind kind, qint64 bytes)
    {
        const ProviderContext& c = contexts[static_cast<size_t>(context)];
        qint64& sum = aggregates[{c.rootPath, static_cast<int>(c.provider), static_cast<int>(kind)}];
        sum = saturatingAdd(sum, std::max<qint64>(bytes, 0));
    }

    // False means stopped, as `classifyNode` returns nothing in no other case; the caller has to
    // end the walk then.
    bool addMachine(const FSNode& folder, const FSNode& configuration)
    {
        auto machine = scanner.classifyNode(folder, &configuration, scopeRootPath, stop);
        if (!machine)
            return false;
        inventory.machines.push_back(std::move(*machine));
        return true;
    }

    // False when stopped.
    bool run(const FSNode& root)
    {
        // The root passes through the same rules as its descendants, so scanning a machine folder
        // directly gives that machine.
        std::vector<Item> stack{{&root, -1, -1}};
        qint64 taken = 0;
        while (!stack.empty()) {
            const Item item = stack.back();
            stack.pop_back();
            if (++taken % yieldInterval == 0 && stop.stop_requested())
                return false;
            const FSNode& node = *item.node;
            const std::string_view name = nameOf(node);
            if (node.isDirectory()) {
                const LowerName lowerName(name);
                int context = item.context;
                // The outermost provider folder wins: once a context is inherited, folders below
                // it are not tested again.
                if (context < 0 && isProviderContainerName(lowerName.view())) {
                    // The name alone is not enough. A folder called "com.docker.docker" outside
                    // "Library/Containers" yields no root and is walked as an ordinary folder.
                    if (auto found = providerRoot(node.path())) {
                        contexts.push_back(std::move(*found));
                        context = static_cast<int>(contexts.size()) - 1;
                    }
                }
                // The nearest named folder decides, so a file in "cache/logs" counts as log
                // although "cache" lies above it.
                const auto ownKind = folderNameKind(lowerName.view());
                const int kind = ownKind ? static_cast<int>(*ownKind) : item.kind;
                const LowerName extension = extensionOf(name);
                if (node.size() >= 1) {
                    if (isBundleExtension(extension.view())) {
                        // A bundle without its expected configuration is not dropped. It falls
                        // through to the plain folder test below, and if that finds nothing
                        // either, its children are walked like others.
                        if (const FSNode* configuration = configurationChild(node, extension.view())) {
                            if (!addMachine(node, *configuration))
                                return false;
                            // Nothing below a machine is pushed, so its disks do not turn up again
                            // as unassigned, nor its bytes in a provider's sums.
                            continue;
                        }
                    }
                    // Tested before the plain folder rule, so a disk bundle stays a disk even if
                    // it holds a ".vmx" file.
                    if (extension.view() == "hdd"sv) {
                        if (context < 0)
                            inventory.unassignedDisks.push_back(
                                diskOf(node, scopeRootPath, VMStorageLocation::unknown, VMReferenceStatus::unassigned));
                        else
                            addToAggregate(context, VMResourceKind::disk, node.size());
                        continue;
                    }
                    if (const FSNode* configuration = configurationChild(node, {})) {
                        if (!addMachine(node, *configuration))
                            return false;
                        continue;
                    }
                }
                for (const auto& child : node.children())
                    stack.push_back({child.get(), context, kind});
                continue;
            }
            if (node.size() < 1)
                continue;
            const LowerName extension = extensionOf(name);
            // Outside provider folders only disk images matter. A 500'000-byte "img" is skipped,
            // one of exactly 1'048'576 bytes is kept, and a "vmdk" counts from 1 byte.
            if (item.context < 0) {
                if (isDiskImageExtension(extension.view())
                    && !(isSmallImageExtension(extension.view()) && node.size() < minimumSmallImageBytes))
                    inventory.unassignedDisks.push_back(
                        diskOf(node, scopeRootPath, VMStorageLocation::unknown, VMReferenceStatus::unassigned));
                continue;
            }
            // No folder in the walk named the kind, so only folders above the root can.
            const VMResourceKind kind = item.kind >= 0 ? static_cast<VMResourceKind>(item.kind)
                                                       : aboveRootKind.value_or(extensionKind(extension.view()));
            addToAggregate(item.context, kind, node.size());
        }
        return true;
    }

    void finish()
    {
        for (const auto& [key, bytes] : aggregates) {
            const auto& [rootPath, providerValue, kindValue] = key;
            const auto provider = static_cast<VMProvider>(providerValue);
            const auto kind = static_cast<VMResourceKind>(kindValue);
            // The same text feeds the id and the extent's key. Provider, kind and root path
            // together are the aggregate's key, so no two entries share an identity.
            const QString identity = QStringLiteral("provider:") + rawValue(provider) + QLatin1Char(':')
                                     + rawValue(kind) + QLatin1Char(':') + rootPath;
            inventory.providerStorage.push_back(
                VMProviderStorage{stableVMIdentifier(provider, identity), provider, kind,
                                  VMStorageExtent(identity, QUrl::fromLocalFile(rootPath), std::nullopt, bytes)});
        }
        // A missing extent or size counts as 0, which puts such disks last.
        const auto extentSize = [](const std::optional<VMStorageExtent>& s) {
            return s && s->allocatedSize ? *s->allocatedSize : 0;
        };
        // Each size is computed once and kept beside its machine, so the sort does not call
        // `allocatedSize` for every comparison.
        std::vector<std::pair<qint64, VirtualMachine>> machines;
        machines.reserve(inventory.machines.size());
        // `std::move` is only a cast here; the machine is moved inside `emplace_back`, after
        // `allocatedSize` has returned.
        for (auto& m : inventory.machines)
            machines.emplace_back(m.allocatedSize(), std::move(m));
        // Largest first; being stable, the sort leaves machines of equal size in the order the
        // walk found them.
        std::stable_sort(machines.begin(), machines.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        // Removes the moved-from machines before the sorted ones are put back.
        inventory.machines.clear();
        for (auto& [size, m] : machines)
            inventory.machines.push_back(std::move(m));
        std::stable_sort(inventory.unassignedDisks.begin(), inventory.unassignedDisks.end(),
                         [&](const VirtualDisk& a, const VirtualDisk& b) {
                             return extentSize(a.storage) > extentSize(b.storage);
                         });
        // Equal sizes break by id, so the order does not depend on the table's.
        std::sort(inventory.providerStorage.begin(), inventory.providerStorage.end(),
                  [&](const VMProviderStorage& a, const VMProviderStorage& b) {
                      const qint64 sa = a.storage.allocatedSize.value_or(0);
                      const qint64 sb = b.storage.allocatedSize.value_or(0);
                      return sa != sb ? sa > sb : a.id < b.id;
                  });
    }
};

VMInventory VMScanner::scan(const FSNodePtr& tree, const std::stop_token& stop) const
{
    if (stop.stop_requested() || !tree)
        return VMInventory::empty();
    // The values are matched to the fields of `Walk` by position, so a field inserted there shifts
    // this list.
    Walk walk{*this, stop, standardizedPath(tree->path()), {}, {}, {}, {}};
    // The added slash lets the root folder's own name match too: "/u/logs" becomes "/u/logs/" and
    // contains "/logs/".
    walk.aboveRootKind = pathFolderKind(walk.scopeRootPath.toLower() + QLatin1Char('/'));
    // The second check catches a stop that arrived after the last interval check in `run`; a tree
    // of fewer than 1024 nodes never reaches one.
    if (!walk.run(*tree) || stop.stop_requested())
        return VMInventory::empty();
    walk.finish();
    // A member of a local is not moved implicitly on return, so without `std::move` the whole
    // inventory would be copied.
    return std::move(walk.inventory);
}

} // namespace drovenkel

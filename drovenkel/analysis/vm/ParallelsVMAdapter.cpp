/*
 * Reads a machine's XML configuration into facts, hardware, disks, shared folders and snapshots on
 * a copy of the machine. Parsing locates and loads the file, stops early for a schema number above
 * its limit, and otherwise sends all its lookups through one Searcher, whose visit count runs on
 * from one lookup to the next. Elements are found by name at any depth below a starting node, so a
 * lookup is narrowed by starting it at the element concerned. Disks are merged with those already
 * known, whereas adapters, shared folders and snapshots are replaced.
 */
#include "analysis/vm/ParallelsVMAdapter.h"

#include "analysis/vm/VMXMLDocument.h"

#include <cstring>
#include <initializer_list>
#include <type_traits>

namespace drovenkel {

namespace {

template <typename T>
VMFact<T> parallelsFact(T value)
{
    return VMFact<T>::structural(std::move(value), VMFactSource::providerConfiguration);
}

template <typename T>
VMFact<T> parallelsFactIfGiven(const std::optional<T>& value)
{
    // An absent value gives a default-constructed fact rather than a structural one holding empty
    // text.
    return value ? parallelsFact(*value) : VMFact<T>();
}

// The element's own character data (CDATA sections not included), trimmed.
QString directText(const pugi::xml_node element)
{
    // Text split by child elements is joined, and the children's own text is left out: a<x>b</x>c
    // gives ac.
    QString text;
    for (const pugi::xml_node child : element.children())
        if (child.type() == pugi::node_pcdata)
            text += QString::fromUtf8(child.value());
    return text.trimmed();
}

bool nameIn(const pugi::xml_node element, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (std::strcmp(element.name(), n) == 0)
            return true;
    return false;
}

// Depth-first search by element name under a shared budget. One object serves a whole parse, so
// many small lookups and one huge tree are limited alike.
class Searcher {
public:
    enum class Visit { descend, skip, stop };

    // Visits elements from `start` on in the search order until `visit` returns true (or
    // Visit::stop); Visit::skip passes over the element's children.
    template <typename Visitor>
    void walk(const pugi::xml_node start, Visitor visit)
    {
        // An explicit stack instead of recursion, so deeply nested elements cannot exhaust the
        // call stack.
        std::vector<pugi::xml_node> pending{start};
        while (!pending.empty()) {
            const pugi::xml_node element = pending.back();
            pending.pop_back();
            // Counted before the visitor runs and never reset: two fruitless searches over ten
            // elements spend twenty visits. Exactly searchBudget visits are allowed; the next one
            // throws and ends the parse.
            if (++m_visits > ParallelsVMAdapter::searchBudget)
                throw VMAdapterError::malformedConfiguration;
            const auto outcome = visit(element);
            // The const belongs to the comparison because outcome is declared const. Without it a
            // bool result would fall into the Visit branch and not compile.
            if constexpr (std::is_same_v<decltype(outcome), const bool>) {
                if (outcome)
                    return;
            } else {
                if (outcome == Visit::stop)
                    return;
                if (outcome == Visit::skip)
                    continue;
            }
            // Children are pushed in file order and popped from the end, so the last child is
            // visited first, with everything below it: a root holding A and then B is walked as
            // root, B, A.
            for (const pugi::xml_node child : element.children())
                if (child.type() == pugi::node_element)
                    pending.push_back(child);
        }
    }

    pugi::xml_node firstElement(const char* name, const pugi::xml_node from)
    {
        // Stays a null handle when nothing matches, which tests as false in the caller's
        // condition.
        pugi::xml_node found;
        walk(from, [&](const pugi::xml_node e) {
            if (std::strcmp(e.name(), name) != 0)
                return false;
            found = e;
            return true;
        });
        return found;
    }

    // The names have equal rank: the element the walk reaches first wins, whatever its place in
    // the list. Elements without text are passed over, and the search goes on below them.
    std::optional<QString> firstText(std::initializer_list<const char*> names, const pugi::xml_node from)
    {
        std::optional<QString> found;
        walk(from, [&](const pugi::xml_node e) {
            if (!nameIn(e, names))
                return false;
            QString text = directText(e);
            if (text.isEmpty())
                return false;
            found = std::move(text);
            return true;
        });
        return found;
    }

    // The machine's own name or identity: the identification element where there is one, else
    // the generic element outside the parts that carry names and identities of their own
    // (snapshots, shared folders, network adapters), so that adding a snapshot changes neither.
    std::optional<QString> identification(const char* own, const char* generic, const pugi::xml_node root)
    {
        // This first pass covers the whole tree, skipping nothing; the exclusions apply only to
        // the generic name.
        if (auto found = firstText({own}, root))
            return found;
        std::optional<QString> found;
        walk(root, [&](const pugi::xml_node e) {
            if (nameIn(e, {"Snapshot", "Snapshots", "SharedFolder", "SharedFolders", "NetworkAdapter"}))
                return Visit::skip;
            if (std::strcmp(e.name(), generic) != 0)
                return Visit::descend;
            QString text = directText(e);
            if (text.isEmpty())
                return Visit::descend;
            found = std::move(text);
            return Visit::stop;
        });
        return found;
    }

    std::vector<pugi::xml_node> allElements(const char* name, const pugi::xml_node from)
    {
        std::vector<pugi::xml_node> out;
        // Returning false keeps the walk going below a match too, so elements nested in one of the
        // same name are also collected, in the order of the walk.
        walk(from, [&](const pugi::xml_node e) {
            if (std::strcmp(e.name(), name) == 0)
                out.push_back(e);
            return false;
        });
        return out;
    }

private:
    qint64 m_visits = 0;
};

VMNetworkMode parallelsNetworkMode(const QString& text)
{
    // Lower-casing lets "Bridged" match "bridged". A number or word outside these lists, such as
    // "0", becomes unknown.
    const QString t = text.toLower();
    if (t == QLatin1String("1") || t == QLatin1String("shared") || t == QLatin1String("nat"))
        return VMNetworkMode::shared;
    if (t == QLatin1String("2") || t == QLatin1String("bridged"))
        return VMNetworkMode::bridged;
    if (t == QLatin1String("3") || t == QLatin1String("host-only") || t == QLatin1String("hostonly"))
        return VMNetworkMode::hostOnly;
    return VMNetworkMode::unknown;
}

} // namespace

std::optional<QUrl> ParallelsVMAdapter::configurationURL(const VirtualMachine& machine) const
{
    return locateConfiguration(machine, {QStringLiteral("pvs")}, {});
}

VirtualMachine ParallelsVMAdapter::parse(const VirtualMachine& machine, const VMAdapterContext& context,
                                         const std::stop_token& stop) const
{
    if (machine.provider != m_provider)
        throw VMAdapterError::unsupportedProvider;
    const auto url = configurationURL(machine);
    if (!url)
        throw VMAdapterError::missingConfiguration;
    // The nodes used below are only handles into this document, so it has to live until the parse
    // is over.
    const auto xml = parseConfigurationXML(readConfiguration(*url, context, stop));
    const pugi::xml_node root = xml->document_element();

    VirtualMachine out = machine;
    out.provider = m_provider;
    if (const pugi::xml_attribute schema = root.attribute("schemaVersion")) {
        // 99 is still parsed and 100 is not. An attribute that is missing or not a decimal number
        // does not stop the parse. On the early return, everything except these two facts stays as
        // the machine had it, including its id.
        if (const auto v = decimalInteger(QString::fromUtf8(schema.value())); v && *v > 99) {
            out.facts.operatingSystem = VMFact<QString>::unavailable(VMAvailabilityReason::unsupportedVersion);
            out.facts.architecture = VMFact<QString>::unavailable(VMAvailabilityReason::unsupportedVersion);
            return out;
        }
    }

    Searcher search;
    if (auto t = search.identification("VmName", "Name", root))
        out.facts.displayName = parallelsFact(*t);
    if (auto t = search.firstText({"OsType", "GuestOS", "OsName"}, root))
        out.facts.operatingSystem = parallelsFact(*t);
    if (auto t = search.firstText({"OsVersion", "GuestOSVersion"}, root))
        out.facts.operatingSystemVersion = parallelsFact(*t);
    if (auto t = search.firstText({"Architecture", "CpuMode"}, root))
        out.facts.architecture = parallelsFact(*t);
    // The count is looked up only inside the Cpu element found, as Number and Count are too
    // general to search for from the root.
    if (const pugi::xml_node cpu = search.firstElement("Cpu", root))
        if (const auto t = search.firstText({"Number", "Count"}, cpu))
            if (const auto n = positive(decimalInteger(*t)))
                out.hardware.cpuCount = parallelsFact(*n);
    if (const pugi::xml_node memory = search.firstElement("Memory", root))
        if (const auto t = search.firstText({"RAM", "Size"}, memory))
            if (const auto bytes = mebibytes(decimalInteger(*t)))
                out.hardware.memoryBytes = parallelsFact(*bytes);

    std::vector<VirtualDisk> parsed;
    // A HardDisk element without a path adds nothing to the parsed list.
    for (const pugi::xml_node disk : search.allElements("HardDisk", root))
        if (const auto path = search.firstText({"SystemName", "Path"}, disk))
            parsed.push_back(resolveDiskReference(*path, machine, context));
    out.disks = mergeDisks(parsed, machine.disks);

    // The copy may already carry adapters, and without clearing them a repeated parse would append
    // the same ones again.
    out.hardware.networkAdapters.clear();
    qint64 index = 0;
    for (const pugi::xml_node e : search.allElements("NetworkAdapter", root)) {
        VMNetworkAdapter adapter;
        // Numbers follow the order of the walk, so of two sibling adapters the later one in the
        // file gets parallels-network-0.
        adapter.id = QStringLiteral("parallels-network-") + QString::number(index++);
        const auto mode = search.firstText({"EmulatedType", "Mode"}, e);
        // A mode that is given but not recognised becomes a fact holding unknown; a missing one
        // leaves a default fact.
        adapter.mode = mode ? parallelsFact(parallelsNetworkMode(*mode)) : VMFact<VMNetworkMode>();
        adapter.model = parallelsFactIfGiven(search.firstText({"AdapterType"}, e));
        adapter.macAddress = parallelsFactIfGiven(search.firstText({"MacAddress"}, e));
        out.hardware.networkAdapters.push_back(std::move(adapter));
    }

    out.hardware.sharedFolders.clear();
    // The counter is shared by the three lists and starts again at 0 for each.
    index = 0;
    for (const pugi::xml_node e : search.allElements("SharedFolder", root)) {
        VMSharedFolder folder;
        folder.id = QStringLiteral("parallels-share-") + QString::number(index++);
        folder.name = parallelsFactIfGiven(search.firstText({"Name", "UserFriendlyName"}, e));
        if (const auto path = search.firstText({"Path", "SystemName"}, e))
            folder.hostURL = parallelsFact(QUrl::fromLocalFile(*path));
        out.hardware.sharedFolders.push_back(std::move(folder));
    }

    out.snapshots.clear();
    index = 0;
    for (const pugi::xml_node e : search.allElements("Snapshot", root)) {
        // The position advances for every snapshot, even one with an identifier of its own, so a
        // second snapshot without one gets parallels-snapshot-1.
        const QString position = QString::number(index++);
        const QString key = search.firstText({"Guid", "Uuid", "ID"}, e).value_or(QStringLiteral("parallels-snapshot-") + position);
        VMSnapshot snapshot;
        snapshot.id = stableVMIdentifier(VMProvider::parallels, QStringLiteral("snapshot:") + key);
        snapshot.name = parallelsFactIfGiven(search.firstText({"Name", "Title"}, e));
        out.snapshots.push_back(std::move(snapshot));
    }

    // Until here the copy still has the id it came with, and that copy is what nativeIdentity
    // receives. Without a uuid the id stays.
    if (const auto uuid = search.identification("VmUuid", "Uuid", root))
        out.id = nativeIdentity(out, *uuid);
    return out;
}

} // namespace drovenkel

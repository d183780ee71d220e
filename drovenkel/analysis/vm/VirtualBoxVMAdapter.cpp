/*
 * Fills in a machine from its XML settings file in two steps. parseDocument first flattens the
 * tree into a Document of plain strings; parse then checks the version and lays those strings over
 * a copy of the machine passed in. Values missing from the file keep what the copy holds, and
 * network adapters, shared folders and snapshots are not touched. Element and attribute names are
 * compared in lower case.
 */
#include "analysis/vm/VirtualBoxVMAdapter.h"

#include "analysis/vm/VMXMLDocument.h"

namespace drovenkel {

namespace {

template <typename T>
VMFact<T> virtualBoxFact(T value)
{
    return VMFact<T>::structural(std::move(value), VMFactSource::providerConfiguration);
}

} // namespace

// Only the part before the first dot counts: "1.19-x" is supported and "2.0" is not. An absent
// version passes, while one that is empty or does not start with a number is refused.
bool VirtualBoxVMAdapter::Document::isSupportedVersion() const
{
    if (!version)
        return true;
    const auto parts = version->split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return false;
    const auto major = decimalInteger(parts.front());
    return major && *major < 2;
}

VirtualBoxVMAdapter::Document VirtualBoxVMAdapter::parseDocument(const QByteArray& bytes)
{
    const auto xml = parseConfigurationXML(bytes);
    Document doc;
    // Start elements in document order: pre-order, children first to last.
    std::vector<pugi::xml_node> stack{xml->document_element()};
    // The element on top of the stack is handled next. Order matters, because later elements
    // overwrite values of earlier ones and the media list keeps the order of discovery.
    while (!stack.empty()) {
        const pugi::xml_node element = stack.back();
        stack.pop_back();
        std::vector<pugi::xml_node> children;
        for (const pugi::xml_node child : element.children())
            if (child.type() == pugi::node_element)
                children.push_back(child);
        // Pushed in reverse so that the first child ends up on top: for children A and B the stack
        // gets B, then A, and A's whole subtree is handled before B.
        stack.insert(stack.end(), children.rbegin(), children.rend());

        std::map<QString, QString> attributes; // lower-cased names; of two that fold alike the later wins
        for (const pugi::xml_attribute a : element.attributes())
            attributes[QString::fromUtf8(a.name()).toLower()] = QString::fromUtf8(a.value());
        const auto attribute = [&attributes](const char* name) -> std::optional<QString> {
            const auto it = attributes.find(QString::fromLatin1(name));
            return it == attributes.end() ? std::nullopt : std::optional<QString>(it->second);
        };
        const QString name = QString::fromUtf8(element.name()).toLower();
        if (name == QLatin1String("virtualbox")) {
            doc.version = attribute("version");
        } else if (name == QLatin1String("machine")) {
            // A repeated machine element replaces only the attributes it carries; the others keep
            // their earlier value.
            for (const char* key : {"uuid", "name", "ostype"})
                if (const auto v = attribute(key))
                    doc.machine[QString::fromLatin1(key)] = *v;
        } else if (name == QLatin1String("cpu")) {
            // Unlike the machine attributes, the last cpu element decides alone: one without a
            // count removes a count found before.
            if (const auto v = attribute("count"))
                doc.machine[QStringLiteral("cpus")] = *v;
            else
                doc.machine.erase(QStringLiteral("cpus"));
        } else if (name == QLatin1String("memory")) {
            // "ramsize" takes precedence over "size". As with cpu, a later memory element with
            // neither removes the earlier value.
            auto v = attribute("ramsize");
            if (!v)
                v = attribute("size");
            if (v)
                doc.machine[QStringLiteral("memory")] = *v;
            else
                doc.machine.erase(QStringLiteral("memory"));
        } else if (name == QLatin1String("harddisk") || name == QLatin1String("image")) {
            // Elements at any depth are collected, and those without a location are passed over
            // because there is nothing to resolve.
            if (const auto v = attribute("location"))
                doc.media.push_back(*v);
        }
    }
    return doc;
}

std::optional<QUrl> VirtualBoxVMAdapter::configurationURL(const VirtualMachine& machine) const
{
    return locateConfiguration(machine, {QStringLiteral("vbox")}, {});
}

VirtualMachine VirtualBoxVMAdapter::parse(const VirtualMachine& machine, const VMAdapterContext& context,
                                          const std::stop_token& stop) const
{
    if (machine.provider != m_provider)
        throw VMAdapterError::unsupportedProvider;
    const auto url = configurationURL(machine);
    if (!url)
        throw VMAdapterError::missingConfiguration;
    // The Document owns its strings, so neither the bytes nor the XML tree is needed after this
    // line. A malformed file throws here, before any result is built.
    const Document doc = parseDocument(readConfiguration(*url, context, stop));

    VirtualMachine out = machine;
    out.provider = m_provider;
    // For an unsupported version nothing else from the file is applied, so disks, hardware and id
    // remain those of the incoming machine.
    if (!doc.isSupportedVersion()) {
        out.facts.operatingSystem = VMFact<QString>::unavailable(VMAvailabilityReason::unsupportedVersion);
        out.facts.architecture = VMFact<QString>::unavailable(VMAvailabilityReason::unsupportedVersion);
        return out;
    }
    // The pointers lead into doc.machine, which stays unchanged until the end of the function;
    // null means the file did not state the value.
    const auto value = [&doc](const char* key) -> const QString* {
        const auto it = doc.machine.find(QString::fromLatin1(key));
        return it == doc.machine.end() ? nullptr : &it->second;
    };
    if (const QString* name = value("name"))
        out.facts.displayName = virtualBoxFact(*name);
    if (const QString* os = value("ostype"))
        out.facts.operatingSystem = virtualBoxFact(*os);
    if (const QString* cpus = value("cpus"))
        if (const auto n = positive(decimalInteger(*cpus)))
            out.hardware.cpuCount = virtualBoxFact(*n);
    // Text that gives no usable size leaves the incoming memory fact as it was.
    if (const QString* memory = value("memory"))
        if (const auto bytes = mebibytes(decimalInteger(*memory)))
            out.hardware.memoryBytes = virtualBoxFact(*bytes);

    std::vector<VirtualDisk> parsed;
    parsed.reserve(doc.media.size());
    for (const QString& location : doc.media)
        parsed.push_back(resolveDiskReference(location, machine, context));
    // Merged with the disks the machine had before, not used as a plain replacement for them.
    out.disks = mergeDisks(parsed, machine.disks);

    // The id is replaced last, so nativeIdentity is given the filled-in machine still carrying its
    // incoming id.
    if (const QString* uuid = value("uuid"))
        out.id = nativeIdentity(out, *uuid);
    return out;
}

} // namespace drovenkel

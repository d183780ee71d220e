/*
 * Turns a managed provider's descriptor into facts on a copy of the machine handed in, so the
 * caller's own machine stays as it was. Parsing checks the provider, locates the descriptor, reads
 * its bytes and brings whichever format they hold into one dictionary form, from which all later
 * lookups are made. The descriptor has to name this adapter's provider before any value is taken
 * from it. A name, system, processor or memory value that it does not give leaves what the machine
 * already carried, while the checks on the file throw a VMAdapterError.
 */
#include "analysis/vm/ManagedVMAdapter.h"

#include "analysis/vm/VMXConfiguration.h"
#include "core/PathExtension.h"
#include "platform/PathNormalization.h"

#include <QStringDecoder>
#include <algorithm>

namespace drovenkel {

namespace {

template <typename T>
VMFact<T> managedFact(T value)
{
    return VMFact<T>::structural(std::move(value), VMFactSource::providerConfiguration);
}

// The first of the keys that gives a non-empty text.
std::optional<QString> firstText(const VMConfigValue& d, std::initializer_list<const char*> keys)
{
    // The order of the keys is their rank: with {"os", "guestOS"}, guestOS is looked at only when
    // os yields no text.
    for (const char* key : keys)
        if (auto text = VMProviderAdapter::configString(d.member(QString::fromLatin1(key))))
            return text;
    return std::nullopt;
}

bool isQuoteMark(QChar c) { return c == QLatin1Char('"') || c == QLatin1Char('\''); }

} // namespace

ManagedVMAdapter::ManagedVMAdapter(VMProvider provider) : m_provider(provider)
{
    // Qt drops this assertion from release builds, so callers have to keep to these four providers
    // themselves.
    Q_ASSERT(provider == VMProvider::multipass || provider == VMProvider::lima || provider == VMProvider::dockerDesktop
             || provider == VMProvider::appleVirtualization);
}

std::map<QString, QString> ManagedVMAdapter::keyValueDictionary(QStringView text)
{
    std::map<QString, QString> out;
    for (QStringView line : configurationLines(text)) {
        // Trimming also drops indentation, so a nested key lands beside the top-level ones and
        // replaces an earlier key of the same name.
        line = line.trimmed();
        if (line.isEmpty() || line.front() == QLatin1Char('#'))
            continue;
        // Only the first colon splits the line: disk: a:b.img gives the key disk and the value
        // a:b.img.
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        const QStringView key = line.left(colon).trimmed();
        QStringView value = line.mid(colon + 1).trimmed();
        // Marks are stripped one at a time from each end, not in pairs, so nested quoting such as
        // "'dev'" comes out as dev.
        while (!value.isEmpty() && isQuoteMark(value.front()))
            value = value.mid(1);
        while (!value.isEmpty() && isQuoteMark(value.back()))
            value.chop(1);
        // An empty value is not stored, so a line "name:" after "name: dev" leaves dev in place.
        if (!key.isEmpty() && !value.isEmpty())
            out[key.toString()] = value.toString();
    }
    return out;
}

VMConfigValue ManagedVMAdapter::descriptorDictionary(const QByteArray& bytes, const QString& extension)
{
    // A plist that gives no dictionary is not refused yet; its bytes still get the JSON attempt
    // below.
    if (extension == QLatin1String("plist"))
        if (auto d = propertyListDictionary(bytes))
            return std::move(*d);
    // This comes before the key-value reading because JSON text in a .yaml file would otherwise be
    // cut apart at its colons.
    if (auto d = jsonObject(bytes))
        return std::move(*d);
    if (extension == QLatin1String("yaml") || extension == QLatin1String("yml")) {
        // Stateless makes a character cut off at the end of the bytes an error. The decoding
        // itself happens on conversion to QString, so hasError means something only after the next
        // line.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8.decode(bytes);
        if (utf8.hasError())
            throw VMAdapterError::malformedConfiguration;
        // Every value becomes text here, so this form never supplies a list under "disks"; its
        // disk can only come from the single "disk" key.
        std::vector<std::pair<QString, VMConfigValue>> entries;
        for (auto& [k, v] : keyValueDictionary(text))
            entries.emplace_back(k, VMConfigValue::text(v));
        return VMConfigValue::dictionary(std::move(entries));
    }
    throw VMAdapterError::malformedConfiguration;
}

std::optional<QUrl> ManagedVMAdapter::configurationURL(const VirtualMachine& machine) const
{
    if (m_provider == VMProvider::lima)
        return locateConfiguration(machine, {QStringLiteral("yaml"), QStringLiteral("yml")},
                                   {QStringLiteral("lima.yaml"), QStringLiteral("lima.yml")});
    return locateConfiguration(machine, {QStringLiteral("json"), QStringLiteral("plist")}, {});
}

VirtualMachine ManagedVMAdapter::parse(const VirtualMachine& machine, const VMAdapterContext& context,
                                       const std::stop_token& stop) const
{
    if (machine.provider != m_provider)
        throw VMAdapterError::unsupportedProvider;
    const auto url = configurationURL(machine);
    if (!url)
        throw VMAdapterError::missingConfiguration;
    const QByteArray bytes = readConfiguration(*url, context, stop);
    const VMConfigValue d =
        descriptorDictionary(bytes, pathExtension(lastPathComponentOf(filePathOf(*url))).toLower());

    // A descriptor without a provider fails as well, since an empty optional is unequal to any
    // text.
    if (configString(d.member(QStringLiteral("provider"))) != rawValue(m_provider))
        throw VMAdapterError::malformedConfiguration;
    if (m_provider == VMProvider::appleVirtualization
        && configString(d.member(QStringLiteral("schema"))) != QLatin1String(virtualizationSchema))
        throw VMAdapterError::malformedConfiguration;

    VirtualMachine out = machine;
    if (auto t = firstText(d, {"name"}))
        out.facts.displayName = managedFact(*t);
    if (auto t = firstText(d, {"os", "guestOS"}))
        out.facts.operatingSystem = managedFact(*t);
    if (auto t = firstText(d, {"osVersion", "guestOSVersion"}))
        out.facts.operatingSystemVersion = managedFact(*t);
    if (auto t = firstText(d, {"architecture", "arch"}))
        out.facts.architecture = managedFact(*t);
    // "cpus" only stands in when "cpuCount" is absent, not when it is unreadable.
    const VMConfigValue* cpus = d.member(QStringLiteral("cpuCount"));
    if (!cpus)
        cpus = d.member(QStringLiteral("cpus"));
    if (const auto n = positive(configInt(cpus)))
        out.hardware.cpuCount = managedFact(*n);
    if (const auto bytesOfMemory = positive(configInt(d.member(QStringLiteral("memoryBytes")))))
        out.hardware.memoryBytes = managedFact(*bytesOfMemory);
    out.hardware.mode = managedFact(VMVirtualizationMode::virtualization);

    std::vector<QString> paths;
    const VMConfigValue* disks = d.member(QStringLiteral("disks"));
    // One element that is not text rules out the whole list: ["a.img", 5] falls back to "disk". An
    // empty list passes the test, so it yields no paths and "disk" is not read.
    const bool diskList = disks && disks->isList()
                          && std::all_of(disks->elements().begin(), disks->elements().end(),
                                         [](const VMConfigValue& e) { return e.type() == VMConfigValue::Type::text; });
    if (diskList) {
        for (const auto& e : disks->elements())
            paths.push_back(e.textValue());
    } else if (auto single = configString(d.member(QStringLiteral("disk")))) {
        paths.push_back(*single);
    }
    std::vector<VirtualDisk> parsed;
    for (const QString& path : paths)
        parsed.push_back(resolveDiskReference(path, machine, context));
    out.disks = mergeDisks(parsed, machine.disks);

    // The identity is built from the machine as handed in, not from the partly filled copy.
    if (auto id = firstText(d, {"id", "uuid", "machineIdentifier"}))
        out.id = nativeIdentity(machine, *id);
    return out;
}

} // namespace drovenkel

/*
 * Gives provider adapters their shared steps for enriching a machine from its configuration file.
 * An adapter can locate the file, read it within the scope and size limits, parse it into a
 * VMConfigValue, and convert single values with the config helpers. Disk paths found there are
 * matched to the machine's known disks or turned into placeholder records, and mergeDisks joins
 * the result with the disks already recorded. Reading reports failure by throwing VMAdapterError;
 * parsing and conversion return nothing instead.
 */
#include "analysis/vm/VMProviderAdapter.h"

#include "core/PathExtension.h"
#include "core/SaturatingMath.h"
#include "platform/CappedFileReader.h"
#include "platform/CappedJsonReader.h"
#include "platform/PropertyListReader.h"
#include "platform/PathNormalization.h"

#include <QFile>
#include <cmath>
#include <limits>

namespace drovenkel {

// A limit of zero or less becomes 1, and one above largestConfigurationBytes is cut to it, so a
// file that passes the read limit also fits the byte limit given to the parsers.
VMAdapterContext::VMAdapterContext(QUrl scopeRoot_, qint64 maximumConfigurationBytes_)
    : scopeRoot(std::move(scopeRoot_)),
      maximumConfigurationBytes(std::clamp<qint64>(maximumConfigurationBytes_, 1, largestConfigurationBytes))
{
}

namespace {

QString lowerExtension(const QString& path) { return pathExtension(lastPathComponentOf(path)).toLower(); }

} // namespace

// Both sets must hold lower-case entries, since paths are lowered before the lookup. The package's
// own configuration URL comes first, but only if its extension fits; then a resource with a listed
// file name beats an earlier one that matches by extension alone.
std::optional<QUrl> VMProviderAdapter::locateConfiguration(const VirtualMachine& machine,
                                                           const QSet<QString>& extensions,
                                                           const QSet<QString>& fileNames)
{
    if (machine.package && machine.package->configurationURL
        && extensions.contains(lowerExtension(filePathOf(*machine.package->configurationURL))))
        return machine.package->configurationURL;
    std::optional<QUrl> first;
    for (const VMResource& r : machine.resources) {
        if (!r.storage || !r.storage->url)
            continue;
        const QString path = filePathOf(*r.storage->url);
        if (!extensions.contains(lowerExtension(path)))
            continue;
        if (fileNames.contains(lastPathComponentOf(path).toString().toLower()))
            return r.storage->url;
        if (!first)
            first = r.storage->url;
    }
    return first;
}

// Both sides are normalized before the comparison, and the root counts as within itself.
bool VMProviderAdapter::isWithin(const QUrl& url, const QUrl& root)
{
    const QString path = normalizedPath(filePathOf(url));
    QString rootPath = normalizedPath(filePathOf(root));
    if (path == rootPath)
        return true;
    // Without the closing slash, root "/vms" would also take in "/vms2/a". The root "/" already
    // ends in one and must not get a second.
    if (!rootPath.endsWith(QLatin1Char('/')))
        rootPath += QLatin1Char('/');
    return path.startsWith(rootPath);
}

// Scope is tested before anything is opened. Cancellation is checked before and after the read, so
// a stop requested during it discards the data; the read itself is not interrupted.
QByteArray VMProviderAdapter::readConfiguration(const QUrl& url, const VMAdapterContext& context,
                                                const std::stop_token& stop)
{
    if (!isWithin(url, context.scopeRoot))
        throw VMAdapterError::outsideScope;
    if (stop.stop_requested())
        throw VMAdapterError::cancelled;
    // The resolved path is opened, so a link swapped in after the scope test is not followed.
    const FileReadResult read = CappedFileReader::read(QFile::encodeName(normalizedPath(filePathOf(url))),
                                                       context.maximumConfigurationBytes, CappedFileReader::Links::refuse);
    // Size gets its own error, while other read failures are all reported as inaccessible.
    if (read.error == FileReadError::tooLarge)
        throw VMAdapterError::oversizedConfiguration;
    if (!read.ok())
        throw VMAdapterError::inaccessible;
    if (stop.stop_requested())
        throw VMAdapterError::cancelled;
    return read.data;
}

// A well-formed document whose top level is an array or a single value gives nothing, just like
// one that cannot be parsed.
std::optional<VMConfigValue> VMProviderAdapter::jsonObject(const QByteArray& bytes)
{
    CappedJsonReader::Limits limits;
    limits.maxBytes = VMAdapterContext::largestConfigurationBytes;
    const auto parsed = CappedJsonReader::parse(bytes, limits);
    if (!parsed.ok() || !parsed.value->is_object())
        return std::nullopt;
    return VMConfigValue::fromJson(*parsed.value);
}

std::optional<VMConfigValue> VMProviderAdapter::propertyListDictionary(const QByteArray& bytes)
{
    PropertyListReader::Limits limits;
    limits.maxBytes = VMAdapterContext::largestConfigurationBytes;
    const auto parsed = PropertyListReader::parse(bytes, limits);
    if (!parsed.ok() || !parsed.value->isDictionary())
        return std::nullopt;
    return VMConfigValue::fromPropertyList(*parsed.value);
}

// The "native:" prefix keeps ids built from a provider's own identifier apart from those built
// from a path, so a machine's identity changes when it moves from one to the other.
VMIdentity VMProviderAdapter::nativeIdentity(const VirtualMachine& machine, const QString& nativeID)
{
    return VMIdentity::providerKey(machine.provider, QStringLiteral("native:") + nativeID);
}

// Empty text counts as no value, so callers need not test for it.
std::optional<QString> VMProviderAdapter::configString(const VMConfigValue* value)
{
    if (!value || value->type() != VMConfigValue::Type::text || value->textValue().isEmpty())
        return std::nullopt;
    return value->textValue();
}

// Accepts an optional sign and then ASCII digits only; spaces, separators, a lone sign and empty
// text give nothing. "-12" runs 0, -1, -12 and is returned as it stands, while "12" takes the same
// steps and is negated at the end.
std::optional<qint64> VMProviderAdapter::decimalInteger(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (!text.isEmpty() && (text[0] == QLatin1Char('+') || text[0] == QLatin1Char('-'))) {
        negative = text[0] == QLatin1Char('-');
        i = 1;
    }
    if (i == text.size())
        return std::nullopt;
    // Accumulated negatively, so that the smallest value fits.
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        if (__builtin_mul_overflow(value, qint64(10), &value) || __builtin_sub_overflow(value, qint64(c - u'0'), &value))
            return std::nullopt;
    }
    if (negative)
        return value;
    // The smallest qint64 has no positive counterpart, so "9223372036854775808" is refused here,
    // though the same digits after a minus are accepted.
    if (value == std::numeric_limits<qint64>::min())
        return std::nullopt;
    return -value;
}

std::optional<qint64> VMProviderAdapter::configInt(const VMConfigValue* value)
{
    if (!value)
        return std::nullopt;
    switch (value->type()) {
    case VMConfigValue::Type::boolean: return value->booleanValue() ? 1 : 0;
    case VMConfigValue::Type::integer: return value->integerValue();
    case VMConfigValue::Type::real: {
        // Truncated toward zero; what has no integer value in range is none.
        const double v = std::trunc(value->realValue());
        // The upper bound is exclusive because the largest qint64 has no exact double and would
        // round up to 2^63. Casting a value outside the range, or one that is not a number, would
        // be undefined.
        if (!std::isfinite(v) || v < -9223372036854775808.0 || v >= 9223372036854775808.0)
            return std::nullopt;
        return static_cast<qint64>(v);
    }
    case VMConfigValue::Type::text: return decimalInteger(value->textValue());
    default: return std::nullopt;
    }
}

// Counts below 1 and products beyond qint64 give nothing: 2048 becomes 2147483648 bytes, and
// 8796093022207 is the largest count that fits.
std::optional<qint64> VMProviderAdapter::mebibytes(std::optional<qint64> count)
{
    qint64 bytes = 0;
    if (!count || *count < 1 || __builtin_mul_overflow(*count, qint64(1'048'576), &bytes))
        return std::nullopt;
    return bytes;
}

std::optional<qint64> VMProviderAdapter::positive(std::optional<qint64> value)
{
    if (!value || *value < 1)
        return std::nullopt;
    return value;
}

// Returns a copy of the machine's first matching disk, or else a new record without storage that
// stands for the reference.
VirtualDisk VMProviderAdapter::resolveDiskReference(const QString& path, const VirtualMachine& machine,
                                                    const VMAdapterContext& context)
{
    QUrl url;
    if (path.startsWith(QLatin1Char('/'))) {
        url = QUrl::fromLocalFile(path);
    } else {
        // Relative paths start from the package, or from the scope root when the machine has none:
        // "disk.vmdk" in package "/VMs/Box" becomes "/VMs/Box/disk.vmdk".
        const QUrl base = machine.package ? machine.package->url : context.scopeRoot;
        url = QUrl::fromLocalFile(standardizedPath(filePathOf(base) + QLatin1Char('/') + path));
    }
    for (const VirtualDisk& disk : machine.disks)
        if (diskMatches(disk, url))
            return disk;

    const QString urlPath = filePathOf(url);
    // Internal and external are relative to the package, so without one the location stays
    // unknown.
    VMStorageLocation location = VMStorageLocation::unknown;
    if (machine.package)
        location = isWithin(url, machine.package->url) ? VMStorageLocation::internal : VMStorageLocation::external;
    // The id depends on the path alone, so two machines naming the same unmatched path get the
    // same disk id. The status missing says only that no disk of the machine matched; the file is
    // not looked for here.
    return VirtualDisk(stableVMIdentifier(VMProvider::unknown, QStringLiteral("disk-reference:") + urlPath),
                       lastPathComponentOf(urlPath).toString(), diskFormat(lowerExtension(urlPath)), location,
                       isWithin(url, context.scopeRoot) ? VMReferenceStatus::missing : VMReferenceStatus::outsideScope,
                       {}, std::nullopt, std::nullopt, {});
}

// A disk without a storage URL matches nothing, since there is no path to compare.
bool VMProviderAdapter::diskMatches(const VirtualDisk& disk, const QUrl& url)
{
    if (!disk.storage || !disk.storage->url)
        return false;
    const QString diskPath = filePathOf(*disk.storage->url);
    const QString path = filePathOf(url);
    if (standardizedPath(diskPath) == standardizedPath(path))
        return true;
    // A configuration may name a disk by its file name alone.
    return lastPathComponentOf(diskPath) == lastPathComponentOf(path);
}

// The parsed list goes first, so its record is kept when both lists hold the same disk.
std::vector<VirtualDisk> VMProviderAdapter::mergeDisks(const std::vector<VirtualDisk>& parsed,
                                                       const std::vector<VirtualDisk>& existing)
{
    std::vector<VirtualDisk> out;
    QSet<QString> seen;
    for (const auto* list : {&parsed, &existing}) {
        for (const VirtualDisk& disk : *list) {
            // Storage identity comes before the disk's id, so two records with different ids but
            // one stored item merge into one; disks without storage are told apart by id.
            const QString& key = disk.storage ? disk.storage->identity : disk.id;
            if (seen.contains(key))
                continue;
            seen.insert(key);
            out.push_back(disk);
        }
    }
    return out;
}

} // namespace drovenkel

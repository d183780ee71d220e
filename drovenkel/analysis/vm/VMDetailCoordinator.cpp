/*
 * Turns a scanned machine into its detailed form by having its provider's adapter parse the
 * machine's own configuration, with the disk cache in front. `analyze` calls `cachedDetail` for
 * one machine after another; that finds the adapter and opens access, then `analyzeOne` checks the
 * package, builds the cache key and parses only on a miss. Access has to be open before package or
 * configuration are looked at. The adapter table does not change after construction, so concurrent
 * calls share only the cache as changing state.
 */
#include "analysis/vm/VMDetailCoordinator.h"

#include "analysis/vm/ManagedVMAdapter.h"
#include "analysis/vm/ParallelsVMAdapter.h"
#include "analysis/vm/QEMUVMAdapter.h"
#include "analysis/vm/UTMVMAdapter.h"
#include "analysis/vm/VMwareFusionAdapter.h"
#include "analysis/vm/VirtualBoxVMAdapter.h"
#include "platform/PathNormalization.h"
#include "platform/Date.h"
#include "platform/FileAttributes.h"
#include "platform/Sha256.h"

#include <charconv>

namespace drovenkel {

VMDetailCoordinator::AdapterTable VMDetailCoordinator::defaultAdapters()
{
    AdapterTable t;
    t[VMProvider::utm] = std::make_shared<UTMVMAdapter>();
    t[VMProvider::parallels] = std::make_shared<ParallelsVMAdapter>();
    t[VMProvider::vmwareFusion] = std::make_shared<VMwareFusionAdapter>();
    t[VMProvider::virtualBox] = std::make_shared<VirtualBoxVMAdapter>();
    t[VMProvider::qemu] = std::make_shared<QEMUVMAdapter>();
    // These four share one adapter class, told by its argument which provider it stands for.
    // `unknown` gets no entry, so `cachedDetail` answers it with `unsupportedProvider`.
    for (VMProvider p : {VMProvider::multipass, VMProvider::lima, VMProvider::dockerDesktop,
                         VMProvider::appleVirtualization})
        t[p] = std::make_shared<ManagedVMAdapter>(p);
    return t;
}

VMDetailCoordinator::VMDetailCoordinator(std::optional<QString> cacheDirectory)
    : VMDetailCoordinator(defaultAdapters(), std::move(cacheDirectory))
{
}

VMDetailCoordinator::VMDetailCoordinator(AdapterTable adapters, std::optional<QString> cacheDirectory)
    : m_adapters(std::move(adapters)), m_cache(std::move(cacheDirectory))
{
}

QString VMDetailCoordinator::shortestDecimal(double value)
{
    char buffer[400]; // the longest fixed form of a double stays well below this
    // Without a precision argument `to_chars` writes the fewest digits that still read back as the
    // same double, so an unchanged date gives unchanged text and the same hash.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    QString text = ec == std::errc() ? QString::fromLatin1(buffer, end - buffer) : QStringLiteral("-1");
    // A whole number comes out without a point, so 5 becomes "5.0" while 5.25 stays as it is. The
    // two letters catch "nan" and "inf", which get no suffix.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('n')) && !text.contains(QLatin1Char('i')))
        text += QStringLiteral(".0");
    return text;
}

QString VMDetailCoordinator::fingerprintText(std::optional<quint64> fileNumber, std::optional<qint64> size,
                                             std::optional<double> modified, std::optional<double> packageCreated,
                                             std::optional<double> packageModified)
{
    // Absent fields keep their place: file number 42, size 1000, modified 5.5, no creation date
    // and a package modified at 7 give "42:1000:5.5:-1.0:7.0". Changing this text changes the
    // keys, so results already stored are no longer found.
    return QStringList{fileNumber ? QString::number(*fileNumber) : QStringLiteral("unknown"),
                       QString::number(size.value_or(-1)), shortestDecimal(modified.value_or(-1.0)),
                       shortestDecimal(packageCreated.value_or(-1.0)), shortestDecimal(packageModified.value_or(-1.0))}
        .join(QLatin1Char(':'));
}

QString VMDetailCoordinator::fingerprint(const VirtualMachine& machine, const VMProviderAdapter& adapter,
                                         const VMScopedAccess& access) const
{
    // The file the adapter will read, so a change of it is never answered from the cache.
    const auto configuration = adapter.configurationURL(machine);
    if (!configuration || !VMProviderAdapter::isWithin(*configuration, access.root))
        throw VMDetailAnalysisError::missingScope;
    const auto file = FileAttributes::read(filePathOf(*configuration));
    if (!file)
        throw VMAdapterError::inaccessible;
    // A package whose attributes cannot be read is no error here; both its dates then count as
    // absent.
    std::optional<FileAttributes> package;
    if (machine.package)
        package = FileAttributes::read(filePathOf(machine.package->url));
    const QString text = fingerprintText(file->fileNumber, file->size, file->modifiedSince1970,
                                         package ? package->createdSince1970 : std::nullopt,
                                         package ? package->modifiedSince1970 : std::nullopt);
    return Sha256::hexDigest(text);
}

VMDetailAnalysis VMDetailCoordinator::cachedDetail(const VirtualMachine& machine, const VMScopedAccess& access,
                                                   const std::stop_token& stop)
{
    if (stop.stop_requested())
        throw VMDetailAnalysisError::cancelled;
    const auto adapter = m_adapters.find(machine.provider);
    // A null entry counts as no adapter. The test precedes `beginAccess`, so an unsupported
    // provider never opens access.
    if (adapter == m_adapters.end() || !adapter->second)
        throw VMDetailAnalysisError::unsupportedProvider;
    if (!access.beginAccess || !access.beginAccess())
        throw VMDetailAnalysisError::scopeUnavailable;
    // Created only after access was granted; the destructor then runs on return as well as on an
    // exception from `analyzeOne`.
    struct EndAccess {
        const VMScopedAccess& access;
        ~EndAccess()
        {
            if (access.endAccess)
                access.endAccess();
        }
    } endAccess{access};
    return analyzeOne(machine, access, *adapter->second, stop);
}

VMDetailAnalysis VMDetailCoordinator::analyzeOne(const VirtualMachine& machine, const VMScopedAccess& access,
                                                 const VMProviderAdapter& adapter, const std::stop_token& stop)
{
    if (stop.stop_requested())
        throw VMDetailAnalysisError::cancelled;
    if (!machine.package || !VMProviderAdapter::isWithin(machine.package->url, access.root))
        throw VMDetailAnalysisError::missingScope;
    // A volume mounted somewhere below the root passes the path test above but has another device
    // number, so it is refused here.
    const auto packageVolume = FileAttributes::read(filePathOf(machine.package->url));
    const auto rootVolume = FileAttributes::read(filePathOf(access.root));
    if (!packageVolume || !rootVolume || packageVolume->device != rootVolume->device)
        throw VMDetailAnalysisError::differentVolume;

    // Taken before parsing: if the configuration's metadata changes meanwhile, the result lies
    // under the old fingerprint and the next call misses it. Raising `parserVersion` retires
    // earlier results in the same way.
    const VMDetailCacheKey key{machine.id.rawValue, machine.provider, parserVersion,
                               fingerprint(machine, adapter, access)};
    if (auto cached = m_cache.load(key))
        return {std::move(*cached), true};

    // The adapter gets a copy carrying the package's current dates; a date the file system does
    // not give leaves the scanned fact in place. A hit skips this step, as both dates are part of
    // its key.
    VirtualMachine prepared = machine;
    if (const auto dates = FileAttributes::read(filePathOf(machine.package->url))) {
        if (dates->createdSince1970)
            prepared.facts.createdAt = VMFact<Date>::structural(Date::fromSecondsSince1970(*dates->createdSince1970),
                                                                VMFactSource::fileSystemMetadata);
        if (dates->modifiedSince1970)
            prepared.facts.lastModified = VMFact<Date>::structural(
                Date::fromSecondsSince1970(*dates->modifiedSince1970), VMFactSource::fileSystemMetadata);
    }
    const VMAdapterContext context(access.root, maximumConfigurationBytes);
    VirtualMachine result;
    try {
        result = adapter.parse(prepared, context, stop);
    } catch (VMAdapterError e) {
        if (e == VMAdapterError::cancelled)
            throw VMDetailAnalysisError::cancelled;
        throw;
    }
    // A result that arrives after a cancel is dropped, not stored.
    if (stop.stop_requested())
        throw VMDetailAnalysisError::cancelled;
    m_cache.store(result, key);
    return {std::move(result), false};
}

VMInventory VMDetailCoordinator::analyze(const VMInventory& inventory, const VMScopedAccess& access,
                                         const std::stop_token& stop)
{
    VMInventory out = inventory;
    for (auto& machine : out.machines) {
        if (stop.stop_requested())
            return inventory;
        try {
            // The element is assigned only after `cachedDetail` has returned, so a throw leaves it
            // untouched. A cancel is swallowed here too; the next stop check then returns the
            // input.
            machine = cachedDetail(machine, access, stop).machine;
        } catch (...) {
            // The machine stays as the scan described it.
        }
    }
    // A cancel during the last machine leaves no half-analysed inventory either.
    return stop.stop_requested() ? inventory : out;
}

} // namespace drovenkel

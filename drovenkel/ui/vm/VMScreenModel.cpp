/*
 * Turns virtual machine records into what the screens show: titles, icons, provider names and
 * storage rows, plus the choice of which detail view applies. The functions keep no state of their
 * own, so each answer depends on the arguments and, for translated words, on UiText.
 */
#include "ui/vm/VMScreenModel.h"

#include "ui/design/UiText.h"

namespace drovenkel::VMScreenModel {

QString title(const VirtualMachine& m)
{
    // A known display name wins, then the package's file name, then a dash.
    if (const auto& name = m.facts.displayName.value())
        return *name;
    if (m.package)
        return m.package->url.adjusted(QUrl::StripTrailingSlash).fileName();
    return QStringLiteral("—");
}

DKIcon guestIcon(const VirtualMachine& m)
{
    switch (guestOSFamily(m.facts.operatingSystem.value())) {
    case VMGuestOSFamily::macOS:
        return DKIcon::vmMacOS;
    case VMGuestOSFamily::windows:
        return DKIcon::vmWindows;
    case VMGuestOSFamily::linuxOS:
        return DKIcon::vmLinux;
    case VMGuestOSFamily::unknown:
        break;
    }
    return DKIcon::disk;
}

QString providerName(VMProvider p)
{
    switch (p) {
    case VMProvider::utm: return QStringLiteral("UTM");
    case VMProvider::parallels: return QStringLiteral("Parallels");
    case VMProvider::vmwareFusion: return QStringLiteral("VMware Fusion");
    case VMProvider::virtualBox: return QStringLiteral("VirtualBox");
    case VMProvider::qemu: return QStringLiteral("QEMU");
    case VMProvider::multipass: return QStringLiteral("Multipass");
    case VMProvider::lima: return QStringLiteral("Lima");
    case VMProvider::dockerDesktop: return QStringLiteral("Docker Desktop");
    case VMProvider::appleVirtualization: return QStringLiteral("Apple Virtualization");
    case VMProvider::unknown: break;
    }
    return UiText::t("vm.provider.unknown");
}

StorageRow row(const VirtualDisk& disk)
{
    StorageRow r;
    r.title = disk.name;
    r.subtitle = rawValue(disk.format).toUpper();
    if (disk.storage) {
        // An unknown or negative size counts as 0, so -5 becomes 0.
        r.size = qMax<qint64>(0, disk.storage->allocatedSize.value_or(0));
        r.url = disk.storage->url;
    }
    return r;
}

StorageRow row(const VMProviderStorage& s)
{
    return {providerName(s.provider), UiText::t(QStringLiteral("vm.resource.") + rawValue(s.kind)),
            qMax<qint64>(0, s.storage.allocatedSize.value_or(0)), s.storage.url};
}

VMOverviewFilter effectiveFilter(VMOverviewFilter chosen, const VMOverviewPresentation& presentation)
{
    // While the filter is hidden, an earlier choice must not keep narrowing the list.
    return presentation.showsFilter() ? chosen : VMOverviewFilter::all;
}

// The order of the checks matters: a result beats a running analysis and an error, and a running
// analysis beats an error.
DetailContent detailContent(bool hasResult, bool isAnalyzing, bool requested, bool hasError)
{
    if (hasResult)
        return DetailContent::report;
    if (isAnalyzing || !requested)
        return DetailContent::loading;
    if (hasError)
        return DetailContent::unavailable;
    return DetailContent::report;
}

} // namespace drovenkel::VMScreenModel

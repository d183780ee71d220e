#include "analysis/apps/InstalledBundleIdentifiers.h"

#include "analysis/apps/ApplicationFolders.h"
#include "platform/AppBundle.h"
#include "platform/AppPaths.h"
#include "platform/RunningApplications.h"

namespace drovenkel {

QSet<QString> InstalledBundleIdentifiers::collect()
{
    return collect(Environment{});
}

QSet<QString> InstalledBundleIdentifiers::collect(const Environment& environment)
{
    const QString home = environment.homeDirectory.isEmpty() ? AppPaths::homeDirectory() : environment.homeDirectory;
    const std::vector<QString> folders = environment.folders.value_or(
        std::vector<QString>{QStringLiteral("/Applications"), home + QStringLiteral("/Applications")});
    DirectoryAccess& access = environment.access ? *environment.access : DirectoryAccess::system();

    QSet<QString> identifiers;
    const auto add = [&](const QString& path) {
        if (const auto bundle = AppBundle::open(path))
            if (const auto id = bundle->bundleIdentifier(); id && !id->isEmpty())
                identifiers.insert(*id);
    };
    for (const QString& folder : folders) {
        const ApplicationFolderListing listing = ApplicationFolderListing::read(folder, access);
        for (const QString& entry : listing.entries)
            add(entry);
        for (const QString& bundle : listing.bundles)
            if (!listing.entries.contains(bundle))
                add(bundle);
    }
    const QStringList running = environment.runningBundles ? environment.runningBundles() : RunningApplications::bundlePaths();
    for (const QString& bundle : running)
        add(bundle);
    return identifiers;
}

} // namespace drovenkel

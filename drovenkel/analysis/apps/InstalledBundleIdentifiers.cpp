/*
 * Gathers bundle identifiers from the application folders and from running applications into one
 * set, so an application met twice counts once. Each folder is listed and its bundles are opened
 * for their identifiers, while missing and unreadable folders are noted along the way. The status
 * is settled only at the end, and the identifiers found go out with it even when a folder could
 * not be read.
 */
#include "analysis/apps/InstalledBundleIdentifiers.h"

#include "analysis/apps/ApplicationFolders.h"
#include "platform/AppBundle.h"
#include "platform/AppPaths.h"
#include "platform/RunningApplications.h"

namespace drovenkel {

InstalledBundleIdentifiers::Collected InstalledBundleIdentifiers::collect()
{
    return collect(Environment{});
}

InstalledBundleIdentifiers::Collected InstalledBundleIdentifiers::collect(const Environment& environment)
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
    QStringList missing;
    QString unreadable;
    for (const QString& folder : folders) {
        const ApplicationFolderListing listing = ApplicationFolderListing::read(folder, access);
        // Missing folders are all collected, because they matter only when none exists; of the
        // unreadable ones the first is enough for the status.
        if (!listing.exists)
            missing << folder;
        else if ((!listing.listed || listing.unreadableSubfolders > 0) && unreadable.isEmpty())
            unreadable = folder;
        for (const QString& entry : listing.entries)
            add(entry);
        // Direct bundles are in both lists, and the check keeps them from being opened twice.
        for (const QString& bundle : listing.bundles)
            if (!listing.entries.contains(bundle))
                add(bundle);
    }
    // Running applications can sit outside the folders above, such as one started from a download
    // folder.
    const QStringList running = environment.runningBundles ? environment.runningBundles() : RunningApplications::bundlePaths();
    for (const QString& bundle : running)
        add(bundle);
    if (!unreadable.isEmpty())
        return {identifiers, SourceStatus::accessDenied(QStringLiteral("source.reason.folderUnreadable"), unreadable)};
    // One missing folder of the two default ones is normal and still gives available; only two of
    // two ends here.
    if (missing.size() == static_cast<qsizetype>(folders.size()))
        return {identifiers, SourceStatus::notOnThisSystem(QStringLiteral("source.reason.applicationFoldersMissing"),
                                                           missing.join(QStringLiteral(", ")))};
    return {identifiers, SourceStatus::available()};
}

} // namespace drovenkel

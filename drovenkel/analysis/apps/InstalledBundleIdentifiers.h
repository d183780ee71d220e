#pragma once

#include "platform/DirectoryAccess.h"
#include "platform/SourceStatus.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace drovenkel {

// The bundle identifiers of the applications known to be installed, for the remnant search:
// every direct entry of the application folders that opens as a bundle with an identifier
// (entries are not filtered by name), the applications in their subfolders, and the
// bundles of running applications. A folder that cannot be listed adds nothing and stops
// nothing, but the status says so: the set may then miss installed applications.
struct InstalledBundleIdentifiers {
    struct Collected {
        QSet<QString> ids;
        // `notOnThisSystem` when no application folder exists; `accessDenied` when an existing
        // one (or a folder inside it) could not be listed.
        SourceStatus status;

        Collected(QSet<QString> ids = {}, SourceStatus status = {}) // NOLINT: a plain set is a complete one
            : ids(std::move(ids)), status(std::move(status))
        {
        }
    };

    struct Environment {
        // Default: "/Applications", then "Applications" in the home folder.
        std::optional<std::vector<QString>> folders;
        QString homeDirectory; // default: the user's home folder
        DirectoryAccess* access = nullptr;
        // Default: RunningApplications::bundlePaths().
        std::function<QStringList()> runningBundles;
    };

    static Collected collect();
    static Collected collect(const Environment& environment);
};

} // namespace drovenkel

#pragma once

#include "analysis/apps/PrivacyPermissions.h"
#include "core/AppSecurityProfile.h"
#include "platform/SourceStatus.h"

#include <QHash>
#include <QUrl>
#include <optional>
#include <utility>
#include <vector>

namespace drovenkel {

// Signature, sandbox, declared and recorded privacy permissions and privileged helpers of
// the installed applications. Reads bundles only.
namespace AppSecurityProfiles {

// What the report screens show: the profiles, whether the permission databases could be
// read, and why a question could not be answered. A signature or sandbox state of
// `unavailable` is never "all clear".
struct Report {
    std::vector<AppSecurityProfile> profiles;
    TCCScanReport permissions;
    SourceStatus permissionsStatus; // not `available` when no database could be read
    SourceStatus codeSigningStatus; // not `available` when signatures cannot be checked here
};

// Categories whose usage-description key the information list holds, in category order.
std::vector<AppPrivacyCategory> declaredPrivacyCategories(const QUrl& bundle);
// A non-empty "SMPrivilegedExecutables" dictionary of strings.
bool declaresPrivilegedHelpers(const QUrl& bundle);
// (signature, sandbox). This system has no code-signature services: both are unavailable.
std::pair<EvidenceState, EvidenceState> codeSigningStates(const QUrl& bundle);
// Declared categories as `declared`, each replaced or joined by a database decision.
std::vector<AppPermissionEntry> mergePermissions(const std::vector<AppPrivacyCategory>& declared,
                                                 const std::vector<AppPermissionEntry>& recorded);
// One profile per app, in app order. Declarations are keyed by the bundle's location, so two
// copies of one application keep their own.
std::vector<AppSecurityProfile>
buildAppSecurityProfiles(const std::vector<AppUsageInfo>& apps,
                         const std::map<QString, std::vector<AppPermissionEntry>>& permissionsByBundleID,
                         const QHash<QUrl, std::vector<AppPrivacyCategory>>& declaredByBundle);

// The whole calling order the report screens use; the databases are read only in the
// direct build (`databasePaths` absent: the system's two).
Report build(const std::vector<AppUsageInfo>& apps, bool isDirectBuild,
             const std::optional<std::vector<QString>>& databasePaths = std::nullopt);

} // namespace AppSecurityProfiles
} // namespace drovenkel

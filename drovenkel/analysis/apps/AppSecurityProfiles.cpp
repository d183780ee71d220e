/*
 * Puts together what is known about the security of each application: the privacy categories its
 * bundle declares, the decisions recorded in the permission databases, its privileged helpers and
 * its signing states. The build function gathers declarations and identifiers in one pass, reads
 * the databases if the build allows it, and sets the two source statuses. It then hands everything
 * to buildAppSecurityProfiles, which merges it per application.
 */
#include "analysis/apps/AppSecurityProfiles.h"

#include "platform/AppBundle.h"

#include <map>

namespace drovenkel::AppSecurityProfiles {

namespace {

// The information list of the bundle (read with the reader's caps), when it is a dictionary.
std::optional<PropertyListValue> infoOf(const QUrl& bundle)
{
    const auto opened = AppBundle::open(bundle.toLocalFile());
    if (!opened || !opened->infoDictionary())
        return std::nullopt;
    return opened->infoDictionary();
}

} // namespace

std::vector<AppPrivacyCategory> declaredPrivacyCategories(const QUrl& bundle)
{
    std::vector<AppPrivacyCategory> declared;
    const auto info = infoOf(bundle);
    if (!info)
        return declared;
    // One key is enough for a category; the break leaves only the key loop, so a category with
    // several keys present is listed once.
    for (AppPrivacyCategory category : allPrivacyCategories)
        for (const char* key : PrivacyCategories::usageDescriptionKeys(category))
            if (info->contains(QString::fromLatin1(key))) {
                declared.push_back(category);
                break;
            }
    return declared;
}

bool declaresPrivilegedHelpers(const QUrl& bundle)
{
    const auto info = infoOf(bundle);
    const PropertyListValue* helpers = info ? info->value(QStringLiteral("SMPrivilegedExecutables")) : nullptr;
    const auto* dict = helpers ? helpers->toDictionary() : nullptr;
    // Tested before all_of, which is true for an empty range and would report helpers where none
    // are named.
    if (!dict || dict->empty())
        return false;
    return std::all_of(dict->begin(), dict->end(), [](const auto& entry) { return entry.second.toString().has_value(); });
}

std::pair<EvidenceState, EvidenceState> codeSigningStates(const QUrl&)
{
    return {EvidenceState::unavailable, EvidenceState::unavailable};
}

std::vector<AppPermissionEntry> mergePermissions(const std::vector<AppPrivacyCategory>& declared,
                                                 const std::vector<AppPermissionEntry>& recorded)
{
    // Keyed by category so that each appears once. Recorded decisions are written after the
    // declarations and replace them; if two records name one category, the later one stands.
    std::map<AppPrivacyCategory, AppPermissionStatus> merged;
    for (AppPrivacyCategory c : declared)
        merged[c] = AppPermissionStatus::declared;
    for (const AppPermissionEntry& e : recorded)
        merged[e.category] = e.status;
    std::vector<AppPermissionEntry> entries;
    for (const auto& [category, status] : merged)
        entries.push_back({category, status});
    PrivacyCategories::sortByRawValue(entries);
    return entries;
}

std::vector<AppSecurityProfile>
buildAppSecurityProfiles(const std::vector<AppUsageInfo>& apps,
                         const std::map<QString, std::vector<AppPermissionEntry>>& permissionsByBundleID,
                         const QHash<QUrl, std::vector<AppPrivacyCategory>>& declaredByBundle)
{
    std::vector<AppSecurityProfile> profiles;
    profiles.reserve(apps.size());
    for (const AppUsageInfo& app : apps) {
        const auto recorded = permissionsByBundleID.find(app.bundleID.value_or(QString()));
        // Both lookups fall back to an empty list, so an application without declarations or
        // records still gets a profile.
        const auto permissions =
            mergePermissions(declaredByBundle.value(app.url),
                             recorded != permissionsByBundleID.end() ? recorded->second : std::vector<AppPermissionEntry>{});
        const auto [signature, sandbox] = codeSigningStates(app.url);
        profiles.emplace_back(app, signature, sandbox, permissions, declaresPrivilegedHelpers(app.url));
    }
    return profiles;
}

Report build(const std::vector<AppUsageInfo>& apps, bool isDirectBuild,
             const std::optional<std::vector<QString>>& databasePaths)
{
    Report report;
    QHash<QUrl, std::vector<AppPrivacyCategory>> declared;
    QStringList identifiers;
    for (const AppUsageInfo& app : apps) {
        // Bundles that declare nothing are left out, since the later lookup returns an empty list
        // for a missing key anyway.
        if (auto categories = declaredPrivacyCategories(app.url); !categories.empty())
            declared.insert(app.url, std::move(categories));
        if (app.bundleID)
            identifiers << *app.bundleID;
    }
    if (isDirectBuild) {
        report.permissions = readTCCPermissions(identifiers, databasePaths);
    } else {
        // No database is opened in this case; the single inaccessible state stands in for the
        // read.
        report.permissions.sourceStates = {TCCSourceState::inaccessible};
    }
    // The build is checked first because the databases count as unavailable there too, and the
    // second branch would then give the wrong reason.
    if (!isDirectBuild)
        report.permissionsStatus = SourceStatus::accessDenied(QStringLiteral("source.reason.permissionsStoreBuild"));
    else if (!report.permissions.anyAvailable())
        report.permissionsStatus = SourceStatus::notOnThisSystem(QStringLiteral("source.reason.permissionsUnknowable"));
    report.codeSigningStatus = SourceStatus::notOnThisSystem(QStringLiteral("source.reason.codeSigningUncheckable"));
    report.profiles = buildAppSecurityProfiles(apps, report.permissions.permissionsByBundleID, declared);
    return report;
}

} // namespace drovenkel::AppSecurityProfiles

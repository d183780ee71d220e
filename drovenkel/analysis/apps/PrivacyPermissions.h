#pragma once

#include "core/AppPermissionEntry.h"

#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

namespace drovenkel {

// What the system's privacy-permission databases recorded for applications: one list of
// decisions per bundle identifier, and whether each database could be used at all.
enum class TCCSourceState { available, missing, inaccessible, unsupportedSchema };

struct TCCScanReport {
    // Per identifier at most one entry per category, by the category's raw value.
    std::map<QString, std::vector<AppPermissionEntry>> permissionsByBundleID;
    std::vector<TCCSourceState> sourceStates; // one per database, in the order consulted

    // Without one, the permissions cannot be known (not: the apps have none).
    bool anyAvailable() const;
};

namespace PrivacyCategories {
// The symbol shown beside the category, as the icon table names it.
QString systemImage(AppPrivacyCategory category);
// The service identifiers of the permission database that belong to the category.
std::vector<const char*> serviceIdentifiers(AppPrivacyCategory category);
// The usage-description keys of an information property list that declare it.
std::vector<const char*> usageDescriptionKeys(AppPrivacyCategory category);
// Entries sorted by the category's raw value, as plain strings.
void sortByRawValue(std::vector<AppPermissionEntry>& entries);
} // namespace PrivacyCategories

// Reads the user's and the system's permission databases (or `databasePaths`) read-only; a
// database that is missing, locked, damaged or of another layout only sets its state. For
// each requested identifier and category a granted decision wins over every other one.
TCCScanReport readTCCPermissions(const QStringList& bundleIdentifiers,
                                 const std::optional<std::vector<QString>>& databasePaths = std::nullopt);

// The two databases the system keeps: the user's, then the system-wide one.
std::vector<QString> defaultTCCDatabasePaths();

} // namespace drovenkel

#include "persistence/ScanCache.h"

#include "platform/PathNormalization.h"
#include "core/JsonCoding.h"
#include "analysis/vm/VMFactCoding.h"

#include <QFile>

namespace drovenkel {

// ---------------------------------------------------------------- conversions

FSNodePtr CachedNode::fileNode() const
{
    return FSNode::create(storedFileUrl(path), QFile::decodeName(nativePathFromStored(name)), false, size, lastAccessed, lastModified);
}

AppUsageInfo CachedAppUsage::appUsageInfo() const
{
    AppUsageInfo::Init init;
    if (installationID)
        init.id = AppInstallationID{*installationID};
    if (logicalAppID)
        init.logicalAppID = AppLogicalID{*logicalAppID};
    init.url = storedFileUrl(path);
    init.name = name;
    init.bundleID = bundleID;
    init.size = size;
    init.lastUsedDate = lastUsedDate;
    init.dateSource = dateSource;
    init.copiedOrCreatedAt = copiedOrCreatedAt ? copiedOrCreatedAt : installDate;
    init.version = version;
    init.origin = origin;
    init.installationChannel = installationChannel;
    init.updateSource = updateSource;
    return AppUsageInfo(std::move(init));
}

VMEntry CachedVMEntry::vmEntry() const
{
    return {id, storedFileUrl(path), name, vmType, kind, size, lastModified};
}

std::optional<ScanCache> ScanCache::migratedToCurrentVersion() const
{
    if (version == currentVersion)
        return *this;
    if (version != 10 && version != 11)
        return std::nullopt;
    ScanCache raised = *this;
    raised.version = currentVersion;
    if (version == 10) {
        std::vector<VMEntry> entries;
        entries.reserve(vmEntries.size());
        for (const auto& e : vmEntries)
            entries.push_back(e.vmEntry());
        raised.vmInventory = VMInventory::legacyEntries(entries);
    }
    return raised;
}

void ScanCache::dropUnreadableVMRecords(Json& document, std::vector<std::string>& problems)
{
    if (!document.is_object())
        return;
    const auto it = document.find("vmInventory");
    if (it == document.end() || it->is_null())
        return;
    if (auto inventory = VMInventory::decodeLeniently(*it, problems))
        *it = encode(*inventory);
    else
        document.erase(it);
}

// ---------------------------------------------------------------- JSON

void to_json(Json& j, const CachedSourceCategory& v)
{
    j = Json::object();
    j["id"] = encode(v.id);
    j["displayName"] = encode(v.displayName);
    j["size"] = v.size;
    j["riskLevel"] = encode(v.riskLevel);
    j["trustLevel"] = encode(v.trustLevel);
    j["benefitLevel"] = encode(v.benefitLevel);
    putOptional(j, "rootPath", v.rootPath);
}

void from_json(const Json& j, CachedSourceCategory& v)
{
    v.id = required<QString>(j, "id");
    v.displayName = required<QString>(j, "displayName");
    v.size = required<qint64>(j, "size");
    v.riskLevel = required<RiskLevel>(j, "riskLevel");
    v.trustLevel = required<TrustLevel>(j, "trustLevel");
    v.benefitLevel = required<BenefitLevel>(j, "benefitLevel");
    v.rootPath = optional<QString>(j, "rootPath");
}

void to_json(Json& j, const CachedStorageSource& v)
{
    j = Json::object();
    j["id"] = encode(v.id);
    j["displayName"] = encode(v.displayName);
    j["icon"] = encode(v.icon);
    j["knowledgeID"] = encode(v.knowledgeID);
    j["categories"] = encode(v.categories);
}

void from_json(const Json& j, CachedStorageSource& v)
{
    v.id = required<QString>(j, "id");
    v.displayName = required<QString>(j, "displayName");
    v.icon = required<QString>(j, "icon");
    v.knowledgeID = required<QString>(j, "knowledgeID");
    v.categories = required<std::vector<CachedSourceCategory>>(j, "categories");
}

void to_json(Json& j, const CachedNode& v)
{
    j = Json::object();
    j["path"] = encode(v.path);
    j["name"] = encode(v.name);
    j["size"] = v.size;
    putOptional(j, "lastAccessed", v.lastAccessed);
    putOptional(j, "lastModified", v.lastModified);
}

void from_json(const Json& j, CachedNode& v)
{
    v.path = required<QString>(j, "path");
    v.name = required<QString>(j, "name");
    v.size = required<qint64>(j, "size");
    v.lastAccessed = optional<Date>(j, "lastAccessed");
    v.lastModified = optional<Date>(j, "lastModified");
}

void to_json(Json& j, const CachedDuplicateGroup& v)
{
    j = Json::object();
    j["fileSize"] = v.fileSize;
    j["contentHash"] = encode(v.contentHash);
    j["memberPaths"] = encode(v.memberPaths);
}

void from_json(const Json& j, CachedDuplicateGroup& v)
{
    v.fileSize = required<qint64>(j, "fileSize");
    v.contentHash = required<QString>(j, "contentHash");
    v.memberPaths = required<std::vector<QString>>(j, "memberPaths");
}

void to_json(Json& j, const CachedAppRemnant& v)
{
    j = Json::object();
    j["appName"] = encode(v.appName);
    j["bundleID"] = encode(v.bundleID);
    j["trustLevel"] = encode(v.trustLevel);
    j["remnantPaths"] = encode(v.remnantPaths);
    j["remnantSizes"] = encode(v.remnantSizes);
}

void from_json(const Json& j, CachedAppRemnant& v)
{
    v.appName = required<QString>(j, "appName");
    v.bundleID = required<QString>(j, "bundleID");
    v.trustLevel = required<TrustLevel>(j, "trustLevel");
    v.remnantPaths = required<std::vector<QString>>(j, "remnantPaths");
    v.remnantSizes = required<std::vector<qint64>>(j, "remnantSizes");
}

void to_json(Json& j, const CachedJunkItem& v)
{
    j = Json::object();
    j["path"] = encode(v.path);
    j["displayName"] = encode(v.displayName);
    j["description"] = encode(v.description);
    j["categoryID"] = encode(v.categoryID);
    j["riskLevel"] = encode(v.riskLevel);
    j["size"] = v.size;
}

void from_json(const Json& j, CachedJunkItem& v)
{
    v.path = required<QString>(j, "path");
    v.displayName = required<QString>(j, "displayName");
    v.description = required<QString>(j, "description");
    v.categoryID = required<QString>(j, "categoryID");
    v.riskLevel = required<RiskLevel>(j, "riskLevel");
    v.size = required<qint64>(j, "size");
}

void to_json(Json& j, const CachedJunkCategory& v)
{
    j = Json::object();
    j["id"] = encode(v.id);
    j["displayName"] = encode(v.displayName);
    j["sfSymbol"] = encode(v.sfSymbol);
    j["items"] = encode(v.items);
}

void from_json(const Json& j, CachedJunkCategory& v)
{
    v.id = required<QString>(j, "id");
    v.displayName = required<QString>(j, "displayName");
    v.sfSymbol = required<QString>(j, "sfSymbol");
    v.items = required<std::vector<CachedJunkItem>>(j, "items");
}

void to_json(Json& j, const CachedAppUsage& v)
{
    j = Json::object();
    putOptional(j, "installationID", v.installationID);
    putOptional(j, "logicalAppID", v.logicalAppID);
    j["path"] = encode(v.path);
    j["name"] = encode(v.name);
    putOptional(j, "bundleID", v.bundleID);
    j["size"] = v.size;
    putOptional(j, "lastUsedDate", v.lastUsedDate);
    putOptional(j, "installDate", v.installDate);
    putOptional(j, "copiedOrCreatedAt", v.copiedOrCreatedAt);
    j["dateSource"] = encode(v.dateSource);
    putOptional(j, "version", v.version);
    j["origin"] = encode(v.origin);
    putOptional(j, "installationChannel", v.installationChannel);
    putOptional(j, "updateSource", v.updateSource);
}

void from_json(const Json& j, CachedAppUsage& v)
{
    v.installationID = optional<QString>(j, "installationID");
    v.logicalAppID = optional<QString>(j, "logicalAppID");
    v.path = required<QString>(j, "path");
    v.name = required<QString>(j, "name");
    v.bundleID = optional<QString>(j, "bundleID");
    v.size = required<qint64>(j, "size");
    v.lastUsedDate = optional<Date>(j, "lastUsedDate");
    v.installDate = optional<Date>(j, "installDate");
    v.copiedOrCreatedAt = optional<Date>(j, "copiedOrCreatedAt");
    v.dateSource = required<AppUsageInfo::DateSource>(j, "dateSource");
    v.version = optional<QString>(j, "version");
    v.origin = required<AppOrigin>(j, "origin");
    v.installationChannel = optional<AppInstallationChannel>(j, "installationChannel");
    v.updateSource = optional<AppUpdateSource>(j, "updateSource");
}

void to_json(Json& j, const CachedCategoryResult& v)
{
    j = Json::object();
    j["categoryID"] = encode(v.categoryID);
    j["totalSize"] = v.totalSize;
    j["fileCount"] = v.fileCount;
}

void from_json(const Json& j, CachedCategoryResult& v)
{
    v.categoryID = required<QString>(j, "categoryID");
    v.totalSize = required<qint64>(j, "totalSize");
    v.fileCount = required<qint64>(j, "fileCount");
}

void to_json(Json& j, const CachedVMEntry& v)
{
    j = Json::object();
    j["id"] = encode(v.id);
    j["path"] = encode(v.path);
    j["name"] = encode(v.name);
    j["vmType"] = encode(v.vmType);
    j["kind"] = encode(v.kind);
    j["size"] = v.size;
    putOptional(j, "lastModified", v.lastModified);
}

void from_json(const Json& j, CachedVMEntry& v)
{
    v.id = required<QUuid>(j, "id");
    v.path = required<QString>(j, "path");
    v.name = required<QString>(j, "name");
    v.vmType = required<VMType>(j, "vmType");
    v.kind = required<VMKind>(j, "kind");
    v.size = required<qint64>(j, "size");
    v.lastModified = optional<Date>(j, "lastModified");
}

void to_json(Json& j, const CachedDownloadEntry& v)
{
    j = Json::object();
    j["path"] = encode(v.path);
    j["name"] = encode(v.name);
    j["size"] = v.size;
    putOptional(j, "lastModified", v.lastModified);
    j["fileType"] = encode(v.fileType);
}

void from_json(const Json& j, CachedDownloadEntry& v)
{
    v.path = required<QString>(j, "path");
    v.name = required<QString>(j, "name");
    v.size = required<qint64>(j, "size");
    v.lastModified = optional<Date>(j, "lastModified");
    v.fileType = required<DownloadEntry::FileType>(j, "fileType");
}

void to_json(Json& j, const ScanCache& v)
{
    j = Json::object();
    j["version"] = v.version;
    j["scanDate"] = encode(v.scanDate);
    j["scanRoot"] = encode(v.scanRoot);
    j["sources"] = encode(v.sources);
    j["largeFiles"] = encode(v.largeFiles);
    j["forgottenFiles"] = encode(v.forgottenFiles);
    j["duplicateGroups"] = encode(v.duplicateGroups);
    j["appRemnants"] = encode(v.appRemnants);
    j["junkCategories"] = encode(v.junkCategories);
    j["installedApps"] = encode(v.installedApps);
    j["installedAppsHadAccessErrors"] = v.installedAppsHadAccessErrors;
    j["categoryResults"] = encode(v.categoryResults);
    j["totalDiskCapacity"] = v.totalDiskCapacity;
    j["availableDiskSpace"] = v.availableDiskSpace;
    j["homebrewPackages"] = encode(v.homebrewPackages);
    j["browserEntries"] = encode(v.browserEntries);
    j["vmEntries"] = encode(v.vmEntries);
    putOptional(j, "vmInventory", v.vmInventory);
    j["downloadEntries"] = encode(v.downloadEntries);
    j["cloudPlaceholderCount"] = v.cloudPlaceholderCount;
    j["cloudPlaceholderLogicalBytes"] = v.cloudPlaceholderLogicalBytes;
    if (!v.fileIDs.empty())
        j["fileIDs"] = encode(v.fileIDs);
}

void from_json(const Json& j, ScanCache& v)
{
    v.version = required<qint64>(j, "version");
    v.scanDate = required<Date>(j, "scanDate");
    v.scanRoot = required<QUrl>(j, "scanRoot");
    v.sources = required<std::vector<CachedStorageSource>>(j, "sources");
    v.largeFiles = required<std::vector<CachedNode>>(j, "largeFiles");
    v.forgottenFiles = required<std::vector<CachedNode>>(j, "forgottenFiles");
    v.duplicateGroups = required<std::vector<CachedDuplicateGroup>>(j, "duplicateGroups");
    v.appRemnants = required<std::vector<CachedAppRemnant>>(j, "appRemnants");
    v.junkCategories = required<std::vector<CachedJunkCategory>>(j, "junkCategories");
    v.installedApps = required<std::vector<CachedAppUsage>>(j, "installedApps");
    v.installedAppsHadAccessErrors = required<bool>(j, "installedAppsHadAccessErrors");
    v.categoryResults = required<std::vector<CachedCategoryResult>>(j, "categoryResults");
    v.totalDiskCapacity = required<qint64>(j, "totalDiskCapacity");
    v.availableDiskSpace = required<qint64>(j, "availableDiskSpace");
    v.homebrewPackages = required<std::vector<HomebrewPackage>>(j, "homebrewPackages");
    v.browserEntries = required<std::vector<BrowserEntry>>(j, "browserEntries");
    v.vmEntries = required<std::vector<CachedVMEntry>>(j, "vmEntries");
    v.vmInventory = optional<VMInventory>(j, "vmInventory");
    v.downloadEntries = required<std::vector<CachedDownloadEntry>>(j, "downloadEntries");
    v.cloudPlaceholderCount = required<qint64>(j, "cloudPlaceholderCount");
    v.cloudPlaceholderLogicalBytes = required<qint64>(j, "cloudPlaceholderLogicalBytes");
    v.fileIDs = optional<std::map<QString, qint64>>(j, "fileIDs").value_or(std::map<QString, qint64>{});
}

} // namespace drovenkel

#include "persistence/ScanCache.h"

#include "platform/PathNormalization.h"
#include "core/JsonCoding.h"
#include "analysis/vm/VMFactCoding.h"

#include <QFile>
#include <algorithm>
#include <array>

namespace drovenkel {

namespace {

// A digest written as 64 hexadecimal digits; anything else is no digest.
std::optional<Sha256Digest> digestFromHex(const QString& text)
{
    const bool hex = text.size() == 64 && std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    });
    if (!hex)
        return std::nullopt;
    const QByteArray bytes = QByteArray::fromHex(text.toLatin1());
    Sha256Digest digest;
    std::copy(bytes.begin(), bytes.end(), digest.bytes.begin());
    return digest;
}

constexpr std::array kStatusKinds{SourceStatus::Kind::available,    SourceStatus::Kind::notOnThisSystem,
                                  SourceStatus::Kind::accessDenied, SourceStatus::Kind::toolMissing,
                                  SourceStatus::Kind::timedOut,     SourceStatus::Kind::failed};

} // namespace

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

ProjectFind CachedProjectFind::projectFind() const
{
    ProjectFind find;
    find.id = ExtentID{digestFromHex(id).value_or(Sha256Digest{})};
    find.projectID = ProjectID{projectID};
    find.toolID = ToolID{sourceID};
    find.projectURL = storedFileUrl(projectPath);
    find.pattern = {markerName, targetName, sourceID, categoryID, displayName, riskLevel, trustLevel, benefitLevel};
    find.targetURL = storedFileUrl(targetPath);
    find.size = size;
    return find;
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

void to_json(Json& j, const SourceStatus& v)
{
    j = Json::object();
    j["kind"] = SourceStatus::kindName(v.kind).toStdString();
    if (!v.reasonKey.isEmpty())
        j["reasonKey"] = encode(v.reasonKey);
    if (!v.detail.isEmpty())
        j["detail"] = encode(v.detail);
}

void from_json(const Json& j, SourceStatus& v)
{
    const QString kind = required<QString>(j, "kind");
    const auto known = std::find_if(kStatusKinds.begin(), kStatusKinds.end(),
                                    [&](SourceStatus::Kind k) { return SourceStatus::kindName(k) == kind; });
    if (known == kStatusKinds.end())
        throw DecodingError("unknown source status \"" + kind.toStdString() + "\"");
    v.kind = *known;
    v.reasonKey = optional<QString>(j, "reasonKey").value_or(QString());
    v.detail = optional<QString>(j, "detail").value_or(QString());
}

void to_json(Json& j, const JunkCategoryStatus& v)
{
    j = Json::object();
    j["id"] = encode(v.id);
    j["displayName"] = encode(v.displayName);
    j["sfSymbol"] = encode(v.sfSymbol);
    j["status"] = encode(v.status);
}

void from_json(const Json& j, JunkCategoryStatus& v)
{
    v.id = required<QString>(j, "id");
    v.displayName = required<QString>(j, "displayName");
    v.sfSymbol = required<QString>(j, "sfSymbol");
    v.status = required<SourceStatus>(j, "status");
}

void to_json(Json& j, const SoftwareUpdate& v)
{
    j = Json::object();
    j["id"] = encode(v.id);
    j["title"] = encode(v.title);
    j["version"] = encode(v.version);
    j["sizeBytes"] = v.sizeBytes;
    j["isRecommended"] = v.isRecommended;
    j["requiresRestart"] = v.requiresRestart;
}

void from_json(const Json& j, SoftwareUpdate& v)
{
    v.id = required<QString>(j, "id");
    v.title = required<QString>(j, "title");
    v.version = required<QString>(j, "version");
    v.sizeBytes = required<qint64>(j, "sizeBytes");
    v.isRecommended = required<bool>(j, "isRecommended");
    v.requiresRestart = required<bool>(j, "requiresRestart");
}

void to_json(Json& j, const CachedProjectFind& v)
{
    j = Json::object();
    j["id"] = encode(v.id);
    j["projectID"] = encode(v.projectID);
    j["projectPath"] = encode(v.projectPath);
    j["targetPath"] = encode(v.targetPath);
    j["size"] = v.size;
    j["markerName"] = encode(v.markerName);
    j["targetName"] = encode(v.targetName);
    j["sourceID"] = encode(v.sourceID);
    j["categoryID"] = encode(v.categoryID);
    j["displayName"] = encode(v.displayName);
    j["riskLevel"] = encode(v.riskLevel);
    j["trustLevel"] = encode(v.trustLevel);
    j["benefitLevel"] = encode(v.benefitLevel);
}

void from_json(const Json& j, CachedProjectFind& v)
{
    v.id = required<QString>(j, "id");
    if (!digestFromHex(v.id))
        throw DecodingError("key \"id\": expected 64 hexadecimal digits");
    v.projectID = required<QString>(j, "projectID");
    v.projectPath = required<QString>(j, "projectPath");
    v.targetPath = required<QString>(j, "targetPath");
    v.size = required<qint64>(j, "size");
    v.markerName = required<QString>(j, "markerName");
    v.targetName = required<QString>(j, "targetName");
    v.sourceID = required<QString>(j, "sourceID");
    v.categoryID = required<QString>(j, "categoryID");
    v.displayName = required<QString>(j, "displayName");
    v.riskLevel = required<RiskLevel>(j, "riskLevel");
    v.trustLevel = required<TrustLevel>(j, "trustLevel");
    v.benefitLevel = required<BenefitLevel>(j, "benefitLevel");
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
    putOptional(j, "appRemnantsStatus", v.appRemnantsStatus);
    j["junkStatuses"] = encode(v.junkStatuses);
    putOptional(j, "installedAppsStatus", v.installedAppsStatus);
    j["installedBundleIDs"] = encode(v.installedBundleIDs);
    putOptional(j, "homebrewStatus", v.homebrewStatus);
    putOptional(j, "browserStatus", v.browserStatus);
    putOptional(j, "downloadsStatus", v.downloadsStatus);
    j["softwareUpdates"] = encode(v.softwareUpdates);
    putOptional(j, "softwareUpdatesStatus", v.softwareUpdatesStatus);
    j["projectFinds"] = encode(v.projectFinds);
    j["storageMapRootNodes"] = encode(v.storageMapRootNodes);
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
    v.appRemnantsStatus = optional<SourceStatus>(j, "appRemnantsStatus");
    v.junkStatuses = valueOr<std::vector<JunkCategoryStatus>>(j, "junkStatuses", {});
    v.installedAppsStatus = optional<SourceStatus>(j, "installedAppsStatus");
    v.installedBundleIDs = valueOr<std::vector<QString>>(j, "installedBundleIDs", {});
    v.homebrewStatus = optional<SourceStatus>(j, "homebrewStatus");
    v.browserStatus = optional<SourceStatus>(j, "browserStatus");
    v.downloadsStatus = optional<SourceStatus>(j, "downloadsStatus");
    v.softwareUpdates = valueOr<std::vector<SoftwareUpdate>>(j, "softwareUpdates", {});
    v.softwareUpdatesStatus = optional<SourceStatus>(j, "softwareUpdatesStatus");
    v.projectFinds = valueOr<std::vector<CachedProjectFind>>(j, "projectFinds", {});
    v.storageMapRootNodes = valueOr<std::vector<CachedNode>>(j, "storageMapRootNodes", {});
}

} // namespace drovenkel

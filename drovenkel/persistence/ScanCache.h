#pragma once

// The scan cache ("scan-cache.json"): the results of the last completed scan in a flat,
// self-contained form, so that a restart or a scan cancelled before it published anything
// can show them at once. No file tree is kept: files are stored by path, sources keep their
// categories' sizes without nodes, and a few plain records are embedded whole.
//
// Every key of the tables is required unless marked optional; a missing key, a value of the
// wrong type or an unknown enumeration text anywhere (embedded records included) makes the
// whole document unreadable. Paths and file names are plain text, except that one holding bytes
// that are not UTF-8 is kept in the escaped form of `storedPath`, so it reads back exactly.

#include "core/AppOrigin.h"
#include "core/AppUsageInfo.h"
#include "analysis/cleanup/JunkCategory.h"
#include "analysis/cleanup/ProjectFind.h"
#include "analysis/vm/VMEntry.h"
#include "analysis/vm/VMInventory.h"
#include "core/AppIdentityEnums.h"
#include "core/BrowserEntry.h"
#include "core/DownloadEntry.h"
#include "core/FSNode.h"
#include "core/Grades.h"
#include "core/HomebrewPackage.h"
#include "core/JsonFwd.h"
#include "core/RawEnum.h"
#include "core/SoftwareUpdate.h"
#include "platform/Date.h"
#include "platform/ExpectedFile.h"
#include "platform/SourceStatus.h"

#include <QString>
#include <QUrl>
#include <map>
#include <optional>
#include <vector>
#include <QUuid>
#include <cstdint>
#include <string>

namespace drovenkel {

// What a scan saw of something the screens can move (ExpectedFile), kept so that a clean-up of
// saved results checks what a clean-up of a fresh scan checks. Times keep their fractions of a
// second (seconds since 2001 as a number): a change in the same second as the scan must tell.
// A mount id is unique only while the system runs, so it is kept with the id of that boot.
struct CachedIdentity {
    ExpectedFile::Type type = ExpectedFile::Type::file;
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t fileSystemId = 0; // 0: not known
    std::optional<uint64_t> mountId;
    std::optional<QString> bootId; // with a mount id, and only then
    QString place;                 // in the form of `storedPath`; empty when not known
    std::optional<qint64> allocatedSize;
    // The length ("byteSize"); absent in documents of earlier versions, which compare the rest.
    std::optional<qint64> byteSize;
    std::optional<double> modified;
    std::optional<double> changed;
    // False on a drive whose numbers prove nothing (FUSE): device and inode are kept but not
    // compared. Written only then ("inodeIsIdentity": false); documents without it compare them.
    bool inodeIsIdentity = true;

    bool operator==(const CachedIdentity&) const = default;

    // `boot` is the running system's id; a mount id without one is not kept. None when nothing
    // would tell the file system after a restart (neither of its ids known).
    static std::optional<CachedIdentity> of(const ExpectedFile& seen, const std::optional<QString>& boot);
    // What a clean-up on the running system `boot` compares: the mount id only when it was
    // noted in the same boot, everything else always. None when that leaves the file system
    // untold, or the entry has no device or inode where those are its identity: such an item is
    // refused, never passed.
    std::optional<ExpectedFile> expectedFile(const std::optional<QString>& boot) const;
};

// One identity per path of a list, none where the scan saw nothing.
using CachedIdentities = std::vector<std::optional<CachedIdentity>>;

// A category of a storage source, without its nodes.
struct CachedSourceCategory {
    QString id;
    QString displayName;
    qint64 size = 0;
    RiskLevel riskLevel = RiskLevel::low;
    TrustLevel trustLevel = TrustLevel::safe;
    BenefitLevel benefitLevel = BenefitLevel::medium;
    std::optional<QString> rootPath;
    std::optional<CachedIdentity> rootIdentity = {}; // of the folder at `rootPath`, kept with it
};

struct CachedStorageSource {
    QString id;
    QString displayName;
    QString icon;
    QString knowledgeID;
    std::vector<CachedSourceCategory> categories;
};

// A top-level entry of the storage map, which the map only shows.
struct CachedNode {
    QString path;
    QString name;
    qint64 size = 0;
    std::optional<Date> lastAccessed;
    std::optional<Date> lastModified;

    // A new leaf file node for the record (new id, extension from the path in lower case).
    FSNodePtr fileNode() const;
};

// One row of the large-file or forgotten-file list, which the screens move.
struct CachedListNode : CachedNode {
    // A package is a folder shown as one file.
    enum class Kind { file, folder, package };

    Kind kind = Kind::file; // a file in documents that did not keep it
    std::optional<CachedIdentity> identity = {};
    // Of a folder or package only: the category of its place (a cache, a build output) or none
    // for a folder of the user's, and for one of the user's the newest change of a file below
    // it (seconds since 2001) and how many entries (files, folders, links) lie below it, which
    // a move of it compares; none where the scan did not know.
    std::optional<QString> categoryID = {};
    std::optional<double> newestChangeBelow = {};
    std::optional<qint64> entriesBelow = {};
    // The lengths of the files below ("bytesBelow"), each counted once; absent in documents of
    // earlier versions.
    std::optional<qint64> bytesBelow = {};
};

// `memberIdentities` in the order of `memberPaths`, as long as it.
struct CachedDuplicateGroup {
    qint64 fileSize = 0;
    QString contentHash;
    std::vector<QString> memberPaths;
    CachedIdentities memberIdentities = {};
};

// Remnant nodes as parallel lists; readers pair paths and sizes by index up to the shorter one.
// `remnantIdentities` is as long as `remnantPaths`.
struct CachedAppRemnant {
    QString appName;
    QString bundleID;
    TrustLevel trustLevel = TrustLevel::review;
    std::vector<QString> remnantPaths;
    std::vector<qint64> remnantSizes;
    CachedIdentities remnantIdentities = {};
};

struct CachedJunkItem {
    QString path;
    QString displayName;
    QString description;
    QString categoryID;
    RiskLevel riskLevel = RiskLevel::low;
    qint64 size = 0;
    std::optional<CachedIdentity> identity = {};
};

struct CachedJunkCategory {
    QString id;
    QString displayName;
    QString sfSymbol;
    std::vector<CachedJunkItem> items;
};

// An installed application. Documents written before the identities and channels existed
// lack some optional keys; `appUsageInfo` fills them in.
struct CachedAppUsage {
    std::optional<QString> installationID;
    std::optional<QString> logicalAppID;
    QString path;
    QString name;
    std::optional<QString> bundleID;
    qint64 size = 0;
    std::optional<Date> lastUsedDate;
    std::optional<Date> installDate; // never written now; read as the copy date of old documents
    std::optional<Date> copiedOrCreatedAt;
    AppUsageInfo::DateSource dateSource = AppUsageInfo::DateSource::unknown;
    std::optional<QString> version;
    AppOrigin origin = AppOrigin::unknown;
    std::optional<AppInstallationChannel> installationChannel;
    std::optional<AppUpdateSource> updateSource;
    std::optional<CachedIdentity> identity = {};

    AppUsageInfo appUsageInfo() const;
};

// A file-category total; `categoryID` is the raw value of the FileCategory.
struct CachedCategoryResult {
    QString categoryID;
    qint64 totalSize = 0;
    qint64 fileCount = 0;
};

// The only cached record that keeps its live record's identity.
struct CachedVMEntry {
    QUuid id;
    QString path;
    QString name;
    VMType vmType = VMType::generic;
    VMKind kind = VMKind::bundle;
    qint64 size = 0;
    std::optional<Date> lastModified;

    VMEntry vmEntry() const;
};

struct CachedDownloadEntry {
    QString path;
    QString name;
    qint64 size = 0;
    std::optional<Date> lastModified;
    DownloadEntry::FileType fileType = DownloadEntry::FileType::other;
    std::optional<CachedIdentity> identity = {};
};

// One artifact folder of a developer project. Its extents are not kept: they only tell a
// scan which bytes two finds share, and nothing a restored find is shown or removed by needs
// them. `toolID` is the pattern's source id.
struct CachedProjectFind {
    QString id; // the artifact's digest, 64 hexadecimal digits
    QString projectID;
    QString projectPath;
    QString targetPath;
    qint64 size = 0;
    QString markerName;
    QString targetName;
    QString sourceID;
    QString categoryID;
    QString displayName;
    RiskLevel riskLevel = RiskLevel::medium;
    TrustLevel trustLevel = TrustLevel::verified;
    BenefitLevel benefitLevel = BenefitLevel::medium;
    std::optional<CachedIdentity> identity = {};

    ProjectFind projectFind() const;
};

// The document. Built memberwise (designated initialisers leave `version` at the current
// version), or decoded.
//
// Version 13 keeps with every entry that can be moved the identity the scan saw (`identity`,
// `rootIdentity` beside a `rootPath`, `memberIdentities`, `remnantIdentities`, and `identities`
// in each clean-up category of a browser, by path), and the kind of the large and forgotten
// rows with, for a folder, `categoryID`, `newestChangeBelow` and `entriesBelow`. These keys are required from
// version 13 on, null where there is no value; earlier documents lack them, and their entries
// read as having no identity. The lengths (an identity's `byteSize`, a folder's `bytesBelow`)
// came later within version 13: written where known, compared where present.
struct ScanCache {
    static constexpr qint64 currentVersion = 13;

    qint64 version = currentVersion;
    // The inodes the scan knew of the listed files (large, forgotten and duplicate files), by
    // stored path ("fileIDs", absent in older documents), so that a clean-up of a restored
    // result takes only the file the scan found. Initialised by default, so a document built
    // memberwise without it needs none.
    std::map<QString, qint64> fileIDs = {};
    Date scanDate;
    QUrl scanRoot;
    std::vector<CachedStorageSource> sources;
    std::vector<CachedListNode> largeFiles;
    std::vector<CachedListNode> forgottenFiles;
    std::vector<CachedDuplicateGroup> duplicateGroups;
    std::vector<CachedAppRemnant> appRemnants;
    std::vector<CachedJunkCategory> junkCategories;
    std::vector<CachedAppUsage> installedApps;
    bool installedAppsHadAccessErrors = false;
    std::vector<CachedCategoryResult> categoryResults;
    qint64 totalDiskCapacity = 0;
    qint64 availableDiskSpace = 0;
    std::vector<HomebrewPackage> homebrewPackages;
    std::vector<BrowserEntry> browserEntries;
    std::vector<CachedVMEntry> vmEntries;
    std::optional<VMInventory> vmInventory;
    std::vector<CachedDownloadEntry> downloadEntries;
    qint64 cloudPlaceholderCount = 0;
    qint64 cloudPlaceholderLogicalBytes = 0;

    // What the screens need to say after a restart what they said after the scan: whether
    // each source could be read (an empty list is "nothing found" only when it could), the
    // developer projects, the pending system updates, the applications found outside the
    // listed folders and the scanned folder's top-level entries the storage map shows where
    // no storage source was recognised. Optional keys (a missing list reads as empty), so that older documents
    // still load and restore as before, and older readers, which ignore keys they do not know,
    // still read new ones. Initialised by default, like `fileIDs`.
    std::optional<SourceStatus> appRemnantsStatus = {};
    std::vector<JunkCategoryStatus> junkStatuses = {};
    std::optional<SourceStatus> installedAppsStatus = {};
    std::vector<QString> installedBundleIDs = {};
    std::optional<SourceStatus> homebrewStatus = {};
    std::optional<SourceStatus> browserStatus = {};
    std::optional<SourceStatus> downloadsStatus = {};
    std::vector<SoftwareUpdate> softwareUpdates = {};
    std::optional<SourceStatus> softwareUpdatesStatus = {};
    std::vector<CachedProjectFind> projectFinds = {};
    std::vector<CachedNode> storageMapRootNodes = {};
    // The form of the duplicate groups' content digests ("duplicateDigestForm"); absent in
    // documents whose digests were of the earlier form, which the clean-up can no longer
    // compare with the files.
    std::optional<qint64> duplicateDigestForm = {};
    // The identities of the browsers' clean-up paths, by entry, category and path in the order
    // of `browserEntries` (written inside each category, as its `identities`).
    std::vector<std::vector<CachedIdentities>> browserIdentities = {};
    // What clean-ups moved to the Trash since the scan ("movedPaths", in the form of
    // `storedPath`; absent when nothing moved): the search index of the scan still names it,
    // and a search leaves it out.
    std::vector<QString> movedPaths = {};

    // The version gate: version 13 as it is, 12, 11 and 10 raised to 13 (10 with the inventory
    // rebuilt from the light entries), anything else nothing.
    std::optional<ScanCache> migratedToCurrentVersion() const;

    // Only a cache: before a stored document is decoded, virtual-machine records that cannot
    // be read are taken out of it (an unreadable inventory as a whole is removed), each
    // described in `problems`, so that one bad machine does not cost the whole document.
    static void dropUnreadableVMRecords(Json& document, std::vector<std::string>& problems);
};

void to_json(Json& j, const CachedIdentity& v);
void from_json(const Json& j, CachedIdentity& v);
void to_json(Json& j, const CachedSourceCategory& v);
void from_json(const Json& j, CachedSourceCategory& v);
void to_json(Json& j, const CachedStorageSource& v);
void from_json(const Json& j, CachedStorageSource& v);
void to_json(Json& j, const CachedNode& v);
void from_json(const Json& j, CachedNode& v);
void to_json(Json& j, const CachedListNode& v);
void from_json(const Json& j, CachedListNode& v);
void to_json(Json& j, const CachedDuplicateGroup& v);
void from_json(const Json& j, CachedDuplicateGroup& v);
void to_json(Json& j, const CachedAppRemnant& v);
void from_json(const Json& j, CachedAppRemnant& v);
void to_json(Json& j, const CachedJunkItem& v);
void from_json(const Json& j, CachedJunkItem& v);
void to_json(Json& j, const CachedJunkCategory& v);
void from_json(const Json& j, CachedJunkCategory& v);
void to_json(Json& j, const CachedAppUsage& v);
void from_json(const Json& j, CachedAppUsage& v);
void to_json(Json& j, const CachedCategoryResult& v);
void from_json(const Json& j, CachedCategoryResult& v);
void to_json(Json& j, const CachedVMEntry& v);
void from_json(const Json& j, CachedVMEntry& v);
void to_json(Json& j, const CachedDownloadEntry& v);
void from_json(const Json& j, CachedDownloadEntry& v);
void to_json(Json& j, const SourceStatus& v);
void from_json(const Json& j, SourceStatus& v);
void to_json(Json& j, const JunkCategoryStatus& v);
void from_json(const Json& j, JunkCategoryStatus& v);
void to_json(Json& j, const SoftwareUpdate& v);
void from_json(const Json& j, SoftwareUpdate& v);
void to_json(Json& j, const CachedProjectFind& v);
void from_json(const Json& j, CachedProjectFind& v);
void to_json(Json& j, const ScanCache& v);
void from_json(const Json& j, ScanCache& v);

} // namespace drovenkel

/*
 * Converts the results of a scan between their in-memory form, a JSON document and the live types
 * that the program works with. Most records are described by a table of fields, and one pair of
 * templates walks that table for writing and for reading. Decoding a ScanCache first publishes the
 * document's version in a thread-local variable, which the nested records consult to tell a key
 * that an older document lacks from one that is missing. Raw VM data can be cleaned before
 * decoding, and a decoded cache of version 10 to 12 can be raised to the current version
 * afterwards. File identities travel with the paths and are turned back into expectations only if
 * their volume can still be recognised.
 */
#include "persistence/ScanCache.h"

#include "platform/PathNormalization.h"
#include "core/JsonCoding.h"
#include "analysis/vm/VMFactCoding.h"

#include <QFile>
#include <algorithm>
#include <array>
#include <tuple>
#include <utility>

namespace drovenkel {

namespace {

// A digest written as 64 hexadecimal digits; anything else is no digest.
std::optional<Sha256Digest> digestFromHex(const QString& text)
{
    // The length and digit test has to come first: QByteArray::fromHex skips characters that are
    // not hexadecimal, so it would turn a malformed text into a shorter digest instead of failing.
    // 64 digits give exactly 32 bytes, the size of a SHA-256 digest, so the copy below fills the
    // digest and stays inside it.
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

// These names are the stored form of the enums, used for both writing and reading. Changing a text
// makes documents that hold the old one fail in cachedEnumNamed.
constexpr std::array kIdentityTypes{std::pair{ExpectedFile::Type::file, "file"}, std::pair{ExpectedFile::Type::folder, "folder"}};
constexpr std::array kNodeKinds{std::pair{CachedListNode::Kind::file, "file"}, std::pair{CachedListNode::Kind::folder, "folder"},
                                std::pair{CachedListNode::Kind::package, "package"}};

// Looks the value up in its table. A value without an entry gives an empty string, which
// cachedEnumNamed rejects when the document is read back, so a new enumerator needs its line in
// the table too.
template <typename E, size_t N>
std::string cachedEnumName(const std::array<std::pair<E, const char*>, N>& names, E value)
{
    for (const auto& [v, name] : names)
        if (v == value)
            return name;
    return {};
}

// The reverse of cachedEnumName. An unknown text throws instead of falling back to some default,
// so a row is not silently read as another kind.
template <typename E, size_t N>
E cachedEnumNamed(const std::array<std::pair<E, const char*>, N>& names, const Json& j, const char* key)
{
    const QString text = required<QString>(j, key);
    for (const auto& [v, name] : names)
        if (text == QLatin1String(name))
            return v;
    throw DecodingError(std::string("key \"") + key + "\": unknown value \"" + text.toStdString() + "\"");
}

// The kinds that reading a SourceStatus accepts. A kind left out of this list could still be
// written, but the document holding it would then fail to decode.
constexpr std::array kStatusKinds{SourceStatus::Kind::available,    SourceStatus::Kind::notOnThisSystem,
                                  SourceStatus::Kind::accessDenied, SourceStatus::Kind::toolMissing,
                                  SourceStatus::Kind::timedOut,     SourceStatus::Kind::failed,
                                  SourceStatus::Kind::notChecked};

} // namespace

// ---------------------------------------------------------------- conversions

std::optional<CachedIdentity> CachedIdentity::of(const ExpectedFile& seen, const std::optional<QString>& boot)
{
    CachedIdentity c;
    c.type = seen.type;
    c.device = seen.identity.device;
    c.inode = seen.identity.inode;
    c.inodeIsIdentity = seen.inodeIsIdentity;
    if (seen.volume) {
        // A mount id has meaning only within one boot, so it is kept together with the boot id or
        // not at all. Without a known boot, the file system id alone has to name the volume.
        c.fileSystemId = seen.volume->fileSystemId;
        if (seen.volume->mountId && boot) {
            c.mountId = seen.volume->mountId;
            c.bootId = boot;
        }
    }
    // Device and inode numbers say little without a volume to tie them to. With neither a file
    // system id nor a mount id there is nothing to recognise the volume by later, so no identity
    // is stored.
    if (c.fileSystemId == 0 && !c.mountId)
        return std::nullopt;
    c.place = storedPath(seen.place);
    c.allocatedSize = seen.allocatedSize;
    c.byteSize = seen.byteSize;
    // Times are kept as plain seconds since the reference date; expectedFile() builds the Date
    // again from the same number.
    if (seen.modified)
        c.modified = seen.modified->secondsSinceReferenceDate();
    if (seen.changed)
        c.changed = seen.changed->secondsSinceReferenceDate();
    return c;
}

// Turns a stored identity back into an expectation for the current boot, or into nothing if the
// volume can't be told. Take mount id 41 stored under boot "a" with file system id 0: under boot
// "a" it gives a result, under boot "b" it gives none. With file system id 7 it gives a result
// under "b" as well, but without the mount id.
std::optional<ExpectedFile> CachedIdentity::expectedFile(const std::optional<QString>& boot) const
{
    // An unknown boot on either side counts as a different boot.
    const bool sameBoot = mountId && bootId && boot && *bootId == *boot;
    // Zero stands for "not known" in the device, inode and file system ids. Zero device or inode
    // numbers are tolerated only when the inode isn't what identifies the file.
    if ((inodeIsIdentity && (device == 0 || inode == 0)) || (fileSystemId == 0 && !sameBoot))
        return std::nullopt;
    ExpectedFile e;
    e.type = type;
    e.identity = {device, inode};
    e.inodeIsIdentity = inodeIsIdentity;
    // A mount id from an earlier boot may since have been given to another mount, so it is dropped
    // here and the file system id is left to stand alone.
    e.volume = VolumeStamp{sameBoot ? mountId : std::nullopt, fileSystemId};
    e.allocatedSize = allocatedSize;
    e.byteSize = byteSize;
    if (modified)
        e.modified = Date(*modified);
    if (changed)
        e.changed = Date(*changed);
    e.place = nativePathFromStored(place);
    return e;
}

// The name is held in the same stored form as a path, so it goes back to native bytes first and is
// then decoded as a file name.
FSNodePtr CachedNode::fileNode() const
{
    return FSNode::create(storedFileUrl(path), QFile::decodeName(nativePathFromStored(name)), false, size, lastAccessed, lastModified);
}

// Builds the live record from the stored one. The two ids are set only when they were stored,
// otherwise the defaults of Init stay. The stored identity is not part of the result, so a caller
// that needs it must take it from this record.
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
    // A record without its own copy or creation date falls back to the install date.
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
    // Reading from JSON has already refused an id that isn't 64 hexadecimal digits, so the
    // fallback matters only for a record that was filled in memory.
    find.id = ExtentID{digestFromHex(id).value_or(Sha256Digest{})};
    find.projectID = ProjectID{projectID};
    find.toolID = ToolID{sourceID};
    find.projectURL = storedFileUrl(projectPath);
    // Initialised by position: the order must match the members of the pattern, and several
    // neighbours are of similar types, so a swap might well compile.
    find.pattern = {markerName, targetName, sourceID, categoryID, displayName, riskLevel, trustLevel, benefitLevel};
    find.targetURL = storedFileUrl(targetPath);
    find.size = size;
    return find;
}

VMEntry CachedVMEntry::vmEntry() const
{
    return {id, storedFileUrl(path), name, vmType, kind, size, lastModified};
}

// Returns a copy at the current version, or nothing for a version that can't be raised, whether
// older than 10 or unknown. Versions 11 and 12 need just the new number. Version 10 also gets a VM
// inventory, built from its flat list of VM entries. Identities that the old document lacked are
// not made up here.
std::optional<ScanCache> ScanCache::migratedToCurrentVersion() const
{
    if (version == currentVersion)
        return *this;
    if (version != 10 && version != 11 && version != 12)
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

// Works on the raw document, so it has to run before the document is decoded into a ScanCache. The
// inventory is decoded leniently and written back in place, which leaves the records that could be
// read; the problems met on the way are reported through `problems`. If no inventory can be made
// of it at all, the key is removed so that it doesn't get in the way of the other results.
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

namespace {

// The version of the document being read; a record read on its own is of the current version.
thread_local qint64 tReadingVersion = ScanCache::currentVersion;

// Sets the reading version for the length of a scope. The destructor puts the previous value back
// even when decoding throws; otherwise the version of a broken old document would stay on this
// thread and loosen the checks of the next record read on its own. Being thread-local, it doesn't
// disturb decoding on other threads.
class ReadingVersion {
public:
    explicit ReadingVersion(qint64 version) : m_previous(std::exchange(tReadingVersion, version)) {}
    ~ReadingVersion() { tReadingVersion = m_previous; }
    // A copy would restore the earlier version a second time, possibly in the middle of another
    // read.
    ReadingVersion(const ReadingVersion&) = delete;
    ReadingVersion& operator=(const ReadingVersion&) = delete;

private:
    qint64 m_previous;
};

// Keys of the identities (and the rows' kinds), which documents before this version lack.
constexpr qint64 kIdentitiesVersion = 13;

// A key that documents from `kIdentitiesVersion` on must hold (null where there is no value).
void requireFromIdentitiesVersion(const Json& j, const char* key)
{
    if (tReadingVersion >= kIdentitiesVersion && !j.contains(key))
        throw DecodingError(std::string("missing key \"") + key + "\"");
}

// How a key is kept. A field of std::optional type is written only when it holds a value and
// reads as absent when its key is missing, unless its entry says `sinceIdentities`; the others
// follow their entry here.
enum class Keep {
    required,        // always written; a missing key makes the document unreadable
    defaulted,       // always written; a missing key (from an earlier version) reads as empty
    whenNonEmpty,    // written only when not empty; a missing key reads as empty
    sinceIdentities, // always written, null for none; required from version 13, absent before
};

// One line of a record's table of fields: its key, its member and how it is kept. Writing and
// reading walk the same table in the same order, so the two cannot drift apart.
template <typename R, typename T>
struct Field {
    // Kept as a pointer and not copied, so it must outlive the table; the tables here use string
    // literals.
    const char* key;
    T R::*member;
    Keep keep = Keep::required;
};

// Lets the compiler deduce record and value type from the member pointer, so the tables need not
// spell them out.
template <typename R, typename T>
constexpr Field<R, T> field(const char* key, T R::*member, Keep keep = Keep::required)
{
    return {key, member, keep};
}

// The order of the branches matters. `sinceIdentities` is tested first, so that an empty optional
// of that kind is written as null; putOptional would leave the key out and a document from version
// 13 on would then be refused. `whenNonEmpty` works only for types that have empty(): for another
// type the last branch compiles to nothing and the field would not be written.
template <typename R, typename T>
void writeField(Json& j, const R& record, const Field<R, T>& f)
{
    const T& value = record.*f.member;
    if (f.keep == Keep::sinceIdentities)
        j[f.key] = encode(value);
    else if constexpr (IsOptional<T>::value)
        putOptional(j, f.key, value);
    else if (f.keep != Keep::whenNonEmpty)
        j[f.key] = encode(value);
    else if constexpr (requires { value.empty(); })
        if (!value.empty())
            j[f.key] = encode(value);
}

// Mirrors writeField. For an optional `sinceIdentities` field, a version 12 document without the
// key gives no value, a version 13 document with null gives no value either, and a version 13
// document without the key throws. A field of that kind that isn't optional, such as a list of
// identities, is left empty for versions before 13 without looking at the key.
template <typename R, typename T>
void readField(const Json& j, R& record, const Field<R, T>& f)
{
    T& value = record.*f.member;
    if (f.keep == Keep::sinceIdentities) {
        requireFromIdentitiesVersion(j, f.key);
        if constexpr (IsOptional<T>::value)
            value = optional<typename T::value_type>(j, f.key);
        else
            value = tReadingVersion >= kIdentitiesVersion ? required<T>(j, f.key) : T{};
    } else if constexpr (IsOptional<T>::value)
        value = optional<typename T::value_type>(j, f.key);
    else if (f.keep == Keep::required)
        value = required<T>(j, f.key);
    else
        value = valueOr<T>(j, f.key, T{});
}

// Starts a fresh object, so whatever `j` held is lost. A record made of several tables may use
// this for the first one only and must add the others through writeField.
template <typename R, typename Table>
void writeRecord(Json& j, const R& record, const Table& table)
{
    j = Json::object();
    std::apply([&](const auto&... f) { (writeField(j, record, f), ...); }, table);
}

// Assigns just the fields of the given table, so it can be called again on the same record with a
// further table. An exception leaves the fields read up to then changed, so a record whose reading
// failed must not be used.
template <typename R, typename Table>
void readRecord(const Json& j, R& record, const Table& table)
{
    std::apply([&](const auto&... f) { (readField(j, record, f), ...); }, table);
}

using SC = CachedSourceCategory;
// The root path sits in this table, apart from the identity, because its presence decides whether
// the second table is used at all.
const auto kSourceCategoryFields = std::tuple{
    field("id", &SC::id), field("displayName", &SC::displayName), field("size", &SC::size),
    field("riskLevel", &SC::riskLevel), field("trustLevel", &SC::trustLevel), field("benefitLevel", &SC::benefitLevel),
    field("rootPath", &SC::rootPath)};
// Of a category with a folder only.
const auto kSourceRootFields = std::tuple{field("rootIdentity", &SC::rootIdentity, Keep::sinceIdentities)};

using SS = CachedStorageSource;
const auto kStorageSourceFields = std::tuple{field("id", &SS::id), field("displayName", &SS::displayName),
                                             field("icon", &SS::icon), field("knowledgeID", &SS::knowledgeID),
                                             field("categories", &SS::categories)};

using CN = CachedNode;
const auto kNodeFields = std::tuple{field("path", &CN::path), field("name", &CN::name), field("size", &CN::size),
                                    field("lastAccessed", &CN::lastAccessed), field("lastModified", &CN::lastModified)};

using LN = CachedListNode;
const auto kListNodeFields = std::tuple{field("identity", &LN::identity, Keep::sinceIdentities)};
// Of folder and package rows only.
const auto kFolderNodeFields = std::tuple{field("categoryID", &LN::categoryID, Keep::sinceIdentities),
                                          field("newestChangeBelow", &LN::newestChangeBelow, Keep::sinceIdentities),
                                          field("entriesBelow", &LN::entriesBelow, Keep::sinceIdentities),
                                          field("bytesBelow", &LN::bytesBelow)};

using DG = CachedDuplicateGroup;
// The identities match the member paths by index. Their number is checked in from_json once both
// lists have been read.
const auto kDuplicateGroupFields = std::tuple{field("fileSize", &DG::fileSize), field("contentHash", &DG::contentHash),
                                              field("memberPaths", &DG::memberPaths),
                                              field("memberIdentities", &DG::memberIdentities, Keep::sinceIdentities)};

using AR = CachedAppRemnant;
const auto kAppRemnantFields = std::tuple{field("appName", &AR::appName), field("bundleID", &AR::bundleID),
                                          field("trustLevel", &AR::trustLevel), field("remnantPaths", &AR::remnantPaths),
                                          field("remnantSizes", &AR::remnantSizes),
                                          field("remnantIdentities", &AR::remnantIdentities, Keep::sinceIdentities)};

using JI = CachedJunkItem;
const auto kJunkItemFields = std::tuple{field("path", &JI::path), field("displayName", &JI::displayName),
                                        field("description", &JI::description), field("categoryID", &JI::categoryID),
                                        field("riskLevel", &JI::riskLevel), field("size", &JI::size),
                                        field("identity", &JI::identity, Keep::sinceIdentities)};

using JC = CachedJunkCategory;
const auto kJunkCategoryFields = std::tuple{field("id", &JC::id), field("displayName", &JC::displayName),
                                            field("sfSymbol", &JC::sfSymbol), field("items", &JC::items)};

using AU = CachedAppUsage;
// The install date and the copy or creation date are stored separately; the choice between them is
// made in appUsageInfo(), not here.
const auto kAppUsageFields = std::tuple{
    field("installationID", &AU::installationID), field("logicalAppID", &AU::logicalAppID), field("path", &AU::path),
    field("name", &AU::name), field("bundleID", &AU::bundleID), field("size", &AU::size),
    field("lastUsedDate", &AU::lastUsedDate), field("installDate", &AU::installDate),
    field("copiedOrCreatedAt", &AU::copiedOrCreatedAt), field("dateSource", &AU::dateSource),
    field("version", &AU::version), field("origin", &AU::origin),
    field("installationChannel", &AU::installationChannel), field("updateSource", &AU::updateSource),
    field("identity", &AU::identity, Keep::sinceIdentities)};

using CR = CachedCategoryResult;
const auto kCategoryResultFields = std::tuple{field("categoryID", &CR::categoryID), field("totalSize", &CR::totalSize),
                                              field("fileCount", &CR::fileCount)};

using VE = CachedVMEntry;
const auto kVMEntryFields = std::tuple{field("id", &VE::id), field("path", &VE::path), field("name", &VE::name),
                                       field("vmType", &VE::vmType), field("kind", &VE::kind), field("size", &VE::size),
                                       field("lastModified", &VE::lastModified)};

using DE = CachedDownloadEntry;
const auto kDownloadEntryFields = std::tuple{field("path", &DE::path), field("name", &DE::name), field("size", &DE::size),
                                             field("lastModified", &DE::lastModified), field("fileType", &DE::fileType),
                                             field("identity", &DE::identity, Keep::sinceIdentities)};

using JS = JunkCategoryStatus;
const auto kJunkStatusFields = std::tuple{field("id", &JS::id), field("displayName", &JS::displayName),
                                          field("sfSymbol", &JS::sfSymbol), field("status", &JS::status)};

using SU = SoftwareUpdate;
const auto kSoftwareUpdateFields = std::tuple{field("id", &SU::id), field("title", &SU::title), field("version", &SU::version),
                                              field("sizeBytes", &SU::sizeBytes), field("isRecommended", &SU::isRecommended),
                                              field("requiresRestart", &SU::requiresRestart)};

using PF = CachedProjectFind;
const auto kProjectFindFields = std::tuple{
    field("id", &PF::id), field("projectID", &PF::projectID), field("projectPath", &PF::projectPath),
    field("targetPath", &PF::targetPath), field("size", &PF::size), field("markerName", &PF::markerName),
    field("targetName", &PF::targetName), field("sourceID", &PF::sourceID), field("categoryID", &PF::categoryID),
    field("displayName", &PF::displayName), field("riskLevel", &PF::riskLevel), field("trustLevel", &PF::trustLevel),
    field("benefitLevel", &PF::benefitLevel), field("identity", &PF::identity, Keep::sinceIdentities)};

// Keys added within version 12 are defaulted or optional, so the version before them still
// reads what is written now and what it wrote still reads.
const auto kScanCacheFields = std::tuple{
    field("version", &ScanCache::version), field("scanDate", &ScanCache::scanDate),
    field("scanRoot", &ScanCache::scanRoot), field("sources", &ScanCache::sources),
    field("largeFiles", &ScanCache::largeFiles), field("forgottenFiles", &ScanCache::forgottenFiles),
    field("duplicateGroups", &ScanCache::duplicateGroups), field("appRemnants", &ScanCache::appRemnants),
    field("junkCategories", &ScanCache::junkCategories), field("installedApps", &ScanCache::installedApps),
    field("installedAppsHadAccessErrors", &ScanCache::installedAppsHadAccessErrors),
    field("categoryResults", &ScanCache::categoryResults), field("totalDiskCapacity", &ScanCache::totalDiskCapacity),
    field("availableDiskSpace", &ScanCache::availableDiskSpace),
    field("homebrewPackages", &ScanCache::homebrewPackages), field("browserEntries", &ScanCache::browserEntries),
    field("vmEntries", &ScanCache::vmEntries), field("vmInventory", &ScanCache::vmInventory),
    field("downloadEntries", &ScanCache::downloadEntries),
    field("cloudPlaceholderCount", &ScanCache::cloudPlaceholderCount),
    field("cloudPlaceholderLogicalBytes", &ScanCache::cloudPlaceholderLogicalBytes),
    field("fileIDs", &ScanCache::fileIDs, Keep::whenNonEmpty),
    field("appRemnantsStatus", &ScanCache::appRemnantsStatus),
    field("junkStatuses", &ScanCache::junkStatuses, Keep::defaulted),
    field("installedAppsStatus", &ScanCache::installedAppsStatus),
    field("installedBundleIDs", &ScanCache::installedBundleIDs, Keep::defaulted),
    field("homebrewStatus", &ScanCache::homebrewStatus), field("browserStatus", &ScanCache::browserStatus),
    field("downloadsStatus", &ScanCache::downloadsStatus),
    field("softwareUpdates", &ScanCache::softwareUpdates, Keep::defaulted),
    field("softwareUpdatesStatus", &ScanCache::softwareUpdatesStatus),
    field("projectFinds", &ScanCache::projectFinds, Keep::defaulted),
    field("storageMapRootNodes", &ScanCache::storageMapRootNodes, Keep::defaulted),
    field("duplicateDigestForm", &ScanCache::duplicateDigestForm),
    field("movedPaths", &ScanCache::movedPaths, Keep::whenNonEmpty)};

} // namespace

// Records that their table describes completely have both directions here. Where just to_json
// stands in this block, reading has a further rule and follows below.
void to_json(Json& j, const CachedStorageSource& v) { writeRecord(j, v, kStorageSourceFields); }
void from_json(const Json& j, CachedStorageSource& v) { readRecord(j, v, kStorageSourceFields); }
void to_json(Json& j, const CachedDuplicateGroup& v) { writeRecord(j, v, kDuplicateGroupFields); }
void to_json(Json& j, const CachedAppRemnant& v) { writeRecord(j, v, kAppRemnantFields); }
void to_json(Json& j, const CachedJunkItem& v) { writeRecord(j, v, kJunkItemFields); }
void from_json(const Json& j, CachedJunkItem& v) { readRecord(j, v, kJunkItemFields); }
void to_json(Json& j, const CachedJunkCategory& v) { writeRecord(j, v, kJunkCategoryFields); }
void from_json(const Json& j, CachedJunkCategory& v) { readRecord(j, v, kJunkCategoryFields); }
void to_json(Json& j, const CachedAppUsage& v) { writeRecord(j, v, kAppUsageFields); }
void from_json(const Json& j, CachedAppUsage& v) { readRecord(j, v, kAppUsageFields); }
void to_json(Json& j, const CachedCategoryResult& v) { writeRecord(j, v, kCategoryResultFields); }
void from_json(const Json& j, CachedCategoryResult& v) { readRecord(j, v, kCategoryResultFields); }
void to_json(Json& j, const CachedVMEntry& v) { writeRecord(j, v, kVMEntryFields); }
void from_json(const Json& j, CachedVMEntry& v) { readRecord(j, v, kVMEntryFields); }
void to_json(Json& j, const CachedDownloadEntry& v) { writeRecord(j, v, kDownloadEntryFields); }
void from_json(const Json& j, CachedDownloadEntry& v) { readRecord(j, v, kDownloadEntryFields); }
void to_json(Json& j, const JunkCategoryStatus& v) { writeRecord(j, v, kJunkStatusFields); }
void from_json(const Json& j, JunkCategoryStatus& v) { readRecord(j, v, kJunkStatusFields); }
void to_json(Json& j, const SoftwareUpdate& v) { writeRecord(j, v, kSoftwareUpdateFields); }
void from_json(const Json& j, SoftwareUpdate& v) { readRecord(j, v, kSoftwareUpdateFields); }
void to_json(Json& j, const CachedProjectFind& v) { writeRecord(j, v, kProjectFindFields); }

// Written by hand and not from a table, because the mount id and the boot id form a pair and
// `inodeIsIdentity` is stored only in its unusual state.
void to_json(Json& j, const CachedIdentity& v)
{
    j = Json::object();
    j["type"] = cachedEnumName(kIdentityTypes, v.type);
    j["device"] = v.device;
    j["inode"] = v.inode;
    j["fileSystemId"] = v.fileSystemId;
    // Both or neither: from_json refuses a document that holds one without the other.
    if (v.mountId && v.bootId) {
        j["mountId"] = *v.mountId;
        j["bootId"] = encode(*v.bootId);
    }
    j["place"] = encode(v.place);
    putOptional(j, "allocatedSize", v.allocatedSize);
    putOptional(j, "byteSize", v.byteSize);
    putOptional(j, "modified", v.modified);
    putOptional(j, "changed", v.changed);
    // True is the normal case and is left out; a missing key reads as true.
    if (!v.inodeIsIdentity)
        j["inodeIsIdentity"] = false;
}

void from_json(const Json& j, CachedIdentity& v)
{
    v.type = cachedEnumNamed(kIdentityTypes, j, "type");
    v.device = required<uint64_t>(j, "device");
    v.inode = required<uint64_t>(j, "inode");
    v.fileSystemId = required<uint64_t>(j, "fileSystemId");
    v.mountId = optional<uint64_t>(j, "mountId");
    v.bootId = optional<QString>(j, "bootId");
    // A mount id alone couldn't be checked against the current boot, and a boot id alone says
    // nothing about the volume.
    if (v.mountId.has_value() != v.bootId.has_value())
        throw DecodingError("a mount id goes with the id of its boot");
    v.place = required<QString>(j, "place");
    v.allocatedSize = optional<qint64>(j, "allocatedSize");
    v.byteSize = optional<qint64>(j, "byteSize");
    v.modified = optional<double>(j, "modified");
    v.changed = optional<double>(j, "changed");
    v.inodeIsIdentity = valueOr<bool>(j, "inodeIsIdentity", true);
}

void to_json(Json& j, const CachedSourceCategory& v)
{
    writeRecord(j, v, kSourceCategoryFields);
    // The fields are added one by one because a second writeRecord would empty the object and lose
    // the keys just written.
    if (v.rootPath)
        std::apply([&](const auto&... f) { (writeField(j, v, f), ...); }, kSourceRootFields);
}

// The root path must be read first, since it decides whether the identity is looked for. From
// version 13 on, a category with a root path but no "rootIdentity" key is refused, while one
// without a root path may lack it.
void from_json(const Json& j, CachedSourceCategory& v)
{
    readRecord(j, v, kSourceCategoryFields);
    if (v.rootPath)
        readRecord(j, v, kSourceRootFields);
}

void to_json(Json& j, const CachedNode& v) { writeRecord(j, v, kNodeFields); }
void from_json(const Json& j, CachedNode& v) { readRecord(j, v, kNodeFields); }

void to_json(Json& j, const CachedListNode& v)
{
    // Has to come first, as it replaces `j` with a new object. The cast picks the overload for the
    // base record; without it this function would call itself.
    to_json(j, static_cast<const CachedNode&>(v));
    j["kind"] = cachedEnumName(kNodeKinds, v.kind);
    const auto write = [&](const auto& table) { std::apply([&](const auto&... f) { (writeField(j, v, f), ...); }, table); };
    write(kListNodeFields);
    // File rows leave out the folder fields, and reading asks for them only after it knows the
    // kind.
    if (v.kind != CachedListNode::Kind::file)
        write(kFolderNodeFields);
}

void from_json(const Json& j, CachedListNode& v)
{
    from_json(j, static_cast<CachedNode&>(v));
    requireFromIdentitiesVersion(j, "kind");
    // A row from before version 13 that has no kind is taken for a file, so its folder fields are
    // not read. From version 13 on the line above has already thrown in that case.
    v.kind = j.contains("kind") ? cachedEnumNamed(kNodeKinds, j, "kind") : CachedListNode::Kind::file;
    readRecord(j, v, kListNodeFields);
    if (v.kind != CachedListNode::Kind::file)
        readRecord(j, v, kFolderNodeFields);
}

namespace {

// A list of identities beside a list of paths names each path once.
void checkIdentitiesBeside(const CachedIdentities& identities, size_t paths, const char* key)
{
    // Three paths with two identities throw from version 13 on; a path without a known identity
    // still needs its own empty entry. Earlier documents have no such list, so nothing is compared
    // for them.
    if (tReadingVersion >= kIdentitiesVersion && identities.size() != paths)
        throw DecodingError(std::string("key \"") + key + "\": one identity per path");
}

} // namespace

// The count is checked after the whole table is read, so the order of the two lists in the table
// doesn't matter. Without the check, a short list would put identities beside the wrong paths or
// run out.
void from_json(const Json& j, CachedDuplicateGroup& v)
{
    readRecord(j, v, kDuplicateGroupFields);
    checkIdentitiesBeside(v.memberIdentities, v.memberPaths.size(), "memberIdentities");
}

// Same rule as for duplicate groups: the identity at an index belongs to the remnant path at that
// index.
void from_json(const Json& j, CachedAppRemnant& v)
{
    readRecord(j, v, kAppRemnantFields);
    checkIdentitiesBeside(v.remnantIdentities, v.remnantPaths.size(), "remnantIdentities");
}

// The browsers' entries are the live records; the identities of their clean-up paths go inside
// each category, beside its paths.
void to_json(Json& j, const ScanCache& v)
{
    writeRecord(j, v, kScanCacheFields);
    // Must follow writeRecord, which creates this array; the loops then extend the objects already
    // in it.
    Json& entries = j["browserEntries"];
    for (size_t e = 0; e < v.browserEntries.size(); ++e) {
        const auto& categories = v.browserEntries[e].cleanupCategories;
        for (size_t c = 0; c < categories.size(); ++c) {
            // The kept identities may be shorter than the browser entries at either level, for
            // example in a cache read from an older version, which has none. Null here means that
            // this category has nothing to copy.
            const CachedIdentities* kept = e < v.browserIdentities.size() && c < v.browserIdentities[e].size()
                ? &v.browserIdentities[e][c]
                : nullptr;
            // The size comes from the paths and not from the kept list, so the document satisfies
            // the check on reading. With three paths and two kept identities the third entry stays
            // empty; with four kept identities the last is dropped.
            CachedIdentities identities(categories[c].paths.size());
            for (size_t p = 0; kept && p < identities.size() && p < kept->size(); ++p)
                identities[p] = (*kept)[p];
            entries[e]["cleanupCategories"][c]["identities"] = encode(identities);
        }
    }
}

void from_json(const Json& j, ScanCache& v)
{
    // Read before everything else, and kept as a named object until the function returns, so that
    // the nested records and the checks below see the version of this document.
    const ReadingVersion version(required<qint64>(j, "version"));
    readRecord(j, v, kScanCacheFields);
    // The table doesn't cover this member, so what an earlier use of `v` left in it has to go,
    // also when the function returns early for an older document.
    v.browserIdentities.clear();
    if (tReadingVersion < kIdentitiesVersion)
        return;
    const Json& entries = j.at("browserEntries");
    for (size_t e = 0; e < v.browserEntries.size(); ++e) {
        auto& byCategory = v.browserIdentities.emplace_back();
        const auto& categories = v.browserEntries[e].cleanupCategories;
        for (size_t c = 0; c < categories.size(); ++c) {
            // The decoded entries and the raw ones are walked by the same indexes, so this relies
            // on the lists having been decoded in order and without skipping entries.
            const Json& category = entries.at(e).at("cleanupCategories").at(c);
            byCategory.push_back(required<CachedIdentities>(category, "identities"));
            checkIdentitiesBeside(byCategory.back(), categories[c].paths.size(), "identities");
        }
    }
}

void from_json(const Json& j, CachedProjectFind& v)
{
    readRecord(j, v, kProjectFindFields);
    // An id that isn't a digest is refused here, because projectFind() has no way to report it and
    // would put a default digest in its place.
    if (!digestFromHex(v.id))
        throw DecodingError("key \"id\": expected 64 hexadecimal digits");
}

// Empty texts are left out and read back as empty strings, so leaving them out loses nothing.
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
    // Compares with the names that kindName gives, the same source that writing uses, so no second
    // list of texts has to be kept in step.
    const auto known = std::find_if(kStatusKinds.begin(), kStatusKinds.end(),
                                    [&](SourceStatus::Kind k) { return SourceStatus::kindName(k) == kind; });
    if (known == kStatusKinds.end())
        throw DecodingError("unknown source status \"" + kind.toStdString() + "\"");
    v.kind = *known;
    v.reasonKey = optional<QString>(j, "reasonKey").value_or(QString());
    v.detail = optional<QString>(j, "detail").value_or(QString());
}

} // namespace drovenkel

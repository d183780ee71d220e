/*
 * Tests the scan cache document in two layers. The first works on JSON in memory: a filled cache
 * is encoded, altered or stripped, then sent through text, decoding and the raise to the current
 * version, which shows what the format keeps, tolerates or refuses. The second goes through the
 * store and real files, where age, byte budget, setting aside and notices come in. Many tests
 * start from one shared document, so a value changed there affects many expectations and the
 * golden file. The store is more lenient than plain decoding: a broken machine inventory costs the
 * inventory, not the cache.
 */
#include "persistence/ScanCache.h"

#include "persistence/DiagnosticLogger.h"
#include "persistence/JSONFileStore.h"
#include "persistence/PersistenceStoreError.h"
#include "platform/AtomicFile.h"
#include "platform/StorageNotices.h"
#include "core/JsonCoding.h"
#include "GoldenFile.h"
#include "persistence/ScanCacheBeforeIdentities.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace drovenkel;
using drovenkel::testing::scanCacheBeforeIdentities;

namespace {

const Date kScanDate = Date::fromSecondsSince1970(1'750'000'000);
const QString kBoot = QStringLiteral("0a1b2c3d-0000-4000-8000-00000000abcd");

// What a scan saw at `path`, as the document keeps it: on one file system, its mount id noted in
// the boot `kBoot`, a file with its size and times to the fraction of a second.
CachedIdentity seenAt(const QString& path, uint64_t inode, ExpectedFile::Type type = ExpectedFile::Type::file)
{
    CachedIdentity c;
    c.type = type;
    c.device = 2049;
    c.inode = inode;
    // Above the range of a signed 64-bit integer, so the value survives the document only if it is
    // written and read as unsigned.
    c.fileSystemId = 0xf13fa421288d17f7;
    c.mountId = 0x1000000000013;
    c.bootId = kBoot;
    c.place = path;
    // A folder gets neither sizes nor times, so file system, device, inode and place have to
    // identify it. For a file, the quarter and the eighth of a second are exact in binary, which
    // lets tests compare the stored doubles for equality.
    if (type == ExpectedFile::Type::file) {
        c.allocatedSize = 8192;
        c.byteSize = 5000;
        c.modified = kScanDate.secondsSinceReferenceDate() - 86400.25;
        c.changed = kScanDate.secondsSinceReferenceDate() - 0.125;
    }
    return c;
}

// A document with something in every list and every optional field set.
ScanCache fullDocument()
{
    HomebrewPackage wget;
    wget.name = QStringLiteral("wget");
    wget.version = QStringLiteral("1.24");
    wget.cellarURL = QUrl::fromLocalFile(QStringLiteral("/opt/homebrew/Cellar/wget/1.24"));
    wget.sizeBytes = 4'000'000;

    BrowserEntry firefox;
    firefox.name = QStringLiteral("Firefox");
    firefox.bundleID = QStringLiteral("org.mozilla.firefox");
    firefox.vendor = QStringLiteral("Mozilla");
    // Used for the category's path and again for its identity at the end of the document, so that
    // both name the same place.
    const QString firefoxCache = QStringLiteral("/home/anna/.cache/mozilla/firefox/p.default/cache2");
    BrowserCleanupCategory firefoxCaches;
    firefoxCaches.key = QStringLiteral("httpCache");
    firefoxCaches.localizationKey = QStringLiteral("browser.cleanup.httpCache");
    firefoxCaches.paths = {QUrl::fromLocalFile(firefoxCache)};
    firefoxCaches.estimatedSize = 5'000;
    firefoxCaches.isSafe = true;
    firefox.cleanupCategories = {firefoxCaches};

    VMInventory inventory;
    VirtualMachine ubuntu;
    // The id is built from the provider and the machine's path, not drawn at random, so two calls
    // of fullDocument give equal inventories that tests can compare.
    ubuntu.id = VMIdentity::providerKey(VMProvider::qemu, QStringLiteral("path:/home/anna/VMs/Ubuntu"));
    ubuntu.provider = VMProvider::qemu;
    ubuntu.facts.displayName = VMFact<QString>::structural(QStringLiteral("Ubuntu"), VMFactSource::packageStructure);
    ubuntu.facts.lastModified = VMFact<Date>::derived(kScanDate, VMFactSource::fileSystemMetadata);
    inventory.machines.push_back(ubuntu);

    // Designated initializers have to follow the members' declaration order, and the rows inside
    // are filled by position, so a member added in the middle of a row type shifts the values
    // here. Some optional values stay unset, such as the root path of npm.logs, the dates of the
    // forgotten file and the application's installDate; the round-trip test uses them to see that
    // an absent value leaves no key.
    ScanCache doc{
        .fileIDs = {{QStringLiteral("/home/anna/a.bin"), 4711}},
        .scanDate = kScanDate,
        .scanRoot = QUrl::fromLocalFile(QStringLiteral("/home/anna")),
        .sources = {{QStringLiteral("npm"), QStringLiteral("npm"), QStringLiteral("shippingbox"), QStringLiteral("npm"),
                     {{QStringLiteral("npm.cache"), QStringLiteral("Cache"), 5, RiskLevel::low, TrustLevel::safe,
                       BenefitLevel::high, QStringLiteral("/home/anna/.npm/_cacache")},
                      {QStringLiteral("npm.logs"), QStringLiteral("Logs"), 0, RiskLevel::medium, TrustLevel::review,
                       BenefitLevel::low, std::nullopt}}}},
        .largeFiles = {{QStringLiteral("/home/anna/Filme/My Film #1.MKV"), QStringLiteral("My Film #1.MKV"), 9'000'000'000LL,
                        kScanDate.addingSeconds(-86400), kScanDate.addingSeconds(-2 * 86400)}},
        .forgottenFiles = {{QStringLiteral("/home/anna/alt"), QStringLiteral("alt"), 10, std::nullopt, std::nullopt}},
        .duplicateGroups = {{2048, QString(64, QLatin1Char('c')),
                             {QStringLiteral("/home/anna/a.bin"), QStringLiteral("/home/anna/b.bin")}}},
        .appRemnants = {{QStringLiteral("Old App"), QStringLiteral("com.example.old"), TrustLevel::caution,
                         {QStringLiteral("/home/anna/.config/old")}, {300}}},
        .junkCategories = {{QStringLiteral("logs"), QStringLiteral("Protokolle"), QStringLiteral("doc.text"),
                            {{QStringLiteral("/home/anna/x.log"), QStringLiteral("x.log"), QStringLiteral("Alt"),
                              QStringLiteral("logs"), RiskLevel::low, 77}}}},
        .installedApps = {{QStringLiteral("ab12"), QStringLiteral("cd34"), QStringLiteral("/Applications/Ä.app"),
                           QStringLiteral("Ä"), QStringLiteral("com.example.a"), 1000, kScanDate, std::nullopt,
                           kScanDate.addingSeconds(-1000), AppUsageInfo::DateSource::fileAccess, QStringLiteral("2.0"),
                           AppOrigin::homebrew, AppInstallationChannel::homebrew, AppUpdateSource::unknown}},
        .installedAppsHadAccessErrors = true,
        .categoryResults = {{QStringLiteral("Virtuelle Maschinen"), 70, 2}},
        .totalDiskCapacity = 500'000'000'000LL,
        .availableDiskSpace = 100'000'000'000LL,
        .homebrewPackages = {wget},
        .browserEntries = {firefox},
        .vmEntries = {{QUuid(QStringLiteral("{3F2504E0-4F89-41D3-9A0C-0305E82C3301}")), QStringLiteral("/home/anna/VMs/Win.utm"), QStringLiteral("Win"), VMType::utm,
                       VMKind::bundle, 64'000'000'000LL, kScanDate}},
        .vmInventory = inventory,
        .downloadEntries = {{QStringLiteral("/home/anna/Downloads/a.zip"), QStringLiteral("a.zip"), 12, std::nullopt,
                             DownloadEntry::FileType::archive}},
        .cloudPlaceholderCount = 3,
        .cloudPlaceholderLogicalBytes = 12'345,
        .appRemnantsStatus = SourceStatus::available(),
        .junkStatuses = {{QStringLiteral("logs"), QStringLiteral("junk.category.logs"), QStringLiteral("doc.text"),
                          SourceStatus::available()},
                         {QStringLiteral("developer"), QStringLiteral("junk.category.developer"), QStringLiteral("hammer"),
                          SourceStatus::notOnThisSystem(QStringLiteral("source.reason.folderMissing"),
                                                        QStringLiteral("/home/anna/Library/Developer"))}},
        .installedAppsStatus = SourceStatus::accessDenied(QStringLiteral("source.reason.folderUnreadable"),
                                                          QStringLiteral("/Applications")),
        .installedBundleIDs = {QStringLiteral("com.example.a"), QStringLiteral("org.example.b")},
        .homebrewStatus = SourceStatus::available(),
        .browserStatus = SourceStatus::notOnThisSystem(QStringLiteral("source.reason.noBrowserData")),
        .downloadsStatus = SourceStatus::available(),
        .softwareUpdates = {{QStringLiteral("Safari-17.5"), QStringLiteral("Safari"), QStringLiteral("17.5"), 150'000'000,
                             true, false}},
        .softwareUpdatesStatus = SourceStatus::timedOut(QStringLiteral("source.reason.toolTimedOut"),
                                                        QStringLiteral("softwareupdate")),
        .projectFinds = {{QString(64, QLatin1Char('a')), QStringLiteral("p1"), QStringLiteral("/home/anna/code/web"),
                          QStringLiteral("/home/anna/code/web/node_modules"), 600'000, QStringLiteral("package.json"),
                          QStringLiteral("node_modules"), QStringLiteral("npm"), QStringLiteral("npm.node-modules"),
                          QStringLiteral("node_modules"), RiskLevel::medium, TrustLevel::verified, BenefitLevel::high}},
        .storageMapRootNodes = {{QStringLiteral("/home/anna/Filme"), QStringLiteral("Filme"), 9'000'000'000LL,
                                 std::nullopt, std::nullopt}},
        .browserIdentities = {{{seenAt(firefoxCache, 21, ExpectedFile::Type::folder)}}},
    };
    using Type = ExpectedFile::Type;
    // The rows above are filled by position and leave their identity empty, so it is assigned
    // here. Each identity gets an inode of its own, 11 to 21 beside 4711 for a.bin, so one that
    // lands on the wrong row shows.
    doc.sources[0].categories[0].rootIdentity = seenAt(QStringLiteral("/home/anna/.npm/_cacache"), 11, Type::folder);
    doc.largeFiles[0].identity = seenAt(doc.largeFiles[0].path, 12);
    doc.forgottenFiles[0].identity = seenAt(doc.forgottenFiles[0].path, 13);
    // Identities run parallel to the member paths: the first belongs to a.bin, the second to
    // b.bin. A document with one identity for two paths is refused.
    doc.duplicateGroups[0].memberIdentities = {seenAt(QStringLiteral("/home/anna/a.bin"), 4711),
                                               seenAt(QStringLiteral("/home/anna/b.bin"), 14)};
    doc.appRemnants[0].remnantIdentities = {seenAt(QStringLiteral("/home/anna/.config/old"), 15, Type::folder)};
    doc.junkCategories[0].items[0].identity = seenAt(QStringLiteral("/home/anna/x.log"), 16);
    doc.installedApps[0].identity = seenAt(QStringLiteral("/Applications/Ä.app"), 17, Type::folder);
    doc.downloadEntries[0].identity = seenAt(QStringLiteral("/home/anna/Downloads/a.zip"), 18);
    doc.projectFinds[0].identity = seenAt(QStringLiteral("/home/anna/code/web/node_modules"), 19, Type::folder);
    return doc;
}

// The keys a reader of the version before statuses and projects were kept knows, at the top
// of the document; it ignores every other key.
const std::vector<std::string> kEarlierReadersKeys{
    "version",        "scanDate",         "scanRoot",          "sources",
    "largeFiles",     "forgottenFiles",   "duplicateGroups",   "appRemnants",
    "junkCategories", "installedApps",    "installedAppsHadAccessErrors",
    "categoryResults", "totalDiskCapacity", "availableDiskSpace", "homebrewPackages",
    "browserEntries", "vmEntries",        "vmInventory",       "downloadEntries",
    "cloudPlaceholderCount", "cloudPlaceholderLogicalBytes", "fileIDs"};

// Filters the top level alone; rows come along whole, with whatever keys they hold. A key missing
// from the document is skipped without an error, so a caller who needs them all has to compare the
// sizes.
Json withKeys(const Json& document, const std::vector<std::string>& keys)
{
    Json out = Json::object();
    for (const auto& key : keys)
        if (document.contains(key))
            out[key] = document[key];
    return out;
}

// Encoded anew on each call, so a test may change its copy without affecting others.
Json fullJson()
{
    return encode(fullDocument());
}

// Goes through text, as a file would, and then raises the version, so callers see what a reader
// ends up with. A document that can't be decoded and a version that isn't accepted both come back
// as nullopt. Exceptions of other types are not caught and fail the test.
std::optional<ScanCache> readDocument(const Json& j)
{
    try {
        return decodeDocument<ScanCache>(JSONFileStore::encodeDocument(j)).migratedToCurrentVersion();
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

} // namespace

TEST(ScanCacheDocument, RoundTripKeepsEveryFieldAndWritesNoNulls)
{
    const ScanCache doc = fullDocument();
    EXPECT_EQ(doc.version, 13);
    const Json j = encode(doc);
    const auto back = readDocument(j);
    ASSERT_TRUE(back);
    // Compares the encodings, which covers what gets written without listing members. A member
    // that the encoder leaves out would go unnoticed here, so a new member needs a check of its
    // own.
    EXPECT_EQ(encode(*back), j);

    EXPECT_EQ(j["scanDate"], "2025-06-15T15:06:40Z");
    EXPECT_EQ(j["scanRoot"], "file:///home/anna");
    // Paths stay plain; the root is a URL.
    EXPECT_EQ(j["largeFiles"][0]["path"], "/home/anna/Filme/My Film #1.MKV");
    EXPECT_EQ(j["installedApps"][0]["path"], "/Applications/Ä.app");
    // Enumerators are stored as these exact texts. An unknown origin makes the document
    // unreadable, so renaming one would shut out caches already stored.
    EXPECT_EQ(j["installedApps"][0]["origin"], "Homebrew");
    EXPECT_EQ(j["installedApps"][0]["dateSource"], "Dateizugriff");
    EXPECT_EQ(j["vmEntries"][0]["vmType"], "UTM");
    EXPECT_EQ(j["vmEntries"][0]["id"], uuidText(doc.vmEntries[0].id).toStdString());
    // npm.logs has no root path, so neither the path nor, further down, its identity gets a key.
    EXPECT_FALSE(j["sources"][0]["categories"][1].contains("rootPath"));
    EXPECT_FALSE(j["forgottenFiles"][0].contains("lastAccessed"));
    EXPECT_FALSE(j["installedApps"][0].contains("installDate"));
    // The search covers the whole text, so a test value containing the letters null would break
    // it.
    EXPECT_EQ(JSONFileStore::encodeDocument(j).indexOf("null"), -1);
    // A status is its kind's name with the reason and what it names; "available" has neither.
    EXPECT_EQ(j["installedAppsStatus"],
              Json({{"kind", "accessDenied"}, {"reasonKey", "source.reason.folderUnreadable"}, {"detail", "/Applications"}}));
    EXPECT_EQ(j["homebrewStatus"], Json({{"kind", "available"}}));
    EXPECT_EQ(j["junkStatuses"][1]["status"]["kind"], "notOnThisSystem");
    EXPECT_EQ(j["projectFinds"][0]["targetPath"], "/home/anna/code/web/node_modules");
    // Every entry that can be moved keeps what the scan saw, times to the fraction of a second;
    // a browser's identities lie beside the paths of their category.
    EXPECT_EQ(j["largeFiles"][0]["kind"], "file");
    // Stored as a plain number and compared exactly; a text in whole seconds, as scanDate uses,
    // would lose the eighth of a second.
    EXPECT_EQ(j["largeFiles"][0]["identity"]["changed"], kScanDate.secondsSinceReferenceDate() - 0.125);
    EXPECT_EQ(j["largeFiles"][0]["identity"]["fileSystemId"], 0xf13fa421288d17f7);
    EXPECT_EQ(j["largeFiles"][0]["identity"]["bootId"], kBoot.toStdString());
    EXPECT_EQ(j["sources"][0]["categories"][0]["rootIdentity"]["type"], "folder");
    EXPECT_FALSE(j["sources"][0]["categories"][1].contains("rootIdentity"));
    EXPECT_EQ(j["duplicateGroups"][0]["memberIdentities"][1]["inode"], 14);
    // In memory the browser identities are a list of their own, indexed by browser, category and
    // path. What stands at [0][0][0] there is written into the first browser's first category.
    EXPECT_EQ(j["browserEntries"][0]["cleanupCategories"][0]["identities"][0]["inode"], 21);
    EXPECT_FALSE(j["storageMapRootNodes"][0].contains("identity"));
}

// The stored form itself, key for key: a cache written by an earlier build reads back the same,
// and one written now is what that build wrote. DROVENKEL_UPDATE_GOLDEN=1 rewrites the file
// (only for a deliberate change of the format).
TEST(ScanCacheDocument, StoredFormStaysTheSame)
{
    // Two directions are checked. What is encoded now must equal the golden file, and the golden
    // file, read and encoded again, must give its own bytes. The second half catches a reader that
    // drops or alters a stored value, which the first can't see.
    const QByteArray written = JSONFileStore::encodeDocument(fullJson());
    drovenkel::testing::expectGoldenFile(QStringLiteral("persistence/golden/scan-cache.json"), written);
    QFile f(QStringLiteral(DROVENKEL_TEST_FIXTURES "/persistence/golden/scan-cache.json"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray stored = f.readAll();
    const auto read = readDocument(Json::parse(stored.toStdString()));
    ASSERT_TRUE(read);
    EXPECT_EQ(JSONFileStore::encodeDocument(encode(*read)), stored);
}

// Statuses, projects, system updates and bundle ids are optional keys of the same version, so
// stored files stay readable both ways: the version before them reads a document written now
// without losing anything it knows (it reads its own keys and ignores the others), and a
// document it wrote restores now as it did then, without statuses or projects.
TEST(ScanCacheDocument, DocumentsStayReadableBothWays)
{
    const Json now = fullJson();
    EXPECT_EQ(now["version"], 13);
    // Plays the earlier reader by dropping the keys it would ignore. The version stays 13, so the
    // optional keys are missing from a document that is otherwise current.
    const Json earlierKeys = withKeys(now, kEarlierReadersKeys);
    ASSERT_EQ(earlierKeys.size(), kEarlierReadersKeys.size()) << "every key the earlier reader knows is written";

    // Written now, read with the earlier field set: the same values as written.
    const auto earlierRead = readDocument(earlierKeys);
    ASSERT_TRUE(earlierRead);
    // Filtered again after encoding, because the new encoding may add keys, such as empty lists,
    // that the earlier reader doesn't know.
    EXPECT_EQ(withKeys(encode(*earlierRead), kEarlierReadersKeys), earlierKeys);
    // The keys that reader does not know change nothing of what it reads.
    const auto wholeRead = readDocument(now);
    ASSERT_TRUE(wholeRead);
    EXPECT_EQ(withKeys(encode(*wholeRead), kEarlierReadersKeys), earlierKeys);

    // Written earlier, read now: everything it holds, and nothing where it holds nothing.
    EXPECT_EQ(earlierRead->installedApps.size(), 1u);
    EXPECT_FALSE(earlierRead->installedAppsStatus);
    EXPECT_FALSE(earlierRead->browserStatus);
    EXPECT_FALSE(earlierRead->softwareUpdatesStatus);
    EXPECT_TRUE(earlierRead->junkStatuses.empty());
    EXPECT_TRUE(earlierRead->projectFinds.empty());
    EXPECT_TRUE(earlierRead->softwareUpdates.empty());
    EXPECT_TRUE(earlierRead->installedBundleIDs.empty());
    EXPECT_TRUE(earlierRead->storageMapRootNodes.empty());
}

TEST(ScanCacheDocument, ProjectFindComesBackWithoutItsExtents)
{
    // The stored row holds flat texts, and projectFind() builds the nested ids, URLs and pattern
    // from them. The digest of 64 hex digits becomes 32 bytes, so toHex gives back the same text.
    // The row holds no extents, so the find has none either.
    const CachedProjectFind cached = fullDocument().projectFinds[0];
    const ProjectFind find = cached.projectFind();
    EXPECT_EQ(find.id.rawValue.toHex(), QString(64, QLatin1Char('a')));
    EXPECT_EQ(find.projectID.rawValue, QStringLiteral("p1"));
    EXPECT_EQ(find.toolID.rawValue, QStringLiteral("npm"));
    EXPECT_EQ(find.projectURL, QUrl::fromLocalFile(QStringLiteral("/home/anna/code/web")));
    EXPECT_EQ(find.targetURL, QUrl::fromLocalFile(QStringLiteral("/home/anna/code/web/node_modules")));
    EXPECT_EQ(find.size, 600'000);
    EXPECT_EQ(find.pattern.markerName, QStringLiteral("package.json"));
    EXPECT_EQ(find.pattern.categoryID, QStringLiteral("npm.node-modules"));
    EXPECT_EQ(find.pattern.riskLevel, RiskLevel::medium);
    EXPECT_EQ(find.pattern.benefitLevel, BenefitLevel::high);
    EXPECT_TRUE(find.physicalExtents.isEmpty());
}

TEST(ScanCacheDocument, VersionGate)
{
    struct Case {
        qint64 version;
        bool keepInventoryKey;
        bool used;
        const char* inventoryAfter; // "stored", "none" or "rebuilt"
    };
    // Versions 11 to 13 take the inventory as they find it, present or absent. Version 10 has it
    // rebuilt from the light entries even when the key is there. 9, 14 and -1 are refused although
    // the rest of the document is complete; inventoryAfter stays empty for them, since the loop
    // moves on before using it.
    const Case cases[] = {
        {13, true, true, "stored"}, {13, false, true, "none"},   {12, true, true, "stored"},
        {12, false, true, "none"},  {11, true, true, "stored"},  {11, false, true, "none"},
        {10, true, true, "rebuilt"}, {10, false, true, "rebuilt"}, {9, true, false, ""},
        {14, true, false, ""},      {-1, true, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "version " << c.version << (c.keepInventoryKey ? " with" : " without")
                                        << " inventory");
        Json j = fullJson();
        j["version"] = c.version;
        // With no entries the rebuilt inventory equals legacyEntries({}), while the stored one
        // still has its machine. The two can't be confused, so a stored inventory that slipped
        // through would fail.
        if (c.version == 10)
            j["vmEntries"] = Json::array(); // the inventory is rebuilt even from no entries
        if (!c.keepInventoryKey)
            j.erase("vmInventory");
        const auto doc = readDocument(j);
        ASSERT_EQ(doc.has_value(), c.used);
        if (!doc)
            continue;
        EXPECT_EQ(doc->version, 13);
        const std::string after = c.inventoryAfter;
        if (after == "stored")
            EXPECT_EQ(doc->vmInventory, fullDocument().vmInventory);
        else if (after == "none")
            EXPECT_FALSE(doc->vmInventory);
        else
            EXPECT_EQ(doc->vmInventory, VMInventory::legacyEntries({}));
        EXPECT_EQ(doc->downloadEntries.size(), 1u);
    }
}

TEST(ScanCacheDocument, WholeDocumentIsStrict)
{
    // change edits a fresh full document, so cases don't build on each other, and readable says
    // whether the result must still decode. what is the sole hint in a failure message, so the
    // names have to stay distinct.
    struct Case {
        const char* what;
        std::function<void(Json&)> change;
        bool readable;
    };
    const Case cases[] = {
        {"unknown keys anywhere", [](Json& j) {
             // Extra keys are ignored at the top and inside rows, which is what lets a later build
             // add optional keys under the same version.
             j["future"] = 1;
             j["sources"][0]["categories"][0]["extra"] = "x";
             j["installedApps"][0]["more"] = true;
         }, true},
        {"null optional values", [](Json& j) {
             // For an optional value null reads the same as a missing key, even for a whole list
             // such as projectFinds.
             j["vmInventory"] = nullptr;
             j["installedApps"][0]["bundleID"] = nullptr;
             j["largeFiles"][0]["lastAccessed"] = nullptr;
             j["installedAppsStatus"] = nullptr;
             j["projectFinds"] = nullptr;
         }, true},
        {"unknown status kind", [](Json& j) { j["browserStatus"]["kind"] = "gone"; }, false},
        {"junk status without its status", [](Json& j) { j["junkStatuses"][0].erase("status"); }, false},
        {"project digest that is no digest", [](Json& j) {
             // 63 letters a and one g: the length of 64 is right, so the text is refused for the
             // g, which is no hex digit.
             std::string id(63, 'a');
             id.push_back('g');
             j["projectFinds"][0]["id"] = id;
         }, false},
        {"project without its folder", [](Json& j) { j["projectFinds"][0].erase("targetPath"); }, false},
        {"system update size as text", [](Json& j) { j["softwareUpdates"][0]["sizeBytes"] = "1"; }, false},
        {"no downloadEntries", [](Json& j) { j.erase("downloadEntries"); }, false},
        {"no cloudPlaceholderCount", [](Json& j) { j.erase("cloudPlaceholderCount"); }, false},
        {"unknown origin", [](Json& j) { j["installedApps"][0]["origin"] = "Direct"; }, false},
        {"unknown risk", [](Json& j) { j["junkCategories"][0]["items"][0]["riskLevel"] = "none"; }, false},
        {"size as text", [](Json& j) { j["largeFiles"][0]["size"] = "9"; }, false},
        {"fractional size", [](Json& j) { j["totalDiskCapacity"] = 1.5; }, false},
        {"relative scan root", [](Json& j) { j["scanRoot"] = "home/anna"; }, false},
        {"date with fractions", [](Json& j) { j["scanDate"] = "2025-06-15T15:06:40.5Z"; }, false},
        {"date without zone", [](Json& j) { j["scanDate"] = "2025-06-15T15:06:40"; }, false},
        {"bad package", [](Json& j) { j["homebrewPackages"][0].erase("name"); }, false},
        {"bad browser", [](Json& j) { j["browserEntries"][0] = 5; }, false},
        {"bad inventory", [](Json& j) { j["vmInventory"].erase("machines"); }, false},
        {"bad VM id", [](Json& j) { j["vmEntries"][0]["id"] = "x"; }, false},
        {"version as text", [](Json& j) { j["version"] = "12"; }, false},
        {"entries whose identity is not known", [](Json& j) {
             // For identities, null and a missing key differ. Null says that the identity is not
             // known and is accepted; later cases erase the key from the same kinds of entry, and
             // the document is refused.
             j["largeFiles"][0]["identity"] = nullptr;
             j["duplicateGroups"][0]["memberIdentities"][0] = nullptr;
             j["browserEntries"][0]["cleanupCategories"][0]["identities"][0] = nullptr;
             j["sources"][0]["categories"][0]["rootIdentity"] = nullptr;
         }, true},
        {"row without its identity", [](Json& j) { j["largeFiles"][0].erase("identity"); }, false},
        {"row without its kind", [](Json& j) { j["forgottenFiles"][0].erase("kind"); }, false},
        {"row of an unknown kind", [](Json& j) { j["largeFiles"][0]["kind"] = "link"; }, false},
        {"folder row without its category", [](Json& j) {
             // The newest change and the count are supplied so that the category is the one folder
             // key missing.
             j["largeFiles"][0]["kind"] = "folder";
             j["largeFiles"][0]["newestChangeBelow"] = 1.5;
             j["largeFiles"][0]["entriesBelow"] = 3;
         }, false},
        {"folder row without its count of entries", [](Json& j) {
             // Here the category is present, with null for unknown, and the count is what is
             // missing. The next case adds the count as null, and the document reads again.
             j["largeFiles"][0]["kind"] = "folder";
             j["largeFiles"][0]["categoryID"] = nullptr;
             j["largeFiles"][0]["newestChangeBelow"] = 1.5;
         }, false},
        {"folder row whose count of entries is not known", [](Json& j) {
             j["largeFiles"][0]["kind"] = "folder";
             j["largeFiles"][0]["categoryID"] = nullptr;
             j["largeFiles"][0]["newestChangeBelow"] = 1.5;
             j["largeFiles"][0]["entriesBelow"] = nullptr;
         }, true},
        {"copies without their identities", [](Json& j) { j["duplicateGroups"][0].erase("memberIdentities"); }, false},
        {"one identity for two copies", [](Json& j) { j["duplicateGroups"][0]["memberIdentities"].erase(1); }, false},
        {"remnant without its identities", [](Json& j) { j["appRemnants"][0].erase("remnantIdentities"); }, false},
        {"junk item without its identity", [](Json& j) { j["junkCategories"][0]["items"][0].erase("identity"); }, false},
        {"application without its identity", [](Json& j) { j["installedApps"][0].erase("identity"); }, false},
        {"download without its identity", [](Json& j) { j["downloadEntries"][0].erase("identity"); }, false},
        {"project without its identity", [](Json& j) { j["projectFinds"][0].erase("identity"); }, false},
        {"category folder without its identity", [](Json& j) { j["sources"][0]["categories"][0].erase("rootIdentity"); }, false},
        {"browser paths without their identities", [](Json& j) {
             j["browserEntries"][0]["cleanupCategories"][0].erase("identities");
         }, false},
        {"mount id without its boot", [](Json& j) { j["largeFiles"][0]["identity"].erase("bootId"); }, false},
        {"identity of an unknown type", [](Json& j) { j["junkCategories"][0]["items"][0]["identity"]["type"] = "pipe"; }, false},
        {"inode as text", [](Json& j) { j["downloadEntries"][0]["identity"]["inode"] = "18"; }, false},
        {"version 9 lacking a list", [](Json& j) {
             j["version"] = 9;
             j.erase("downloadEntries");
         }, false},
    };
    for (const auto& c : cases) {
        Json j = fullJson();
        c.change(j);
        EXPECT_EQ(readDocument(j).has_value(), c.readable) << c.what;
    }
}

// A document of the version before identities still shows its lists, every entry without an
// identity (which a clean-up refuses); the same keys missing from a document of this version
// make it unreadable.
TEST(ScanCacheDocument, ADocumentWrittenBeforeIdentitiesLoadsWithoutThem)
{
    const Json earlier = scanCacheBeforeIdentities(fullJson());
    const auto read = readDocument(earlier);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->version, 13);
    const ScanCache full = fullDocument();
    ASSERT_EQ(read->largeFiles.size(), full.largeFiles.size());
    EXPECT_EQ(read->largeFiles[0].path, full.largeFiles[0].path);
    EXPECT_EQ(read->largeFiles[0].kind, CachedListNode::Kind::file);
    EXPECT_FALSE(read->largeFiles[0].identity);
    EXPECT_FALSE(read->forgottenFiles[0].identity);
    EXPECT_FALSE(read->sources[0].categories[0].rootIdentity);
    EXPECT_EQ(read->duplicateGroups[0].memberPaths, full.duplicateGroups[0].memberPaths);
    // The list is empty, not filled with one empty identity per path, so code must look at its
    // size before using a path's position as an index into it.
    EXPECT_TRUE(read->duplicateGroups[0].memberIdentities.empty());
    EXPECT_TRUE(read->appRemnants[0].remnantIdentities.empty());
    EXPECT_FALSE(read->junkCategories[0].items[0].identity);
    EXPECT_FALSE(read->installedApps[0].identity);
    EXPECT_FALSE(read->downloadEntries[0].identity);
    EXPECT_FALSE(read->projectFinds[0].identity);
    EXPECT_TRUE(read->browserIdentities.empty());
    EXPECT_EQ(read->browserEntries[0].cleanupCategories[0].paths, full.browserEntries[0].cleanupCategories[0].paths);

    // The same JSON apart from the number. It is the version that excuses the missing keys: 12
    // reads, 13 doesn't.
    Json missing = earlier;
    missing["version"] = 13;
    EXPECT_FALSE(readDocument(missing));
}

// An identity reads back as the scan saw it. Its mount id counts only within the boot that noted
// it (a later boot may give the same id to another mount); the file system's id, the device and
// the rest count always. What cannot be compared so is no identity, which a clean-up refuses. On
// FUSE device and inode are no identity: they are not needed, and stay uncompared.
TEST(ScanCacheDocument, IdentityComesBackAsTheScanSawIt)
{
    const QString later = QStringLiteral("5c0ffee0-0000-4000-8000-000000000001");
    ExpectedFile file;
    file.type = ExpectedFile::Type::file;
    file.identity = {2049, 4242};
    file.volume = VolumeStamp{0x1000000000013, 0xf13fa421288d17f7};
    file.allocatedSize = 4096;
    file.byteSize = 3000;
    file.modified = Date(771'000'000.123456789);
    file.changed = Date(771'000'000.5);
    // The byte 0xff is not valid UTF-8, but Linux allows such file names. The place is therefore
    // held as bytes and has to pass through JSON, which is UTF-8 text, without being altered.
    file.place = QByteArray("/home/anna/Bericht \xff.pdf");
    // A folder carries no sizes or times, so these must come back unset and not as zero.
    ExpectedFile folder = file;
    folder.type = ExpectedFile::Type::folder;
    folder.allocatedSize.reset();
    folder.byteSize.reset();
    folder.modified.reset();
    folder.changed.reset();
    const auto withVolume = [](ExpectedFile e, std::optional<VolumeStamp> v) {
        e.volume = v;
        return e;
    };
    const auto withIdentity = [](ExpectedFile e, FileIdentity id) {
        e.identity = id;
        return e;
    };
    // A file system id of 0 stands for an unknown one, while an unknown mount id is an empty
    // optional.
    const VolumeStamp mountOnly{0x1000000000013, 0};
    const VolumeStamp fileSystemOnly{std::nullopt, 0xf13fa421288d17f7};
    // On FUSE the numbers are kept but prove nothing, and the drive tells no file-system id.
    const auto onFuse = [&](ExpectedFile e, FileIdentity id) {
        // This flag is what lifts the demand for a device and an inode. With the file system's id
        // at 0, the mount id is all that is left to tell the drive, so the identity can't outlive
        // the boot it was noted in.
        e.inodeIsIdentity = false;
        return withVolume(withIdentity(e, id), mountOnly);
    };

    // bootThen is the boot noted when the entry is kept, bootNow the one known when it is read.
    // back is the identity expected, or nothing where a comparison would not be possible.
    struct Case {
        const char* what;
        ExpectedFile seen;
        std::optional<QString> bootThen;
        std::optional<QString> bootNow;
        std::optional<ExpectedFile> back;
    };
    // Traced for the file: with equal boots both the mount id and the file system's id return;
    // with another or an unknown boot the mount id goes and the file system's id carries on alone.
    // Where the mount id was all there was, a restart leaves nothing. Device 0 or inode 0 gives
    // nothing as well, except on FUSE, where {59, 0} comes back as it was.
    const Case cases[] = {
        {"a file, in the same boot", file, kBoot, kBoot, file},
        {"a folder, in the same boot", folder, kBoot, kBoot, folder},
        {"a file after a restart of the system", file, kBoot, later, withVolume(file, fileSystemOnly)},
        {"the boot not known now", file, kBoot, std::nullopt, withVolume(file, fileSystemOnly)},
        {"the boot not known then", file, std::nullopt, kBoot, withVolume(file, fileSystemOnly)},
        {"only a mount id, in the same boot", withVolume(file, mountOnly), kBoot, kBoot, withVolume(file, mountOnly)},
        {"only a mount id, after a restart", withVolume(file, mountOnly), kBoot, later, std::nullopt},
        {"no file system known", withVolume(file, std::nullopt), kBoot, kBoot, std::nullopt},
        {"no device", withIdentity(file, {0, 4242}), kBoot, kBoot, std::nullopt},
        {"no inode", withIdentity(folder, {2049, 0}), kBoot, kBoot, std::nullopt},
        {"on FUSE, a folder the listing numbered \"unknown\"", onFuse(folder, {59, 4294967295}), kBoot, kBoot,
         onFuse(folder, {59, 4294967295})},
        {"on FUSE, no inode", onFuse(file, {59, 0}), kBoot, kBoot, onFuse(file, {59, 0})},
        {"on FUSE, after a restart", onFuse(file, {59, 7}), kBoot, later, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Either of() or expectedFile() may give nothing. back stays empty in both cases, so the
        // check at the end needn't know which step refused.
        const auto kept = CachedIdentity::of(c.seen, c.bootThen);
        std::optional<ExpectedFile> back;
        if (kept) {
            // Written for FUSE alone: the documents of other drives stay as they were.
            EXPECT_EQ(encode(*kept).contains("inodeIsIdentity"), !c.seen.inodeIsIdentity);
            // Sent through text and not just through Json, so that the large numbers and the bytes
            // of the place are tested as a file would hold them.
            const auto read = decodeDocument<CachedIdentity>(JSONFileStore::encodeDocument(encode(*kept)));
            EXPECT_EQ(read, *kept);
            back = read.expectedFile(c.bootNow);
        }
        EXPECT_EQ(back, c.back);
    }
    // Kept before lengths were: everything else comes back and is compared, the length is not known.
    Json earlier = encode(*CachedIdentity::of(file, kBoot));
    // Without this check the erase could meet a missing key, and the case would prove nothing.
    ASSERT_TRUE(earlier.contains("byteSize"));
    earlier.erase("byteSize");
    ExpectedFile withoutLength = file;
    withoutLength.byteSize.reset();
    EXPECT_EQ(decode<CachedIdentity>(earlier).expectedFile(kBoot), withoutLength);
}

// A folder row keeps its kind and, as a live row tells them, its category, the newest change
// below it and how many entries lie below it; a file row has none of these keys.
TEST(ScanCacheDocument, ARowKeepsItsKind)
{
    using Kind = CachedListNode::Kind;
    // Fills a row without asking whether the combination makes sense: a file may be given folder
    // values, which the end of the test relies on. A row that is no file, a package included, gets
    // a folder's identity.
    const auto row = [](Kind kind, std::optional<QString> category, std::optional<double> newest,
                        std::optional<qint64> entries = std::nullopt, std::optional<qint64> bytes = std::nullopt) {
        CachedListNode r{{QStringLiteral("/home/anna/Archiv/2019"), QStringLiteral("2019"), 5'000, std::nullopt, std::nullopt}};
        r.kind = kind;
        r.identity = seenAt(r.path, 77, kind == Kind::file ? ExpectedFile::Type::file : ExpectedFile::Type::folder);
        r.categoryID = category;
        r.newestChangeBelow = newest;
        r.entriesBelow = entries;
        r.bytesBelow = bytes;
        return r;
    };
    const CachedListNode users = row(Kind::folder, std::nullopt, 771'000'000.25, 12, 4'321);
    const CachedListNode tools = row(Kind::folder, QStringLiteral("npm.cache"), std::nullopt);
    const CachedListNode package = row(Kind::package, std::nullopt, std::nullopt);
    for (const CachedListNode& r : {users, tools, package}) {
        const Json j = encode(r);
        // These three keys are written even when their value is unknown, because a folder row
        // without its category or its count makes a document unreadable. bytesBelow, checked
        // further down, is left out when unknown.
        EXPECT_TRUE(j.contains("categoryID"));
        EXPECT_TRUE(j.contains("newestChangeBelow"));
        EXPECT_TRUE(j.contains("entriesBelow"));
        const auto back = decode<CachedListNode>(j);
        EXPECT_EQ(encode(back), j);
        EXPECT_EQ(back.kind, r.kind);
        EXPECT_EQ(back.categoryID, r.categoryID);
        EXPECT_EQ(back.newestChangeBelow, r.newestChangeBelow);
        EXPECT_EQ(back.entriesBelow, r.entriesBelow);
        // Written where known: a row saved before lengths were kept reads as without them.
        EXPECT_EQ(j.contains("bytesBelow"), r.bytesBelow.has_value());
        EXPECT_EQ(back.bytesBelow, r.bytesBelow);
        EXPECT_EQ(back.identity, r.identity);
    }
    EXPECT_EQ(encode(users)["kind"], "folder");
    EXPECT_EQ(encode(package)["kind"], "package");
    // Category, newest change, count and length are all set, so their absence from the document
    // shows that the encoder goes by the kind and not by the values.
    const Json file = encode(row(Kind::file, QStringLiteral("ignored"), 1.0, 3, 7));
    EXPECT_EQ(file["kind"], "file");
    EXPECT_FALSE(file.contains("categoryID"));
    EXPECT_FALSE(file.contains("newestChangeBelow"));
    EXPECT_FALSE(file.contains("entriesBelow"));
    EXPECT_FALSE(file.contains("bytesBelow"));
}

TEST(ScanCacheDocument, CachedNodeBecomesABareLeaf)
{
    const CachedNode upper{QStringLiteral("/home/anna/Bericht.PDF"), QStringLiteral("Bericht.PDF"), 5,
                           kScanDate, std::nullopt};
    // The node is built from the five stored values alone. What the row doesn't hold, such as the
    // parent and the document identifier, comes back unset, so the node can't stand in for one
    // from a live tree.
    const auto node = upper.fileNode();
    EXPECT_EQ(node->path(), QStringLiteral("/home/anna/Bericht.PDF"));
    EXPECT_EQ(node->name(), QStringLiteral("Bericht.PDF"));
    // The extension comes out in lower case: PDF becomes pdf. Makefile, further down, has no dot
    // and gives no extension at all, not an empty text.
    EXPECT_EQ(node->fileExtension(), QStringLiteral("pdf"));
    EXPECT_EQ(node->size(), 5);
    EXPECT_EQ(node->lastAccessed(), kScanDate);
    EXPECT_FALSE(node->lastModified());
    EXPECT_FALSE(node->isDirectory());
    EXPECT_FALSE(node->parent());
    EXPECT_FALSE(node->documentIdentifier());
    // Each conversion draws a new id, so ids can't be used to match nodes made from the same row
    // at different times.
    EXPECT_NE(node->id(), upper.fileNode()->id());

    const CachedNode bare{QStringLiteral("/home/anna/Makefile"), QStringLiteral("Makefile"), 1, {}, {}};
    EXPECT_FALSE(bare.fileNode()->fileExtension());
}

TEST(ScanCacheDocument, InstalledApplicationFillsWhatOlderDocumentsLack)
{
    // Holds just path, name, bundle identifier and size; the optional ids, dates and sources stay
    // unset, so appUsageInfo() has to work them out.
    CachedAppUsage base;
    base.path = QStringLiteral("/Applications/Tool.app");
    base.name = QStringLiteral("Tool");
    base.bundleID = QStringLiteral("com.example.tool");
    base.size = 10;

    // Identities: stored texts win, otherwise derived from bundle identifier and URL.
    auto stored = base;
    stored.installationID = QStringLiteral("install-text");
    stored.logicalAppID = QStringLiteral("logical-text");
    EXPECT_EQ(stored.appUsageInfo().id.rawValue, QStringLiteral("install-text"));
    EXPECT_EQ(stored.appUsageInfo().logicalAppID.rawValue, QStringLiteral("logical-text"));
    const QUrl url = QUrl::fromLocalFile(base.path);
    // Derived ids come from the bundle identifier and the URL, so a row without stored ids gets
    // the same ones on each load.
    EXPECT_EQ(base.appUsageInfo().id, AppInstallationID::derive(base.bundleID, url));
    EXPECT_EQ(base.appUsageInfo().logicalAppID, AppLogicalID::derive(base.bundleID, url));
    auto noBundle = base;
    noBundle.bundleID.reset();
    EXPECT_EQ(noBundle.appUsageInfo().id, AppInstallationID::derive(std::nullopt, url));
    EXPECT_EQ(noBundle.appUsageInfo().url, url);

    // Copy date: "copiedOrCreatedAt" wins over the old "installDate".
    auto old = base;
    // The old date serves as long as the newer field is empty. Once copiedOrCreatedAt is set, five
    // seconds later, it wins; with neither, the date stays unknown.
    old.installDate = kScanDate;
    EXPECT_EQ(old.appUsageInfo().copiedOrCreatedAt, kScanDate);
    old.copiedOrCreatedAt = kScanDate.addingSeconds(5);
    EXPECT_EQ(old.appUsageInfo().copiedOrCreatedAt, kScanDate.addingSeconds(5));
    EXPECT_FALSE(base.appUsageInfo().copiedOrCreatedAt);

    struct Case {
        AppOrigin origin;
        AppInstallationChannel channel;
        AppUpdateSource update;
    };
    // Channel and update source are worked out separately from the origin: the App Store gives
    // both, Sparkle just the update source, Homebrew just the channel, and the remaining two
    // neither.
    const Case cases[] = {
        {AppOrigin::appStore, AppInstallationChannel::appStore, AppUpdateSource::appStore},
        {AppOrigin::sparkle, AppInstallationChannel::unknown, AppUpdateSource::sparkle},
        {AppOrigin::homebrew, AppInstallationChannel::homebrew, AppUpdateSource::unknown},
        {AppOrigin::direct, AppInstallationChannel::unknown, AppUpdateSource::unknown},
        {AppOrigin::unknown, AppInstallationChannel::unknown, AppUpdateSource::unknown},
    };
    for (const auto& c : cases) {
        auto r = base;
        r.origin = c.origin;
        EXPECT_EQ(r.appUsageInfo().installationChannel, c.channel) << rawValue(c.origin).toStdString();
        EXPECT_EQ(r.appUsageInfo().updateSource, c.update) << rawValue(c.origin).toStdString();
        // Homebrew as channel with Sparkle as update source is a pair that no origin in the table
        // produces, so seeing it proves that stored values go before derived ones in both fields.
        r.installationChannel = AppInstallationChannel::homebrew;
        r.updateSource = AppUpdateSource::sparkle;
        EXPECT_EQ(r.appUsageInfo().installationChannel, AppInstallationChannel::homebrew);
        EXPECT_EQ(r.appUsageInfo().updateSource, AppUpdateSource::sparkle);
    }
}

namespace {

// The clock starts an hour after the scan, so the full document is fresh as long as a test doesn't
// move clockNow. The lambdas read the field at each call, and the store has to be declared after
// the logger it points to.
class ScanCacheFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    Date clockNow = kScanDate.addingSeconds(3600);
    DiagnosticLogger log{std::nullopt, false, [this] { return clockNow; }, std::make_shared<ThreadDeferredRunner>()};
    JSONFileStore store{dir.path(), [this] { return clockNow; }, &log};
    QString path() const { return store.filePath(JSONFileStore::scanCacheFile); }

    static QByteArray readAll(const QString& p)
    {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

} // namespace

TEST_F(ScanCacheFileTest, AgeLimitIsStrict)
{
    store.saveScanCache(fullDocument());
    const auto loaded = store.loadScanCache(720);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(encode(*loaded), fullJson());

    // 720 hours are 2,592,000 seconds. At 2,591,999 seconds after the scan the cache still loads,
    // at 2,592,000 it doesn't: the age has to be below the limit, not equal to it.
    clockNow = kScanDate.addingSeconds(720 * 3600.0 - 1);
    EXPECT_TRUE(store.loadScanCache(720));
    clockNow = kScanDate.addingSeconds(720 * 3600.0);
    EXPECT_FALSE(store.loadScanCache(720));
    // The default limit refuses this age too, so it is no longer than 720 hours.
    EXPECT_FALSE(store.loadScanCache());
    EXPECT_TRUE(QFile::exists(path())); // loading never removes the file
}

// A document that cannot be read gives no cache and is kept whole under another name, and the
// user is told; nothing is lost and nothing reads it again as results.
TEST_F(ScanCacheFileTest, UnusableDocumentsGiveNoCacheAndAreKeptAside)
{
    struct Case {
        const char* what;
        QByteArray content;
    };
    Json version14 = fullJson();
    version14["version"] = 14;
    Json noDownloads = fullJson();
    noDownloads.erase("downloadEntries");
    // The contents fail for different reasons: a version that is too new, a required list that is
    // missing, text cut off before its end, and no bytes at all. The outcome has to be the same.
    const Case cases[] = {
        {"version 14", JSONFileStore::encodeDocument(version14)},
        {"missing list", JSONFileStore::encodeDocument(noDownloads)},
        {"not JSON", QByteArray("{\"version\": 12")},
        {"empty", QByteArray()},
    };
    // Notices are shared by the whole process; leftovers of other tests would spoil the count of
    // one below.
    StorageNotices::take();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto keptAside = [&] { return QDir(dir.path()).entryList({QStringLiteral("scan-cache.json.unreadable-*")}); };
        // Files set aside in earlier rounds stay in the folder, so the new one is found by taking
        // away the names seen before.
        const QStringList before = keptAside();
        ASSERT_TRUE(AtomicFile::write(path(), c.content));
        EXPECT_FALSE(store.loadScanCache(720));
        // Moved, not copied. Were the file left here, the next start would fail on it and report
        // it again.
        EXPECT_FALSE(QFile::exists(path()));
        QStringList kept = keptAside();
        for (const QString& name : before)
            kept.removeOne(name);
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(readAll(dir.filePath(kept[0])), c.content);
        const auto notices = StorageNotices::take();
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].kind, StorageNotice::Kind::savedResultsUnreadable);
        EXPECT_EQ(QFileInfo(notices[0].detail).fileName(), kept[0]);
        // Read once: the next start finds no file and says nothing more.
        EXPECT_FALSE(store.loadScanCache(720));
        EXPECT_TRUE(StorageNotices::take().empty());
    }
    store.deleteScanCache();
    EXPECT_FALSE(QFile::exists(path()));
    store.deleteScanCache();
}

TEST_F(ScanCacheFileTest, BudgetIsExactAndAFailedSaveKeepsTheOlderCache)
{
    EXPECT_EQ(JSONFileStore::Limits().scanCacheBytes, PersistencePolicy::maxScanCacheBytes);
    const ScanCache doc = fullDocument();
    const qint64 length = JSONFileStore::encodeDocument(encode(doc)).size();
    JSONFileStore::Limits limits;
    limits.scanCacheBytes = length;
    JSONFileStore exact(dir.path(), [this] { return clockNow; }, &log, limits);
    exact.saveScanCache(doc);
    EXPECT_EQ(QFile(path()).size(), length);
    EXPECT_TRUE(exact.loadScanCache(720)); // exactly the read limit is read
    limits.scanCacheBytes = length - 1;
    EXPECT_FALSE(JSONFileStore(dir.path(), [this] { return clockNow; }, &log, limits).loadScanCache(720));
    // Too long to be read: kept aside whole.
    EXPECT_FALSE(QFile::exists(path()));
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("scan-cache.json.unreadable-*")}).size(), 1);
    // The load under the smaller limit renamed the file, so it has to be saved again before the
    // next part can compare against it.
    exact.saveScanCache(doc);

    // One byte more than the budget: refused, and the older cache stays as it was (as after a
    // write that fails on a full disk).
    const QByteArray older = readAll(path());
    ScanCache bigger = doc;
    // One ASCII letter adds one byte, giving length + 1.
    bigger.forgottenFiles[0].name += QLatin1Char('x');
    // Written as a plain try so that the limit inside the error can be checked; FAIL covers a save
    // that throws nothing.
    try {
        exact.saveScanCache(bigger);
        FAIL() << "a scan cache over budget was written";
    } catch (const PersistenceStoreError& e) {
        EXPECT_EQ(e.maximumBytes(), length);
    }
    EXPECT_EQ(readAll(path()), older);
    EXPECT_TRUE(exact.loadScanCache(720));

    // A cancelled save ends the same way.
    exact.saveScanCache(doc);
    std::stop_source cancel;
    cancel.request_stop();
    // bigger is over budget as well, yet the expected error is the cancellation, so the stop has
    // to be noticed before the budget is judged.
    EXPECT_THROW(exact.saveScanCache(bigger, cancel.get_token()), CancellationError);
    EXPECT_EQ(readAll(path()), older);
}

TEST_F(ScanCacheFileTest, AMachineThatCannotBeReadCostsOnlyItself)
{
    Json j = fullJson();
    // Adds one machine with a provider name the reader doesn't know and one disk entry that holds
    // just an id. Both are skipped, which gives the count of 2 in the single warning, and what
    // remains equals the stored inventory.
    Json bad = j["vmInventory"]["machines"][0];
    bad["provider"] = "Parallels Desktop";
    j["vmInventory"]["machines"].push_back(bad);
    j["vmInventory"]["unassignedDisks"].push_back(Json{{"id", "no name"}});
    ASSERT_TRUE(AtomicFile::write(path(), JSONFileStore::encodeDocument(j)));

    const auto loaded = store.loadScanCache(720);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->vmInventory, fullDocument().vmInventory);
    EXPECT_EQ(loaded->vmEntries.size(), 1u);
    const auto warnings = log.events(DiagnosticLevel::warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].component, QStringLiteral("ScanCache"));
    EXPECT_EQ(warnings[0].context.value(QStringLiteral("count")), QStringLiteral("2"));

    // An inventory that cannot be read at all reads as absent; the rest of the cache stays.
    j["vmInventory"] = Json{{"machines", Json::array()}};
    // The inventory now lacks its other lists. Plain decoding refuses a document with a broken
    // inventory, as the strict test shows; the store drops the inventory and still returns the
    // rest, so code using the cache must expect it to be absent.
    ASSERT_TRUE(AtomicFile::write(path(), JSONFileStore::encodeDocument(j)));
    const auto withoutInventory = store.loadScanCache(720);
    ASSERT_TRUE(withoutInventory);
    EXPECT_FALSE(withoutInventory->vmInventory);
    EXPECT_EQ(withoutInventory->largeFiles.size(), fullDocument().largeFiles.size());
}

TEST_F(ScanCacheFileTest, CachesWrittenBeforeMachinesHadRecordsStillLoad)
{
    // What earlier builds wrote: light entries beside an empty inventory (version 12), or
    // light entries alone (version 10).
    Json earlier = fullJson();
    // The inventory is present, just empty, so it is kept as it is. The light entry stays beside
    // it and isn't turned into a machine.
    earlier["vmInventory"] = Json::parse(R"({"machines": [], "unassignedDisks": [], "providerStorage": []})");
    ASSERT_TRUE(AtomicFile::write(path(), JSONFileStore::encodeDocument(earlier)));
    const auto loaded = store.loadScanCache(720);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->vmInventory, VMInventory::empty());
    ASSERT_EQ(loaded->vmEntries.size(), 1u);

    // Version 10 takes the other way: its one light entry is raised to a machine whose package has
    // the entry's URL. Neither load may leave a warning, since an old document is not a damaged
    // one.
    earlier["version"] = 10;
    earlier.erase("vmInventory");
    ASSERT_TRUE(AtomicFile::write(path(), JSONFileStore::encodeDocument(earlier)));
    const auto raised = store.loadScanCache(720);
    ASSERT_TRUE(raised);
    ASSERT_TRUE(raised->vmInventory);
    ASSERT_EQ(raised->vmInventory->machines.size(), 1u);
    EXPECT_EQ(raised->vmInventory->machines[0].package->url, raised->vmEntries[0].vmEntry().url);
    EXPECT_TRUE(log.events(DiagnosticLevel::warning).empty());
}

// The persisted JSON form of the records: one table of samples, each read strictly.

#include "analysis/vm/VMInventory.h"
#include "core/AppInstallationID.h"
#include "core/BrowserEntry.h"
#include "core/CleanupRecord.h"
#include "core/HomebrewPackage.h"
#include "core/KnowledgeResolution.h"
#include "core/ObservedFolder.h"
#include "core/ScanCoverage.h"
#include "core/ScanObservation.h"
#include "core/ScanSchedule.h"
#include "core/StorageSnapshot.h"
#include "core/VolumeIdentity.h"
#include "core/JsonCoding.h"

#include <gtest/gtest.h>

#include <functional>

using namespace drovenkel;

namespace {

// One row of the table, with the record's type already erased: the type lives inside reencode, so
// the loop in the test handles plain JSON and text and never names a record class. The key lists
// hold literals as const char*, which works because string literals outlive the table. A key that
// is in the sample but in neither list is checked through the round trip and badValues alone;
// BrowserEntry's engineType, vendor and profiles are such keys, so its row makes no statement
// about their absence.
struct RecordCase {
    const char* name;
    Json sample;                                       // every key present, optional ones too
    // Each entry is tried twice on the sample, once erased and once set to null, and both must
    // raise DecodingError. Moving a key from here to optionalKeys changes which stored documents
    // can still be read.
    std::vector<const char*> requiredKeys;             // missing or null makes the record unreadable
    std::vector<const char*> optionalKeys;             // absent reads as no value and is not written back
    // A key may appear several times, since each pair is tried on its own copy of the sample.
    // HomebrewPackage uses this to reject "Formula" and "keg" separately: the first shows that
    // enumeration text is case-sensitive, the second that an unknown word does not fall back to a
    // default.
    std::vector<std::pair<const char*, Json>> badValues; // wrong type or unknown enumeration text
    // Both halves run in one call because the tests compare JSON with JSON. A field that the
    // decoder drops or the encoder forgets shows up as a difference from the sample, without a
    // comparison written per record type.
    std::function<Json(const Json&)> reencode;         // decode strictly, then encode again
};

// T cannot be deduced from the arguments, so each row has to name it. The date coding belongs to
// the row because records are stored with different ones: ScanSchedule and ObservedFolder pass
// secondsSince2001, the other rows keep the ISO 8601 default.
template <typename T>
RecordCase recordCase(const char* name, const char* sample, std::vector<const char*> required,
                      std::vector<const char*> optional, std::vector<std::pair<const char*, Json>> bad,
                      DateCoding coding = DateCoding::iso8601)
{
    // The sample is parsed here, while the table is being built, so a syntax error in a raw string
    // throws out of recordCases() before a single record is checked. The lambda copies coding
    // because it is stored in the row and runs long after this call has returned.
    return {name, Json::parse(sample), std::move(required), std::move(optional), std::move(bad),
            [coding](const Json& j) {
                // The guard needs a name. An unnamed temporary would be destroyed at the end of
                // this statement, before the decoding starts.
                ScopedDateCoding guard(coding);
                // The returned value is computed before the guard is destroyed, so reading and
                // writing use the same date coding. With ScanSchedule, 10.5 is read as seconds and
                // written as 10.5 again; if the coding changed in between, the result could not
                // equal the sample.
                return encode(decode<T>(j));
            }};
}

// To add a record, give it a sample holding its optional keys too, then sort its keys into the two
// lists. An optional key left out of the sample would pass the absence check without testing
// anything, because erasing it changes nothing. The sample must also be in the exact form the
// encoder writes, such as percent-encoded file URLs, since it doubles as the expected output.
std::vector<RecordCase> recordCases()
{
    // Many values are chosen for an edge. The two measurements with sourceID "a" and sizes -5 and
    // 0 show that duplicates, negatives and zeros are kept. 68719476736 is 2 to the power 36,
    // which a 32-bit integer cannot hold. Facts are objects whose single key names the case, with
    // the value under "_0"; a derived fact without its source is rejected. The diskIDs entry
    // "no-such-disk" still reads, so references are not resolved while decoding. Dates are tried
    // with the other coding's form: the number 5 fails for ScanCoverage, an ISO string fails for
    // ScanSchedule.
    return {
        recordCase<CleanupRecord>(
            "CleanupRecord",
            R"({"id": "6B1D7A2E-0C4F-4D4B-9B6E-3A7C1E2F9D10", "timestamp": "2024-05-01T10:00:00Z",
                "sourceID": "caches", "categoryID": "user-caches", "displayName": "Caches",
                "bytesFreed": 0, "itemCount": 0, "movedToTrash": true})",
            {"id", "timestamp", "sourceID", "categoryID", "displayName", "bytesFreed", "itemCount", "movedToTrash"},
            {},
            {{"movedToTrash", Json(1)}, {"itemCount", Json("3")}, {"bytesFreed", Json(1.5)},
             {"id", Json("not-a-uuid")}, {"timestamp", Json(12345)}}),
        recordCase<StorageSnapshot>(
            "StorageSnapshot",
            R"({"id": "6B1D7A2E-0C4F-4D4B-9B6E-3A7C1E2F9D10", "timestamp": "2024-05-01T10:00:00Z",
                "measurements": [{"sourceID": "a", "totalSize": -5}, {"sourceID": "a", "totalSize": 0}],
                "scanRoot": "file:///home/a/My%20Files"})",
            {"id", "timestamp", "measurements"}, {"scanRoot"},
            {{"measurements", Json::parse(R"([{"sourceID": "a"}])")},
             {"measurements", Json::parse(R"([{"totalSize": 1}])")},
             {"scanRoot", Json("relative/path")}}),
        recordCase<HomebrewPackage>(
            "HomebrewPackage",
            R"({"name": "wget", "version": "1.24", "type": "formula", "cellarURL": "file:///opt/homebrew/Cellar/wget",
                "sizeBytes": 4096, "dependencies": ["openssl@3"], "installedAt": "2024-05-01T10:00:00Z",
                "bundleIdentifiers": []})",
            {"name", "version", "type", "cellarURL", "sizeBytes", "dependencies", "bundleIdentifiers"},
            {"installedAt"},
            {{"type", Json("Formula")}, {"type", Json("keg")}, {"dependencies", Json("openssl")}}),
        recordCase<BrowserProfile>(
            "BrowserProfile",
            R"({"directoryName": "Default", "displayName": "Person 1", "profileDir": "file:///home/a/p/Default",
                "totalSize": 10, "lastUsedDate": "2024-05-01T10:00:00Z", "extensionCount": 2})",
            {"directoryName", "displayName", "profileDir", "totalSize", "extensionCount"}, {"lastUsedDate"},
            {{"extensionCount", Json(2.5)}}),
        recordCase<BrowserExtension>(
            "BrowserExtension",
            R"({"extensionID": "abc", "name": "Blocker", "version": "1.0", "developer": "Someone",
                "installSize": 300, "extensionDir": "file:///home/a/e/abc", "isFromStore": false})",
            {"extensionID", "name", "version", "installSize", "extensionDir", "isFromStore"}, {"developer"},
            {{"isFromStore", Json("no")}}),
        recordCase<BrowserStorageBreakdown>(
            "BrowserStorageBreakdown",
            R"({"httpCache": 1, "codeCache": 2, "gpuCache": 3, "cookies": 4, "localStorage": 5, "indexedDB": 6,
                "serviceWorkers": 7, "websiteData": 8, "sessions": 9, "other": 10})",
            {"httpCache", "codeCache", "gpuCache", "cookies", "localStorage", "indexedDB", "serviceWorkers",
             "websiteData", "sessions", "other"},
            {}, {{"other", Json("10")}}),
        recordCase<BrowserCleanupCategory>(
            "BrowserCleanupCategory",
            R"({"key": "httpCache", "localizationKey": "browser.cleanup.httpCache",
                "paths": ["file:///home/a/c1", "file:///home/a/c2"], "estimatedSize": 99, "isSafe": true})",
            {"key", "localizationKey", "paths", "estimatedSize", "isSafe"}, {},
            {{"paths", Json::parse(R"(["relative"])")}}),
        recordCase<BrowserEntry>(
            "BrowserEntry",
            R"({"name": "Browser", "bundleID": "org.example.browser", "cachePaths": ["file:///home/a/cache"],
                "totalCacheSize": 5, "isInstalled": true, "appURL": "file:///Applications/Browser.app",
                "version": "120.0", "vendor": "Example", "engineType": "chromium",
                "profiles": [{"directoryName": "Default", "displayName": "P", "profileDir": "file:///p",
                              "totalSize": 1, "extensionCount": 0}],
                "extensions": [{"extensionID": "x", "name": "X", "version": "1", "installSize": 1,
                                "extensionDir": "file:///x", "isFromStore": true}],
                "storageBreakdown": {"httpCache": 1, "codeCache": 2, "gpuCache": 3, "cookies": 4, "localStorage": 5,
                                     "indexedDB": 6, "serviceWorkers": 7, "websiteData": 8, "sessions": 9, "other": 10},
                "cleanupCategories": [{"key": "cookies", "localizationKey": "browser.cleanup.cookies", "paths": [],
                                       "estimatedSize": 4, "isSafe": false}],
                "isDefaultBrowser": true})",
            {"name", "bundleID", "cachePaths", "totalCacheSize", "isInstalled"}, {"appURL", "version"},
            {{"engineType", Json("Chromium")},
             {"engineType", Json("blink")},
             {"storageBreakdown", Json::parse(R"({"httpCache": 1})")},
             {"profiles", Json::parse(R"([{"directoryName": "Default"}])")},
             {"isDefaultBrowser", Json("yes")},
             {"vendor", Json(3)}}),
        recordCase<VMStorageExtent>(
            "VMStorageExtent",
            R"({"identity": "document:/home/a:42", "url": "file:///home/a/VMs/disk.qcow2",
                "logicalFileSize": 10, "allocatedSize": -4})",
            {"identity"}, {"url", "logicalFileSize", "allocatedSize"},
            {{"allocatedSize", Json(1.5)}, {"url", Json("VMs/disk.qcow2")}, {"identity", Json(3)}}),
        recordCase<VirtualDisk>(
            "VirtualDisk",
            R"({"id": "d1", "name": "disk.qcow2", "format": "qcow2", "storageLocation": "internal",
                "referenceStatus": "available", "allocationKind": {"unavailable": {"_0": "notProvided"}},
                "virtualCapacity": 68719476736, "storage": {"identity": "path:/a"},
                "lastModified": {"derived": {"_0": "2024-05-01T10:00:00Z", "source": "fileSystemMetadata"}}})",
            {"id", "name", "format", "storageLocation", "referenceStatus", "allocationKind", "lastModified"},
            {"virtualCapacity", "storage"},
            {{"format", Json("QCOW2")}, {"referenceStatus", Json("gone")}, {"allocationKind", Json("dynamic")},
             {"lastModified", Json::parse(R"({"derived": {"_0": "2024-05-01T10:00:00Z"}})")}}),
        recordCase<VMSnapshot>(
            "VMSnapshot",
            R"({"id": "s1", "name": {"structural": {"_0": "Before update", "source": "providerConfiguration"}},
                "createdAt": {"unavailable": {"_0": "notProvided"}}, "resourceIDs": ["r1"], "diskIDs": ["no-such-disk"],
                "parentSnapshotID": "s0"})",
            {"id", "name", "createdAt", "resourceIDs", "diskIDs"}, {"parentSnapshotID"},
            {{"resourceIDs", Json("r1")}, {"diskIDs", Json::parse("[1]")}}),
        recordCase<VMProviderStorage>(
            "VMProviderStorage",
            R"({"id": "p1", "provider": "lima", "kind": "memoryImage", "storage": {"identity": "provider:lima"}})",
            {"id", "provider", "kind", "storage"}, {},
            {{"provider", Json("Lima")}, {"kind", Json("memoryimage")}, {"storage", Json::object()}}),
        recordCase<VirtualMachine>(
            "VirtualMachine",
            R"({"id": "f5cca96566b08e18879793c4ead038e4e626535a796f52c911ab71fcd13d788b", "provider": "vmwareFusion",
                "classification": "userManaged",
                "package": {"url": "file:///home/a/VMs/Win.vmwarevm", "format": "vmwarevm",
                            "configurationURL": "file:///home/a/VMs/Win.vmwarevm/Win.vmx"},
                "disks": [], "snapshots": [],
                "resources": [{"id": "r1", "name": "Win.nvram", "kind": "nvram"}],
                "facts": {"displayName": {"authoritative": {"_0": "Win", "source": "providerConfiguration"}},
                          "operatingSystem": {"unavailable": {"_0": "unsupportedVersion"}},
                          "operatingSystemVersion": {"unavailable": {"_0": "notProvided"}},
                          "architecture": {"unavailable": {"_0": "notProvided"}},
                          "createdAt": {"unavailable": {"_0": "notProvided"}},
                          "lastModified": {"unavailable": {"_0": "notProvided"}},
                          "lastStarted": {"unavailable": {"_0": "notProvided"}},
                          "lastUsed": {"unavailable": {"_0": "notProvided"}},
                          "state": {"derived": {"_0": "saved", "source": "packageStructure"}}},
                "hardware": {"cpuCount": {"authoritative": {"_0": 4, "source": "providerConfiguration"}},
                             "memoryBytes": {"authoritative": {"_0": 8589934592, "source": "providerConfiguration"}},
                             "mode": {"unavailable": {"_0": "notProvided"}},
                             "gpu": {"unavailable": {"_0": "notProvided"}},
                             "graphicsAcceleration": {"structural": {"_0": true, "source": "providerConfiguration"}},
                             "firmware": {"authoritative": {"_0": "efi", "source": "providerConfiguration"}},
                             "tpmEnabled": {"unavailable": {"_0": "notProvided"}},
                             "secureBootEnabled": {"unavailable": {"_0": "notProvided"}},
                             "networkAdapters": [{"id": "vmware-network-0",
                                                  "mode": {"authoritative": {"_0": "hostOnly", "source": "providerConfiguration"}},
                                                  "model": {"unavailable": {"_0": "notProvided"}},
                                                  "macAddress": {"unavailable": {"_0": "notProvided"}}}],
                             "usbDeviceCount": {"unavailable": {"_0": "notProvided"}},
                             "audioEnabled": {"unavailable": {"_0": "notProvided"}},
                             "sharedFolders": [{"id": "vmware-share-0", "name": {"unavailable": {"_0": "notProvided"}},
                                                "hostURL": {"authoritative": {"_0": "file:///home/a/Shared", "source": "providerConfiguration"}}}]}})",
            {"id", "provider", "classification", "disks", "snapshots", "resources", "facts", "hardware"}, {"package"},
            {{"provider", Json("vmware")}, {"provider", Json("VMwareFusion")}, {"classification", Json("user")},
             {"facts", Json::object()}, {"id", Json::object()}}),
        recordCase<VMInventory>(
            "VMInventory",
            R"({"machines": [], "unassignedDisks": [], "providerStorage": [{"id": "p1", "provider": "dockerDesktop",
                "kind": "other", "storage": {"identity": "x", "allocatedSize": 5}}]})",
            {"machines", "unassignedDisks", "providerStorage"}, {},
            {{"machines", Json::parse(R"(["m1"])")}, {"providerStorage", Json::object()}}),
        recordCase<VolumeIdentity>(
            "VolumeIdentity",
            R"({"volumeUUID": "U", "volumeName": "N", "mountPoint": "smb://nas/x", "isMounted": true})",
            {"isMounted"}, {"volumeUUID", "volumeName", "mountPoint"},
            {{"isMounted", "true"}, {"mountPoint", "not a url"}, {"volumeUUID", 5}}),
        recordCase<ScanCoverage>(
            "ScanCoverage",
            R"({"scopeID": "2a0c975e", "timestamp": "2026-01-05T10:00:00Z", "totalBytes": 1,
            "skippedCount": 2, "permissionDeniedCount": 1, "scannerScope": "direct", "volumeIdentity": {"isMounted": false}})",
            {"scopeID", "timestamp", "totalBytes", "skippedCount", "permissionDeniedCount", "scannerScope"}, {"volumeIdentity"},
            {{"scannerScope", "Direct"}, {"timestamp", 5}, {"totalBytes", 1.5}, {"volumeIdentity", Json::object()}}),
        recordCase<ScanObservation>(
            "ScanObservation",
            R"({"id": "6F1C1D8E-2E4B-4C7A-9D2B-1F0E3A5B7C9D", "scannerID": "sourceMapper",
            "measuredAt": "2026-01-05T10:00:00Z", "scopeID": "unknown", "kind": "storageCategory", "bytes": 10,
            "attributes": {"objectID": "x"}, "quality": "measured"})",
            {"id", "scannerID", "measuredAt", "scopeID", "kind", "bytes", "attributes", "quality"}, {},
            {{"kind", "category"}, {"quality", "Measured"}, {"attributes", Json::parse(R"({"a": 1})")}, {"id", "x"}}),
        recordCase<KnowledgeResolution>(
            "KnowledgeResolution",
            R"({"observationID": "6F1C1D8E-2E4B-4C7A-9D2B-1F0E3A5B7C9D", "objectID": "npm.cache",
            "role": "topic", "confidence": 0.5, "matcherID": "direct"})",
            {"observationID", "objectID", "role", "confidence", "matcherID"}, {},
            {{"role", "owner"}, {"confidence", "high"}}),
        recordCase<ScanSchedule>(
            "ScanSchedule",
            R"({"isEnabled": true, "interval": "daily", "onlyOnPower": false, "lastBackgroundScanDate": 10.5,
            "lastSkipReason": "onBattery", "scheduledSince": 3.0})",
            {"isEnabled", "interval", "onlyOnPower"}, {"lastBackgroundScanDate", "lastSkipReason", "scheduledSince"},
            {{"interval", "monthly"}, {"lastSkipReason", "OnBattery"}, {"isEnabled", 1}, {"scheduledSince", "2026-01-01T00:00:00Z"}},
            DateCoding::secondsSince2001),
        recordCase<ObservedFolder>(
            "ObservedFolder",
            R"({"id": "6F1C1D8E-2E4B-4C7A-9D2B-1F0E3A5B7C9D", "bookmarkData": "AAEC", "lastKnownPath": "/p",
            "volumeIdentity": {"isMounted": false}, "displayName": "P", "scanInterval": "weekly", "lastScanDate": 7.25,
            "accessState": "denied"})",
            {"id", "displayName", "scanInterval", "accessState"}, {"bookmarkData", "lastKnownPath", "volumeIdentity", "lastScanDate"},
            {{"accessState", "Valid"}, {"scanInterval", "hourly"}, {"bookmarkData", "@@@@"}, {"id", "6F1C1D8E"}},
            DateCoding::secondsSince2001),
        recordCase<AppInstallationID>(
            "AppInstallationID",
            R"({"rawValue": "ab"})",
            {"rawValue"}, {},
            {{"rawValue", 1}}),
    };
}

} // namespace

// For each row the unchanged sample goes first, then copies with one change each. That order gives
// the later checks their meaning: once the sample is known to read, a DecodingError can be put
// down to the one key that was altered. Adding a row to the table is enough to get the whole set
// of checks.
TEST(RecordJson, SamplesRoundTripAndReadStrictly)
{
    for (const RecordCase& c : recordCases()) {
        // Adds the record's name to each failure reported in this pass of the loop. Without it a
        // message such as "missing id" would fit several rows.
        SCOPED_TRACE(c.name);
        // A sample that cannot be read ends the whole test here, so the rows after it are not run
        // until it is repaired. Going on would be pointless, as the EXPECT_THROW checks below
        // would pass for the wrong reason.
        ASSERT_NO_THROW(c.reencode(c.sample));
        // The comparison is between JSON values, so the layout of the raw strings is irrelevant,
        // but the order of array elements counts: the two cleanup paths c1 and c2 have to come
        // back in that order.
        EXPECT_EQ(c.reencode(c.sample), c.sample);

        for (const char* key : c.requiredKeys) {
            // A fresh copy per key keeps the changes from adding up. If one copy were reused, the
            // first erased key would make each later attempt throw, whatever the later key did.
            Json missing = c.sample;
            missing.erase(key);
            // The exception type is part of the check. An error of the JSON library that escaped
            // the decoder unconverted would fail here, so callers can rely on catching
            // DecodingError.
            EXPECT_THROW(c.reencode(missing), DecodingError) << "missing " << key;
            Json null = c.sample;
            null[key] = nullptr;
            // Null is tested apart from absence because a decoder could well treat the two
            // differently, for example by turning null into zero or an empty string.
            EXPECT_THROW(c.reencode(null), DecodingError) << "null " << key;
        }
        for (const char* key : c.optionalKeys) {
            Json missing = c.sample;
            missing.erase(key);
            // contains() is also true for a key whose value is null, so this demands that the key
            // is left out altogether, not written as null. Throwing would fail the test as well,
            // which makes this the check that the key really is optional.
            EXPECT_FALSE(c.reencode(missing).contains(key)) << key;
            Json null = c.sample;
            null[key] = nullptr;
            // Reading null and reading nothing end in the same state, so a document that had
            // "scanRoot": null comes back without the key.
            EXPECT_FALSE(c.reencode(null).contains(key)) << key;
        }
        for (const auto& [key, value] : c.badValues) {
            Json bad = c.sample;
            bad[key] = value;
            // The assignment replaced a good value with a bad one, so the key is present and the
            // failure must come from the value itself. Types are not converted: "3" is no count,
            // 1.5 is no byte size and 1 is no boolean. A bad value inside a nested object or list
            // also makes the outer record fail, as with a BrowserEntry profile that has only its
            // directoryName.
            EXPECT_THROW(c.reencode(bad), DecodingError) << key << " = " << value.dump();
        }

        // An empty array and a bare string have no keys to look up, so the decoder has to reject
        // the shape of the document before it asks for a field.
        EXPECT_THROW(c.reencode(Json::array()), DecodingError);
        EXPECT_THROW(c.reencode(Json("text")), DecodingError);

        Json extra = c.sample;
        extra["someFutureKey"] = 1;
        // The result is compared with the sample, not with the extended copy: the unknown key
        // causes no error, but it is also not carried through. Reading a document and saving it
        // again therefore drops keys this code does not know.
        EXPECT_EQ(c.reencode(extra), c.sample) << "unknown keys are ignored";
    }
}

// Lists are read as a unit. A caller gets either the full vector or an exception, never a
// shortened list that could be saved back over the complete one.
TEST(RecordJson, OneBadRecordMakesTheWholeDocumentUnreadable)
{
    const QByteArray good = R"([
        {"id": "6B1D7A2E-0C4F-4D4B-9B6E-3A7C1E2F9D10", "timestamp": "2024-05-01T10:00:00Z", "sourceID": "s",
         "categoryID": "c", "displayName": "d", "bytesFreed": 1, "itemCount": 1, "movedToTrash": true}])";
    // Shows that the record reads on its own, so the failure below can only come from what is
    // appended.
    EXPECT_EQ(decodeDocument<std::vector<CleanupRecord>>(good).size(), 1u);

    QByteArray bad = good;
    // replace() changes each "]" it finds, and this text has exactly one, the end of the list. The
    // result is still well-formed JSON with two objects, the second of which has an id and a
    // timestamp but lacks required keys such as sourceID. Adding an array inside the record above
    // would break this edit.
    bad.replace("]", R"(, {"id": "6B1D7A2E-0C4F-4D4B-9B6E-3A7C1E2F9D11", "timestamp": "2024-05-01T10:00:00Z"}])");
    EXPECT_THROW(decodeDocument<std::vector<CleanupRecord>>(bad), DecodingError);
    // Text that is cut off is a syntax error, not a bad record, yet it arrives as the same
    // exception type, so one catch covers both.
    EXPECT_THROW(decodeDocument<std::vector<CleanupRecord>>("[{"), DecodingError);
}

// The table compares JSON with JSON, which would miss an encoder and decoder that swap two fields
// in the same way. Here the records start as C++ values and are compared field by field.
TEST(RecordJson, ValuesSurviveUnchanged)
{
    // 1714557600 is 2024-05-01T10:00:00Z, a whole second, so the exact comparison of the timestamp
    // below does not depend on how fractions are written. The source "a" appears twice with
    // different sizes.
    StorageSnapshot s{newUuid(), Date::fromSecondsSince1970(1714557600), {{"a", -1}, {"b", 0}, {"a", 7}}, std::nullopt};
    const Json j = encode(s);
    EXPECT_FALSE(j.contains("scanRoot"));
    const auto back = decode<StorageSnapshot>(j);
    EXPECT_EQ(back.id, s.id);
    EXPECT_EQ(back.timestamp, s.timestamp);
    // This has to stop the test on a mismatch, because the next lines index into the vector and a
    // shorter one would be read past its end.
    ASSERT_EQ(back.measurements.size(), 3u);
    // The third entry is still "a", after "b": the list keeps its order and repeated sources are
    // not merged or summed.
    EXPECT_EQ(back.measurements[2].sourceID, QStringLiteral("a"));
    EXPECT_EQ(back.measurements[0].totalSize, -1);
    EXPECT_FALSE(back.scanRoot);

    StorageSnapshot empty{newUuid(), Date::fromSecondsSince1970(0), {}, QUrl::fromLocalFile("/home/a b")};
    // An empty list must be written as [], because measurements is a required key and the reader
    // refuses both null and absence. A snapshot without measurements would otherwise be saved in a
    // form that could not be read back.
    EXPECT_TRUE(encode(empty)["measurements"].is_array());
    // The path has a space, so the URL must come through percent-encoding and back unchanged.
    EXPECT_EQ(decode<StorageSnapshot>(encode(empty)).scanRoot, empty.scanRoot);

    // The fields are set by position; the nullopt between the two empty lists is installedAt. The
    // apostrophe occurs in both the name and the path, and cask is the type the table's sample
    // does not use.
    HomebrewPackage p{QStringLiteral("o'brien"), QStringLiteral("1"), HomebrewPackageType::cask,
                      QUrl::fromLocalFile("/opt/homebrew/Caskroom/o'brien"), 1, {}, std::nullopt, {}};
    const Json pj = encode(p);
    EXPECT_FALSE(pj.contains("installedAt"));
    EXPECT_TRUE(pj["dependencies"].is_array());
    EXPECT_TRUE(pj["bundleIdentifiers"].is_array());
    EXPECT_EQ(pj["type"], Json("cask"));
    EXPECT_EQ(decode<HomebrewPackage>(pj).cellarURL, p.cellarURL);
}

/*
 * Runs one set of strict JSON checks over several core record types, each described by a row in
 * cases(). A row pairs a complete sample with a function that decodes and encodes it again. The
 * test changes one key at a time and sends the result through that function, so it needs to know
 * nothing about the type. To cover another record, add a row that lists its keys.
 */
#include "core/AppInstallationID.h"
#include "core/KnowledgeResolution.h"
#include "core/ObservedFolder.h"
#include "core/ScanCoverage.h"
#include "core/ScanObservation.h"
#include "core/ScanSchedule.h"
#include "core/VolumeIdentity.h"

#include <functional>
#include <gtest/gtest.h>

using namespace drovenkel;

namespace {

struct RecordCase {
    const char* name;
    // Hides the record type, so that rows for different types fit in one vector.
    std::function<Json(const Json&)> reencode;
    // Must have the exact form encode writes, because the round trip is compared for equality; a
    // null for an unset optional would fail.
    Json sample;
    std::vector<const char*> requiredKeys;
    std::vector<const char*> optionalKeys;
    // Each value replaces one key while the rest of the sample stays valid, so a throw points to
    // that value.
    std::vector<std::pair<const char*, Json>> badValues;
};

// Some records store dates as ISO 8601 text and others as seconds since 2001, so the coding is
// chosen per row. The guard has to cover both decode and encode, or the sample would be read in
// one form and written in another.
template <typename T>
std::function<Json(const Json&)> via(DateCoding coding = DateCoding::iso8601)
{
    return [coding](const Json& j) {
        ScopedDateCoding guard(coding);
        return encode(decode<T>(j));
    };
}

std::vector<RecordCase> cases()
{
    // Many bad values sit close to valid ones: Direct for direct, 1.5 for a whole number, 1 for a
    // bool. The empty volumeIdentity object in ScanCoverage lacks the required isMounted, so an
    // error in a nested record must fail the outer one.
    return {
        {"VolumeIdentity", via<VolumeIdentity>(),
         Json::parse(R"({"volumeUUID": "U", "volumeName": "N", "mountPoint": "smb://nas/x", "isMounted": true})"),
         {"isMounted"}, {"volumeUUID", "volumeName", "mountPoint"},
         {{"isMounted", "true"}, {"mountPoint", "not a url"}, {"volumeUUID", 5}}},
        {"ScanCoverage", via<ScanCoverage>(),
         Json::parse(R"({"scopeID": "2a0c975e", "timestamp": "2026-01-05T10:00:00Z", "totalBytes": 1,
            "skippedCount": 2, "permissionDeniedCount": 1, "scannerScope": "direct", "volumeIdentity": {"isMounted": false}})"),
         {"scopeID", "timestamp", "totalBytes", "skippedCount", "permissionDeniedCount", "scannerScope"}, {"volumeIdentity"},
         {{"scannerScope", "Direct"}, {"timestamp", 5}, {"totalBytes", 1.5}, {"volumeIdentity", Json::object()}}},
        {"ScanObservation", via<ScanObservation>(),
         Json::parse(R"({"id": "6F1C1D8E-2E4B-4C7A-9D2B-1F0E3A5B7C9D", "scannerID": "sourceMapper",
            "measuredAt": "2026-01-05T10:00:00Z", "scopeID": "unknown", "kind": "storageCategory", "bytes": 10,
            "attributes": {"objectID": "x"}, "quality": "measured"})"),
         {"id", "scannerID", "measuredAt", "scopeID", "kind", "bytes", "attributes", "quality"}, {},
         {{"kind", "category"}, {"quality", "Measured"}, {"attributes", Json::parse(R"({"a": 1})")}, {"id", "x"}}},
        {"KnowledgeResolution", via<KnowledgeResolution>(),
         Json::parse(R"({"observationID": "6F1C1D8E-2E4B-4C7A-9D2B-1F0E3A5B7C9D", "objectID": "npm.cache",
            "role": "topic", "confidence": 0.5, "matcherID": "direct"})"),
         {"observationID", "objectID", "role", "confidence", "matcherID"}, {},
         {{"role", "owner"}, {"confidence", "high"}}},
        {"ScanSchedule", via<ScanSchedule>(DateCoding::secondsSince2001),
         Json::parse(R"({"isEnabled": true, "interval": "daily", "onlyOnPower": false, "lastBackgroundScanDate": 10.5,
            "lastSkipReason": "onBattery", "scheduledSince": 3.0})"),
         {"isEnabled", "interval", "onlyOnPower"}, {"lastBackgroundScanDate", "lastSkipReason", "scheduledSince"},
         {{"interval", "monthly"}, {"lastSkipReason", "OnBattery"}, {"isEnabled", 1}, {"scheduledSince", "2026-01-01T00:00:00Z"}}},
        {"ObservedFolder", via<ObservedFolder>(DateCoding::secondsSince2001),
         Json::parse(R"({"id": "6F1C1D8E-2E4B-4C7A-9D2B-1F0E3A5B7C9D", "bookmarkData": "AAEC", "lastKnownPath": "/p",
            "volumeIdentity": {"isMounted": false}, "displayName": "P", "scanInterval": "weekly", "lastScanDate": 7.25,
            "accessState": "denied"})"),
         {"id", "displayName", "scanInterval", "accessState"}, {"bookmarkData", "lastKnownPath", "volumeIdentity", "lastScanDate"},
         {{"accessState", "Valid"}, {"scanInterval", "hourly"}, {"bookmarkData", "@@@@"}, {"id", "6F1C1D8E"}}},
        {"AppInstallationID", via<AppInstallationID>(), Json::parse(R"({"rawValue": "ab"})"), {"rawValue"}, {},
         {{"rawValue", 1}}},
    };
}

} // namespace

TEST(CoreRecordJson, SamplesRoundTripAndReadStrictly)
{
    for (const RecordCase& c : cases()) {
        SCOPED_TRACE(c.name);
        // The unchanged sample has to load first; otherwise the throws expected below would prove
        // nothing about the changed key.
        ASSERT_NO_THROW(c.reencode(c.sample));
        EXPECT_EQ(c.reencode(c.sample), c.sample);
        for (const char* key : c.requiredKeys) {
            Json missing = c.sample;
            missing.erase(key);
            EXPECT_THROW(c.reencode(missing), DecodingError) << "missing " << key;
            Json null = c.sample;
            // A key can be present yet null, which a check for presence alone would let through.
            null[key] = nullptr;
            EXPECT_THROW(c.reencode(null), DecodingError) << "null " << key;
        }
        for (const char* key : c.optionalKeys) {
            Json missing = c.sample;
            missing.erase(key);
            EXPECT_FALSE(c.reencode(missing).contains(key)) << key;
            Json null = c.sample;
            null[key] = nullptr;
            // Absent and null both come out as an absent key, so a missing value has a single
            // written form.
            EXPECT_FALSE(c.reencode(null).contains(key)) << key;
        }
        for (const auto& [key, value] : c.badValues) {
            Json bad = c.sample;
            bad[key] = value;
            EXPECT_THROW(c.reencode(bad), DecodingError) << key << " = " << value.dump();
        }
        Json extra = c.sample;
        extra["someFutureKey"] = 1;
        // Unknown keys are ignored on reading and not carried along, so decoding and rewriting a
        // record drops them.
        EXPECT_EQ(c.reencode(extra), c.sample);
        EXPECT_THROW(c.reencode(Json::array()), DecodingError);
    }
}

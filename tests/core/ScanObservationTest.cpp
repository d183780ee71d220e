/*
 * Checks that an observation and the resolution pointing to it by observationID keep their values
 * through JSON. The observation starts as JSON text, the resolution as a C++ value, so the two are
 * tested from opposite ends.
 */
#include "core/KnowledgeResolution.h"
#include "core/ScanObservation.h"
#include "core/JsonCoding.h"

#include <gtest/gtest.h>

using namespace drovenkel;

namespace {

Json observationJson()
{
    return Json::parse(R"({"id": "6F1C1D8E-2E4B-4C7A-9D2B-1F0E3A5B7C9D", "scannerID": "sourceMapper",
        "measuredAt": "2026-01-05T10:00:00Z", "scopeID": "unknown", "kind": "fileNode", "bytes": 42,
        "attributes": {"objectID": "npm.cache", "categoryName": "npm Cache"}, "quality": "estimated"})");
}

} // namespace

TEST(ScanObservation, DecodesEveryVocabularyCaseAndRoundTrips)
{
    const ScanObservation o = decode<ScanObservation>(observationJson());
    EXPECT_EQ(o.kind, ObservationKind::fileNode);
    EXPECT_EQ(o.quality, ObservationQuality::estimated);
    EXPECT_EQ(o.attributes.value(QString::fromLatin1(ObservationAttribute::objectID)), QStringLiteral("npm.cache"));
    EXPECT_EQ(o.bytes, 42);
    EXPECT_EQ(encode(o), observationJson());

    // An empty attribute object is valid and gives an empty map; it is not treated as a missing
    // key.
    Json empty = observationJson();
    empty["attributes"] = Json::object();
    EXPECT_TRUE(decode<ScanObservation>(empty).attributes.isEmpty());

    // A new kind has to be added to this count, and unknown has to stay the last quality.
    EXPECT_EQ(allCases<ObservationKind>().size(), 3u);
    EXPECT_EQ(allCases<ObservationQuality>().back(), ObservationQuality::unknown);
    EXPECT_EQ(allCases<ResolutionRole>().front(), ResolutionRole::accountingOwner);
}

TEST(ScanObservation, ResolutionRoundTrip)
{
    // 0.25 is exact in binary, so the round trip adds no rounding.
    const KnowledgeResolution r{newUuid(), QStringLiteral("npm.cache"), ResolutionRole::producedBy, 0.25,
                                QStringLiteral("direct")};
    const Json j = encode(r);
    EXPECT_EQ(j["role"], Json("producedBy"));
    const auto back = decode<KnowledgeResolution>(j);
    EXPECT_EQ(back.observationID, r.observationID);
    EXPECT_EQ(back.objectID, r.objectID);
    EXPECT_EQ(back.role, r.role);
    EXPECT_DOUBLE_EQ(back.confidence, 0.25);
    EXPECT_EQ(back.matcherID, r.matcherID);
    // A whole-number confidence written as an integer still reads.
    Json one = j;
    // JSON tells integers from fractions, so the decoder must accept both for this field.
    one["confidence"] = 1;
    EXPECT_DOUBLE_EQ(decode<KnowledgeResolution>(one).confidence, 1.0);
}

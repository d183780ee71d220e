/*
 * Checks that decoding pack and locale documents is strict about required keys, value types and
 * enum spelling, but accepts unlisted keys and empty values. The rejection cases for packs each
 * edit a copy of one valid document, so a DecodingError can be traced to that edit. Whether an id
 * or a list may be empty is not decided at this stage, and such documents decode. The last test
 * pins the raw names and the order of several enumerations.
 */
#include "knowledge/KnowledgePackDocuments.h"
#include "core/JsonCoding.h"

#include <gtest/gtest.h>

#include <functional>

using namespace drovenkel;

namespace {

// A complete, valid pack document as JSON, edited by the cases below.
Json validPackJson()
{
    // The edits reach into objects[0] and matchers[0] by index, so both arrays need an entry.
    // Unedited, the document has to decode, or the rejection cases would pass for the wrong
    // reason.
    return Json::parse(R"({
      "schemaVersion": 1,
      "pack": {"id": "core", "version": "1.0.0"},
      "objects": [{
        "id": "xcode.derived-data",
        "kind": "cache",
        "iconID": "hammer",
        "texts": {"displayName": "d", "what": "w", "why": "y", "growth": "g",
                  "normal": "n", "action": "a", "impact": "i"},
        "matchers": [{"id": "m1", "type": "relativePath", "value": "Library/Caches", "variants": ["both"]}],
        "relationships": [{"type": "partOf", "target": "xcode"}],
        "tags": ["cache"],
        "assessment": {"risk": "low", "benefit": "high", "recoverability": "regenerates", "confidence": "strong"},
        "evidence": [{"type": "vendorDocumentation", "reference": "https://example.org/doc"}]
      }]
    })");
}

QByteArray bytes(const Json& j)
{
    // Going through text keeps number types apart: 1.0 is dumped as "1.0" and is still a float
    // when it is parsed again.
    return QByteArray::fromStdString(j.dump());
}

} // namespace

TEST(KnowledgePackDocuments, DecodesACompletePackAndRoundTrips)
{
    const auto doc = decodeDocument<KnowledgePackDocument>(bytes(validPackJson()));
    ASSERT_EQ(doc.objects.size(), 1u);
    const auto& o = doc.objects[0];
    EXPECT_EQ(o.kind, KnowledgeObjectKind::cache);
    EXPECT_EQ(o.matchers[0].variants, std::vector<KnowledgeBuildVariant>{KnowledgeBuildVariant::both});
    EXPECT_EQ(o.assessment.recoverability, KnowledgeRecoverability::regenerates);
    // Each text is a different letter, so this also fixes the order of allKeys(), from the display
    // name to the impact.
    EXPECT_EQ(o.texts.allKeys(), (std::vector<QString>{"d", "w", "y", "g", "n", "a", "i"}));
    EXPECT_EQ(decode<KnowledgePackDocument>(encode(doc)), doc);
}

// Every key is required and strictly typed; one bad value spoils the whole file.
TEST(KnowledgePackDocuments, StrictDecodingRejectsTheWholeFile)
{
    struct Case {
        const char* name;
        std::function<void(Json&)> edit;
        bool decodes;
    };
    // A braced list such as {"store"} becomes a JSON array, so in those edits the list type stays
    // right and just its element is wrong.
    const std::vector<Case> cases = {
        {"evidence key missing", [](Json& j) { j["objects"][0].erase("evidence"); }, false},
        {"schemaVersion as string", [](Json& j) { j["schemaVersion"] = "1"; }, false},
        {"schemaVersion as float", [](Json& j) { j["schemaVersion"] = 1.0; }, false},
        {"null nested value", [](Json& j) { j["objects"][0]["texts"]["why"] = nullptr; }, false},
        {"kind with wrong case", [](Json& j) { j["objects"][0]["kind"] = "App"; }, false},
        {"kind lower case", [](Json& j) { j["objects"][0]["kind"] = "app"; }, true},
        {"unknown variant", [](Json& j) { j["objects"][0]["matchers"][0]["variants"] = {"store"}; }, false},
        {"tags not strings", [](Json& j) { j["objects"][0]["tags"] = {1}; }, false},
        {"unlisted keys everywhere", [](Json& j) {
             j["extra"] = 1;
             j["pack"]["extra"] = true;
             j["objects"][0]["assessment"]["extra"] = "x";
         }, true},
        {"empty id and variants", [](Json& j) {
             j["objects"][0]["id"] = "";
             j["objects"][0]["matchers"][0]["variants"] = Json::array();
         }, true},
        {"empty tags and objects", [](Json& j) { j["objects"] = Json::array(); }, true},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case keeps one edit from leaking into the next.
        Json j = validPackJson();
        c.edit(j);
        if (c.decodes)
            EXPECT_NO_THROW(decodeDocument<KnowledgePackDocument>(bytes(j))) << c.name;
        else
            EXPECT_THROW(decodeDocument<KnowledgePackDocument>(bytes(j)), DecodingError) << c.name;
    }
}

TEST(KnowledgePackDocuments, LocaleStringsMustAllBeStrings)
{
    // The empty text of "unused" has to decode; only the type of a value counts here.
    const Json ok = Json::parse(R"({"schemaVersion": 1, "packID": "core", "locale": "de",
                                    "strings": {"a": "A", "unused": ""}})");
    const auto doc = decodeDocument<KnowledgeLocaleDocument>(bytes(ok));
    EXPECT_EQ(doc.strings.at("a"), "A");

    Json bad = ok;
    bad["strings"]["n"] = 3;
    EXPECT_THROW(decodeDocument<KnowledgeLocaleDocument>(bytes(bad)), DecodingError);
    // Text that is not JSON must surface as a DecodingError too, so callers have one type to catch
    // for bad syntax and bad structure.
    EXPECT_THROW(decodeDocument<KnowledgeLocaleDocument>("{not json"), DecodingError);
}

TEST(KnowledgePackDocuments, EnumerationsListTheirCasesInOrder)
{
    // Adding or removing a kind means changing this count.
    EXPECT_EQ(allCases<KnowledgeObjectKind>().size(), 17u);
    EXPECT_EQ(rawValue(KnowledgeObjectKind::userData), "userData");
    EXPECT_EQ(enumFromRaw<KnowledgeRecoverability>(QStringLiteral("userOwned")), KnowledgeRecoverability::userOwned);
    // An unknown spelling gives an empty result instead of an exception, and letter case counts.
    EXPECT_FALSE(enumFromRaw<KnowledgeConfidence>(QStringLiteral("Verified")));
    // The index starts at 0, so 2 is the third declared case.
    EXPECT_EQ(declarationIndex(KnowledgeEvidenceType::manualVerification), 2);
}

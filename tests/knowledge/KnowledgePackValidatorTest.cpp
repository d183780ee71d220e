/*
 * Checks which findings KnowledgePackValidator reports, with their codes, locations, messages and
 * order. The validate() tests mostly edit a pack from soundPack(), which has no findings of its
 * own, so whatever comes back is owed to the edit. codes() flattens findings to code@location
 * strings, and comparing whole lists catches extra findings and a wrong order as well. The details
 * of overlap warnings are tested through checkPathOverlaps(), which needs only the objects and
 * fills a list passed to it. Everything is built in memory and no files are written.
 */
#include "knowledge/KnowledgePackValidator.h"

#include "knowledge/KnowledgeFixtures.h"

#include <gtest/gtest.h>

#include <functional>

using namespace drovenkel;
using namespace drovenkel::fixtures;
using Issue = KnowledgePackValidationIssue;
using Severity = Issue::Severity;

namespace {

// The two arguments of validate(). The map key is the locale a document is filed under; it can
// differ from the locale field inside, which the mismatch case uses.
struct Pack {
    KnowledgePackDocument doc;
    std::map<QString, KnowledgeLocaleDocument> locales;
};

// Two sound objects whose folders do not overlap.
Pack soundPack()
{
    Pack p;
    p.doc = pack("core", {object("a.cache"), object("b.cache")});
    // The document must be filled first, because the texts are derived from its objects: two
    // objects with seven keys each give 14 texts per locale. Later edits to the objects do not
    // change the texts.
    p.locales["de"] = locale("core", "de", p.doc.objects);
    p.locales["en"] = locale("core", "en", p.doc.objects);
    return p;
}

// code@location, in result order, for compact expectations.
std::vector<std::string> codes(const std::vector<Issue>& issues)
{
    std::vector<std::string> out;
    for (const auto& i : issues)
        out.push_back((i.code + u'@' + i.location).toStdString());
    return out;
}

using Codes = std::vector<std::string>;

} // namespace

TEST(KnowledgePackValidator, SoundPackHasNoFindings)
{
    const Pack p = soundPack();
    // The exact lists expected in the tests below depend on this one being empty. A new rule that
    // soundPack() breaks shows up here first.
    EXPECT_TRUE(KnowledgePackValidator::validate(p.doc, p.locales).empty());
}

TEST(KnowledgePackValidator, PatternsMatchTheWholeText)
{
    for (const char* id : {"xcode.derived-data", "a1-b2", "abc", "0"})
        EXPECT_TRUE(KnowledgePackValidator::isStableID(QString::fromUtf8(id))) << id;
    // Separators may not lead, trail or stand in a row, and only lower-case ASCII letters and
    // digits go between them. "abc\n" is listed because a regular expression ending in $ also
    // matches before a final line break.
    for (const char* id : {"Xcode", "a..b", "-a", "a-", "a_b", "", "abc\n", "\nabc", "a b", "ä"})
        EXPECT_FALSE(KnowledgePackValidator::isStableID(QString::fromUtf8(id))) << id;
    // Three groups of digits are required; their length and leading zeros do not matter.
    for (const char* v : {"1.2.3", "01.20.300"})
        EXPECT_TRUE(KnowledgePackValidator::isVersion(QString::fromUtf8(v))) << v;
    for (const char* v : {"1.2", "1.2.3-beta", "v1.2.3", "1.2.3\n", "1.2.3.4", ""})
        EXPECT_FALSE(KnowledgePackValidator::isVersion(QString::fromUtf8(v))) << v;
}

// One fault per case; the whole sorted list of findings is compared.
TEST(KnowledgePackValidator, ReportsEachRuleWithItsCodeAndLocation)
{
    // The expected list is complete and in the validator's order, so one edit that breaks two
    // rules needs both entries. An empty list means that the edit is allowed.
    struct Case {
        const char* name;
        std::function<void(Pack&)> edit;
        Codes expected;
    };
    // Locations join the index and the current id of the object. A case that changes the id
    // therefore expects the new one, as in objects[0].A_cache.
    const QString a = "objects[0].a.cache";
    const auto at = [](const char* code, const QString& location) { return std::string(code) + "@" + location.toStdString(); };
    const auto matcher = [](Pack& p, KnowledgeMatcherType type, const QString& value) -> KnowledgeMatcherDefinition& {
        // Returned by reference so that a case can go on editing in the same expression. "empty
        // matcher" clears the id this way, and its location then ends in a bare ".matchers.".
        auto& m = p.doc.objects[0].matchers[0];
        m.type = type;
        m.value = value;
        return m;
    };
    // Repeats are counted one by one. An object id used three times gives two findings, and no
    // overlap warning although all three share Library/a.cache. The five tags give two duplicates
    // (the second "cache" and the second "bogus") and three unknown ones ("Cache" and both
    // "bogus"), so a tag can break both rules. "no objects" leaves texts in the locales that
    // nothing uses, and these are not reported.
    const std::vector<Case> cases = {
        {"schema", [](Pack& p) { p.doc.schemaVersion = 2; }, {at("schema.unsupported", "pack.core")}},
        {"pack id", [](Pack& p) {
             p.doc.pack.id = "Core";
             // The locales have to follow the new id, or each would add a locale.pack.mismatch.
             for (auto& [k, l] : p.locales) l.packID = "Core";
         }, {at("pack.id.invalid", "pack.Core")}},
        {"version", [](Pack& p) { p.doc.pack.version = "1.0"; }, {at("pack.version.invalid", "pack.core")}},
        {"no objects", [](Pack& p) { p.doc.objects.clear(); }, {at("pack.objects.empty", "pack.core")}},
        {"object id three times", [](Pack& p) { p.doc.objects = {object("a.cache"), object("a.cache"), object("a.cache")}; },
         {at("object.id.duplicate", "pack.core"), at("object.id.duplicate", "pack.core")}},
        {"en missing", [](Pack& p) { p.locales.erase("en"); }, {at("locale.required.missing", "locales.en")}},
        {"locale document inconsistent", [](Pack& p) {
             // All three findings name the map key "en", not the "fr" inside the document. They
             // share a location and so are ordered by code. The entry for en exists, so it is not
             // reported as missing.
             p.locales["en"].schemaVersion = 2;
             p.locales["en"].packID = "other";
             p.locales["en"].locale = "fr";
         }, {at("locale.id.mismatch", "locales.en"), at("locale.pack.mismatch", "locales.en"),
             at("locale.schema.unsupported", "locales.en")}},
        {"object id", [](Pack& p) { p.doc.objects[0].id = "A_cache"; }, {at("object.id.invalid", "objects[0].A_cache")}},
        {"icon", [](Pack& p) { p.doc.objects[0].iconID.clear(); }, {at("object.icon.missing", a)}},
        {"matcher id twice", [](Pack& p) {
             auto m = p.doc.objects[0].matchers[0];
             // A different path leaves the repeated id as the single fault. The finding is placed
             // at the object, not at a matcher.
             m.value = "Library/other";
             p.doc.objects[0].matchers.push_back(m);
         }, {at("matcher.id.duplicate", a)}},
        {"empty matcher", [&](Pack& p) { matcher(p, KnowledgeMatcherType::relativePath, "").id.clear(); },
         {at("matcher.id.invalid", a + ".matchers."), at("matcher.incomplete", a + ".matchers.")}},
        {"matcher id form", [](Pack& p) { p.doc.objects[0].matchers[0].id = "M1"; },
         {at("matcher.id.invalid", a + ".matchers.M1")}},
        {"no variants", [](Pack& p) { p.doc.objects[0].matchers[0].variants.clear(); },
         {at("matcher.variants.empty", a + ".matchers.m1")}},
        {"store and direct", [](Pack& p) {
             // Naming the two variants separately is allowed.
             p.doc.objects[0].matchers[0].variants = {KnowledgeBuildVariant::appStore, KnowledgeBuildVariant::direct};
         }, {}},
        {"both with direct", [](Pack& p) {
             p.doc.objects[0].matchers[0].variants = {KnowledgeBuildVariant::both, KnowledgeBuildVariant::direct};
         }, {at("matcher.variants.conflict", a + ".matchers.m1")}},
        {"direct twice", [](Pack& p) {
             p.doc.objects[0].matchers[0].variants = {KnowledgeBuildVariant::direct, KnowledgeBuildVariant::direct};
         }, {at("matcher.variants.duplicate", a + ".matchers.m1")}},
        {"both twice", [](Pack& p) {
             // The value both may not stand beside a second entry, even another both, so this list
             // is a conflict as well as a duplicate. Two times direct is merely a duplicate.
             p.doc.objects[0].matchers[0].variants = {KnowledgeBuildVariant::both, KnowledgeBuildVariant::both};
         }, {at("matcher.variants.conflict", a + ".matchers.m1"), at("matcher.variants.duplicate", a + ".matchers.m1")}},
        {"tags", [](Pack& p) { p.doc.objects[0].tags = {"cache", "cache", "Cache", "bogus", "bogus"}; },
         {at("tag.duplicate", a), at("tag.duplicate", a), at("tag.unknown", a), at("tag.unknown", a), at("tag.unknown", a)}},
        {"two accounting owners and a bad target", [](Pack& p) {
             // The second owner triggers the rule, and relatedTo does not count towards it.
             // Targets are checked for their form: "x" and "y" pass although no object has these
             // ids, while "Not Stable" fails.
             p.doc.objects[0].relationships = {{KnowledgeRelationshipType::accountingOwner, "x"},
                                               {KnowledgeRelationshipType::accountingOwner, "y"},
                                               {KnowledgeRelationshipType::relatedTo, "Not Stable"}};
         }, {at("relationship.accounting-owner.multiple", a), at("relationship.target.invalid", a)}},
        {"high risk without evidence", [](Pack& p) { p.doc.objects[0].assessment.risk = RiskLevel::high; },
         {at("evidence.required.high-risk", a)}},
        {"high risk with blank evidence", [](Pack& p) {
             // One entry is enough to satisfy the high-risk rule, even a blank one. The blank
             // reference is then reported under its own code.
             p.doc.objects[0].assessment.risk = RiskLevel::high;
             p.doc.objects[0].evidence = {{KnowledgeEvidenceType::manualVerification, " \t "}};
         }, {at("evidence.reference.empty", a)}},
        {"evidence with only a line break is not blank", [](Pack& p) {
             // Spaces and tabs make a reference blank, but a line break does not. Translated texts
             // differ: " \n\t " counts as missing there.
             p.doc.objects[0].evidence = {{KnowledgeEvidenceType::manualVerification, "\n"}};
         }, {}},
        {"empty text key", [](Pack& p) { p.doc.objects[0].texts.why.clear(); }, {at("text.key.empty", a)}},
        {"text missing in de only", [](Pack& p) { p.locales["de"].strings.erase("a.cache.impact"); },
         {at("text.translation.missing", a + ".de")}},
        {"blank text", [](Pack& p) { p.locales["en"].strings["a.cache.what"] = " \n\t "; },
         {at("text.translation.missing", a + ".en")}},
        {"no en and a text missing in de", [](Pack& p) {
             // A missing locale is reported once, without a finding for each of its texts. The
             // text gone from de is still reported, so the check goes on with the locales that
             // exist.
             p.locales.erase("en");
             p.locales["de"].strings.erase("a.cache.what");
         }, {at("locale.required.missing", "locales.en"), at("text.translation.missing", a + ".de")}},
    };
    for (const auto& c : cases) {
        Pack p = soundPack();
        c.edit(p);
        EXPECT_EQ(codes(KnowledgePackValidator::validate(p.doc, p.locales)), c.expected) << c.name;
    }
}

TEST(KnowledgePackValidator, OnlyRelativePathsAndGlobsAreCheckedForSafety)
{
    struct Case {
        KnowledgeMatcherType type;
        const char* value;
        bool unsafe;
    };
    // A value is unsafe when it starts with / or ~/ or has ".." as a whole component.
    // "Library/../etc" has one, while "..hidden/x" merely begins with dots. Empty and "."
    // components pass. File names and bundle identifiers are not paths, so the same characters are
    // accepted there.
    const std::vector<Case> cases = {
        {KnowledgeMatcherType::relativePath, "/Library", true},
        {KnowledgeMatcherType::relativePath, "~/Library", true},
        {KnowledgeMatcherType::relativePath, "..", true},
        {KnowledgeMatcherType::relativePath, "Library/../etc", true},
        {KnowledgeMatcherType::glob, "../*.log", true},
        {KnowledgeMatcherType::relativePath, "Library//Caches", false},
        {KnowledgeMatcherType::relativePath, "./Library", false},
        {KnowledgeMatcherType::relativePath, "..hidden/x", false},
        {KnowledgeMatcherType::fileName, "/etc", false},
        {KnowledgeMatcherType::bundleIdentifier, "~x", false},
    };
    for (const auto& c : cases) {
        Pack p = soundPack();
        p.doc.objects[0].matchers[0].type = c.type;
        p.doc.objects[0].matchers[0].value = QString::fromUtf8(c.value);
        const auto issues = KnowledgePackValidator::validate(p.doc, p.locales);
        // Looks for this one code and ignores other findings that an edited value may cause.
        const bool unsafe = std::any_of(issues.begin(), issues.end(), [](const Issue& i) { return i.code == "matcher.path.unsafe"; });
        EXPECT_EQ(unsafe, c.unsafe) << c.value;
    }
}

TEST(KnowledgePackValidator, VendorDocumentationNeedsAnHttpsURLWithHost)
{
    struct Case {
        KnowledgeEvidenceType type;
        const char* reference;
        bool rejected;
    };
    const std::vector<Case> cases = {
        {KnowledgeEvidenceType::vendorDocumentation, "https://developer.example.com/docs/caches", false},
        {KnowledgeEvidenceType::vendorDocumentation, "http://developer.example.com/docs", true},
        {KnowledgeEvidenceType::vendorDocumentation, "developer.example.com/docs", true},
        {KnowledgeEvidenceType::vendorDocumentation, "HTTPS://developer.example.com/docs", true},
        {KnowledgeEvidenceType::vendorDocumentation, "https:///docs", true},
        {KnowledgeEvidenceType::vendorDocumentation, "https://exa mple.com/", true},
        {KnowledgeEvidenceType::projectDocumentation, "see the README", false},
        {KnowledgeEvidenceType::manualVerification, "checked on a test machine", false},
    };
    for (const auto& c : cases) {
        Pack p = soundPack();
        // The object has low risk and needs no evidence, so this single entry is the only possible
        // source of a finding.
        p.doc.objects[0].evidence = {{c.type, QString::fromUtf8(c.reference)}};
        const auto issues = KnowledgePackValidator::validate(p.doc, p.locales);
        const Codes expected = c.rejected ? Codes{"evidence.vendor-url.invalid@objects[0].a.cache"} : Codes{};
        EXPECT_EQ(codes(issues), expected) << c.reference;
    }
}

TEST(KnowledgePackValidator, MessagesCarryTheOffendingValue)
{
    Pack p = soundPack();
    p.doc.schemaVersion = 7;
    p.doc.objects[1].tags = {"nope"};
    p.locales["en"].packID = "elsewhere";
    // Only de loses the text. The message names the key, while the locale appears in the location.
    p.locales["de"].strings.erase("b.cache.growth");
    const auto issues = KnowledgePackValidator::validate(p.doc, p.locales);
    std::vector<QString> messages;
    for (const auto& i : issues)
        messages.push_back(i.message);
    // The messages follow the sorted locations: locales.en, objects[1].b.cache,
    // objects[1].b.cache.de, then pack.core. The tag comes before the translation because its
    // location is a prefix of the other.
    EXPECT_EQ(messages, (std::vector<QString>{"Locale gehört zu Pack elsewhere", "Unbekannter Tag: nope",
                                              "Übersetzung fehlt: b.cache.growth", "Schema 7 wird nicht unterstützt"}));
}

TEST(KnowledgePackValidator, SortsErrorsBeforeWarningsThenByLocationAsPlainText)
{
    std::vector<KnowledgeObjectDefinition> objects;
    // Eleven objects are needed to reach a two-digit index. Compared as text, objects[10] sorts
    // before objects[2], since '1' is less than '2'.
    for (int i = 0; i < 11; ++i)
        objects.push_back(object(QStringLiteral("o%1").arg(i)));
    objects[2].iconID.clear();
    objects[10].iconID.clear();
    // The matcher of o0 is Library/o0, so it contains this path. Library/o1 and Library/o10 share
    // a prefix but not a folder and give no warning.
    objects[3].matchers[0].value = "Library/o0/inner"; // overlaps o0
    Pack p{pack("core", objects), {}};
    p.locales["de"] = locale("core", "de", objects);
    p.locales["en"] = locale("core", "en", objects);

    // The warning shows that severity is compared first. By location alone "objects.o0" would
    // lead, as '.' sorts before '['. Overlap locations use the object id without an index.
    EXPECT_EQ(codes(KnowledgePackValidator::validate(p.doc, p.locales)),
              (Codes{"object.icon.missing@objects[10].o10", "object.icon.missing@objects[2].o2",
                     "matcher.path.overlap@objects.o0.matchers.m1"}));
}

TEST(KnowledgePackValidator, OverlapWarningsNameTheOuterMatcher)
{
    struct Case {
        const char* name;
        std::vector<KnowledgeObjectDefinition> objects;
        std::vector<QString> messages;
        Codes locations;
    };
    auto twoMatchers = [](const QString& id, const QString& first, const QString& second) {
        auto o = object(id, first);
        auto m = o.matchers[0];
        m.value = second;
        o.matchers.push_back(m); // same matcher id on purpose: the pair is reported once
        return o;
    };
    auto globbed = object("g", "Library/Caches/*");
    // object() makes relativePath matchers, so the type has to be changed for the value to count
    // as a glob.
    globbed.matchers[0].type = KnowledgeMatcherType::glob;
    // The outer path is named first whatever the order of the objects. Of two equal paths, the
    // earlier object counts as the outer one. A trailing slash is ignored in the comparison but
    // kept in the message, and whole components are compared, so Library/CachesOld is not inside
    // Library/Caches. In the last case Library contains both paths of b, but both pairs join a.m1
    // with b.m1, so only Library/x is reported.
    const std::vector<Case> cases = {
        {"outer first", {object("a", "Library/Caches"), object("b", "Library/Caches/tool")},
         {"a (Library/Caches) enthält Pfad von b (Library/Caches/tool) – mögliche Doppelzählung"},
         {"matcher.path.overlap@objects.a.matchers.m1"}},
        {"inner first", {object("b", "Library/Caches/tool"), object("a", "Library/Caches/")},
         {"a (Library/Caches/) enthält Pfad von b (Library/Caches/tool) – mögliche Doppelzählung"},
         {"matcher.path.overlap@objects.a.matchers.m1"}},
        {"sibling with common prefix", {object("a", "Library/Caches"), object("b", "Library/CachesOld")}, {}, {}},
        {"equal paths", {object("b", "Library/Caches"), object("a", "Library/Caches")},
         {"b (Library/Caches) enthält Pfad von a (Library/Caches) – mögliche Doppelzählung"},
         {"matcher.path.overlap@objects.b.matchers.m1"}},
        {"within one object", {twoMatchers("a", "Library/Caches", "Library/Caches/x")}, {}, {}},
        {"globs take no part", {object("a", "Library/Caches"), globbed}, {}, {}},
        {"repeated pair reported once", {object("a", "Library"), twoMatchers("b", "Library/x", "Library/y")},
         {"a (Library) enthält Pfad von b (Library/x) – mögliche Doppelzählung"},
         {"matcher.path.overlap@objects.a.matchers.m1"}},
    };
    for (const auto& c : cases) {
        std::vector<Issue> issues;
        // Called directly with the objects, so no locales are needed and the other rules add no
        // findings.
        KnowledgePackValidator::checkPathOverlaps(c.objects, issues);
        std::vector<QString> messages;
        for (const auto& i : issues) {
            // An overlap is a warning, in contrast to the errors that sort before it in
            // validate().
            EXPECT_EQ(i.severity, Severity::warning) << c.name;
            messages.push_back(i.message);
        }
        EXPECT_EQ(messages, c.messages) << c.name;
        EXPECT_EQ(codes(issues), c.locations) << c.name;
    }
}

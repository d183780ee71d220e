/*
 * Checks how knowledge packs become the objects the program looks up: a definition is joined with
 * the texts of one locale, validated, sorted and served by id or by source. Most tests build packs
 * in memory; one writes them to a folder to check the file paths named in error messages. Failures
 * arrive as exceptions carrying a kind, a detail and a German description, which the tests compare
 * word for word. The last test reloads the language in one thread while another reads.
 */
#include "knowledge/KnowledgeBase.h"
#include "l10n/L10n.h"

#include "knowledge/KnowledgeFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace drovenkel;
using namespace drovenkel::fixtures;
using Kind = KnowledgeBaseLoadingError::Kind;

namespace {

// Builds a pack in memory with a text for each object in each listed locale. The texts begin with
// the locale id, as in "en:a.name", so a test can see which language was used. An empty list gives
// a pack without any texts.
LoadedKnowledgePack loaded(const KnowledgePackDocument& doc, std::initializer_list<const char*> locales = {"de", "en"})
{
    LoadedKnowledgePack p;
    p.document = doc;
    for (const char* id : locales)
        p.localizations[QString::fromLatin1(id)] = locale(doc.pack.id, QString::fromLatin1(id), doc.objects);
    return p;
}

std::vector<QString> ids(const std::vector<KnowledgeObject>& objects)
{
    std::vector<QString> out;
    for (const auto& o : objects)
        out.push_back(o.id);
    return out;
}

// Returns the error so that a test can check kind, detail and description separately. Other
// exception types pass through, and a call that does not throw ends in the runtime_error below, so
// a missing failure cannot go unnoticed.
template <typename F>
KnowledgeBaseLoadingError failureOf(F&& f)
{
    try {
        f();
    } catch (const KnowledgeBaseLoadingError& e) {
        return e;
    }
    throw std::runtime_error("expected a KnowledgeBaseLoadingError");
}

} // namespace

TEST(KnowledgeBase, BuildsEachFieldFromDefinitionAndLocale)
{
    auto def = object("xcode.derived-data");
    def.kind = KnowledgeObjectKind::generatedData;
    def.iconID = "hammer";
    def.tags = {"development", "cache"};
    def.assessment = {RiskLevel::medium, BenefitLevel::low, KnowledgeRecoverability::userOwned, KnowledgeConfidence::heuristic};
    // The learn-more link comes from the first vendor entry, b.example. The project page before it
    // is skipped because of its type, and c.example comes too late.
    def.evidence = {{KnowledgeEvidenceType::projectDocumentation, "https://a.example/"},
                    {KnowledgeEvidenceType::vendorDocumentation, "https://b.example/doc"},
                    {KnowledgeEvidenceType::vendorDocumentation, "https://c.example/"}};
    // Only partOf targets become related source ids, in the order given: "y", then "w". The
    // relationship list itself is kept whole.
    def.relationships = {{KnowledgeRelationshipType::accountingOwner, "x"}, {KnowledgeRelationshipType::partOf, "y"},
                         {KnowledgeRelationshipType::relatedTo, "z"}, {KnowledgeRelationshipType::partOf, "w"}};
    const auto o = KnowledgeBase::makeKnowledgeObject(def, locale("core", "en", {def}));

    EXPECT_EQ(o.id, "xcode.derived-data");
    EXPECT_EQ(o.displayName, "en:xcode.derived-data.name");
    EXPECT_EQ(o.icon, "hammer");
    EXPECT_EQ(o.whatIsIt, "en:xcode.derived-data.what");
    EXPECT_EQ(o.whyExists, "en:xcode.derived-data.why");
    // The text fields pair with differently named keys.
    EXPECT_EQ(o.stillNeeded, "en:xcode.derived-data.normal");
    EXPECT_EQ(o.canRemove, "en:xcode.derived-data.action");
    EXPECT_EQ(o.howReturns, "en:xcode.derived-data.impact");
    EXPECT_EQ(o.recommendationText, "en:xcode.derived-data.growth");
    EXPECT_EQ(o.riskLevel, RiskLevel::medium);
    EXPECT_EQ(o.benefitLevel, BenefitLevel::low);
    EXPECT_EQ(o.recoverability, KnowledgeRecoverability::userOwned);
    EXPECT_EQ(o.confidence, KnowledgeConfidence::heuristic);
    // The definition sets no trust level; it follows from the heuristic confidence.
    EXPECT_EQ(o.trustLevel, TrustLevel::review);
    EXPECT_EQ(o.kind, KnowledgeObjectKind::generatedData);
    EXPECT_EQ(o.tags, def.tags);
    EXPECT_EQ(o.relationships, def.relationships);
    EXPECT_EQ(o.learnMoreURL, QUrl("https://b.example/doc"));
    EXPECT_EQ(o.relatedSourceIDs, (std::vector<QString>{"y", "w"}));

    // A first vendor page that does not parse gives no link; later ones are not tried.
    def.evidence[1].reference = "https://b example/";
    EXPECT_FALSE(KnowledgeBase::makeKnowledgeObject(def, locale("core", "en", {def})).learnMoreURL);
}

TEST(KnowledgeBase, TrustFollowsConfidenceByPosition)
{
    // Apart from verified, no name occurs in both columns, so the pairing cannot be found by
    // comparing raw values.
    const std::vector<std::pair<KnowledgeConfidence, TrustLevel>> table = {
        {KnowledgeConfidence::verified, TrustLevel::verified},
        {KnowledgeConfidence::strong, TrustLevel::safe},
        {KnowledgeConfidence::heuristic, TrustLevel::review},
        {KnowledgeConfidence::unknown, TrustLevel::caution},
    };
    for (const auto& [confidence, trust] : table)
        EXPECT_EQ(trustLevelFor(confidence), trust) << rawValue(confidence).toStdString();
}

TEST(KnowledgeBase, MissingTextNamesTheFirstMissingKeyInLookupOrder)
{
    auto def = object("a");
    auto texts = locale("core", "de", {def});
    // An empty text counts as missing, the same as an absent key.
    texts.strings["a.why"] = "";
    auto e = failureOf([&] { KnowledgeBase::makeKnowledgeObject(def, texts); });
    EXPECT_EQ(e.kind(), Kind::textMissing);
    EXPECT_EQ(e.errorDescription(), "Knowledge Object a fehlt Text a.why");

    texts = locale("core", "de", {def});
    // Two keys are missing and only a.name is reported. Alphabetical order would name a.growth
    // first, so this pins the order of lookup.
    texts.strings.erase("a.growth");
    texts.strings.erase("a.name");
    e = failureOf([&] { KnowledgeBase::makeKnowledgeObject(def, texts); });
    EXPECT_EQ(e.detail(), "a.name");

    texts.strings.clear();
    EXPECT_EQ(failureOf([&] { KnowledgeBase::makeKnowledgeObject(def, texts); }).detail(), "a.name");
}

// The knowledge texts are in the language of the window's texts: a system without a language
// (LANG unset or C.UTF-8) or with one that has no table of its own shows English in both.
TEST(KnowledgeBase, LanguageResolvesAsTheWindowsTexts)
{
    // The region does not matter: de_AT gives "de" and en_GB gives "en". French, Japanese and the
    // C locale fall to English.
    const std::vector<std::pair<QLocale, QString>> table = {
        {QLocale("en_US"), "en"}, {QLocale("en_GB"), "en"}, {QLocale("de_AT"), "de"},
        {QLocale("fr_FR"), "en"}, {QLocale::c(), "en"},    {QLocale(QLocale::Japanese), "en"},
    };
    for (const auto& [locale, code] : table) {
        EXPECT_EQ(KnowledgeBase::resolvedLanguageCode(locale), code) << locale.name().toStdString();
        // Both resolvers are checked on the same row, because a difference would put two languages
        // side by side in one window.
        EXPECT_EQ(L10n::bundle(locale).language(), code) << locale.name().toStdString();
    }
}

TEST(KnowledgeBase, ChoosesTheLocaleDocumentWithGermanFallback)
{
    // The fallback runs one way. A missing "de" is an error even if "en" is there, while a missing
    // "en" is served by "de".
    const auto onlyEn = loaded(pack("p", {object("a")}), {"en"});
    const auto e = failureOf([&] { KnowledgeBase::localizationFor(onlyEn, "de"); });
    EXPECT_EQ(e.kind(), Kind::localizationMissing);
    EXPECT_EQ(e.errorDescription(), "Pack p enthält Locale de nicht");
    EXPECT_EQ(KnowledgeBase::localizationFor(onlyEn, "en").locale, "en");

    const auto onlyDe = loaded(pack("p", {object("a")}), {"de"});
    EXPECT_EQ(KnowledgeBase::localizationFor(onlyDe, "en").locale, "de");
    // With no texts at all the error names the language asked for, not the fallback that was
    // missing too.
    EXPECT_EQ(failureOf([&] { KnowledgeBase::localizationFor(loaded(pack("p", {}), {}), "en"); }).detail(), "en");
}

TEST(KnowledgeBase, TextsFollowTheLocaleAndReloads)
{
    // A language without tables of its own, and the C locale, are English, as the window is.
    KnowledgeBase kb({loaded(pack("core", {object("a")}))}, QLocale("fr_FR"));
    EXPECT_EQ(kb.object("a")->displayName, "en:a.name");
    // The same instance changes its language, so texts fetched before a reload keep the old one.
    kb.reloadObjects(QLocale("de_AT"));
    EXPECT_EQ(kb.object("a")->whatIsIt, "de:a.what");
    kb.reloadObjects(QLocale::c());
    EXPECT_EQ(kb.object("a")->whatIsIt, "en:a.what");
    // An unknown id gives an empty result and does not throw.
    EXPECT_FALSE(kb.object("missing"));
}

TEST(KnowledgeBase, RefusesInvalidPacksAndRepeatedObjects)
{
    // The same id in a second pack fails when that pack is reached.
    auto e = failureOf([] {
        KnowledgeBase({loaded(pack("one", {object("a")})), loaded(pack("two", {object("b"), object("a", "Other/a")}))},
                      QLocale("de"));
    });
    EXPECT_EQ(e.kind(), Kind::duplicateObjectID);
    EXPECT_EQ(e.errorDescription(), "Knowledge Object a ist mehrfach vorhanden");

    // The first error found by the validator, named by pack, code and location.
    auto broken = loaded(pack("core", {object("a"), object("b")}));
    // Two faults are planted, an empty icon in objects[1] and an unknown tag in objects[0]. Only
    // the one in the first object is reported, with its location given as index and id.
    broken.document.objects[1].iconID.clear();
    broken.document.objects[0].tags = {"nope"};
    // The description leaves the file out; stopMessage() adds it, and the path it shows is this
    // folder plus pack.json.
    broken.folderPath = "/packs/core";
    e = failureOf([&] { KnowledgeBase({broken}, QLocale("de")); });
    EXPECT_EQ(e.kind(), Kind::validationFailed);
    EXPECT_EQ(e.errorDescription(), "Pack core ist ungültig: tag.unknown bei objects[0].a");
    EXPECT_EQ(KnowledgeBase::stopMessage(e), "Gebündelte Knowledge Packs sind ungültig: Pack core ist ungültig: "
                                             "tag.unknown bei objects[0].a – Datei: /packs/core/pack.json "
                                             "(Unbekannter Tag: nope)");
}

TEST(KnowledgeBase, StopMessageNamesTheLocaleFileOfATranslationRule)
{
    BundleFolder bundle;
    bundle.writePacks({pack("core", {object("a")})});
    const QString enFile = bundle.packFolder("core") + "/locales/en.json";
    auto en = locale("core", "en", {object("a")});
    // A text of blanks alone is treated as missing by the validator.
    en.strings["a.impact"] = "  ";
    writeJson(enFile, en);

    try {
        // The base is opened in German but the fault is in the English file, so validation has to
        // cover locales other than the one in use.
        KnowledgeBase kb(ResourceBundle(bundle.path()), QLocale("de"));
        ADD_FAILURE() << "accepted a pack with a blank text";
    } catch (const KnowledgeBaseLoadingError& e) {
        EXPECT_EQ(e.errorDescription(), "Pack core ist ungültig: text.translation.missing bei objects[0].a.en");
        // A fault in a translation names the locale file, whereas the unknown tag above pointed to
        // pack.json.
        EXPECT_EQ(e.file(), enFile);
        EXPECT_TRUE(KnowledgeBase::stopMessage(e).contains(enFile));
    }

    // Loader failures keep their own description behind the same prefix.
    QFile::remove(bundle.packFolder("core") + "/pack.json");
    try {
        KnowledgeBase kb(ResourceBundle(bundle.path()), QLocale("de"));
        ADD_FAILURE() << "loaded without pack.json";
    } catch (const KnowledgePackLoadingError& e) {
        // This is a different exception type from the validation failures, and stopMessage()
        // accepts both.
        EXPECT_EQ(KnowledgeBase::stopMessage(e),
                  "Gebündelte Knowledge Packs sind ungültig: pack.json fehlt: " + bundle.packFolder("core") + "/pack.json");
    }
}

TEST(KnowledgeBase, WarningsDoNotBlock)
{
    // One location lies inside the other, Library/Caches/b under Library/Caches. The pack still
    // loads and keeps both objects.
    KnowledgeBase kb({loaded(pack("core", {object("a", "Library/Caches"), object("b", "Library/Caches/b")}))},
                     QLocale("de"));
    EXPECT_EQ(kb.allObjects().size(), 2u);
}

TEST(KnowledgeBase, ListsSortByDisplayNameAsPlainText)
{
    auto doc = pack("core", {object("x"), object("y"), object("z")});
    doc.objects[0].relationships = {{KnowledgeRelationshipType::partOf, "src"}};
    doc.objects[1].relationships = {{KnowledgeRelationshipType::relatedTo, "src"}};
    doc.objects[2].relationships = {{KnowledgeRelationshipType::partOf, "other"}, {KnowledgeRelationshipType::partOf, "src"}};
    auto p = loaded(doc);
    p.localizations["de"].strings["x.name"] = "beta";
    p.localizations["de"].strings["y.name"] = "alpha";
    p.localizations["de"].strings["z.name"] = "Zeta"; // capitals first
    const KnowledgeBase kb({p, loaded(pack("second", {object("s")}))}, QLocale("de"));

    // The names are Zeta, alpha, beta and "de:s.name". Comparing character codes puts capitals
    // before small letters, which gives z, y, x, s; a dictionary order would put Zeta last. The
    // object of the second pack is sorted in with the others.
    EXPECT_EQ(ids(kb.allObjects()), (std::vector<QString>{"z", "y", "x", "s"}));
    // Only partOf counts, so y with its relatedTo link is left out. z is found through its second
    // relationship, and the result is sorted by name again.
    EXPECT_EQ(ids(kb.objects("src")), (std::vector<QString>{"z", "x"}));
    EXPECT_TRUE(kb.objects("nothing").empty());
    // The primary pack is the first one passed in; a base without packs has none and still
    // constructs.
    EXPECT_EQ(kb.primaryPack(), (KnowledgePackManifest{"core", "1.0.0"}));
    EXPECT_EQ(kb.objectMap().size(), 4u);

    const KnowledgeBase empty({}, QLocale("de"));
    EXPECT_TRUE(empty.allObjects().empty());
    EXPECT_FALSE(empty.primaryPack());
}

// One thread switches between German and English 200 times while the other keeps fetching the full
// list. A reload must become visible as a whole: a list that mixes "de:" and "en:" texts, between
// objects or within one, counts as torn.
TEST(KnowledgeBase, LookupsDuringReloadsSeeOneWholeLanguage)
{
    std::vector<KnowledgeObjectDefinition> objects;
    for (int i = 0; i < 50; ++i)
        objects.push_back(object(QStringLiteral("o%1").arg(i)));
    KnowledgeBase kb({loaded(pack("core", objects))}, QLocale("de"));

    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::thread reloader([&] {
        for (int i = 0; i < 200; ++i)
            kb.reloadObjects(i % 2 ? QLocale("en") : QLocale("de"));
        // Set after the last reload; it is the only thing that ends the reader's loop.
        done = true;
    });
    std::thread reader([&] {
        while (!done) {
            // The whole list is fetched in one call and then checked. Looking up objects one at a
            // time could rightly span two reloads and would prove nothing.
            const auto all = kb.allObjects();
            // The first two letters of the first name, "de" or "en", set the language for the
            // rest. front() needs a list that is not empty, which the fifty objects provide.
            const QString language = all.front().displayName.left(2);
            for (const auto& o : all)
                if (!o.displayName.startsWith(language) || !o.whatIsIt.startsWith(language))
                    ++torn;
        }
    });
    // Both threads must be joined before the locals they capture go away, as destroying a joinable
    // std::thread ends the program. After the joins the count is final.
    reloader.join();
    reader.join();
    EXPECT_EQ(torn, 0);
}

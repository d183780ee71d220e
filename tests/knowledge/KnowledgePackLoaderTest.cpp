/*
 * Runs KnowledgePackLoader on real temporary folders and checks what it returns or throws on the
 * way from pack root to index, pack document and locales. Structural problems raise
 * KnowledgePackLoadingError with a kind and a German text, malformed documents raise
 * DecodingError, and an existing file that cannot be read raises FileSystemError. Content such as
 * the schema version of a pack passes through unjudged. Each test or case has its own
 * BundleFolder, so no files carry over.
 */
#include "knowledge/KnowledgePackLoader.h"

#include "knowledge/KnowledgeFixtures.h"
#include "platform/FileSystemError.h"

#include <gtest/gtest.h>

#include <functional>

using namespace drovenkel;
using namespace drovenkel::fixtures;
using PackErrorKind = KnowledgePackLoadingError::Kind;

TEST(KnowledgePackLoader, LoadsPacksInIndexOrderWithTheirLocales)
{
    BundleFolder bundle;
    bundle.writePack(pack("zeta", {object("zeta.cache")}));
    bundle.writePack(pack("alpha", {object("alpha.cache")}));
    // The order is deliberately not alphabetical: a loader that went through the folders by name
    // would return alpha first and fail below.
    bundle.writeIndex({"zeta", "alpha"});
    // File names are free and the extension is matched without regard to case; other files are ignored.
    const QString locales = bundle.packFolder("alpha") + "/locales/";
    QFile::rename(locales + "de.json", locales + "deutsch.JSON");
    writeFile(locales + "README.txt", "not a locale");
    writeFile(locales + ".json", "a hidden file, not a locale"); // its only dot comes first: no extension

    const auto packs = KnowledgePackLoader::loadPacks(ResourceBundle(bundle.path()));
    ASSERT_EQ(packs.size(), 2u);
    EXPECT_EQ(packs[0].document.pack.id, "zeta");
    EXPECT_EQ(packs[1].document.pack.id, "alpha");
    // Two entries show that README.txt and .json were skipped; neither holds JSON, so reading them
    // would have failed. The key "de" comes from the locale field inside the document, as the file
    // is now named deutsch.JSON.
    ASSERT_EQ(packs[1].localizations.size(), 2u);
    EXPECT_EQ(packs[1].localizations.at("de").strings.at("alpha.cache.what"), "de:alpha.cache.what");
    EXPECT_TRUE(packs[1].localizationFiles.at("de").endsWith("deutsch.JSON"));
}

TEST(KnowledgePackLoader, EmptyIndexGivesNoPacks)
{
    BundleFolder bundle;
    // This also creates the pack root. An index that lists nothing is valid, while a missing root
    // or index is an error.
    bundle.writeIndex({});
    EXPECT_TRUE(KnowledgePackLoader::loadPacks(ResourceBundle(bundle.path())).empty());
}

// Each case breaks one thing; the load stops with that case and its German text.
TEST(KnowledgePackLoader, StopsAtTheFirstProblemWithItsOwnError)
{
    // The expected text is a function because most messages contain the temporary path, which is
    // known only once the case has its folder.
    struct Case {
        const char* name;
        std::function<void(const BundleFolder&)> setUp;
        PackErrorKind kind;
        std::function<QString(const BundleFolder&)> description;
    };
    // Writes a complete pack first, so that a case can then spoil one part of it. A later
    // writeIndex() replaces the index written here.
    const auto valid = [](const BundleFolder& b) { b.writePacks({pack("core", {object("core.cache")})}); };
    const std::vector<Case> cases = {
        {"no pack root", [](const BundleFolder&) {}, PackErrorKind::missingPackRoot,
         [](const BundleFolder& b) { return "KnowledgePacks-Verzeichnis fehlt: " + b.path(); }},
        {"no index", [](const BundleFolder& b) { QDir().mkpath(b.packsRoot()); }, PackErrorKind::missingPackIndex,
         [](const BundleFolder& b) { return "Knowledge-Pack-Index fehlt: " + b.packsRoot() + "/index.json"; }},
        {"index schema 2", [](const BundleFolder& b) { b.writeIndex({}, 2); }, PackErrorKind::unsupportedIndexSchema,
         [](const BundleFolder&) { return QStringLiteral("Knowledge-Pack-Indexschema 2 wird nicht unterstützt"); }},
        {"name listed twice", [&](const BundleFolder& b) { valid(b); b.writeIndex({"core", "core"}); },
         PackErrorKind::duplicatePackReference,
         [](const BundleFolder&) { return QStringLiteral("Pack core ist im Index mehrfach eingetragen"); }},
        {"no pack.json", [&](const BundleFolder& b) { valid(b); QFile::remove(b.packFolder("core") + "/pack.json"); },
         PackErrorKind::missingPackDocument,
         [](const BundleFolder& b) { return "pack.json fehlt: " + b.packFolder("core") + "/pack.json"; }},
        {"locales is a file", [&](const BundleFolder& b) {
             valid(b);
             // The folder has to go before a file can take its name. The path then exists but is
             // no directory, which counts as missing.
             QDir(b.packFolder("core") + "/locales").removeRecursively();
             writeFile(b.packFolder("core") + "/locales", "x");
         }, PackErrorKind::missingLocalesDirectory,
         [](const BundleFolder& b) { return "locales-Verzeichnis fehlt: " + b.packFolder("core") + "/locales"; }},
        {"no json in locales", [&](const BundleFolder& b) {
             valid(b);
             // The folder is rebuilt with just de.txt, so it exists but offers no locale file.
             QDir(b.packFolder("core") + "/locales").removeRecursively();
             writeFile(b.packFolder("core") + "/locales/de.txt", "{}");
         }, PackErrorKind::noLocalizations,
         [](const BundleFolder& b) { return "Keine Locale-Dateien gefunden: " + b.packFolder("core") + "/locales"; }},
        {"two files for de", [&](const BundleFolder& b) {
             // de.json already declares "de", and zz.json declares it again. The clash is found by
             // the locale field, since the file names differ.
             valid(b);
             writeJson(b.packFolder("core") + "/locales/zz.json", locale("core", "de", {object("core.cache")}));
         }, PackErrorKind::duplicateLocale, [](const BundleFolder&) { return QStringLiteral("Locale de ist mehrfach vorhanden"); }},
        {"manifest id differs from index", [](const BundleFolder& b) {
             // The folder is named core as the index says, but its manifest says other. The locale
             // files follow the manifest, so the id is the single mismatch.
             b.writePack(pack("other", {object("core.cache")}), "core");
             b.writeIndex({"core"});
         }, PackErrorKind::packIDMismatch, [](const BundleFolder&) { return QStringLiteral("Index core verweist auf other"); }},
    };
    for (const auto& c : cases) {
        BundleFolder bundle;
        c.setUp(bundle);
        // The caught exception is inspected for kind and text, which EXPECT_THROW does not allow.
        // An exception of another type is not caught here and fails the test.
        try {
            KnowledgePackLoader::loadPacks(ResourceBundle(bundle.path()));
            ADD_FAILURE() << c.name << ": loaded";
        } catch (const KnowledgePackLoadingError& e) {
            EXPECT_EQ(e.kind(), c.kind) << c.name;
            EXPECT_EQ(e.errorDescription(), c.description(bundle)) << c.name;
            EXPECT_EQ(e.localizedDescription(), e.errorDescription()) << c.name;
        }
    }
}

TEST(KnowledgePackLoader, DecodingErrorsNameTheFileAndContentIsLeftToTheValidator)
{
    BundleFolder bundle;
    // The version must change before writePacks(), which encodes the document at once. The index
    // keeps schema 1, as the loader does check that one.
    auto doc = pack("core", {object("core.cache")});
    doc.schemaVersion = 2; // the validator's business
    bundle.writePacks({doc});
    EXPECT_EQ(KnowledgePackLoader::loadPacks(ResourceBundle(bundle.path()))[0].document.schemaVersion, 2);

    const QString localePath = bundle.packFolder("core") + "/locales/en.json";
    // This is valid JSON that lacks the required key "strings", so the error must give both the
    // file path and the key.
    writeFile(localePath, R"({"schemaVersion": 1, "packID": "core", "locale": "en"})");
    try {
        KnowledgePackLoader::loadPacks(ResourceBundle(bundle.path()));
        ADD_FAILURE() << "loaded a locale without strings";
    } catch (const DecodingError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(localePath)) << e.what();
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("strings")) << e.what();
    }

    // The closing brace is missing, so the index fails as syntax, unlike the locale above, which
    // parses but is incomplete.
    writeFile(bundle.packsRoot() + "/index.json", "{\"schemaVersion\": 1, \"packs\": [\"core\"]");
    EXPECT_THROW(KnowledgePackLoader::loadPacks(ResourceBundle(bundle.path())), DecodingError);
}

TEST(KnowledgePackLoader, UnreadableFileIsAReadError)
{
    BundleFolder bundle;
    bundle.writePacks({pack("core", {object("core.cache")})});
    // A folder where the pack document should be: it exists but cannot be read as a file.
    QFile::remove(bundle.packFolder("core") + "/pack.json");
    // mkpath cannot create a folder where a file of that name stands, so the file was removed
    // first.
    QDir().mkpath(bundle.packFolder("core") + "/pack.json");
    try {
        // loadPack() takes the pack folder itself, so the index plays no part.
        KnowledgePackLoader::loadPack(bundle.packFolder("core"));
        ADD_FAILURE() << "read a folder as a file";
    } catch (const FileSystemError& e) {
        // An existing but unreadable pack.json is a read error with its path, not
        // missingPackDocument, which stands for an absent one.
        EXPECT_EQ(e.operation(), FileSystemError::Operation::read);
        EXPECT_EQ(e.path(), bundle.packFolder("core") + "/pack.json");
    }
}

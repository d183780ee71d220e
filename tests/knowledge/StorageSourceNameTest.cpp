// Source and category names are shown in the window's language: the mapping table's own names
// are German and must never reach an English window.

#include "knowledge/KnowledgeBase.h"
#include "knowledge/StorageSourceName.h"
#include "scan/SourceMapper.h"

#include <gtest/gtest.h>

#include <QLocale>

using namespace drovenkel;

namespace {

const QLocale kGermanLocale(QLocale::German, QLocale::Germany);
const QLocale kEnglishLocale(QLocale::English, QLocale::UnitedStates);

// Words of the table's German names that an English name must not carry.
const char* const kGermanWords[] = {"Erweiterungen", "Simulatoren", "Ordner", "Modul", "Sonstige", "-Cache",
                                    "-Caches", "-Logs", "-Store", "-Repository", "-Images", "-Backups"};

// The category starts with the table's own name, so if the pack lookup found nothing, that name
// would come through and the comparison would expose it. The size of 1 is a filler; no name
// depends on it.
std::pair<StorageSource, SourceCategory> fromRow(const SourceMapper::PathMapping& row)
{
    StorageSource source;
    source.id = row.sourceID;
    source.knowledgeID = row.sourceID;
    source.displayName = SourceMapper::sourceDisplayName(row.sourceID);
    SourceCategory category = SourceCategory::restored(row.categoryID, row.displayName, 1, std::nullopt, row.riskLevel,
                                                       row.trustLevel, row.benefitLevel);
    return {source, category};
}

// ASSERT_TRUE leaves just this helper, not the calling test, so the remaining rows and languages
// are still checked after a missing object. It also guards the dereferences that follow.
void expectNamedByThePacks(const QString& id, const QString& shown, const QLocale& locale)
{
    const auto object = KnowledgeBase::shared().object(id, locale);
    ASSERT_TRUE(object) << id.toStdString();
    // Two empty names would be equal, so the name is checked for content before it is compared.
    EXPECT_FALSE(object->displayName.isEmpty()) << id.toStdString();
    EXPECT_EQ(shown, object->displayName) << id.toStdString();
}

} // namespace

TEST(StorageSourceName, EveryMappedSourceAndCategoryIsNamedByThePacksInBothLanguages)
{
    for (const auto& row : SourceMapper::defaultMappings()) {
        const auto [source, category] = fromRow(row);
        for (const QLocale& locale : {kGermanLocale, kEnglishLocale}) {
            // The helper's failures would otherwise point at the same few lines; the trace adds
            // the language and the category of the current row.
            SCOPED_TRACE(locale.name().toStdString() + " " + row.categoryID.toStdString());
            expectNamedByThePacks(source.id, storageSourceName(source, locale), locale);
            expectNamedByThePacks(category.id, storageCategoryName(category, locale), locale);
        }
        // The comparison with the packs can't notice a German word inside the packs' English
        // texts, since both sides would carry it. This check looks at the words themselves. The
        // hyphenated entries catch forms like "App-Caches" but let "App caches" pass, as contains
        // is case-sensitive by default.
        for (const QString& english : {storageSourceName(source, kEnglishLocale), storageCategoryName(category, kEnglishLocale)})
            for (const char* word : kGermanWords)
                EXPECT_FALSE(english.contains(QString::fromUtf8(word))) << english.toStdString();
    }
}

TEST(StorageSourceName, TheTablesGermanNamesAreTranslated)
{
    struct Case {
        const char* source;
        const char* category;
        const char* tableName; // the category's name in the mapping table
        const char* english;
        const char* german;
    };
    // The German column isn't always the table's name: "VS Code Erweiterungen" becomes
    // "VS-Code-Erweiterungen". Such rows show that the German window takes its names from the
    // packs too, instead of passing the table's through.
    const Case cases[] = {
        {"xcode", "xcode.simulators", "Simulatoren", "Simulators", "Simulatoren"},
        {"xcode", "xcode.simulator-caches", "Simulator-Caches", "Simulator caches", "Simulator-Caches"},
        {"vscode", "vscode.extensions", "VS Code Erweiterungen", "VS Code extensions", "VS-Code-Erweiterungen"},
        {"cursor", "cursor.extensions", "Cursor Erweiterungen", "Cursor extensions", "Cursor-Erweiterungen"},
        {"system-logs", "system.logs", "App-Logs", "App logs", "App-Logs"},
        {"docker", "docker.images", "Images & Volumes", "Docker images & volumes", "Docker-Images & Volumes"},
    };
    const auto& rows = SourceMapper::defaultMappings();
    for (const Case& c : cases) {
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& r) {
            return r.categoryID == QLatin1String(c.category);
        });
        // Has to come before the row is dereferenced; a category id that was renamed in the table
        // ends the test here.
        ASSERT_NE(row, rows.end()) << c.category;
        EXPECT_EQ(row->sourceID, QLatin1String(c.source));
        // Pins the table's name first, so the translations below are known to start from the
        // German text listed in the case.
        EXPECT_EQ(row->displayName, QString::fromUtf8(c.tableName));
        const SourceCategory category = fromRow(*row).second;
        EXPECT_EQ(storageCategoryName(category, kEnglishLocale), QString::fromUtf8(c.english));
        EXPECT_EQ(storageCategoryName(category, kGermanLocale), QString::fromUtf8(c.german));
    }

    // The cases above cover categories; this does the same for a source, whose name comes from
    // sourceDisplayName instead of a row.
    StorageSource caches;
    caches.id = caches.knowledgeID = QStringLiteral("system-caches");
    caches.displayName = SourceMapper::sourceDisplayName(caches.id);
    EXPECT_EQ(caches.displayName, QStringLiteral("App-Caches"));
    EXPECT_EQ(storageSourceName(caches, kEnglishLocale), QStringLiteral("App caches"));
    EXPECT_EQ(storageSourceName(caches, kGermanLocale), QStringLiteral("App-Caches"));
}

TEST(StorageSourceName, WhatThePacksDoNotKnowKeepsItsOwnName)
{
    // knowledgeID isn't set here, and the packs have no object for the source id either, so the
    // name has to come from displayName.
    StorageSource source;
    source.id = QStringLiteral("no-such-source");
    source.displayName = QStringLiteral("Eigene Quelle");
    const SourceCategory category = SourceCategory::restored(QStringLiteral("no-such-source.thing"), QStringLiteral("Dinge"),
                                                             1, std::nullopt, RiskLevel::low, TrustLevel::safe,
                                                             BenefitLevel::low);
    // The German name appears even in an English window, because a name the packs can't translate
    // is better than an empty one.
    EXPECT_EQ(storageSourceName(source, kEnglishLocale), QStringLiteral("Eigene Quelle"));
    EXPECT_EQ(storageCategoryName(category, kEnglishLocale), QStringLiteral("Dinge"));
    // An empty id counts as unknown and returns the name passed along with it.
    EXPECT_EQ(knowledgeObjectName(QString(), QStringLiteral("Rest"), kEnglishLocale), QStringLiteral("Rest"));
    // A source restored under another knowledge id is named by that object.
    source.knowledgeID = QStringLiteral("npm");
    // The id and the display name are unchanged from above, so the new result shows that
    // knowledgeID decides the lookup and that a found object wins over "Eigene Quelle".
    EXPECT_EQ(storageSourceName(source, kEnglishLocale), QStringLiteral("npm"));
}

/*
 * Checks the global search as a plain function of its inputs: a query and lists of sources, apps
 * and knowledge objects go in, an ordered list of hits comes out. Small builders make the inputs
 * with just the fields the search or the checks read. The first test compares ids in order, so it
 * covers ranking as well as matching. The second builds hits by hand and checks their title,
 * symbol, label and the section they open.
 */
#include "l10n/L10n.h"
#include "state/GlobalSearchEngine.h"

#include <gtest/gtest.h>

using namespace drovenkel;

namespace {

// Each size becomes a category of its own, with the ids "0", "1" and so on; the total of the
// source comes from these sizes.
StorageSource source(const char* id, const char* name, std::vector<qint64> categorySizes = {})
{
    StorageSource s;
    s.id = QString::fromUtf8(id);
    s.displayName = QString::fromUtf8(name);
    int i = 0;
    for (qint64 size : categorySizes)
        s.categories.push_back(SourceCategory::restored(QString::number(i++), QStringLiteral("c"), size, std::nullopt,
                                                        RiskLevel::low, TrustLevel::safe, BenefitLevel::high));
    return s;
}

AppUsageInfo app(const char* name, const char* path, std::optional<QString> bundleID = std::nullopt, qint64 size = 0)
{
    AppUsageInfo a;
    a.name = QString::fromUtf8(name);
    a.url = QUrl::fromLocalFile(QString::fromUtf8(path));
    a.bundleID = std::move(bundleID);
    a.size = size;
    return a;
}

KnowledgeObject object(const char* id, const char* name, const char* icon = "shippingbox")
{
    KnowledgeObject o;
    o.id = QString::fromUtf8(id);
    o.displayName = QString::fromUtf8(name);
    o.icon = QString::fromUtf8(icon);
    return o;
}

// Keeps the order of the results, so comparing two lists also compares the ranking.
QStringList ids(const std::vector<GlobalSearchResult>& results)
{
    QStringList out;
    for (const auto& r : results)
        out << r.id();
    return out;
}

} // namespace

TEST(GlobalSearch, WhatIsFoundAndInWhichOrder)
{
    // The two Xcode categories add up to the 123 bytes checked on the hit further down.
    const std::vector<StorageSource> sources = {source("xcode", "Xcode", {100, 23}), source("npm", "npm-Cache")};
    // Two apps share a name and differ in path, which is why the path is part of an app's result
    // id. The bundle id of Editor contains "cache" to show that bundle ids are not searched.
    const std::vector<AppUsageInfo> apps = {app("Xcode", "/Applications/Xcode.app", QStringLiteral("com.apple.dt.Xcode")),
                                            app("Xcode", "/Users/a/Applications/Xcode.app"),
                                            app("Editor", "/Applications/Editor.app", QStringLiteral("org.example.cache"))};
    // "npm-cache" has "cache" in both id and name and must still appear once; "derived" occurs
    // only in the id of the other object, whose name is German.
    const std::vector<KnowledgeObject> objects = {object("xcode-derived-data", "Abgeleitete Daten"),
                                                  object("npm-cache", "Paket-Cache")};
    // Blanks around a query are dropped, but the rest is matched as one piece: " xcode " finds
    // four hits, while "npm cache" finds none because the texts have a hyphen where the query has
    // a blank.
    const struct {
        const char* query;
        QStringList expected;
    } cases[] = {
        {"  \n\t", {}},
        // Sections by their German title, whatever the display language; hidden ones never.
        {"Dateisuche", {QStringLiteral("section:Dateisuche")}},
        {"File search", {}},
        {"Diagnose", {}},
        {"bericht", {QStringLiteral("section:Datenschutzberichte"), QStringLiteral("section:Lokaler Sicherheitsbericht")}},
        // Case does not matter, accents do.
        {"ÜBERSICHT", {QStringLiteral("section:Übersicht"), QStringLiteral("section:App-Übersicht"),
                       QStringLiteral("section:Browser-Übersicht")}},
        {"Ubersicht", {}},
        // Sections, then sources, apps and knowledge objects; two copies of an app are two hits.
        {" xcode ", {QStringLiteral("source:xcode"), QStringLiteral("app:Xcode:/Applications/Xcode.app"),
                     QStringLiteral("app:Xcode:/Users/a/Applications/Xcode.app"), QStringLiteral("ko:xcode-derived-data")}},
        // A knowledge object by a piece of its id; an app not by its bundle id, a source not by its id.
        {"cache", {QStringLiteral("section:Datenmüll & Caches"), QStringLiteral("source:npm"), QStringLiteral("ko:npm-cache")}},
        {"derived", {QStringLiteral("ko:xcode-derived-data")}},
        {"npm cache", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ids(GlobalSearchEngine::search(QString::fromUtf8(c.query), sources, apps, objects)), c.expected) << c.query;

    // No section title contains "xcode", so the source is the first hit and can be read at index
    // 0.
    const auto xcode = GlobalSearchEngine::search(QStringLiteral("xcode"), sources, apps, objects);
    ASSERT_TRUE(xcode[0].storageSource());
    EXPECT_EQ(xcode[0].storageSource()->totalBytes, 123);
    // Without a scan and without knowledge objects only sections and apps can be found.
    EXPECT_EQ(ids(GlobalSearchEngine::search(QStringLiteral("Edit"), {}, apps, {})), QStringList{QStringLiteral("app:Editor:/Applications/Editor.app")});
}

// Sections, sources and apps bring a fixed symbol, while a knowledge object shows its own icon. It
// is also the one kind here without a target section, so callers must handle an empty target.
TEST(GlobalSearch, HowEachKindOfHitPresentsItselfAndWhereItLeads)
{
    using Hit = GlobalSearchResult;
    // The second app hit has no address, size or bundle id and must look and lead the same as the
    // complete one.
    const struct {
        Hit hit;
        const char* title;
        const char* symbol;
        const char* kindKey;
        std::optional<AppSection> target;
    } cases[] = {
        {Hit(AppSection::duplicates), "Duplikate", "doc.on.doc", "globalsearch.kind.section", AppSection::duplicates},
        {Hit(Hit::StorageSourceHit{QStringLiteral("npm"), QStringLiteral("npm-Cache"), 5}), "npm-Cache", "externaldrive",
         "globalsearch.kind.source", AppSection::analyze},
        {Hit(Hit::AppHit{QStringLiteral("Editor"), QUrl::fromLocalFile(QStringLiteral("/a/Editor.app")), 7,
                         QStringLiteral("org.example")}),
         "Editor", "app.badge.checkmark", "globalsearch.kind.app", AppSection::installedApps},
        {Hit(Hit::AppHit{QStringLiteral("Editor"), QUrl(), 0, std::nullopt}), "Editor", "app.badge.checkmark",
         "globalsearch.kind.app", AppSection::installedApps},
        {Hit(object("docker", "Docker-Daten", "cube")), "Docker-Daten", "cube", "globalsearch.kind.knowledgeObject",
         std::nullopt},
    };
    // Both bundles are requested by language, so the result does not depend on the language the
    // test runs in.
    const L10nBundle german = L10n::bundle(QLocale(QLocale::German));
    const L10nBundle english = L10n::bundle(QLocale(QLocale::English));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(c.hit.title(), QString::fromUtf8(c.title));
        EXPECT_EQ(c.hit.symbolName(), QString::fromUtf8(c.symbol));
        EXPECT_EQ(c.hit.kindLabelKey(), QString::fromUtf8(c.kindKey));
        EXPECT_EQ(c.hit.targetSection(), c.target);
        // Every kind reads as words in both languages, not as its key.
        for (const L10nBundle* b : {&german, &english})
            EXPECT_NE(L10n::string(c.hit.kindLabelKey(), *b), c.hit.kindLabelKey());
    }
    // The loop above would also pass if both bundles held the same language; two different texts
    // for one key rule that out.
    EXPECT_NE(L10n::string(QStringLiteral("globalsearch.section.title"), german),
              L10n::string(QStringLiteral("globalsearch.section.title"), english));
}

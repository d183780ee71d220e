/*
 * Checks how scanned or restored categories are grouped into collections by the tags of the
 * knowledge objects they match. Each row of a table feeds sources and an object map to the engine
 * and compares tag, bytes, object count and order in one go. A second test covers the label of a
 * tag in German and English, including a tag that has none.
 */
#include "history/ThematicCollectionEngine.h"

#include <gtest/gtest.h>
#include <limits>

using namespace drovenkel;

namespace {

// Gives the category a size directly and no nodes, so the engine has to take the number as it
// stands.
SourceCategory sized(const char* id, qint64 size)
{
    return SourceCategory::restored(QString::fromLatin1(id), QString::fromLatin1(id), size, std::nullopt, RiskLevel::low,
                                    TrustLevel::safe, BenefitLevel::high);
}

// A scanned category: one file and one folder node; only the file counts.
SourceCategory scanned(const char* id, qint64 fileSize, qint64 folderSize)
{
    std::vector<FSNodePtr> nodes{
        FSNode::create(QUrl::fromLocalFile(QStringLiteral("/x/f")), QStringLiteral("f"), false, fileSize, {}, {}),
        FSNode::create(QUrl::fromLocalFile(QStringLiteral("/x/d")), QStringLiteral("d"), true, folderSize, {}, {})};
    // No cached size is passed at the end, which leaves the nodes as the one source for the size.
    return SourceCategory(QString::fromLatin1(id), QString::fromLatin1(id), RiskLevel::low, TrustLevel::safe,
                          BenefitLevel::high, std::move(nodes), std::nullopt);
}

StorageSource source(const char* id, std::vector<SourceCategory> categories)
{
    StorageSource s;
    s.id = QString::fromLatin1(id);
    s.categories = std::move(categories);
    return s;
}

KnowledgeObject tagged(const char* id, std::vector<QString> tags)
{
    KnowledgeObject o;
    o.id = QString::fromLatin1(id);
    o.displayName = o.id;
    o.tags = std::move(tags);
    return o;
}

// Holds the fields the table compares. The defaulted equality lets one vector comparison cover the
// values, the number of collections and their order.
struct SeenTheme {
    QString tag;
    qint64 bytes;
    qint64 count;
    bool operator==(const SeenTheme&) const = default;
};

} // namespace

TEST(ThematicCollectionEngine, CollectionsPerTag)
{
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    // The keys are the category ids used in the sources below; a category whose id is not among
    // them adds nothing. "docker" names its tag twice on purpose, and "old" has just a tag that
    // forms no collection.
    const KnowledgeObjectMap objects{
        {"npm", tagged("npm", {"cache", "package-manager", "development"})},
        {"derived", tagged("derived", {"development", "regenerable", "generated"})},
        {"caches", tagged("caches", {"cache", "regenerable"})},
        {"photos", tagged("photos", {"personal"})},
        {"docker", tagged("docker", {"container", "container"})},
        {"old", tagged("old", {"backup"})},
    };
    struct Case {
        const char* name;
        std::vector<StorageSource> sources;
        KnowledgeObjectMap objects;
        std::vector<SeenTheme> expected;
    };
    // A collection needs at least 100'000'000 bytes, and that limit is inclusive. In the order
    // row, "regenerable" gets 5'000'000'000 from caches plus 200'000'000 from derived,
    // 5'200'000'000 over two objects, yet stays last because the engine's own tag order decides.
    // The "generated" tag of derived reaches the limit too but is not expected, as it forms no
    // collection. In the saturating row, npm is kMax + 5 and stays at kMax; it occurs in two
    // sources and still counts as one object.
    const Case cases[] = {
        {"no knowledge objects", {source("s", {sized("caches", 500'000'000)})}, {}, {}},
        {"categories that match no object", {source("s", {sized("unknown", 500'000'000)})}, objects, {}},
        {"a total of exactly 1e8", {source("s", {sized("photos", 100'000'000)})}, objects, {{"personal", 100'000'000, 1}}},
        {"one byte less", {source("s", {sized("photos", 99'999'999)})}, objects, {}},
        {"one id in two sources is one object",
         {source("s", {sized("caches", 60'000'000)}), source("t", {sized("caches", 60'000'000)})},
         objects,
         {{"cache", 120'000'000, 1}, {"regenerable", 120'000'000, 1}}},
        {"a cached size of 0 is not replaced by the nodes", {source("s", {sized("photos", 0), scanned("docker", 0, 0)})},
         objects, {}},
        {"without a cached size the files count, not the folders",
         {source("s", {scanned("photos", 150'000'000, 900'000'000)})}, objects, {{"personal", 150'000'000, 1}}},
        {"table order, not size order",
         {source("s", {sized("caches", 5'000'000'000), sized("derived", 200'000'000)})},
         objects,
         {{"development", 200'000'000, 1}, {"cache", 5'000'000'000, 1}, {"regenerable", 5'200'000'000, 2}}},
        {"a tag named twice counts once", {source("s", {sized("docker", 300'000'000)})}, objects,
         {{"container", 300'000'000, 1}}},
        {"tags outside the table never form a collection", {source("s", {sized("old", 9'000'000'000)})}, objects, {}},
        {"sums saturate",
         {source("s", {sized("npm", kMax), sized("caches", kMax)}), source("t", {sized("npm", 5)})},
         objects,
         {{"development", kMax, 1}, {"cache", kMax, 2}, {"regenerable", kMax, 1}, {"package-manager", kMax, 1}}},
    };
    for (const auto& c : cases) {
        std::vector<SeenTheme> got;
        // The order returned by the engine is kept, since sorting here would hide a wrong one.
        for (const auto& collection : ThematicCollectionEngine::collections(c.sources, c.objects)) {
            EXPECT_EQ(collection.id, collection.tag) << c.name;
            got.push_back({collection.tag, collection.totalBytes, collection.objectCount});
        }
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

// Labels come from the table of the user's chosen language, not from the system's.
TEST(ThematicCollectionEngine, TagLabelsInTheChosenLanguage)
{
    // This list is wider than the set of tags that form collections: "generated" and "backup"
    // never do in the table above, but still need a label.
    const QStringList known{"cache",    "development", "regenerable", "package-manager", "personal",
                            "container", "generated",   "backup",      "download",        "browser"};
    for (const QString& tag : known) {
        const QString german = ThematicCollectionEngine::displayNameForTag(tag, QLocale(QStringLiteral("de")));
        const QString english = ThematicCollectionEngine::displayNameForTag(tag, QLocale(QStringLiteral("en")));
        // A label must not be the bare lookup key, such as "tag.cache".
        EXPECT_NE(german, QStringLiteral("tag.") + tag) << tag.toStdString();
        EXPECT_NE(english, QStringLiteral("tag.") + tag) << tag.toStdString();
    }
    EXPECT_EQ(ThematicCollectionEngine::displayNameForTag(QStringLiteral("personal"), QLocale(QStringLiteral("de"))),
              "Persönliche Daten");
    EXPECT_EQ(ThematicCollectionEngine::displayNameForTag(QStringLiteral("personal"), QLocale(QStringLiteral("en"))),
              "Personal data");
    // A tag without a label comes back as the plain tag, without the "tag." prefix.
    EXPECT_EQ(ThematicCollectionEngine::displayNameForTag(QStringLiteral("gaming"), QLocale(QStringLiteral("de"))),
              "gaming");
    // No label is passed in, so the text has to be found from the stored values and the locale at
    // the time of the call.
    const ThematicCollection collection{QStringLiteral("development"), QStringLiteral("development"), 1, 1};
    EXPECT_EQ(collection.displayName(QLocale(QStringLiteral("en"))), "Development");
}

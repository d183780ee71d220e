/*
 * Checks how found build artifacts and storage sources become per-project and shared totals, and
 * how the owner of such bytes is written to and read from JSON. Two helpers build the inputs in
 * memory, so the /p and /h paths are only names and no files are created. The accounting tests
 * pass these inputs to one build call and read its result by position, which makes result order
 * part of what is checked.
 */
#include "analysis/cleanup/DeveloperAccounting.h"
#include "analysis/cleanup/ProjectScanner.h"
#include "core/JsonCoding.h"

#include <gtest/gtest.h>

using namespace drovenkel;

namespace {

// A tool that no scanner pattern names leaves the pattern at its defaults except for the marker,
// which is how the "unknown-tool" case arises.
ProjectFind find(const char* project, const char* target, const char* tool, qint64 size)
{
    ProjectFind f;
    f.projectID = ProjectID{QString::fromUtf8(project)};
    f.projectURL = QUrl::fromLocalFile(QStringLiteral("/p/") + QString::fromUtf8(project));
    f.targetURL = QUrl::fromLocalFile(QStringLiteral("/p/") + QString::fromUtf8(project) + '/' + QString::fromUtf8(target));
    f.id = ExtentID{Sha256Digest::of(QString::fromUtf8(project) + QString::fromUtf8(target))};
    f.toolID = ToolID{QString::fromUtf8(tool)};
    for (const auto& p : ProjectScanner::patterns())
        if (p.sourceID == f.toolID.rawValue)
            f.pattern = p;
    // Set after the loop because a match replaces the whole pattern, marker included. The made-up
    // name lets the test see that the manifest name comes from the find itself.
    f.pattern.markerName = QStringLiteral("marker-of-") + QString::fromUtf8(tool);
    f.size = size;
    return f;
}

SourceCategory category(const char* id, qint64 size, std::optional<QString> root = std::nullopt)
{
    return SourceCategory::restored(QString::fromUtf8(id), QString::fromUtf8(id), size,
                                    root ? std::optional<QUrl>(QUrl::fromLocalFile(*root)) : std::nullopt,
                                    RiskLevel::low, TrustLevel::verified, BenefitLevel::high);
}

} // namespace

TEST(DeveloperAccounting, ProjectsGroupTheirArtifactsLargestFirst)
{
    // Project "a" comes first by its sum, 300 + 500 = 800, though its first find is smaller than
    // the 400 of "b". Its .bundle was given later but leads its artifacts, as 500 exceeds 300.
    const auto accounting = DeveloperAccounting::build(
        {find("a", "node_modules", "npm", 300), find("b", "target", "rust", 400), find("a", ".bundle", "ruby", 500),
         find("c", "x", "unknown-tool", 400), find("d", "Pods", "cocoapods", 400)},
        {});
    ASSERT_EQ(accounting.projects.size(), 4u);
    const DeveloperProject& a = accounting.projects[0];
    EXPECT_EQ(a.id.rawValue, QStringLiteral("a"));
    EXPECT_EQ(a.artifactBytes(), 800);
    ASSERT_EQ(a.artifacts.size(), 2u);
    EXPECT_EQ(a.artifacts[0].url.toLocalFile(), QStringLiteral("/p/a/.bundle"));
    EXPECT_EQ(a.artifacts[0].recoveryInstruction, QStringLiteral("bundle install"));
    EXPECT_EQ(a.artifacts[1].recoveryInstruction, QStringLiteral("npm install"));
    EXPECT_EQ(a.artifacts[1].manifestName, QStringLiteral("marker-of-npm"));
    EXPECT_EQ(a.artifacts[0].accountingOwner, PhysicalAccountingOwner::project(a.id));
    // Equal totals keep the order in which their projects first appear.
    EXPECT_EQ(accounting.projects[1].id.rawValue, QStringLiteral("b"));
    EXPECT_EQ(accounting.projects[2].id.rawValue, QStringLiteral("c"));
    EXPECT_EQ(accounting.projects[3].id.rawValue, QStringLiteral("d"));
    // A find of an unknown tool still counts in the totals; it just has no command to offer.
    EXPECT_TRUE(accounting.projects[2].artifacts[0].recoveryInstruction.isEmpty());
    EXPECT_EQ(DeveloperAccounting::projectArtifactBytes(accounting.projects), 2000);
}

TEST(DeveloperAccounting, SharedResourcesComeFromDeveloperSourcesOnce)
{
    StorageSource npm{QStringLiteral("npm"), QStringLiteral("npm"), {}, {category("cache", 700, QStringLiteral("/h/.npm")),
                                                                        category("empty", 0, QStringLiteral("/h/.npm/e")),
                                                                        category("logs", 20)},
                      {}};
    // Yarn's cache names npm's folder with a trailing slash, so it counts as the same resource:
    // the first source keeps it and the 50 bytes are not added.
    StorageSource yarn{QStringLiteral("yarn"), QStringLiteral("yarn"), {}, {category("cache", 50, QStringLiteral("/h/.npm/")),
                                                                           category("logs", 30)},
                       {}};
    StorageSource photos{QStringLiteral("photos"), QStringLiteral("Photos"), {}, {category("lib", 9000)}, {}};
    const auto accounting = DeveloperAccounting::build({}, {photos, npm, yarn});

    ASSERT_EQ(accounting.sharedResources.size(), 3u);
    EXPECT_EQ(accounting.sharedResources[0].id.rawValue.toHex(), ProjectScanner::sha256Hex(QStringLiteral("shared:/h/.npm")));
    EXPECT_EQ(accounting.sharedResources[0].toolID.rawValue, QStringLiteral("npm"));
    EXPECT_EQ(accounting.sharedResources[0].accountingOwner, PhysicalAccountingOwner::shared(ToolID{QStringLiteral("npm")}));
    // Without a root the ID is hashed from source and category, so the two "logs" stay separate.
    // Their 20 before 30 shows source order, not size order.
    EXPECT_EQ(accounting.sharedResources[1].id.rawValue.toHex(), ProjectScanner::sha256Hex(QStringLiteral("shared:npm:logs")));
    EXPECT_EQ(accounting.sharedResources[2].id.rawValue.toHex(), ProjectScanner::sha256Hex(QStringLiteral("shared:yarn:logs")));
    EXPECT_EQ(accounting.sharedResourceBytes(), 700 + 20 + 30);
}

TEST(DeveloperAccounting, OwnersKeepTheirPersistedForm)
{
    const auto project = PhysicalAccountingOwner::project(ProjectID{QStringLiteral("abc")});
    const Json j = project;
    EXPECT_EQ(j, Json::parse(R"({"project":{"_0":"abc"}})"));
    // An unknown key beside a known one is ignored.
    EXPECT_EQ(Json::parse(R"({"shared":{"_0":"npm"},"other":1})").get<PhysicalAccountingOwner>(),
              PhysicalAccountingOwner::shared(ToolID{QStringLiteral("npm")}));
    // Two known keys and no known key fail alike, with the same message.
    for (const char* bad : {R"({"project":{"_0":"a"},"shared":{"_0":"b"}})", R"({"other":{"_0":"a"}})"}) {
        try {
            (void)Json::parse(bad).get<PhysicalAccountingOwner>();
            ADD_FAILURE() << bad;
        } catch (const DecodingError& e) {
            EXPECT_STREQ(e.what(), "Invalid number of keys found, expected one.");
        }
    }
    EXPECT_THROW((void)Json::parse(R"({"shared":{"_0":5}})").get<PhysicalAccountingOwner>(), DecodingError);
}

#include "scan/SourceMapper.h"

#include "TreeFixture.h"
#include "persistence/DiagnosticLogger.h"
#include "platform/SettingsStore.h"
#include "scan/ExclusionList.h"
#include "scan/ScanEngine.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

// A home folder laid out like a Mac home, scanned for real.
struct MappedHome {
    TreeFixture tree;
    SettingsStore settings{QString()};
    ExclusionList exclusions{settings};
    DiagnosticLogger log{std::nullopt, false};

    MappedHome()
    {
        tree.file(QStringLiteral("home/Library/Caches/Homebrew/bottle.tar.gz"), 40960);
        tree.file(QStringLiteral("home/Library/Caches/Yarn/v6/pkg.tgz"), 20480);
        tree.file(QStringLiteral("home/Library/Caches/com.other.app/cache.db"), 8192);
        tree.file(QStringLiteral("home/Library/Developer/Xcode/DerivedData/App/build.o"), 4096);
        tree.file(QStringLiteral("home/Library/Developer/Xcode/Archives/a.xcarchive/x"), 4096);
        tree.file(QStringLiteral("home/Library/Developer/Xcode/iOS DeviceSupport/17.0/s"), 4096);
        tree.mkdir(QStringLiteral("home/Library/Developer/CoreSimulator/Devices"));
        tree.file(QStringLiteral("home/Library/Developer/CoreSimulator/Caches/c"), 4096);
        tree.file(QStringLiteral("home/.npm/_cacache/index-v5/a"), 12288);
        tree.file(QStringLiteral("home/.cargo/registry/cache/x.crate"), 4096);
        tree.file(QStringLiteral("home/.cargo/git/db/y"), 4096);
        tree.file(QStringLiteral("home/Downloads/setup.iso"), 65536);
        tree.file(QStringLiteral("home/Documents/notes.txt"), 4096);
        tree.file(QStringLiteral("home/go/pkg/mod"), 4096); // a file where a folder is mapped
    }

    QString home() const { return tree.path(QStringLiteral("home")); }

    FSNodePtr scan(const QString& root)
    {
        ScanEngine::Environment env;
        env.exclusions = &exclusions;
        env.logger = &log;
        env.homePath = home();
        ScanEngine engine(env);
        return engine.scan(QUrl::fromLocalFile(root), {}, {}).root;
    }
};

std::vector<QString> ids(const std::vector<StorageSource>& sources)
{
    std::vector<QString> out;
    for (const auto& s : sources)
        out.push_back(s.id);
    return out;
}

const StorageSource* source(const std::vector<StorageSource>& sources, const char* id)
{
    for (const auto& s : sources)
        if (s.id == QLatin1String(id))
            return &s;
    return nullptr;
}

} // namespace

TEST(SourceMapper, TableOfKnownFolders)
{
    const auto& rows = SourceMapper::defaultMappings();
    ASSERT_EQ(rows.size(), 31u);
    EXPECT_EQ(rows.front().categoryID, QStringLiteral("xcode.deriveddata"));
    EXPECT_EQ(rows.back().categoryID, QStringLiteral("downloads.folder"));
    for (const auto& r : rows) {
        EXPECT_FALSE(r.requiresDirectVariant);
        EXPECT_FALSE(r.relativePath.startsWith(QLatin1Char('/')));
    }
    EXPECT_EQ(SourceMapper::sourceDisplayName(QStringLiteral("rust")), QStringLiteral("Rust / Cargo"));
    EXPECT_EQ(SourceMapper::sourceIcon(QStringLiteral("system-logs")), QStringLiteral("doc.text"));
    EXPECT_EQ(SourceMapper::sourceDisplayName(QStringLiteral("my tool CACHE")), QStringLiteral("My Tool Cache"));
    EXPECT_EQ(SourceMapper::sourceIcon(QStringLiteral("my tool")), QStringLiteral("folder"));
}

TEST(SourceMapper, HomeScanTagsEachFolderOnceLongestPathFirst)
{
    MappedHome h;
    SourceMapper mapper(h.home());
    const FSNodePtr root = h.scan(h.home());
    const auto sources = mapper.mapSources(root);

    // Largest first; equal totals keep the order of their first (longest) row.
    for (size_t i = 1; i < sources.size(); ++i)
        EXPECT_GE(sources[i - 1].totalSize(), sources[i].totalSize());
    EXPECT_EQ(ids(sources).front(), QStringLiteral("downloads"));
    EXPECT_FALSE(source(sources, "golang")); // its mapped folder is a file here
    EXPECT_FALSE(source(sources, "docker"));

    // Nested cache folders belong to their own sources; the rest to the user's caches.
    const auto* caches = source(sources, "system-caches");
    ASSERT_TRUE(caches);
    EXPECT_EQ(caches->totalSize(), h.tree.allocated(QStringLiteral("home/Library/Caches/com.other.app/cache.db")));
    EXPECT_EQ(source(sources, "homebrew")->totalSize(),
              h.tree.allocated(QStringLiteral("home/Library/Caches/Homebrew/bottle.tar.gz")));
    EXPECT_EQ(source(sources, "yarn")->categories[0].rootURL,
              QUrl::fromLocalFile(h.home() + QStringLiteral("/Library/Caches/Yarn/")));
    FSNode* homebrew = nodeWithPath(root.get(), h.tree.path(QStringLiteral("home/Library/Caches/Homebrew")));
    EXPECT_EQ(homebrew->sourceID(), QStringLiteral("homebrew"));
    EXPECT_EQ(homebrew->categoryID(), QStringLiteral("homebrew.cache"));
    EXPECT_FALSE(nodeWithPath(root.get(), h.tree.path(QStringLiteral("home/Documents")))->sourceID());

    // Categories within a source by path length: 41, 39, 38, 35 and 32 characters.
    QStringList xcode;
    for (const auto& c : source(sources, "xcode")->categories)
        xcode << c.displayName;
    EXPECT_EQ(xcode, (QStringList{QStringLiteral("Device Support"), QStringLiteral("Simulatoren"),
                                  QStringLiteral("Simulator-Caches"), QStringLiteral("DerivedData"),
                                  QStringLiteral("Archives")}));
    QStringList rust;
    for (const auto& c : source(sources, "rust")->categories)
        rust << c.displayName;
    EXPECT_EQ(rust, (QStringList{QStringLiteral("Cargo Registry"), QStringLiteral("Cargo Git Sources")}));

    // An empty mapped folder is a category of one folder node and size 0.
    const auto& sims = source(sources, "xcode")->categories[1];
    ASSERT_EQ(sims.nodes.size(), 1u);
    EXPECT_EQ(sims.size(), 0);
    EXPECT_EQ(source(sources, "npm")->knowledgeID, QStringLiteral("npm"));

    // A second run finds everything tagged already.
    EXPECT_TRUE(mapper.mapSources(root).empty());
}

TEST(SourceMapper, RootsInsideOutsideAndThroughALink)
{
    MappedHome h;
    SourceMapper mapper(h.home());

    // Inside the home folder: only folders below the root can match.
    const auto library = mapper.mapSources(h.scan(h.tree.path(QStringLiteral("home/Library"))));
    EXPECT_FALSE(source(library, "downloads"));
    EXPECT_TRUE(source(library, "homebrew"));

    // The root is a mapped folder itself.
    const FSNodePtr downloadsRoot = h.scan(h.tree.path(QStringLiteral("home/Downloads")));
    const auto downloads = mapper.mapSources(downloadsRoot);
    EXPECT_EQ(ids(downloads), std::vector<QString>{QStringLiteral("downloads")});
    EXPECT_EQ(downloadsRoot->sourceID(), QStringLiteral("downloads"));

    // Deeper than a mapped folder: nothing.
    h.tree.file(QStringLiteral("home/Library/Caches/Homebrew/deeper/f"));
    EXPECT_TRUE(mapper.mapSources(h.scan(h.tree.path(QStringLiteral("home/Library/Caches/Homebrew/deeper")))).empty());

    // A home reached through a link finds its folders either way round.
    QTemporaryDir elsewhere;
    const QString link = elsewhere.path() + QStringLiteral("/home-link");
    ASSERT_EQ(::symlink(QFile::encodeName(h.home()).constData(), QFile::encodeName(link).constData()), 0);
    SourceMapper linked(link);
    EXPECT_TRUE(source(linked.mapSources(h.scan(h.home())), "npm"));
    EXPECT_TRUE(source(mapper.mapSources(h.scan(link)), "npm"));
}

TEST(SourceMapper, AddedRowsAndTheFileSystemRoot)
{
    MappedHome h;
    SourceMapper mapper(h.home());
    mapper.addMapping({QStringLiteral("notes tool"), QStringLiteral("notes.docs"), QStringLiteral("Documents"),
                       RiskLevel::high, TrustLevel::review, BenefitLevel::low, QStringLiteral("Docs"), false});
    EXPECT_EQ(mapper.mappings().size(), 32u);
    const auto sources = mapper.mapSources(h.scan(h.home()));
    const auto* notes = source(sources, "notes tool");
    ASSERT_TRUE(notes);
    EXPECT_EQ(notes->displayName, QStringLiteral("Notes Tool"));
    EXPECT_EQ(notes->icon, QStringLiteral("folder"));
    EXPECT_EQ(notes->categories[0].riskLevel, RiskLevel::high);

    // From "/" every folder is found by walking its full path.
    auto top = FSNode::create(QUrl::fromLocalFile(QStringLiteral("/")), QStringLiteral("/"), true, 0, std::nullopt,
                              std::nullopt);
    FSNode* at = top.get();
    for (const QString& part : (h.home() + QStringLiteral("/Downloads")).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const QByteArray name = QFile::encodeName(part);
        auto child = FSNode::createChild(at, std::string_view(name.constData(), size_t(name.size())), true, 0,
                                         std::nullopt, std::nullopt);
        FSNode* next = child.get();
        at->mutableChildren().push_back(std::move(child));
        at = next;
    }
    EXPECT_EQ(SourceMapper::findNode(top.get(), QStringLiteral("/"), h.home() + QStringLiteral("/Downloads")), at);
    EXPECT_EQ(ids(mapper.mapSources(top)), std::vector<QString>{QStringLiteral("downloads")});
}

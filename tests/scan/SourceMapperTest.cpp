/*
 * Checks how SourceMapper turns a scanned folder tree into storage sources: which mapped folder a
 * node belongs to, what the totals are and in which order the results come. The tests on real
 * files write a small home to disk, scan it with ScanEngine and hand the node tree to the mapper,
 * which returns the sources and also tags the nodes. Because of those tags a tree yields its
 * sources only once, so a check that needs them afresh scans again. Where XDG variables matter,
 * they and the user-dirs.dirs file are in place before the mapper is built.
 */
#include "scan/SourceMapper.h"

#include "ScopedVariable.h"
#include "TreeFixture.h"
#include "persistence/DiagnosticLogger.h"
#include "platform/SettingsStore.h"
#include "scan/ExclusionList.h"
#include "scan/ScanEngine.h"

#include <QTemporaryDir>
#include <map>
#include <set>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

// A home folder laid out like a Mac home, scanned for real.
struct MappedHome {
    // Members are built in this order and destroyed in reverse. exclusions is constructed from
    // settings, so settings has to stand above it.
    TreeFixture tree;
    SettingsStore settings{QString()};
    ExclusionList exclusions{settings};
    DiagnosticLogger log{std::nullopt, false};

    MappedHome()
    {
        // The sizes decide the order of the sources: setup.iso with 65536 bytes outweighs
        // Homebrew's 40960 and the four Xcode and simulator files with 4 * 4096 = 16384 together.
        // A new file that outgrows the installer would break the check that downloads comes first.
        tree.file(QStringLiteral("home/Library/Caches/Homebrew/bottle.tar.gz"), 40960);
        tree.file(QStringLiteral("home/Library/Caches/Yarn/v6/pkg.tgz"), 20480);
        tree.file(QStringLiteral("home/Library/Caches/com.other.app/cache.db"), 8192);
        tree.file(QStringLiteral("home/Library/Developer/Xcode/DerivedData/App/build.o"), 4096);
        tree.file(QStringLiteral("home/Library/Developer/Xcode/Archives/a.xcarchive/x"), 4096);
        tree.file(QStringLiteral("home/Library/Developer/Xcode/iOS DeviceSupport/17.0/s"), 4096);
        // Stays empty: one test expects a category of size 0 for this folder, so a file put here
        // would break it.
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

    // Scans with a new engine on every call, so the tree comes back without tags from an earlier
    // mapping. The home path given to the engine stays home() even when root is a folder inside it
    // or a link to it. The environment points at exclusions and log, which belong to the fixture
    // and so outlive the engine.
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

// Keeps the order of the sources, so a comparison checks order as well as content.
std::vector<QString> ids(const std::vector<StorageSource>& sources)
{
    std::vector<QString> out;
    for (const auto& s : sources)
        out.push_back(s.id);
    return out;
}

// Returns the first source with this id, or null if there is none. The pointer leads into the
// vector passed in: with a temporary vector it may only be tested for null within the same
// expression, while a test that reads fields must keep the vector in a variable.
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
    // An assertion that stops the test, since front() and back() below need a table that isn't
    // empty. The test with an added row counts on the same 31 and expects 32.
    ASSERT_EQ(rows.size(), 31u);
    // The table is not sorted by path length: DerivedData comes first although the device support
    // folder has a longer path. The longest-first order seen in the results is therefore the
    // mapper's work.
    EXPECT_EQ(rows.front().categoryID, QStringLiteral("xcode.deriveddata"));
    EXPECT_EQ(rows.back().categoryID, QStringLiteral("downloads.folder"));
    for (const auto& r : rows) {
        EXPECT_FALSE(r.requiresDirectVariant);
        // The paths are relative to the home folder, so a leading slash would be wrong here.
        EXPECT_FALSE(r.relativePath.startsWith(QLatin1Char('/')));
    }
    EXPECT_EQ(SourceMapper::sourceDisplayName(QStringLiteral("rust")), QStringLiteral("Rust / Cargo"));
    EXPECT_EQ(SourceMapper::sourceIcon(QStringLiteral("system-logs")), QStringLiteral("doc.text"));
    // An id without an entry of its own gets a name made from the id: each word starts with a
    // capital and the rest is lowered, so "CACHE" becomes "Cache". Its icon falls back to the
    // plain folder.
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
    // The expected size is what the fixture reports as allocated for the one remaining file.
    // Homebrew and Yarn also lie below Library/Caches, but their longer paths were matched first,
    // so their bytes must not be counted here a second time.
    EXPECT_EQ(caches->totalSize(), h.tree.allocated(QStringLiteral("home/Library/Caches/com.other.app/cache.db")));
    EXPECT_EQ(source(sources, "homebrew")->totalSize(),
              h.tree.allocated(QStringLiteral("home/Library/Caches/Homebrew/bottle.tar.gz")));
    EXPECT_EQ(source(sources, "yarn")->categories[0].rootURL,
              QUrl::fromLocalFile(h.home() + QStringLiteral("/Library/Caches/Yarn/")));
    FSNode* homebrew = nodeWithPath(root.get(), h.tree.path(QStringLiteral("home/Library/Caches/Homebrew")));
    EXPECT_EQ(homebrew->sourceID(), QStringLiteral("homebrew"));
    EXPECT_EQ(homebrew->categoryID(), QStringLiteral("homebrew.cache"));
    // Documents is in no row of the default table, so its node stays without a source.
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
    // The mapped Homebrew folder is now an ancestor of the scanned root and has no node in the
    // tree, so there is nothing to match.
    EXPECT_TRUE(mapper.mapSources(h.scan(h.tree.path(QStringLiteral("home/Library/Caches/Homebrew/deeper")))).empty());

    // A home reached through a link finds its folders either way round.
    QTemporaryDir elsewhere;
    const QString link = elsewhere.path() + QStringLiteral("/home-link");
    ASSERT_EQ(::symlink(QFile::encodeName(h.home()).constData(), QFile::encodeName(link).constData()), 0);
    SourceMapper linked(link);
    // First the mapper knows the link and the tree has the real path, then the reverse. Comparing
    // the two paths as plain text would fail in both cases.
    EXPECT_TRUE(source(linked.mapSources(h.scan(h.home())), "npm"));
    EXPECT_TRUE(source(mapper.mapSources(h.scan(link)), "npm"));
}

// A home laid out as here, its caches and data folders moved by the XDG variables and its
// download folder named in "user-dirs.dirs": each program's data is found at its place here,
// with the grades of the row it shares with the Mac.
TEST(SourceMapper, ALinuxHomeIsMappedWhereItsProgramsKeepTheirData)
{
    MappedHome h; // its Mac folders stay where they are and are still found
    const ScopedVariable caches("XDG_CACHE_HOME", QFile::encodeName(h.tree.path(QStringLiteral("home/var/cache"))));
    const ScopedVariable data("XDG_DATA_HOME", QFile::encodeName(h.tree.path(QStringLiteral("home/var/data"))));
    const ScopedVariable config("XDG_CONFIG_HOME", QFile::encodeName(h.tree.path(QStringLiteral("home/.config"))));
    // The file lies in the folder XDG_CONFIG_HOME names. "$HOME" has to stand for the mapper's
    // home, since Ladungen is expected below the fixture's home. The desktop line is an entry for
    // which no source is expected.
    writeFile(h.tree.path(QStringLiteral("home/.config/user-dirs.dirs")),
              "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_DOWNLOAD_DIR=\"$HOME/Ladungen\"\n");
    // One row per file to create, with the source, category and folder it must end up in. Nested
    // places show the rule of the longest path: var/cache/pip falls to the general caches,
    // var/cache/google-chrome to its own source. In rows without a source the risk is a filler
    // that is not checked.
    const struct {
        const char* file;
        qint64 bytes;
        const char* sourceID; // none: no source
        const char* categoryID;
        RiskLevel risk;
        const char* folder; // the category's folder below home
    } cases[] = {
        {"var/cache/pip/http/a/b", 300'000, "system-caches", "system.user-caches", RiskLevel::low, "var/cache"},
        {"var/cache/thumbnails/large/t.png", 90'000, "system-caches", "system.user-caches", RiskLevel::low, "var/cache"},
        {"var/cache/mozilla/firefox/x.default/cache2/e", 50'000, "system-caches", "system.user-caches", RiskLevel::low, "var/cache"},
        {"var/cache/google-chrome/Default/Cache/Cache_Data/f", 400'000, "chrome-cache", "browser.cache", RiskLevel::low, "var/cache/google-chrome"},
        {"var/cache/Homebrew/downloads/x--jq.bottle.tar.gz", 120'000, "homebrew", "homebrew.cache", RiskLevel::low, "var/cache/Homebrew"},
        {"var/cache/yarn/v6/npm-left-pad/index.js", 24'000, "yarn", "yarn.cache", RiskLevel::low, "var/cache/yarn"},
        {"var/cache/go-build/0a/0a12-d", 16'000, "golang", "golang.build-cache", RiskLevel::low, "var/cache/go-build"},
        {"var/cache/org.swift.swiftpm/repositories/r", 12'000, "swift-pm", "swift-pm.cache", RiskLevel::low, "var/cache/org.swift.swiftpm"},
        {"var/data/pnpm/store/v3/files/00/x", 20'000, "pnpm", "pnpm.store", RiskLevel::medium, "var/data/pnpm/store"},
        {".docker/desktop/vms/0/data/Docker.raw", 200'000, "docker", "docker.images", RiskLevel::low, ".docker/desktop"},
        {"Android/Sdk/platforms/android-34/android.jar", 60'000, "android-sdk", "android-sdk.sdk", RiskLevel::medium, "Android/Sdk"},
        {"Ladungen/film.mkv", 500'000, "downloads", "downloads.folder", RiskLevel::high, "Ladungen"},
        // No row of the table: the Trash, virtual machines' images, Docker's own settings.
        {"var/data/Trash/files/old.iso", 80'000, nullptr, nullptr, RiskLevel::low, nullptr},
        {"var/data/libvirt/images/debian.qcow2", 90'000, nullptr, nullptr, RiskLevel::low, nullptr},
        {".docker/config.json", 4'000, nullptr, nullptr, RiskLevel::low, nullptr},
    };
    for (const auto& c : cases)
        h.tree.file(QStringLiteral("home/") + QString::fromUtf8(c.file), c.bytes);

    // Built after the variables, user-dirs.dirs and the files exist, so the result doesn't depend
    // on when the mapper reads them.
    SourceMapper mapper(h.home());
    const FSNodePtr root = h.scan(h.home());
    const auto sources = mapper.mapSources(root);
    for (size_t i = 1; i < sources.size(); ++i)
        EXPECT_GE(sources[i - 1].totalSize(), sources[i].totalSize());

    // Adds up per source, as several cases may share one: system-caches gets the files of 300000,
    // 90000 and 50000 bytes, and further down the Mac file of 8192, each at its allocated size.
    // golang has only its build cache, because go/pkg/mod is still a file.
    std::map<QString, qint64> expected; // source → bytes of its files here and in the Mac fixture
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        FSNode* node = nodeWithPath(root.get(), h.tree.path(QStringLiteral("home/") + QString::fromUtf8(c.file)));
        ASSERT_TRUE(node);
        if (!c.sourceID) {
            EXPECT_FALSE(node->sourceID());
            continue;
        }
        // The node checked is the file itself, often several levels below the mapped folder, so
        // the ids must hold for the folder's contents too.
        EXPECT_EQ(node->sourceID(), QString::fromUtf8(c.sourceID));
        EXPECT_EQ(node->categoryID(), QString::fromUtf8(c.categoryID));
        expected[QString::fromUtf8(c.sourceID)] += h.tree.allocated(QStringLiteral("home/") + QString::fromUtf8(c.file));
        const auto* s = source(sources, c.sourceID);
        ASSERT_TRUE(s);
        const auto category = std::find_if(s->categories.begin(), s->categories.end(),
                                           [&](const SourceCategory& k) { return k.id == QString::fromUtf8(c.categoryID); });
        ASSERT_NE(category, s->categories.end());
        EXPECT_EQ(category->riskLevel, c.risk);
        // Homebrew, for one, has two places, var/cache/Homebrew and Library/Caches/Homebrew, but
        // one category. Its root URL must name the first.
        EXPECT_EQ(category->rootURL, QUrl::fromLocalFile(h.tree.path(QStringLiteral("home/") + QString::fromUtf8(c.folder)) + QLatin1Char('/')));
    }
    // The Mac fixture's own folders of the same sources count as well.
    expected[QStringLiteral("homebrew")] += h.tree.allocated(QStringLiteral("home/Library/Caches/Homebrew/bottle.tar.gz"));
    expected[QStringLiteral("yarn")] += h.tree.allocated(QStringLiteral("home/Library/Caches/Yarn/v6/pkg.tgz"));
    expected[QStringLiteral("system-caches")] += h.tree.allocated(QStringLiteral("home/Library/Caches/com.other.app/cache.db"));
    expected[QStringLiteral("downloads")] += h.tree.allocated(QStringLiteral("home/Downloads/setup.iso"));
    for (const auto& [id, bytes] : expected) {
        const auto* s = source(sources, id.toUtf8().constData());
        ASSERT_TRUE(s) << id.toStdString();
        EXPECT_EQ(s->totalSize(), bytes) << id.toStdString();
        // A category found at both of its places is listed once.
        std::set<QString> categories;
        for (const auto& k : s->categories)
            EXPECT_TRUE(categories.insert(k.id).second) << id.toStdString() << " " << k.id.toStdString();
    }
    EXPECT_FALSE(nodeWithPath(root.get(), h.tree.path(QStringLiteral("home/var/data/Trash")))->sourceID());
}

// An XDG variable that names the home folder itself, or a folder above it, makes no source
// of the whole home: only a place of its own counts.
TEST(SourceMapper, AnXdgFolderThatHoldsTheHomeIsNoPlaceOfARow)
{
    MappedHome h;
    // Points the mapper at the fixture's user-dirs.dirs, which each pass below rewrites with the
    // next folder.
    const ScopedVariable config("XDG_CONFIG_HOME", QFile::encodeName(h.tree.path(QStringLiteral("home/.config"))));
    const ScopedVariable data("XDG_DATA_HOME", QByteArray());
    // The home itself, a folder above it, the top of the file system, and the home with a trailing
    // slash, which must count as the same folder.
    for (const QString& folder : {h.home(), h.tree.root(), QStringLiteral("/"), h.home() + QStringLiteral("/")}) {
        SCOPED_TRACE(folder.toStdString());
        const ScopedVariable caches("XDG_CACHE_HOME", QFile::encodeName(folder));
        writeFile(h.tree.path(QStringLiteral("home/.config/user-dirs.dirs")),
                  "XDG_DOWNLOAD_DIR=\"" + QFile::encodeName(folder) + "\"\n");
        SourceMapper mapper(h.home());
        const FSNodePtr root = h.scan(h.home());
        const auto sources = mapper.mapSources(root);
        // Had the folder been accepted as a place for caches or downloads, this file would carry
        // that source. The checks below show that the usual folders, Library/Caches and Downloads,
        // are still found when the variable is passed over.
        EXPECT_FALSE(nodeWithPath(root.get(), h.tree.path(QStringLiteral("home/Documents/notes.txt")))->sourceID());
        EXPECT_FALSE(root->sourceID());
        ASSERT_TRUE(source(sources, "system-caches"));
        EXPECT_EQ(source(sources, "system-caches")->categories[0].rootURL,
                  QUrl::fromLocalFile(h.home() + QStringLiteral("/Library/Caches/")));
        ASSERT_TRUE(source(sources, "downloads"));
        EXPECT_EQ(source(sources, "downloads")->totalSize(), h.tree.allocated(QStringLiteral("home/Downloads/setup.iso")));
    }
}

TEST(SourceMapper, AddedRowsAndTheFileSystemRoot)
{
    MappedHome h;
    SourceMapper mapper(h.home());
    // Must come before mapSources to take part. "notes tool" is no known source id, so its name
    // and icon come from the fallbacks, while the risk level is taken from the row.
    mapper.addMapping({QStringLiteral("notes tool"), QStringLiteral("notes.docs"), QStringLiteral("Documents"),
                       RiskLevel::high, TrustLevel::review, BenefitLevel::low, QStringLiteral("Docs"), false,
                       SourceMapper::UserFolder::none, QString()});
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
    // Walks down while the chain is built and ends at the Downloads node. It owns nothing; top
    // keeps the nodes alive through their child lists.
    FSNode* at = top.get();
    for (const QString& part : (h.home() + QStringLiteral("/Downloads")).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const QByteArray name = QFile::encodeName(part);
        auto child = FSNode::createChild(at, std::string_view(name.constData(), size_t(name.size())), true, 0,
                                         std::nullopt, std::nullopt);
        // Taken before the move, which leaves child empty.
        FSNode* next = child.get();
        at->mutableChildren().push_back(std::move(child));
        at = next;
    }
    // The second argument is the path of the starting node. The result must be the very node built
    // last, not just one with an equal path.
    EXPECT_EQ(SourceMapper::findNode(top.get(), QStringLiteral("/"), h.home() + QStringLiteral("/Downloads")), at);
    // The chain holds no other mapped folder, so downloads is the only source, and it is listed
    // although its size is 0.
    EXPECT_EQ(ids(mapper.mapSources(top)), std::vector<QString>{QStringLiteral("downloads")});
}

/*
 * Tests the duplicate stage of a scan in two layers. The collector tests walk trees that exist in
 * memory alone and pin down which files become candidates, in which order and up to which limit.
 * The stage tests run the whole step, from candidates through search to saving the hash cache,
 * with the cache and the bundle identifiers supplied by callbacks. Outcomes are read from the
 * returned result, from the cache handed to the save callback and from the shared diagnostic log,
 * which has to be cleared before events are counted.
 */
#include "pipeline/DuplicateStage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace drovenkel;

namespace {

// Also the smallest size that the collector accepts by default: a file of 1048576 bytes is a
// candidate, one of 1048575 is not.
constexpr qint64 MiB = 1048576;

// Builds a tree of nodes (no files on disk) from slash-separated paths below `rootPath`.
class TreeBuilder {
public:
    explicit TreeBuilder(const QString& rootPath)
        : root(FSNode::create(QUrl::fromLocalFile(rootPath), QFileInfo(rootPath).fileName(), true, 0, std::nullopt, std::nullopt))
    {
    }

    // The last part of the path becomes the file and the parts before it become folders, made on
    // demand: "web/node_modules/pkg/deep/c-rebuildable" gives four folders and one file. A path
    // without a slash lands directly in the root.
    FSNodePtr add(const QString& relativePath, qint64 size, bool hardlinkDuplicate = false)
    {
        FSNode* parent = root.get();
        const QStringList parts = relativePath.split(QLatin1Char('/'));
        for (qsizetype i = 0; i + 1 < parts.size(); ++i)
            parent = folder(parent, parts[i]);
        const QByteArray name = QFile::encodeName(parts.last());
        FSNodePtr node = FSNode::createChild(parent, std::string_view(name.constData(), static_cast<size_t>(name.size())),
                                             false, size, std::nullopt, std::nullopt);
        node->setHardlinkDuplicate(hardlinkDuplicate);
        parent->addChild(node);
        return node;
    }

    FSNodePtr root;

private:
    // Reuses a folder that is already there, so that paths with a common start share their nodes.
    // The comparison is case-sensitive, which keeps node_modules and Node_Modules apart under the
    // same web folder. The raw pointer stays valid because the parent's list of children holds the
    // node.
    FSNode* folder(FSNode* parent, const QString& name)
    {
        for (const FSNodePtr& c : parent->children())
            if (c->isDirectory() && c->name() == name)
                return c.get();
        const QByteArray native = QFile::encodeName(name);
        FSNodePtr node = FSNode::createChild(parent, std::string_view(native.constData(), static_cast<size_t>(native.size())),
                                             true, 0, std::nullopt, std::nullopt);
        parent->addChild(node);
        return node.get();
    }
};

// Keeps the order of the nodes, since the caller compares the order of the walk too.
QStringList names(const std::vector<FSNodePtr>& nodes)
{
    QStringList out;
    for (const FSNodePtr& n : nodes)
        out << n->name();
    return out;
}

// Finds the first event whose text matches in full. The log is shared by the whole process, so an
// event left by an earlier run would be found as well.
std::optional<DiagnosticEvent> logged(const QString& message)
{
    for (const auto& e : DiagnosticLogger::shared().events())
        if (e.message == message)
            return e;
    return std::nullopt;
}

} // namespace

// Nine files go in and four come out. b misses the size by one byte, c, e and f lie below
// rebuildable folders, and g has no size and is marked as a further hard link. d stays, because
// the folder names are matched with their case.
TEST(DuplicateCandidates, SizeAndRebuildableFolderRules)
{
    TreeBuilder tree(QStringLiteral("/home/user/work"));
    tree.add(QStringLiteral("a-exact"), MiB);
    tree.add(QStringLiteral("b-too-small"), MiB - 1);
    // Two levels lie between this file and node_modules, so looking at the direct parent alone
    // would let it through.
    tree.add(QStringLiteral("web/node_modules/pkg/deep/c-rebuildable"), 2 * MiB);
    tree.add(QStringLiteral("web/Node_Modules/d-other-case"), 2 * MiB);
    tree.add(QStringLiteral("rust/target/e-rebuildable"), 2 * MiB);
    tree.add(QStringLiteral("py/.venv/f-rebuildable"), 2 * MiB);
    tree.add(QStringLiteral("py/g-linked"), 0, true);
    tree.add(QStringLiteral("py/h-big"), 5 * MiB);
    tree.add(QStringLiteral("z/last"), 3 * MiB);

    const auto c = DuplicateStage::collectDuplicateCandidates(tree.root);
    EXPECT_FALSE(c.limitExceeded);
    // Depth-first from the last child: z, py, web, then the root's files in reverse.
    EXPECT_EQ(names(c.nodes), (QStringList{QStringLiteral("last"), QStringLiteral("h-big"), QStringLiteral("d-other-case"),
                                           QStringLiteral("a-exact")}));

    // A scan root that itself lies below a rebuildable folder yields nothing.
    TreeBuilder inside(QStringLiteral("/home/user/app/node_modules"));
    // At 4 MiB the file is large enough, so its absence from the result comes from the root's own
    // path.
    inside.add(QStringLiteral("lib/big"), 4 * MiB);
    EXPECT_TRUE(DuplicateStage::collectDuplicateCandidates(inside.root).nodes.empty());
}

TEST(DuplicateCandidates, LimitIsInclusive)
{
    TreeBuilder tree(QStringLiteral("/data"));
    for (int i = 0; i < 4; ++i)
        tree.add(QStringLiteral("f%1").arg(i), 2 * MiB);
    // Too small to be a candidate, so it must not count towards the limit: with it there would be
    // five files against a limit of 4.
    tree.add(QStringLiteral("small"), 10);

    const auto atLimit = DuplicateStage::collectDuplicateCandidates(tree.root, MiB, 4);
    EXPECT_FALSE(atLimit.limitExceeded);
    EXPECT_EQ(atLimit.nodes.size(), 4u);

    // The fourth candidate breaks a limit of 3, and the three found before it are dropped too.
    // Callers have to look at limitExceeded, because an empty list alone could also mean that
    // there were no candidates.
    const auto over = DuplicateStage::collectDuplicateCandidates(tree.root, MiB, 3);
    EXPECT_TRUE(over.limitExceeded);
    EXPECT_TRUE(over.nodes.empty());
}

// Connects the stage's callbacks to plain fields: a test fills loaded or saveFails before the run
// and reads saved and loads after it. The callbacks look at the fields when they are called, so
// changes made after SetUp still count.
class DuplicateStageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Tests that ran earlier in this process may have left events behind, which would upset
        // the counts of errors and warnings.
        DiagnosticLogger::shared().clear();
        root = FSNode::create(QUrl::fromLocalFile(dir.path()), QStringLiteral("root"), true, 0, std::nullopt, std::nullopt);
        deps.loadHashCache = [this] {
            ++loads;
            return loaded;
        };
        deps.saveHashCache = [this](const HashCache& c) {
            // Throws before the assignment, so a failed save leaves saved as it was.
            if (saveFails)
                throw std::runtime_error("disk full");
            saved = c;
        };
        deps.collectInstalledBundleIDs = [] { return QSet<QString>{QStringLiteral("com.example.app")}; };
    }

    // Writes a real file, since the search has to read contents, and adds a node for it. The
    // document identifier comes back as text as the key in the saved cache: 1 becomes "1".
    FSNodePtr add(const QString& name, const QByteArray& content, qint64 documentID)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        // The node gets fixed dates instead of those of the file on disk, the same for each file
        // added.
        FSNodePtr node = FSNode::create(QUrl::fromLocalFile(path), name, false, content.size(), std::nullopt,
                                        Date::fromSecondsSince1970(1712345678.5));
        node->setLastChanged(Date::fromSecondsSince1970(1712345679.5));
        node->setDocumentIdentifier(documentID);
        root->addChild(node);
        return node;
    }

    QTemporaryDir dir;
    FSNodePtr root;
    DuplicateStage::Dependencies deps;
    HashCache loaded = HashCache::empty();
    // Empty until a save succeeds, which tells "nothing saved" from "an empty cache saved".
    std::optional<HashCache> saved;
    bool saveFails = false;
    int loads = 0;
};

TEST_F(DuplicateStageTest, FindsGroupsAndSavesTheCacheWithOtherScansEntries)
{
    const QByteArray content(MiB + 10, 'x');
    add(QStringLiteral("a"), content, 1);
    add(QStringLiteral("b"), content, 2);
    add(QStringLiteral("small"), QByteArray(100, 'x'), 3);
    // Neither 77 nor 78 belongs to a node of this tree. They stand for files of another scan, one
    // with a full hash and one with a partial one.
    loaded.entries.insert(QStringLiteral("77"), {77, Date::fromSecondsSince1970(1), Date::fromSecondsSince1970(1), MiB, QStringLiteral("gone"), std::nullopt});
    loaded.partials.insert(QStringLiteral("78"), {Date::fromSecondsSince1970(1), Date::fromSecondsSince1970(1), MiB, QStringLiteral("gone")});
    deps.isDirectBuild = true;

    const auto r = DuplicateStage::run(root, deps);
    ASSERT_EQ(r.groups.size(), 1u);
    EXPECT_EQ(r.candidates.size(), 2u);
    EXPECT_EQ(r.exactDuplicateHashes, QSet<QString>{r.groups[0].contentHash()});
    EXPECT_EQ(r.installedBundleIDs, QSet<QString>{QStringLiteral("com.example.app")});
    EXPECT_EQ(loads, 1);

    ASSERT_TRUE(saved);
    // Files of another scan keep their entries.
    EXPECT_EQ(QSet<QString>(saved->entries.keyBegin(), saved->entries.keyEnd()),
              (QSet<QString>{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("77")}));
    // The new files end up among the full entries and leave no partial ones behind.
    EXPECT_EQ(QSet<QString>(saved->partials.keyBegin(), saved->partials.keyEnd()), QSet<QString>{QStringLiteral("78")});

    const auto search = logged(QStringLiteral("Phase – Duplikate"));
    ASSERT_TRUE(search);
    EXPECT_TRUE(search->context.contains(QStringLiteral("ms")));
    const auto closing = logged(QStringLiteral("Phase 4 Gruppe 1 – Duplikate"));
    ASSERT_TRUE(closing);
    EXPECT_EQ(closing->component, QStringLiteral("ScanCoordinator"));
    EXPECT_EQ(closing->context.value(QStringLiteral("duplikat_gruppen")), QStringLiteral("1"));
    EXPECT_EQ(closing->context.value(QStringLiteral("fuzzy_kandidaten")), QStringLiteral("2"));

    // The store build does not collect bundle identifiers.
    deps.isDirectBuild = false;
    // The callback is still set and would return an identifier, so the flag alone has to keep the
    // set empty.
    EXPECT_TRUE(DuplicateStage::run(root, deps).installedBundleIDs.isEmpty());
}

TEST_F(DuplicateStageTest, FailuresAreLoggedAndTheStageGoesOn)
{
    const QByteArray content(MiB, 'y');
    add(QStringLiteral("a"), content, 1);
    add(QStringLiteral("b"), content, 2);

    // A failing search: no groups, no search event, but the cache is still saved.
    deps.cloneIdentity = [](const FSNode&) -> std::optional<DuplicateFinder::CloneIdentity> {
        throw std::runtime_error("attribute read crashed");
    };
    auto r = DuplicateStage::run(root, deps);
    EXPECT_TRUE(r.groups.empty());
    // The candidates were collected before the search failed, so they are returned even though
    // there are no groups.
    EXPECT_EQ(r.candidates.size(), 2u);
    EXPECT_FALSE(logged(QStringLiteral("Phase – Duplikate")));
    const auto errors = DiagnosticLogger::shared().events(DiagnosticLevel::error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].context.value(QStringLiteral("phase")), QStringLiteral("Duplikate"));
    EXPECT_TRUE(saved);
    EXPECT_TRUE(logged(QStringLiteral("Phase 4 Gruppe 1 – Duplikate")));

    // A failing save: logged, the groups still come back.
    DiagnosticLogger::shared().clear();
    deps.cloneIdentity = DuplicateFinder::notCloned();
    // saved still holds the cache of the first run, so the failed save has to be recognised by its
    // log entry.
    saveFails = true;
    r = DuplicateStage::run(root, deps);
    EXPECT_EQ(r.groups.size(), 1u);
    const auto saveErrors = DiagnosticLogger::shared().events(DiagnosticLevel::error);
    ASSERT_EQ(saveErrors.size(), 1u);
    EXPECT_EQ(saveErrors[0].context.value(QStringLiteral("operation")), QStringLiteral("hash-cache-save"));
    EXPECT_TRUE(logged(QStringLiteral("Phase 4 Gruppe 1 – Duplikate")));
}

TEST_F(DuplicateStageTest, CancellationSavesNothing)
{
    const QByteArray content(MiB, 'z');
    add(QStringLiteral("a"), content, 1);
    add(QStringLiteral("b"), content, 2);
    std::stop_source stop;
    stop.request_stop();
    // The token is stopped before the run begins. Unlike the failures above, a cancellation is not
    // logged and passed over but leaves run as an exception, before the cache is saved and the
    // closing event written.
    EXPECT_THROW(DuplicateStage::run(root, deps, stop.get_token()), CancellationError);
    EXPECT_FALSE(saved);
    EXPECT_FALSE(logged(QStringLiteral("Phase 4 Gruppe 1 – Duplikate")));
}

TEST_F(DuplicateStageTest, TooManyCandidatesSkipTheSearchButKeepTheCache)
{
    // Nodes only: the search must not touch these files.
    for (qsizetype i = 0; i <= DuplicateStage::kCandidateLimit; ++i) {
        // The loop includes its upper bound, so f0 to f200000 make 200001 nodes, one more than the
        // limit allows.
        const QByteArray name = QByteArray("f") + QByteArray::number(i);
        FSNodePtr node = FSNode::createChild(root.get(), std::string_view(name.constData(), static_cast<size_t>(name.size())),
                                             false, 2 * MiB, std::nullopt, std::nullopt);
        root->addChild(node);
    }
    // No node has this identifier; the entry must survive although the search is skipped.
    loaded.entries.insert(QStringLiteral("5"), {5, Date::fromSecondsSince1970(1), Date::fromSecondsSince1970(1), 2 * MiB, QStringLiteral("kept"), std::nullopt});

    const auto r = DuplicateStage::run(root, deps);
    EXPECT_TRUE(r.groups.empty());
    EXPECT_TRUE(r.candidates.empty());
    const auto warnings = DiagnosticLogger::shared().events(DiagnosticLevel::warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].message, QStringLiteral("Duplikat-Suche übersprungen (zu viele Kandidaten)"));
    // The count is given as "more than the limit" and not as an exact number.
    EXPECT_EQ(warnings[0].context.value(QStringLiteral("count")), QStringLiteral(">200000"));
    EXPECT_EQ(warnings[0].context.value(QStringLiteral("limit")), QStringLiteral("200000"));
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->entries.contains(QStringLiteral("5")));
    EXPECT_EQ(logged(QStringLiteral("Phase 4 Gruppe 1 – Duplikate"))->context.value(QStringLiteral("fuzzy_kandidaten")),
              QStringLiteral("0"));
}

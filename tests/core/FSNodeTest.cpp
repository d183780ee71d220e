#include "core/FSNode.h"
#include "core/PathExtension.h"

#include <gtest/gtest.h>
#include <QLocale>
#include <limits>
#include <set>

using namespace drovenkel;

namespace {

FSNodePtr file(FSNode* parent, const char* name, qint64 size = 0)
{
    return FSNode::createChild(parent, name, false, size, std::nullopt, std::nullopt);
}

FSNodePtr folder(FSNode* parent, const char* name)
{
    return FSNode::createChild(parent, name, true, 0, std::nullopt, std::nullopt);
}

} // namespace

TEST(FSNode, FileExtensionTable)
{
    struct Case { const char* name; bool dir; std::optional<QString> ext; };
    const Case cases[] = {
        {"Report.PDF", false, QStringLiteral("pdf")},
        {"backup.tar.gz", false, QStringLiteral("gz")},
        {"ARCHIVE.ZIP", false, QStringLiteral("zip")},
        {"Makefile", false, std::nullopt},
        {".bashrc", false, std::nullopt},
        {"trailing.", false, std::nullopt},
        {"Project.old", true, std::nullopt},
        {"photo.JPG", false, QStringLiteral("jpg")},
    };
    for (const auto& c : cases) {
        const auto node = FSNode::create(QUrl::fromLocalFile(QStringLiteral("/tmp/") + QString::fromUtf8(c.name)),
                                         QString::fromUtf8(c.name), c.dir, 0, std::nullopt, std::nullopt);
        EXPECT_EQ(node->fileExtension(), c.ext) << c.name;
        const auto child = FSNode::createChild(nullptr, c.name, c.dir, 0, std::nullopt, std::nullopt);
        EXPECT_EQ(child->fileExtension(), c.ext) << c.name;
    }
}

TEST(FSNode, PathsFollowTheParentChainAndKeepOddNames)
{
    auto root = FSNode::create(QUrl::fromLocalFile(QStringLiteral("/data/root")), QStringLiteral("root"), true, 0,
                               std::nullopt, std::nullopt);
    auto sub = folder(root.get(), "sub dir");
    root->addChild(sub);
    // A name that is not valid UTF-8 must survive as bytes.
    auto odd = file(sub.get(), "caf\xe9.txt");
    sub->addChild(odd);
    EXPECT_EQ(sub->path(), QStringLiteral("/data/root/sub dir"));
    EXPECT_EQ(odd->nativePath(), QByteArray("/data/root/sub dir/caf\xe9.txt"));
    EXPECT_EQ(sub->url(), QUrl::fromLocalFile(QStringLiteral("/data/root/sub dir")));

    auto top = FSNode::create(QUrl::fromLocalFile(QStringLiteral("/")), QStringLiteral("/"), true, 0, std::nullopt,
                              std::nullopt);
    auto etc = folder(top.get(), "etc");
    top->addChild(etc);
    EXPECT_EQ(etc->path(), QStringLiteral("/etc"));
}

TEST(FSNode, LeafNodesAreDepthFirstLastChildFirst)
{
    auto root = folder(nullptr, "r");
    auto a = file(root.get(), "A");
    auto b = file(root.get(), "B");
    root->addChild(a);
    root->addChild(b);
    const auto leaves = root->leafNodes();
    ASSERT_EQ(leaves.size(), 2u);
    EXPECT_EQ(leaves[0], b);
    EXPECT_EQ(leaves[1], a);

    auto empty = folder(nullptr, "e");
    EXPECT_EQ(empty->leafNodes(), std::vector<FSNodePtr>{empty});
    EXPECT_EQ(a->leafNodes(), std::vector<FSNodePtr>{a});
}

TEST(FSNode, ReleasingAMillionDeepChainDoesNotRecurse)
{
    auto root = folder(nullptr, "d");
    FSNode* tip = root.get();
    for (int i = 0; i < 1'000'000; ++i) {
        auto next = folder(tip, "d");
        FSNode* raw = next.get();
        tip->addChild(std::move(next));
        tip = raw;
    }
    root.reset(); // must not overflow the stack
    SUCCEED();
}

TEST(FSNode, NodesHeldElsewhereOutliveTheTreeWithTheirFields)
{
    auto root = FSNode::create(QUrl::fromLocalFile(QStringLiteral("/r")), QStringLiteral("r"), true, 0, std::nullopt,
                               std::nullopt);
    auto dir = folder(root.get(), "dir");
    root->addChild(dir);
    auto leaf = FSNode::createChild(dir.get(), "big.bin", false, 4096, Date(10), Date(20));
    dir->addChild(leaf);
    auto inner = file(dir.get(), "inner");
    dir->addChild(inner);

    FSNodePtr heldFile = leaf;
    FSNodePtr heldFolder = dir;
    leaf.reset();
    dir.reset();
    inner.reset();
    root.reset();

    EXPECT_EQ(heldFile->name(), QStringLiteral("big.bin"));
    EXPECT_EQ(heldFile->size(), 4096);
    EXPECT_EQ(heldFile->lastModified(), Date(20));
    // The folder is still held: it keeps its children, and the file keeps its folder.
    EXPECT_EQ(heldFile->parent(), heldFolder);
    EXPECT_EQ(heldFile->path(), QStringLiteral("/r/dir/big.bin"));
    EXPECT_EQ(heldFolder->children().size(), 2u);
    EXPECT_FALSE(heldFolder->parent());
    EXPECT_EQ(heldFolder->path(), QStringLiteral("/r/dir"));

    heldFolder.reset();
    EXPECT_FALSE(heldFile->parent());
    EXPECT_EQ(heldFile->path(), QStringLiteral("/r/dir/big.bin"));
}

// A parent link is absent exactly when the parent is gone, also for a node its parent never
// listed (made for it, then not added).
TEST(FSNode, AParentLinkIsAbsentExactlyWhenTheParentIsGone)
{
    auto parent = FSNode::create(QUrl::fromLocalFile(QStringLiteral("/p")), QStringLiteral("p"), true, 0, std::nullopt,
                                 std::nullopt);
    auto unlisted = file(parent.get(), "unlisted");
    auto made = FSNode::create(QUrl::fromLocalFile(QStringLiteral("/p/made")), QStringLiteral("made"), false, 1,
                               std::nullopt, std::nullopt, {}, parent.get());
    auto listed = file(parent.get(), "listed");
    parent->addChild(listed);
    auto adopted = file(nullptr, "adopted");
    std::vector<FSNodePtr> batch{adopted};
    parent->adoptChildren(batch);
    EXPECT_TRUE(batch.empty());
    for (const auto& n : {unlisted, made, listed, adopted})
        EXPECT_EQ(n->parent(), parent) << n->name().toStdString();
    EXPECT_EQ(unlisted->path(), QStringLiteral("/p/unlisted"));
    EXPECT_EQ(parent->children().size(), 2u);

    parent.reset();
    for (const auto& n : {unlisted, made, listed, adopted})
        EXPECT_FALSE(n->parent()) << n->name().toStdString();
    EXPECT_EQ(listed->path(), QStringLiteral("/p/listed"));

    // Released in the other order, nothing is left behind either.
    auto second = folder(nullptr, "q");
    auto child = file(second.get(), "x");
    child.reset();
    EXPECT_TRUE(second->children().empty());
}

TEST(FSNode, IdsAreFreshAndTagsInterned)
{
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/x"));
    std::set<QString> ids;
    for (int i = 0; i < 1000; ++i)
        ids.insert(FSNode::create(url, QStringLiteral("x"), false, 0, std::nullopt, std::nullopt)->id().toString());
    EXPECT_EQ(ids.size(), 1000u);

    auto n = file(nullptr, "f");
    EXPECT_FALSE(n->sourceID());
    n->setSourceID(QStringLiteral("npm"));
    n->setCategoryID(QStringLiteral("npm.cache"));
    EXPECT_EQ(n->sourceID(), QStringLiteral("npm"));
    EXPECT_EQ(n->categoryID(), QStringLiteral("npm.cache"));
    n->setSourceID(std::nullopt);
    EXPECT_FALSE(n->sourceID());
    EXPECT_FALSE(n->isHardlinkDuplicate());
    n->setHardlinkDuplicate(true);
    EXPECT_TRUE(n->isHardlinkDuplicate());
}

TEST(PathExtension, LastComponentIgnoresTrailingSlashes)
{
    EXPECT_EQ(lastPathComponentOf(u"/a/b/"), u"b");
    EXPECT_EQ(lastPathComponentOf(u"/"), u"/");
    EXPECT_EQ(lastPathComponentOf(u"name"), u"name");
}

// The identifier shares the node with its padding; every value must come back as it was set.
TEST(FSNode, DocumentIdentifiersOfEveryRangeComeBack)
{
    constexpr qint64 fits = (qint64(1) << 56) - 2;
    const std::optional<qint64> values[] = {1, 123456789, fits, fits + 1, qint64(1) << 62,
                                            std::numeric_limits<qint64>::max(), -5, std::nullopt};
    auto n = file(nullptr, "f");
    EXPECT_FALSE(n->documentIdentifier());
    for (const auto& v : values) {
        n->setDocumentIdentifier(v);
        EXPECT_EQ(n->documentIdentifier(), v) << (v ? *v : 0);
        n->setCloudInfo(CloudPlaceholderInfo{CloudProvider::dropbox, 7}); // other side fields stay apart
        EXPECT_EQ(n->documentIdentifier(), v) << (v ? *v : 0);
        n->setCloudInfo(std::nullopt);
    }
    n->setDocumentIdentifier(0); // 0 means none
    EXPECT_FALSE(n->documentIdentifier());
}

// A node of a walk takes the drive of the walk's root, which the walk never leaves. Where inode
// numbers are an identity, a node without one lies on another device and gets no drive; on FUSE,
// where they prove nothing, every node keeps the drive and its number is never compared.
TEST(FSNode, AWalkedNodeTakesItsRootsDrive)
{
    for (const bool numbered : {true, false}) {
        SCOPED_TRACE(numbered ? "numbers are an identity" : "FUSE");
        auto root = FSNode::create(QUrl::fromLocalFile(QStringLiteral("/mnt/drive")), QStringLiteral("drive"), true, 0,
                                   std::nullopt, std::nullopt);
        ExpectedFile seen;
        seen.type = ExpectedFile::Type::folder;
        seen.identity = {59, 1};
        seen.volume = VolumeStamp{0x1000000000013, 0};
        seen.place = "/mnt/drive";
        seen.inodeIsIdentity = numbered;
        root->setIdentity(seen);
        auto sub = folder(root.get(), "sub");
        root->addChild(sub);
        sub->setDocumentIdentifier(4294967295); // "unknown", as the listing gives it
        auto unnumbered = FSNode::createChild(sub.get(), "a.bin", false, 4096, std::nullopt, Date(20));
        unnumbered->setLastChanged(Date(30));
        sub->addChild(unnumbered);

        const ExpectedFile folderSeen = sub->expectedFile();
        const ExpectedFile fileSeen = unnumbered->expectedFile();
        EXPECT_EQ(folderSeen.identity, (FileIdentity{59, 4294967295}));
        EXPECT_EQ(folderSeen.volume, seen.volume);
        EXPECT_EQ(fileSeen.place, "/mnt/drive/sub/a.bin");
        EXPECT_EQ(fileSeen.identity.device, numbered ? 0u : 59u);
        EXPECT_EQ(fileSeen.volume, numbered ? std::nullopt : seen.volume);
        for (const ExpectedFile& e : {folderSeen, fileSeen})
            EXPECT_EQ(e.inodeIsIdentity, numbered);
        EXPECT_EQ(unnumbered->inodeIsIdentity(), numbered);

        // What a look at the folder's path gives now: the drive's number of the moment, by a look
        // (the Trash's) that tells nothing of the drive.
        ExpectedFile now = folderSeen;
        now.identity = {59, 4};
        now.inodeIsIdentity = true;
        EXPECT_EQ(folderSeen.compare(now), numbered ? ExpectedFile::Difference::replaced : ExpectedFile::Difference::none);
        // A file is still told by its size and times.
        now = fileSeen;
        now.identity = {59, 6};
        now.allocatedSize = 8192;
        EXPECT_EQ(fileSeen.compare(now), ExpectedFile::Difference::edited);
    }
}

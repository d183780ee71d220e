/*
 * Checks how a project scan turns a folder tree built in memory into finds, one for an artifact
 * folder that lies beside a matching marker file. The tests hang files and folders below a root
 * node, and most pass the tree through one helper that sums sizes and scans. They then compare
 * target paths, sizes and hashed identifiers with values worked out by hand. Those values depend
 * on the walk taking children last first, which decides both ties in size and which of two equal
 * inodes sets the size. No test shares a tree with another.
 */
#include "analysis/cleanup/ProjectScanner.h"
#include "analysis/vm/VMTreeFixture.h"
#include "core/StablePathFingerprint.h"

#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::vmtest;

namespace {

QString pathOf(const QUrl& url) { return url.toLocalFile(); }

// The default limit of 100 is far above the number of finds in these trees, so only a test that
// passes its own limit sees finds cut off. Without a volume the scan has to derive the scope of
// its identifiers from paths.
std::vector<ProjectFind> scanTree(const FSNodePtr& tree, std::optional<QString> volume = std::nullopt, int limit = 100)
{
    sumSizes(tree.get());
    return ProjectScanner().scan(tree, volume, limit);
}

} // namespace

TEST(ProjectScanner, MarkersFindTheirArtifactFolders)
{
    const auto tree = root("/Users/a/dev");
    FSNode* web = dir(tree.get(), "web");
    file(web, "package.json", 10);
    file(dir(web, "node_modules"), "lib.js", 300, 11);
    // A manifest inside the artifact folder (or below any ignored folder) is no project.
    FSNode* dep = dir(web->children()[1].get(), "left-pad");
    // dep hangs below node_modules, which is children()[1] only because package.json was added to
    // web first. A child added to web before it would move dep elsewhere.
    file(dep, "package.json", 5);
    file(dir(dep, "node_modules"), "x.js", 70);
    // A nested project outside ignored folders is a project of its own.
    FSNode* inner = dir(web, "packages");
    file(inner, "package.json", 5);
    file(dir(inner, "node_modules"), "y.js", 40);
    // Three Python markers, one .venv: one find.
    FSNode* py = dir(tree.get(), "py");
    file(py, "requirements.txt", 1);
    file(py, "pyproject.toml", 1);
    file(dir(py, ".venv"), "python", 500, 21);
    // Two tools in one folder: two finds, one project.
    FSNode* mixed = dir(tree.get(), "mixed");
    file(mixed, "package.json", 1);
    file(mixed, "Gemfile", 1);
    file(dir(mixed, "node_modules"), "a.js", 300);
    file(dir(mixed, ".bundle"), "gem", 500);
    // A target of the right name that is a file, and a marker in another case.
    FSNode* odd = dir(tree.get(), "odd");
    file(odd, "Cargo.toml", 1);
    file(odd, "target", 900);
    FSNode* cased = dir(tree.get(), "cased");
    // Marker names match by exact case, so cargo.toml does not make the target folder beside it an
    // artifact.
    file(cased, "cargo.toml", 1);
    file(dir(cased, "target"), "bin", 800);

    const auto finds = scanTree(tree);
    std::map<QString, const ProjectFind*> byTarget;
    for (const auto& f : finds)
        byTarget[pathOf(f.targetURL)] = &f;
    // The five are web/node_modules, web/packages/node_modules, py/.venv, mixed/node_modules and
    // mixed/.bundle. Nothing comes from left-pad, odd or cased.
    ASSERT_EQ(byTarget.size(), 5u) << finds.size();
    const auto& npm = *byTarget.at(QStringLiteral("/Users/a/dev/web/node_modules"));
    EXPECT_EQ(pathOf(npm.projectURL), QStringLiteral("/Users/a/dev/web"));
    EXPECT_EQ(npm.toolID.rawValue, QStringLiteral("npm"));
    EXPECT_EQ(npm.pattern.categoryID, QStringLiteral("npm.node-modules"));
    EXPECT_EQ(npm.size, 300 + 5 + 70) << "the nested dependency is part of the artifact";
    const auto& nested = *byTarget.at(QStringLiteral("/Users/a/dev/web/packages/node_modules"));
    EXPECT_NE(nested.projectID, npm.projectID);
    const auto& venv = *byTarget.at(QStringLiteral("/Users/a/dev/py/.venv"));
    EXPECT_EQ(venv.toolID.rawValue, QStringLiteral("python-venvs"));
    const auto& modules = *byTarget.at(QStringLiteral("/Users/a/dev/mixed/node_modules"));
    const auto& bundle = *byTarget.at(QStringLiteral("/Users/a/dev/mixed/.bundle"));
    // Both finds belong to the folder mixed and so share its project id, while the find's own id
    // is made from the target path and differs.
    EXPECT_EQ(modules.projectID, bundle.projectID);
    EXPECT_NE(modules.id, bundle.id);
    // Largest first.
    for (size_t i = 1; i < finds.size(); ++i)
        EXPECT_GE(finds[i - 1].size, finds[i].size);
}

TEST(ProjectScanner, MarkersBelowIgnoredFoldersAboveTheRootDoNotCount)
{
    // The ignored folder is part of the root's own path and no node of the tree, so the scan must
    // look at the path above the root too.
    const auto tree = root("/Users/a/.Trash/old");
    file(tree.get(), "Cargo.toml", 1);
    file(dir(tree.get(), "target"), "bin", 100);
    EXPECT_TRUE(scanTree(tree).empty());
}

TEST(ProjectScanner, ExtentsCountEachPieceOfStorageOnce)
{
    const auto tree = root("/Users/a/p");
    file(tree.get(), "Cargo.toml", 1);
    FSNode* target = dir(tree.get(), "target");
    file(target, "a", 100, 7);
    file(target, "b", 150, 7); // the same inode again: counted once, with the size seen last
    file(target, "c", 0);      // empty: no extent
    FSNode* dup = file(target, "d", 999, 8);
    // The flag alone leaves this file out: its inode 8 occurs nowhere else in the tree.
    dup->setHardlinkDuplicate(true);
    file(target, "e", 40); // no inode: by path

    const auto finds = scanTree(tree, QStringLiteral("VOL"));
    ASSERT_EQ(finds.size(), 1u);
    // One extent is inode 7, shared by a and b, the other is e. Taken last first, b sets inode 7
    // to 150 and a then replaces that with 100, giving 140, where the plain sum of the leaves
    // would be 1289.
    EXPECT_EQ(finds[0].physicalExtents.size(), 2);
    EXPECT_EQ(finds[0].size, 100 + 40) << "children are taken last first, so 'a' is seen last";
    const auto extents = ProjectScanner::physicalExtents(*target, QStringLiteral("VOL"));
    EXPECT_EQ(extents.value(ExtentID{Sha256Digest::of(QStringLiteral("VOL:document:7"))}), 100);
    EXPECT_EQ(extents.value(ExtentID{Sha256Digest::of(QStringLiteral("VOL:path:/Users/a/p/target/e"))}), 40);
    // Held as bytes, an extent still reads as the hexadecimal digest of its identity.
    QStringList texts;
    for (const ExtentID& id : finds[0].physicalExtents)
        texts << id.rawValue.toHex();
    // Sorting both lists keeps the comparison independent of the order in which the extents come.
    texts.sort();
    QStringList expected{ProjectScanner::sha256Hex(QStringLiteral("VOL:document:7")),
                         ProjectScanner::sha256Hex(QStringLiteral("VOL:path:/Users/a/p/target/e"))};
    expected.sort();
    EXPECT_EQ(texts, expected);
}

TEST(ProjectScanner, AnArtifactWithoutBytesInItsLeavesCountsTheFolder)
{
    const auto folderOnly = FSNode::create(QUrl::fromLocalFile(QStringLiteral("/x/.build")), QStringLiteral(".build"), true, 4096, {}, {});
    const auto extents = ProjectScanner::physicalExtents(*folderOnly, QStringLiteral("S"));
    ASSERT_EQ(extents.size(), 1);
    EXPECT_EQ(extents.value(ExtentID{Sha256Digest::of(QStringLiteral("S:path:/x/.build"))}), 4096);
    // With neither leaves nor a size of its own, the folder yields no extent, rather than one of
    // zero bytes.
    folderOnly->setSize(0);
    EXPECT_TRUE(ProjectScanner::physicalExtents(*folderOnly, QStringLiteral("S")).isEmpty());
}

TEST(ProjectScanner, IdentifiersFollowTheScopeButArtifactIdsDoNot)
{
    const auto tree = root("/Users/a/p");
    file(tree.get(), "go.mod", 1);
    file(dir(tree.get(), "vendor"), "m", 10, 5);
    const auto withVolume = scanTree(tree, QStringLiteral("VOL"));
    const auto without = scanTree(tree);
    ASSERT_EQ(withVolume.size(), 1u);
    ASSERT_EQ(without.size(), 1u);
    EXPECT_EQ(withVolume[0].id, without[0].id);
    // An artifact id hashes only a prefix and the target path, so it stays the same whether or not
    // the volume is known.
    EXPECT_EQ(withVolume[0].id.rawValue.toHex(), ProjectScanner::sha256Hex(QStringLiteral("artifact:/Users/a/p/vendor")));
    EXPECT_NE(withVolume[0].projectID, without[0].projectID);
    EXPECT_NE(withVolume[0].physicalExtents, without[0].physicalExtents);
    const QString fingerprint = stablePathFingerprint(QUrl::fromLocalFile(QStringLiteral("/Users/a/p")));
    // Without a volume, the hashed text is the path's fingerprint twice and then the path, joined
    // by colons. Scan root and project are the same folder here.
    EXPECT_EQ(without[0].projectID.rawValue,
              ProjectScanner::sha256Hex(fingerprint + ':' + fingerprint + QStringLiteral(":/Users/a/p")));
    // A published SHA-256 value pins the hash itself, since other expected values here are
    // computed with the same function and would change along with it.
    EXPECT_EQ(ProjectScanner::sha256Hex(QStringLiteral("abc")),
              QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

TEST(ProjectScanner, TheLimitKeepsTheLargestInTheOrderFound)
{
    // Children are walked last first, so the folders are found in the order e, d, c, b, a.
    const auto tree = root("/Users/a/many");
    const std::vector<std::pair<const char*, qint64>> sizes{{"a", 7}, {"b", 9}, {"c", 1}, {"d", 9}, {"e", 5}};
    for (const auto& [name, size] : sizes) {
        FSNode* p = dir(tree.get(), name);
        file(p, "Podfile", 1);
        file(dir(p, "Pods"), "lib", size);
    }
    // In the order found the sizes are 5, 9, 1, 9, 7. The limit applies after ranking by size, so
    // e is dropped though it is found first, and d precedes b because equal sizes keep the order
    // found.
    const auto finds = scanTree(tree, std::nullopt, 2);
    ASSERT_EQ(finds.size(), 2u);
    EXPECT_EQ(pathOf(finds[0].projectURL), QStringLiteral("/Users/a/many/d"));
    EXPECT_EQ(pathOf(finds[1].projectURL), QStringLiteral("/Users/a/many/b"));
    EXPECT_TRUE(scanTree(tree, std::nullopt, 0).empty());

    std::stop_source stop;
    stop.request_stop();
    // A stop requested before the scan begins gives an empty result, although the same tree holds
    // five projects and the limit is 10.
    EXPECT_TRUE(ProjectScanner().scan(tree, std::nullopt, 10, stop.get_token()).empty());
}

/*
 * Checks the two queries that pick nodes out of a file tree: the largest files, topped up with
 * directories when files run short, and large files that have not been used for a long time. The
 * trees are built in memory from names, sizes and dates, and directory sizes are passed in by hand
 * like file sizes. The order in which a test adds children matters, because the last child is
 * visited first and that decides between equal sizes.
 */
#include "scan/ScanEngine.h"

#include <QDateTime>
#include <algorithm>
#include <random>
#include <gtest/gtest.h>

using namespace drovenkel;

namespace {

FSNodePtr makeRoot()
{
    return FSNode::create(QUrl::fromLocalFile(QStringLiteral("/r")), QStringLiteral("r"), true, 0, std::nullopt,
                          std::nullopt);
}

FSNode* addFile(FSNode* parent, const std::string& name, qint64 size, std::optional<Date> accessed = std::nullopt,
                std::optional<Date> modified = std::nullopt)
{
    auto n = FSNode::createChild(parent, name, false, size, accessed, modified);
    // Taken before the move, which leaves n empty. The pointer stays usable as long as the tree
    // holds the node.
    FSNode* raw = n.get();
    parent->mutableChildren().push_back(std::move(n));
    return raw;
}

FSNode* addDir(FSNode* parent, const std::string& name, qint64 size)
{
    auto n = FSNode::createChild(parent, name, true, size, std::nullopt, std::nullopt);
    FSNode* raw = n.get();
    parent->mutableChildren().push_back(std::move(n));
    return raw;
}

std::vector<std::string> namesOf(const std::vector<FSNodePtr>& nodes)
{
    std::vector<std::string> out;
    for (const auto& n : nodes)
        out.emplace_back(n->nativeName());
    return out;
}

// Counted back from the current time, so ages keep their distance from a 365-day limit whenever
// the test runs: 400 is 35 days past it, 300 is 65 days short.
Date daysAgo(int days)
{
    return Date::fromSecondsSince1970(static_cast<double>(QDateTime::currentDateTime().addDays(-days).toSecsSinceEpoch()));
}

} // namespace

TEST(TreeQueries, LargeFilesKeepsTheLargestAndBreaksTiesForTheEarlier)
{
    auto root = makeRoot();
    FSNode* d = addDir(root.get(), "d", 0);
    for (int i = 0; i < 60; ++i)
        addFile(d, "f" + std::to_string(i), 1000 + i);
    // The sizes run from 1000 to 1059, so a limit of 50 drops f0 to f9 and ends at f10 with 1010
    // bytes.
    const auto top = ScanEngine::largeFiles(root, 50);
    ASSERT_EQ(top.size(), 50u);
    EXPECT_EQ(top.front()->nativeName(), "f59");
    EXPECT_EQ(top.back()->nativeName(), "f10");
    for (const auto& n : top)
        EXPECT_FALSE(n->isDirectory());
    EXPECT_TRUE(ScanEngine::largeFiles(root, 0).empty());

    // Two files of equal size for the last place: the one kept first stays. Visiting order
    // is last child first, so "late" is seen before "early".
    auto tie = makeRoot();
    addFile(tie.get(), "early", 5);
    addFile(tie.get(), "late", 5);
    addFile(tie.get(), "big", 9);
    EXPECT_EQ(namesOf(ScanEngine::largeFiles(tie, 2)), (std::vector<std::string>{"big", "late"}));
}

TEST(TreeQueries, LargeFilesFillsUpWithOutermostDirectories)
{
    auto root = makeRoot();
    FSNode* a = addDir(root.get(), "a", 300);
    FSNode* inner = addDir(a, "inner", 200);
    addFile(inner, "x", 200);
    addFile(a, "y", 100);
    FSNode* b = addDir(root.get(), "b", 100);
    addFile(b, "z", 0);
    addDir(root.get(), "empty", 0);
    // Files x (200), y (100), z (0); directories a (300), inner (200, inside a), b (100), empty.
    const auto result = ScanEngine::largeFiles(root, 50);
    // The three files leave room for directories. "inner" is left out because "a" already covers
    // it, and the root is not listed either. With a limit of 4 the files take three places and the
    // one left goes to "a", the largest directory.
    EXPECT_EQ(namesOf(result), (std::vector<std::string>{"a", "x", "y", "b", "z", "empty"}));
    // A file comes before a directory of the same size; the limit counts files first.
    EXPECT_EQ(namesOf(ScanEngine::largeFiles(root, 4)), (std::vector<std::string>{"a", "x", "y", "z"}));
}

TEST(TreeQueries, ForgottenFilesByLastUseAndSize)
{
    auto root = makeRoot();
    FSNode* d = addDir(root.get(), "d", 0);
    const qint64 big = 600'000'000;
    addFile(d, "old", big, daysAgo(400));
    addFile(d, "recentlyRead", big, daysAgo(300), daysAgo(400));
    addFile(d, "noDates", big);
    addFile(d, "modifiedOnly", big + 1, std::nullopt, daysAgo(500));
    addFile(d, "exactMinimum", 500'000'000, daysAgo(400));
    addFile(d, "oneByteLess", 499'999'999, daysAgo(400));
    // "recentlyRead" drops out because its access 300 days ago counts, not its older modification.
    // Without an access date the modification date decides, and a file with no dates at all is
    // still reported. The minimum size is inclusive, so 500,000,000 stays and 499,999,999 goes.
    const auto found = ScanEngine::forgottenFiles(root, 365, 500'000'000, 10'000);
    EXPECT_EQ(namesOf(found), (std::vector<std::string>{"modifiedOnly", "noDates", "old", "exactMinimum"}));

    EXPECT_TRUE(ScanEngine::forgottenFiles(root, 365, 500'000'000, 0).empty());
    EXPECT_EQ(ScanEngine::forgottenFiles(root, 365, 500'000'000, 1).size(), 1u);
    std::stop_source stop;
    stop.request_stop();
    EXPECT_TRUE(ScanEngine::forgottenFiles(root, 365, 500'000'000, 10, stop.get_token()).empty());
}

TEST(TreeQueries, ForgottenFilesStaysBoundedAndKeepsTheLargest)
{
    auto root = makeRoot();
    // 7919 shares no factor with 1000, so the remainders hit each value from 0 to 999 once, in
    // scrambled order: 1000, 1919, 1838 and so on. The three largest sizes are therefore known and
    // unique.
    for (int i = 0; i < 1000; ++i)
        addFile(root.get(), "f" + std::to_string(i), 1000 + (i * 7919) % 1000, daysAgo(800));
    const auto found = ScanEngine::forgottenFiles(root, 365, 0, 3);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0]->size(), 1999);
    EXPECT_EQ(found[1]->size(), 1998);
    EXPECT_EQ(found[2]->size(), 1997);
}

// The kept files, checked against the plain rule on trees with many equal sizes: visit last
// child first, replace the first of the smallest kept files by a strictly larger one.
TEST(TreeQueries, LargeFilesMatchesThePlainRuleOnTreesWithManyTies)
{
    // A fixed seed gives the same trees on each run, so a failing round can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 40; ++round) {
        auto root = makeRoot();
        std::vector<FSNode*> folders{root.get()};
        std::vector<FSNode*> visitOrder;
        for (int i = 0; i < 400; ++i) {
            FSNode* parent = folders[random() % folders.size()];
            // About one node in eight is a folder. The rest are files with just 40 possible sizes,
            // which makes ties common.
            if (random() % 8 == 0)
                folders.push_back(addDir(parent, "d" + std::to_string(i), 0));
            else
                addFile(parent, "f" + std::to_string(i), static_cast<qint64>(random() % 40));
        }
        std::vector<FSNode*> stack{root.get()};
        while (!stack.empty()) {
            FSNode* n = stack.back();
            stack.pop_back();
            if (!n->isDirectory())
                visitOrder.push_back(n);
            for (const auto& c : n->children())
                stack.push_back(c.get());
        }
        for (const size_t cap : {size_t(1), size_t(7), size_t(50)}) {
            std::vector<FSNode*> kept;
            for (FSNode* n : visitOrder) {
                if (kept.size() < cap) {
                    kept.push_back(n);
                    continue;
                }
                // The strict comparison finds the first of several equally small files. With sizes
                // 5, 5 kept, a further 5 changes nothing, while a 9 takes the first place.
                size_t smallest = 0;
                for (size_t i = 1; i < kept.size(); ++i)
                    if (kept[i]->size() < kept[smallest]->size())
                        smallest = i;
                if (kept[smallest]->size() < n->size())
                    kept[smallest] = n;
            }
            // A replacement sits in the slot of the file it pushed out, and the stable sort keeps
            // slot order among equals. From a=5, b=7 a later c=7 gives c, b, although b was
            // visited first.
            std::stable_sort(kept.begin(), kept.end(), [](FSNode* a, FSNode* b) { return a->size() > b->size(); });
            std::vector<std::string> expected;
            for (FSNode* n : kept)
                expected.emplace_back(n->nativeName());
            EXPECT_EQ(namesOf(ScanEngine::largeFiles(root, static_cast<int>(cap))), expected) << round << " " << cap;
        }
    }
}

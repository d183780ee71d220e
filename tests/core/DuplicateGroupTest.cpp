/*
 * Checks exact and fuzzy duplicate groups: when one can be built, how many bytes it wastes, which
 * member is kept, which paths are protected, and how similarity scores become a confidence. Both
 * types refuse fewer than two members in make. They differ in their protected paths and in how
 * waste is counted, from one shared file size for exact groups and from an average for fuzzy ones.
 */
#include "core/DuplicateGroup.h"
#include "core/FuzzyDuplicateGroup.h"
#include "platform/UuidText.h"

#include <gtest/gtest.h>

#include <limits>

using namespace drovenkel;

namespace {

// modified stays empty unless passed; the keeper test uses this for members without a date.
FSNodePtr file(const QString& path, qint64 size = 1000, std::optional<Date> modified = std::nullopt)
{
    const QUrl url = QUrl::fromLocalFile(path);
    return FSNode::create(url, url.fileName(), false, size, std::nullopt, modified);
}

Date day(int d) { return Date::fromSecondsSince1970(1714521600.0 + (d - 1) * 86400.0); } // 1 May 2024 + d-1

// Dereferences the result of make directly, so it needs at least two members.
DuplicateGroup exactGroup(std::vector<FSNodePtr> members, qint64 fileSize = 1000)
{
    return *DuplicateGroup::make(newUuid(), fileSize, std::move(members), QStringLiteral("ab"));
}

} // namespace

TEST(DuplicateGroup, NeedsTwoMembersAndCountsWastedBytes)
{
    EXPECT_FALSE(DuplicateGroup::make(newUuid(), 10, {}, {}));
    EXPECT_FALSE(DuplicateGroup::make(newUuid(), 10, {file("/a")}, {}));
    EXPECT_FALSE(FuzzyDuplicateGroup::make(newUuid(), {file("/a")}, FuzzyConfidence::high, 1, 1));

    auto g = exactGroup({file("/a"), file("/b"), file("/c")});
    // One copy is kept, so two of the three count: 2 × 1000.
    EXPECT_EQ(g.wastedBytes(), 2000);

    // setMembers accepts fewer than two members, unlike make. The waste must then be 0 and not the
    // size times minus one.
    g.setMembers({});
    EXPECT_EQ(g.wastedBytes(), 0);
    EXPECT_FALSE(g.keeper());

    // Sizes read from disk are not trusted to stay in range: the product clamps.
    const auto huge = exactGroup({file("/a"), file("/b"), file("/c")}, std::numeric_limits<qint64>::max() / 2 + 1);
    // Half the maximum plus one is 2^62, and two surplus copies make 2^63, one more than qint64
    // can hold.
    EXPECT_EQ(huge.wastedBytes(), std::numeric_limits<qint64>::max());
}

TEST(DuplicateGroup, KeeperIsNewestWithTiesToTheEarlierMember)
{
    const auto a = file("/a", 1, day(1)), b = file("/b", 1, day(3)), c = file("/c", 1, day(3));
    EXPECT_EQ(exactGroup({a, b, c}).keeper(), b);

    const auto u1 = file("/u1"), u2 = file("/u2");
    EXPECT_EQ(exactGroup({u1, u2}).keeper(), u1);
    // u1 comes first and still loses, so a member without a date ranks below a dated one.
    EXPECT_EQ(exactGroup({u1, c, u2}).keeper(), c);
}

TEST(DuplicateGroup, ProtectedLocationsDifferBetweenExactAndNearLists)
{
    struct Row {
        const char* path;
        bool exact;
        bool near;
    };
    // Neither list contains the other: /private/etc counts only for near groups, the user's caches
    // only for exact ones. A lower-case /system or a longer name such as /usrlocal must not match
    // by resemblance.
    const Row rows[] = {
        {"/private/var/folders/x/file", true, true},
        {"/private/etc/file", false, true},
        {"/private/tmp/x", true, true},
        {"/tmp/x", true, false},
        {"/Users/a/Library/Caches/x", true, false},
        {"/Users/a/Library/Messages/x", true, true},
        {"/Users/a/Library/Group Containers/g/x", true, false},
        {"/Volumes/d/.Trash/x", true, true},
        {"/System/Library/x", true, true},
        {"/system/x", false, false},
        {"/usr/lib/x", true, true},
        {"/usrlocal/x", false, false},
        {"/Users/a/Documents/x", false, false},
        // Linux twins of the user's caches and Trash.
        {"/home/a/.cache/thumbnails/x.png", true, false},
        {"/home/a/.local/share/Trash/files/x", true, true},
        {"/home/a/.local/share/x", false, false},
    };
    for (const Row& r : rows) {
        const QString path = QString::fromUtf8(r.path);
        SCOPED_TRACE(r.path);
        EXPECT_EQ(DuplicateGroup::isProtectedPath(path), r.exact);
        EXPECT_EQ(FuzzyDuplicateGroup::isProtectedPath(path), r.near);

        // One matching member anywhere in the list protects the group.
        const std::vector<FSNodePtr> members{file("/Users/a/x"), file(path)};
        // The row's path is second, behind an unprotected one, so looking at the first member
        // alone would not be enough.
        EXPECT_EQ(exactGroup(members).hasProtectedMember(), r.exact);
        EXPECT_EQ(FuzzyDuplicateGroup::make(newUuid(), members, FuzzyConfidence::low, 0.5, 0.5)->hasProtectedMember(),
                  r.near);
    }
}

TEST(FuzzyDuplicateGroup, EstimatedWasteUsesTruncatedAverage)
{
    const auto g = FuzzyDuplicateGroup::make(newUuid(), {file("/a", 100), file("/b", 200), file("/c", 301)},
                                             FuzzyConfidence::medium, 0.7, 0.33);
    ASSERT_TRUE(g);
    // The sizes add up to 601; a third of that is cut to 200, and two surplus copies make 400.
    EXPECT_EQ(g->estimatedWastedBytes(), 400);

    const qint64 max = std::numeric_limits<qint64>::max();
    const auto huge = FuzzyDuplicateGroup::make(newUuid(), {file("/a", max), file("/b", max), file("/c", max)},
                                                FuzzyConfidence::high, 1, 1);
    // Here the sum overflows before the average is even taken. The test fixes only the sign, not
    // the exact result.
    EXPECT_GT(huge->estimatedWastedBytes(), 0); // clamps instead of wrapping to a negative sum
}

TEST(FuzzyConfidence, RawValuesOrderKeysAndGrading)
{
    EXPECT_EQ(fuzzyConfidenceFromRaw(0), FuzzyConfidence::low);
    EXPECT_EQ(fuzzyConfidenceFromRaw(2), FuzzyConfidence::high);
    // A number outside 0 to 2 gives an empty result and is not moved to the nearest grade.
    EXPECT_FALSE(fuzzyConfidenceFromRaw(3));
    EXPECT_FALSE(fuzzyConfidenceFromRaw(-1));
    EXPECT_LT(FuzzyConfidence::low, FuzzyConfidence::medium);
    EXPECT_LT(FuzzyConfidence::medium, FuzzyConfidence::high);

    EXPECT_EQ(localizationKey(FuzzyConfidence::medium), QStringLiteral("fuzzy.confidence.medium"));
    EXPECT_EQ(colorRole(FuzzyConfidence::low), DKColorRole::muted);
    EXPECT_EQ(colorRole(FuzzyConfidence::medium), DKColorRole::warning);
    EXPECT_EQ(colorRole(FuzzyConfidence::high), DKColorRole::signal);

    struct Row {
        double sizeRatio, nameSimilarity;
        FuzzyConfidence expected;
    };
    // Both scores must reach a grade's bound, and the bound itself counts: 0.95 and 0.75 for high,
    // 0.85 and 0.6 for medium. The weaker score decides, so 0.94 with 0.99 is only medium and 0.9
    // with 0.59 is low.
    const Row rows[] = {
        {0.95, 0.75, FuzzyConfidence::high},  {0.94, 0.99, FuzzyConfidence::medium},
        {1.0, 0.74, FuzzyConfidence::medium}, {0.85, 0.6, FuzzyConfidence::medium},
        {0.84, 0.9, FuzzyConfidence::low},    {0.9, 0.59, FuzzyConfidence::low},
    };
    for (const Row& r : rows)
        EXPECT_EQ(fuzzyConfidence(r.sizeRatio, r.nameSimilarity), r.expected) << r.sizeRatio << " " << r.nameSimilarity;
}

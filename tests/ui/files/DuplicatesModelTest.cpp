/*
 * Pins the rules behind the duplicates list and its cards by calling DuplicatesModel's static
 * functions on hand-built groups, with no scan, window or file on disk. The helpers create nodes
 * and groups in memory; the tests pass them through filteredGroups and hand the result on to the
 * functions for totals, the cap, the summary and the open cards. The model is given its state on
 * each call: sets of open ids and kept URLs go in as arguments and come back as new sets. Group
 * ids are random, so expectations are written in terms of the ids of the groups just built. Checks
 * on visible text need a LanguageScope alive around them.
 */
#include "UiTestSupport.h"
#include "ui/files/DuplicatesModel.h"

#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

// Binary mebibyte, while the summary text uses decimal units: 120 * kMiB is 125829120 bytes, which
// reads as 126 MB.
constexpr qint64 kMiB = 1024 * 1024;

// A node in memory for a path that need not exist. The name is the part after the last slash, and
// `modified` counts seconds from the reference date, so in these tests only the order of the
// values matters. Left out, the node has no date at all, a case the keeper rule has to handle.
FSNodePtr file(const QString& path, qint64 size, std::optional<double> modified = std::nullopt)
{
    // Stays empty unless a time was given, so that "no date" remains distinct from a date of zero
    // seconds.
    std::optional<Date> date;
    if (modified)
        date = Date::fromSecondsSinceReference(*modified);
    return FSNode::create(QUrl::fromLocalFile(path), path.section(QLatin1Char('/'), -1), false, size, std::nullopt, date);
}

// A group of `copies` files of `size` bytes under `folder`.
DuplicateGroup group(qint64 size, int copies, const QString& folder = QStringLiteral("/home/anna/d"))
{
    // The waste follows from size and count: the size times the copies less one, so 5 MiB with
    // five copies wastes 20 MiB.
    std::vector<FSNodePtr> members;
    for (int i = 0; i < copies; ++i)
        members.push_back(file(folder + QStringLiteral("/copy%1.bin").arg(i), size));
    // The result of make is dereferenced without a check, so pass only arguments it accepts; the
    // calls here use two copies or more. Groups in the same folder share paths and digest, which
    // leaves the random id as the thing that tells them apart.
    return *DuplicateGroup::make(QUuid::createUuid(), size, std::move(members), QStringLiteral("h"));
}

// Reduces the filter result to its ids in order, so comparing lists checks both which groups pass
// and that their order is kept.
QList<QUuid> passing(const std::vector<DuplicateGroup>& groups, const DuplicatesModel::Filters& f)
{
    return DuplicatesModel::ids(DuplicatesModel::filteredGroups(groups, f));
}

} // namespace

TEST(DuplicatesModel, FiltersByWastedSpaceCopiesAndSystemPlaces)
{
    // 3 × 40 MiB wastes 80 MiB; exactly 10 MiB; one byte short of 100 MiB; a copy in a cache.
    const std::vector<DuplicateGroup> groups{group(40 * kMiB, 3), group(10 * kMiB, 2), group(104857599, 2),
                                             group(5 * kMiB, 5), group(200 * kMiB, 2, QStringLiteral("/home/anna/Library/Caches/x"))};
    // The ids are drawn at random when the groups are built, so the expected lists below have to
    // refer to them through these names.
    const QUuid g40 = groups[0].id(), g10 = groups[1].id(), gShort = groups[2].id(), g5 = groups[3].id(),
                gSys = groups[4].id();
    // The filters are filled by position: least wasted bytes, least number of copies, then whether
    // system places are shown.
    struct Case {
        const char* what;
        DuplicatesModel::Filters filters;
        QList<QUuid> expected;
    };
    // Both limits are inclusive. 100 MiB is 104857600 bytes, so the group wasting 104857599 misses
    // it by one. The cached group wastes 200 MiB and would pass that limit, but is hidden as long
    // as the third value is false; with the toggle on it still fails 500 MiB.
    const Case cases[] = {
        {"defaults: every group outside system places, in the state's order", {}, {g40, g10, gShort, g5}},
        {"10 MiB: exactly 10 MiB passes", {10 * kMiB, 2, false}, {g40, g10, gShort, g5}},
        {"100 MiB: 80 MiB and one byte short are hidden", {100 * kMiB, 2, false}, {}},
        {"three copies hides pairs", {0, 3, false}, {g40, g5}},
        {"five copies hides three and four", {0, 5, false}, {g5}},
        {"system groups with the toggle", {0, 2, true}, {g40, g10, gShort, g5, gSys}},
        {"the toggle does not bypass the other filters", {500 * kMiB, 2, true}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(passing(groups, c.filters), c.expected) << c.what;

    EXPECT_EQ(DuplicatesModel::activeFilterCount({}), 0);
    EXPECT_EQ(DuplicatesModel::activeFilterCount({0, 2, true}), 0) << "the system toggle is no filter";
    // The size limit and the copy limit each count once when they differ from the defaults.
    EXPECT_EQ(DuplicatesModel::activeFilterCount({10 * kMiB, 3, false}), 2);
}

TEST(DuplicatesModel, SummaryCountsEveryPassingGroupAndTheCapIsTold)
{
    std::vector<DuplicateGroup> groups;
    for (int i = 0; i < 120; ++i)
        groups.push_back(group(kMiB, 2));
    // Three copies of half the maximum waste the maximum less one byte. Adding the 120 MiB of the
    // pairs would overflow a qint64, so the total has to stop at the maximum instead of wrapping
    // to a negative number.
    groups.push_back(group(std::numeric_limits<qint64>::max() / 2, 3));
    const auto filtered = DuplicatesModel::filteredGroups(groups, {});
    // Only the list of cards is capped at 50; the totals below run over all 121 passing groups.
    EXPECT_EQ(DuplicatesModel::shownGroups(filtered).size(), 50u);
    EXPECT_EQ(DuplicatesModel::totalWastedBytes(filtered), std::numeric_limits<qint64>::max()) << "the sum saturates";
    groups.pop_back();
    // Filtered again because the earlier result still includes the group that was just removed.
    const auto pairs = DuplicatesModel::filteredGroups(groups, {});
    EXPECT_EQ(DuplicatesModel::totalWastedBytes(pairs), 120 * kMiB);

    LanguageScope en("en");
    EXPECT_EQ(DuplicatesModel::capText(50, 120), QStringLiteral("Showing 50 of 120 groups, largest first"));
    // With nothing cut off there is no cap to mention, so the text is empty.
    EXPECT_TRUE(DuplicatesModel::capText(50, 50).isEmpty());
    EXPECT_EQ(DuplicatesModel::summaryText(1, 0), QStringLiteral("1 group · 0 KB wasted"));
    LanguageScope de("de");
    EXPECT_EQ(DuplicatesModel::capText(50, 120), QStringLiteral("50 von 120 Gruppen gezeigt, die größten zuerst"));
    EXPECT_EQ(DuplicatesModel::summaryText(120, 125829120), QStringLiteral("120 Gruppen · 126 MB verschwendet"));
}

// The overview counts every group; where the switch hides some, the summary and the empty list
// say how many, so "0 groups" never stands beside an overview that counts two.
TEST(DuplicatesModel, GroupsHiddenBySystemFoldersAreCounted)
{
    const QString caches = QStringLiteral("/home/anna/Library/Caches/x");
    const std::vector<DuplicateGroup> groups{group(40 * kMiB, 2), group(kMiB, 2, caches), group(50 * kMiB, 3, caches)};
    // The pair in the cache wastes 1 MiB and the triple there 100 MiB. A limit of 10 MiB or of
    // three copies therefore leaves just the triple to be counted as hidden by the switch.
    const struct {
        const char* what;
        DuplicatesModel::Filters filters;
        qint64 hidden;
    } cases[] = {
        {"both system groups hidden", {}, 2},
        {"shown with the switch", {0, 2, true}, 0},
        {"only those that pass the other filters count", {10 * kMiB, 2, false}, 1},
        {"three copies", {0, 3, false}, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DuplicatesModel::hiddenSystemGroupCount(groups, c.filters), c.hidden) << c.what;

    LanguageScope en("en");
    // The third argument adds the hidden part to the summary; at zero that part is left out
    // entirely. Singular and plural are chosen separately for the shown and the hidden number, as
    // the German line shows with 0 Gruppen and 1 Gruppe.
    EXPECT_EQ(DuplicatesModel::summaryText(0, 0, 2), QStringLiteral("0 groups · 0 KB wasted · 2 groups in system or app folders hidden"));
    EXPECT_EQ(DuplicatesModel::summaryText(1, 0, 0), QStringLiteral("1 group · 0 KB wasted"));
    EXPECT_TRUE(DuplicatesModel::emptyListText(2).startsWith(QStringLiteral("All 2 matching groups have a copy in a system or app folder.")));
    EXPECT_EQ(DuplicatesModel::emptyListText(0), QStringLiteral("No duplicate groups match the chosen filters."));
    LanguageScope de("de");
    EXPECT_EQ(DuplicatesModel::summaryText(0, 0, 1), QStringLiteral("0 Gruppen · 0 KB verschwendet · 1 Gruppe in System- oder App-Ordnern ausgeblendet"));
}

TEST(DuplicatesModel, ExpandAllOpensTheShownCardsAndCollapseKeepsThePairsOpen)
{
    std::vector<DuplicateGroup> groups;
    // Even indexes give pairs and odd ones triples, 60 of each, so the default set and the 50
    // shown cards differ in both size and content.
    for (int i = 0; i < 120; ++i)
        groups.push_back(group(kMiB, i % 2 == 0 ? 2 : 3));
    const auto filtered = DuplicatesModel::filteredGroups(groups, {});
    const QSet<QUuid> defaults = DuplicatesModel::defaultExpandedIDs(filtered);
    EXPECT_EQ(defaults.size(), 60) << "pairs among all passing groups, not only the shown 50";
    // Some shown cards are triples, which the default leaves closed.
    EXPECT_FALSE(DuplicatesModel::allVisibleExpanded(filtered, defaults));

    // Opening all yields exactly the ids of the shown cards. Pairs beyond the cap drop out of the
    // set, which is why it shrinks from 60 to 50, and the second toggle brings them back by
    // returning to the defaults rather than to a remembered state.
    const QSet<QUuid> all = DuplicatesModel::toggleExpandAll(filtered, defaults);
    EXPECT_EQ(all.size(), 50);
    for (const DuplicateGroup* g : DuplicatesModel::shownGroups(filtered))
        EXPECT_TRUE(all.contains(g->id()));
    EXPECT_TRUE(DuplicatesModel::allVisibleExpanded(filtered, all));
    EXPECT_EQ(DuplicatesModel::toggleExpandAll(filtered, all), defaults);

    // Only pairs: collapsing gives the same set back, so the cards stay open.
    std::vector<DuplicateGroup> pairs{group(kMiB, 2), group(kMiB, 2)};
    const auto pf = DuplicatesModel::filteredGroups(pairs, {});
    // Starts from an empty set, so the first toggle opens both pairs.
    const QSet<QUuid> open = DuplicatesModel::toggleExpandAll(pf, {});
    EXPECT_TRUE(DuplicatesModel::allVisibleExpanded(pf, open));
    EXPECT_EQ(DuplicatesModel::toggleExpandAll(pf, open), open);
    EXPECT_TRUE(DuplicatesModel::allVisibleExpanded({}, {})) << "nothing passes: all visible count as open";
}

TEST(DuplicatesModel, ExpansionRoundTripsThroughTheNavigationContext)
{
    const std::vector<DuplicateGroup> groups{group(kMiB, 2), group(kMiB, 4), group(kMiB, 3)};
    const auto filtered = DuplicatesModel::filteredGroups(groups, {});
    // The group of four is closed by default, so finding it open after the round trip can only
    // come from the stored context.
    const QSet<QUuid> chosen{groups[1].id()};

    const QSet<QString> stored = DuplicatesModel::contextIDs(chosen);
    // Has to stop the test on failure, since the next line dereferences the first element.
    ASSERT_EQ(stored.size(), 1);
    const QString text = *stored.begin();
    // The stored form is upper case without braces, unlike QUuid's own default text, which is
    // lower case within braces.
    EXPECT_EQ(text, text.toUpper());
    EXPECT_FALSE(text.startsWith(QLatin1Char('{')));

    // The context wins, also for a larger group; texts that are no id are skipped.
    EXPECT_EQ(DuplicatesModel::restoreExpansion(stored + QSet<QString>{QStringLiteral("not-an-id"), QString()}, {}, filtered), chosen);
    // An empty context keeps what is open, and opens the default set when nothing is.
    const QSet<QUuid> open{groups[2].id()};
    // A context holding only unreadable ids counts as empty, so the cards open at the moment stay
    // open.
    EXPECT_EQ(DuplicatesModel::restoreExpansion({QStringLiteral("nope")}, open, filtered), open);
    EXPECT_EQ(DuplicatesModel::restoreExpansion({}, {}, filtered), QSet<QUuid>{groups[0].id()});

    // A filter change: closed pairs open again, open groups that still pass stay, others go.
    const auto threePlus = DuplicatesModel::filteredGroups(groups, {0, 3, false});
    EXPECT_EQ(DuplicatesModel::reconcileExpansion({groups[0].id(), groups[2].id()}, threePlus), QSet<QUuid>{groups[2].id()});
    // The extra parentheses keep the preprocessor from splitting the macro's arguments at the
    // comma inside the braces.
    EXPECT_EQ(DuplicatesModel::reconcileExpansion({groups[1].id()}, filtered), (QSet<QUuid>{groups[0].id(), groups[1].id()}));
}

TEST(DuplicatesModel, CardKeepsTheNewestCopyAndFreesWhatIsNotKept)
{
    struct Case {
        const char* what;
        std::vector<std::optional<double>> dates;
        // Index into `dates` of the member expected to be kept.
        int keeper;
    };
    const Case cases[] = {
        {"newest wins", {100, 300, 200}, 1},
        {"equal newest: the earlier member", {300, 100, 300}, 0},
        {"no dates: the first member", {std::nullopt, std::nullopt}, 0},
        {"a date beats none", {std::nullopt, 5}, 1},
    };
    for (const Case& c : cases) {
        std::vector<FSNodePtr> members;
        for (size_t i = 0; i < c.dates.size(); ++i)
            members.push_back(file(QStringLiteral("/d/f%1").arg(i), 10, c.dates[i]));
        // The members are copied into the group, not moved, because the expected URL is read from
        // the same vector afterwards.
        const auto g = *DuplicateGroup::make(QUuid::createUuid(), 10, members, QStringLiteral("h"));
        EXPECT_EQ(DuplicatesModel::initialKeptURLs(g), QSet<QUrl>{members[size_t(c.keeper)]->url()}) << c.what;
    }

    // Sizes differ from the group's: the card counts each copy's own size.
    const std::vector<FSNodePtr> m{file(QStringLiteral("/d/a"), 100, 3), file(QStringLiteral("/d/b"), 120, 1),
                                   file(QStringLiteral("/d/c"), 140, 2)};
    const auto g = *DuplicateGroup::make(QUuid::createUuid(), 100, m, QStringLiteral("h"));
    QSet<QUrl> kept = DuplicatesModel::initialKeptURLs(g);
    // The copy dated 3 is kept, so 120 + 140 = 260 bytes can go. The group's own figure rests on
    // its nominal size, 100 bytes for each of two spare copies, and comes to 200.
    EXPECT_EQ(DuplicatesModel::reclaimableBytes(DuplicatesModel::removableMembers(g, kept)), 260);
    EXPECT_NE(DuplicatesModel::reclaimableBytes(DuplicatesModel::removableMembers(g, kept)), g.wastedBytes());

    EXPECT_EQ(DuplicatesModel::toggleKeep(g, kept, m[0]->url()), kept) << "the last kept copy stays";
    // A URL that is not a member changes nothing, so the kept set cannot pick up a path from
    // outside the group.
    EXPECT_EQ(DuplicatesModel::toggleKeep(g, kept, QUrl::fromLocalFile(QStringLiteral("/elsewhere"))), kept);
    // Keeping the second copy as well leaves only the 140-byte one to remove.
    kept = DuplicatesModel::toggleKeep(g, kept, m[1]->url());
    EXPECT_EQ(kept.size(), 2);
    const auto removable = DuplicatesModel::removableMembers(g, kept);
    EXPECT_EQ(DuplicatesModel::reclaimableBytes(removable), 140);
    const auto items = DuplicatesModel::cleanupItems(g, removable);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].url, m[2]->url());
    EXPECT_EQ(items[0].purpose, PathGuard::Purpose::general);
    // The request names the copies that stay, with the group's digest.
    ASSERT_TRUE(items[0].keep);
    ASSERT_EQ(items[0].keep->copies.size(), 2u);
    EXPECT_EQ(items[0].keep->copies[0].url, m[0]->url());
    EXPECT_EQ(items[0].keep->copies[1].url, m[1]->url());
    EXPECT_EQ(items[0].keep->copies[0].contentDigest, QStringLiteral("h"));
    kept = DuplicatesModel::toggleKeep(g, kept, m[0]->url());
    EXPECT_EQ(kept, QSet<QUrl>{m[1]->url()}) << "a second kept copy can be released";
    // The inner call keeps the first copy again and the outer one adds the third, so nothing is
    // left over and no request is built.
    kept = DuplicatesModel::toggleKeep(g, DuplicatesModel::toggleKeep(g, kept, m[0]->url()), m[2]->url());
    EXPECT_TRUE(DuplicatesModel::cleanupItems(g, DuplicatesModel::removableMembers(g, kept)).empty()) << "all kept: nothing to move";
    EXPECT_EQ(DuplicatesModel::cleanupDisplayName(g), QStringLiteral("a"));
}

TEST(DuplicatesModel, NearDuplicateFiguresAndTheTriggerStates)
{
    // The percentage is cut, not rounded, so that 100 is shown only for a full match. NaN becomes
    // 0.
    EXPECT_EQ(DuplicatesModel::similarityPercent(0.999), 99);
    EXPECT_EQ(DuplicatesModel::similarityPercent(1.0), 100);
    EXPECT_EQ(DuplicatesModel::similarityPercent(std::nan("")), 0);
    // The estimate is the average size times the files less one: 400 / 2 * 1 = 200. For 10, 10 and
    // 11 bytes it is 31 * 2 / 3, cut to 20, and a single file saves nothing.
    EXPECT_EQ(DuplicatesModel::savingEstimate({file(QStringLiteral("/a"), 100), file(QStringLiteral("/b"), 300)}), 200);
    EXPECT_EQ(DuplicatesModel::savingEstimate({file(QStringLiteral("/a"), 10), file(QStringLiteral("/b"), 10), file(QStringLiteral("/c"), 11)}), 20);
    EXPECT_EQ(DuplicatesModel::savingEstimate({file(QStringLiteral("/a"), 10)}), 0);

    const auto protectedGroup = *FuzzyDuplicateGroup::make(QUuid::createUuid(), {file(QStringLiteral("/usr/a"), 1), file(QStringLiteral("/usr/b"), 1)},
                                                            FuzzyConfidence::high, 0.9, 1);
    const auto plain = *FuzzyDuplicateGroup::make(QUuid::createUuid(), {file(QStringLiteral("/h/a (1).txt"), 10), file(QStringLiteral("/h/a.txt"), 10), file(QStringLiteral("/h/a 2.txt"), 11)},
                                                  FuzzyConfidence::medium, 0.875, 0.9);
    // The group under /usr is left out although its scores are higher than those of the other one.
    const auto visible = DuplicatesModel::visibleFuzzyGroups({protectedGroup, plain});
    ASSERT_EQ(visible.size(), 1u);
    EXPECT_EQ(visible[0]->id(), plain.id());
    {
        LanguageScope en("en");
        // The 87 comes from 0.875, the lower of the group's two scores, cut to a whole percent.
        EXPECT_EQ(DuplicatesModel::fuzzyMetaText(plain), QStringLiteral("3 files · 87 % similar · saves about 20 bytes"));
    }

    using S = DuplicatesModel::FuzzyTriggerState;
    // Existing results win over a running search and, in the last check, over the restored state.
    // Without results, the second flag has to report candidates before a search can be offered or
    // shown as running.
    EXPECT_EQ(DuplicatesModel::fuzzyTriggerState(true, false, true), S::results);
    EXPECT_EQ(DuplicatesModel::fuzzyTriggerState(false, false, true), S::nothing) << "no candidates: nothing, even while a flag says running";
    EXPECT_EQ(DuplicatesModel::fuzzyTriggerState(false, true, false), S::offer);
    EXPECT_EQ(DuplicatesModel::fuzzyTriggerState(false, true, true), S::searching);
    EXPECT_EQ(DuplicatesModel::fuzzyTriggerState(false, false, false, true), S::afterNextScan) << "restored results hold no candidates";
    EXPECT_EQ(DuplicatesModel::fuzzyTriggerState(true, false, false, true), S::results);
}

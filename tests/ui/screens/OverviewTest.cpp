/*
 * Checks the rules that turn results into the overview's cards, its top recommendation and its
 * change text, and those that give explanations their badges. No scan runs; the inputs are made by
 * hand. Most tests call one model function with plain values, while the card test fills an
 * AppState step by step and makes the overview anew after each step, since an overview already
 * made is a snapshot. Cards are addressed by position: 0 is the largest source, 3 the duplicates,
 * 5 the projects.
 */
#include "UiTestSupport.h"
#include "history/GrowthAnalysis.h"
#include "l10n/L10n.h"
#include "state/AppStateTestSupport.h"
#include "ui/design/UiText.h"
#include "ui/shared/ExplainModel.h"
#include "ui/overview/OverviewModel.h"
#include "ui/shared/RecommendationOrdering.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

// The single category holds the whole size, so the source's total is the size passed in. The id
// doubles as display name, which lets a test recognise the source on a card.
StorageSource sourceOf(const QString& id, qint64 size)
{
    StorageSource s;
    s.id = id;
    s.displayName = id;
    s.categories.push_back(SourceCategory::restored(id + QStringLiteral(".c"), id, size, std::nullopt, RiskLevel::low,
                                                    TrustLevel::verified, BenefitLevel::high));
    return s;
}

// A recommendation named by its object, with tags, a benefit, a priority and the object's risk.
Recommendation rec(const QString& name, std::vector<QString> tags, double benefit,
                   RecommendationPriority priority = RecommendationPriority::high, RiskLevel risk = RiskLevel::low)
{
    KnowledgeObject o;
    o.id = name;
    o.displayName = name;
    o.tags = std::move(tags);
    o.riskLevel = risk;
    // The same size for each recommendation, so differences in order come from tags, benefit and
    // place in the list.
    const StorageSource s = sourceOf(name, 1000);
    Recommendation r(QUuid::createUuid(), s, s.categories[0], o);
    // Benefit and priority are set after construction, so the tests decide them whatever the
    // constructor worked out.
    r.setBenefitScore(benefit);
    r.setPriority(priority);
    return r;
}

// Keeps the order of the list, so comparing the names compares the sorting.
QStringList names(const std::vector<Recommendation>& list)
{
    QStringList out;
    for (const auto& r : list)
        out << r.knowledgeObject().displayName;
    return out;
}

} // namespace

// The percentage is cut, not rounded, and is not what decides the warning: 900 and 901 of 1000
// both read 90, but only 901 is critical, because the exact share is compared with 0.9.
TEST(OverviewModel, StorageCardFromCapacityAndFreeSpace)
{
    struct Case {
        qint64 capacity, available;
        bool shown;
        qint64 used, percent;
        bool critical;
    };
    // In the last row capacity minus free space would overflow qint64. The negative free space has
    // to be treated as 0 before subtracting, which leaves the whole capacity used.
    const Case cases[] = {
        {0, 10, false, 0, 0, false},              // no capacity: no card
        {1000, 2000, true, 0, 0, false},          // more free than capacity: nothing used
        {1000, 100, true, 900, 90, false},        // exactly 0.9 is not yet critical
        {1000, 99, true, 901, 90, true},          // just above
        {1000, 1, true, 999, 99, true},           // 99.9 % reads 99
        {1000, 0, true, 1000, 100, true},         // full
        {std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min(), true, std::numeric_limits<qint64>::max(), 100, true},
    };
    for (const Case& c : cases) {
        const auto card = OverviewModel::storageCard(c.capacity, c.available);
        // Ends the test on a mismatch, since the later checks dereference the card. Where no card
        // is expected the loop moves on.
        ASSERT_EQ(card.has_value(), c.shown) << c.capacity << "/" << c.available;
        if (!card)
            continue;
        EXPECT_EQ(card->usedBytes, c.used) << c.capacity << "/" << c.available;
        EXPECT_EQ(card->usedPercent, c.percent) << c.capacity << "/" << c.available;
        EXPECT_EQ(card->isCritical, c.critical) << c.capacity << "/" << c.available;
        // The fraction must stay within 0 and 1 even in the rows where free space exceeds the
        // capacity or is negative.
        EXPECT_GE(card->usedFraction, 0.0);
        EXPECT_LE(card->usedFraction, 1.0);
    }
}

TEST(OverviewModel, CardsReadDashBeforeAnyResultAndNoKnownSourceWithoutSources)
{
    LanguageScope de("de");
    StateFixture f;
    AppState& s = f.make();
    // A fresh state has no result, so each of the six cards shows a dash for "not known" instead
    // of a number.
    auto d = OverviewModel::make(s);
    ASSERT_EQ(d.cards.size(), 6u);
    for (const auto& card : d.cards)
        EXPECT_EQ(card.value, QStringLiteral("—")) << card.labelKey.toStdString();

    // Category results but no sources (a folder outside the home): the largest source says in
    // words that there is none known there, never a bare "0"; counts are numbers.
    FileCategoryResult videos;
    // One category result is enough for the state to count as scanned: from here on the cards show
    // words and numbers in place of dashes.
    videos.id = FileCategory::video;
    videos.totalSize = 10;
    s.setCategoryResults({videos});
    d = OverviewModel::make(s);
    EXPECT_EQ(d.cards[0].value, QStringLiteral("Keine"));
    EXPECT_EQ(d.cards[0].detail, QStringLiteral("Keine bekannte Quelle in diesem Ordner"));
    EXPECT_EQ(d.cards[1].value, QStringLiteral("0"));
    {
        // English holds only inside this block. German has to be back afterwards, as the last
        // check of the test expects a German text.
        LanguageScope en("en");
        const auto english = OverviewModel::make(s);
        EXPECT_EQ(english.cards[0].value, QStringLiteral("None"));
        EXPECT_EQ(english.cards[0].detail, QStringLiteral("No known source in this folder"));
    }

    // Equal sizes: the first source is named; projects of size 0 still show their (zero) size.
    s.setStorageSources({sourceOf(QStringLiteral("first"), 500), sourceOf(QStringLiteral("second"), 500)});
    // Only the path is set and the size stays 0. The card must count the project all the same:
    // value 1, with the text for 0 bytes as its detail.
    ProjectFind empty;
    empty.targetURL = QUrl::fromLocalFile(QStringLiteral("/p/node_modules"));
    s.setProjectFinds({empty});
    d = OverviewModel::make(s);
    EXPECT_EQ(d.cards[0].value, QStringLiteral("first"));
    EXPECT_EQ(d.cards[5].value, QStringLiteral("1"));
    ASSERT_TRUE(d.cards[5].detail);
    EXPECT_EQ(*d.cards[5].detail, UiText::bytes(0));
    // The first card leads to the storage hub as a whole, the duplicates card to one particular
    // section.
    EXPECT_EQ(d.cards[0].target, (NavigationTarget{HubID::storage, std::nullopt, std::nullopt}));
    EXPECT_EQ(d.cards[3].target, NavigationTarget::fromSection(AppSection::duplicates));

    // Duplicates not looked for in this scan read as such, not as none found.
    EXPECT_EQ(d.cards[3].value, QStringLiteral("0"));
    // Only the status changes here, not the duplicates themselves, so the step from 0 to a dash
    // comes from the status alone.
    s.setDuplicatesStatus(SourceStatus::notChecked(QStringLiteral("source.reason.notCheckedInThisScan"), QStringLiteral("/b")));
    d = OverviewModel::make(s);
    EXPECT_EQ(d.cards[3].value, QStringLiteral("—"));
    EXPECT_EQ(d.cards[3].detail, std::optional<QString>(QStringLiteral("In dieser Analyse nicht geprüft")));
}

// For the developer the three tagged entries come first with 0.4, 0.4 and 0.1, so dev-low stands
// ahead of plain-high with its 0.9. The untagged follow with 0.9, 0.5 and 0.5, then the NaN. Both
// pairs of equal benefit keep their order from the list; Dev-case counts as untagged because of
// its capital letter.
TEST(RecommendationOrdering, MatchingTagsFirstThenHigherBenefitStableAndNaNLast)
{
    // The developer profile prefers "development"; tags compare case-sensitively.
    std::vector<Recommendation> list{rec(QStringLiteral("plain-high"), {}, 0.9),
                                     rec(QStringLiteral("dev-low"), {QStringLiteral("development")}, 0.1),
                                     rec(QStringLiteral("nan"), {}, std::nan("")),
                                     rec(QStringLiteral("Dev-case"), {QStringLiteral("Development")}, 0.5),
                                     rec(QStringLiteral("dev-tie-a"), {QStringLiteral("development")}, 0.4),
                                     rec(QStringLiteral("dev-tie-b"), {QStringLiteral("development")}, 0.4),
                                     rec(QStringLiteral("plain-mid"), {}, 0.5)};
    // Sorting works on a copy, so the second profile starts from the same unsorted list.
    auto sorted = list;
    sortRecommendationsByProfile(sorted, UserProfileID::developer, {UserProfileID::developer});
    EXPECT_EQ(names(sorted), (QStringList{QStringLiteral("dev-tie-a"), QStringLiteral("dev-tie-b"), QStringLiteral("dev-low"),
                                          QStringLiteral("plain-high"), QStringLiteral("Dev-case"), QStringLiteral("plain-mid"),
                                          QStringLiteral("nan")}));
    // The standard profile has no preferred tags: benefit alone.
    sorted = list;
    sortRecommendationsByProfile(sorted, UserProfileID::standard, {});
    EXPECT_EQ(names(sorted).first(), QStringLiteral("plain-high"));
    EXPECT_EQ(names(sorted).last(), QStringLiteral("nan"));
    // Sorting needs a comparison that never puts an element before itself. This is checked on the
    // NaN entry, because a special rule for NaN could easily break it.
    EXPECT_FALSE(recommendationPrecedesForProfile(list[2], list[2], UserProfileID::standard, {}));
}

// Only entries with high priority and low risk can win, which rules out the first two despite
// their benefit of 0.9. That leaves plain with 0.8 and dev with 0.2, and the profile decides
// between them.
TEST(OverviewModel, TopRecommendationIsTheFirstHighPriorityLowRiskOneInProfileOrderOnlyWithATagFocus)
{
    const std::vector<Recommendation> list{
        rec(QStringLiteral("risky"), {QStringLiteral("development")}, 0.9, RecommendationPriority::high, RiskLevel::medium),
        rec(QStringLiteral("medium-priority"), {QStringLiteral("development")}, 0.9, RecommendationPriority::medium),
        rec(QStringLiteral("plain"), {}, 0.8), rec(QStringLiteral("dev"), {QStringLiteral("development")}, 0.2)};
    auto top = OverviewModel::topRecommendation(list, UserProfilePreferences::defaultProfile());
    ASSERT_TRUE(top);
    EXPECT_EQ(top->knowledgeObject().displayName, QStringLiteral("plain")); // stored order, no sorting
    // A custom profile built on the standard one brings no preferred tags, so the choice is the
    // same as with the default profile.
    top = OverviewModel::topRecommendation(
        list, UserProfilePreferences::make(1, UserProfileID::custom, {UserProfileID::standard}, {}));
    EXPECT_EQ(top->knowledgeObject().displayName, QStringLiteral("plain"));
    // The developer's tag outweighs the benefit: dev wins with 0.2 over plain with 0.8.
    top = OverviewModel::topRecommendation(list, UserProfilePreferences::make(1, UserProfileID::developer, {}, {}));
    EXPECT_EQ(top->knowledgeObject().displayName, QStringLiteral("dev"));
    // The first entry fails on risk and the second on priority, so the result is empty rather than
    // a second-best choice.
    EXPECT_FALSE(OverviewModel::topRecommendation({list[0], list[1]}, UserProfilePreferences::defaultProfile()));
}

TEST(OverviewModel, NotableChangeSkipsStableRecordsAndFavouritesResolveTheirTargets)
{
    // The record is marked stable by its rule id. It stands ahead of the shrunk one in the second
    // summary, so simply taking the first record would fail.
    GrowthRecord stable;
    stable.ruleID = GrowthAnalysis::ruleStable.toString();
    stable.deltaBytes = 0;
    GrowthRecord shrank;
    shrank.ruleID = QStringLiteral("shrank");
    shrank.deltaBytes = -4000;
    ScanChangeSummary summary;
    summary.records = {stable};
    EXPECT_FALSE(OverviewModel::notableChange(summary));
    summary.records = {stable, shrank};
    ASSERT_TRUE(OverviewModel::notableChange(summary));
    EXPECT_EQ(OverviewModel::notableChange(summary)->deltaBytes, -4000);
    // The amount carries the byte formatter's own sign: its minus on a loss, nothing added on a
    // gain; the largest loss there is reads as a loss too.
    const struct {
        // Units go in steps of 1000, so 4000 bytes read 4.00 KB, and the locale sets the decimal
        // sign. The smallest qint64, about -9.22 times 10 to the 18th, has no positive
        // counterpart: flipping its sign before formatting would overflow.
        qint64 delta;
        const char* language;
        const char* text;
    } amounts[] = {
        {-4000, "en_US", "-4.00 KB"},
        {4000, "en_US", "4.00 KB"},
        {1'234'000'000, "en_US", "1.23 GB"},
        {-1'234'000'000, "de_DE", "-1,23 GB"},
        {std::numeric_limits<qint64>::min(), "en_US", "-9.22 EB"},
    };
    for (const auto& a : amounts)
        EXPECT_EQ(OverviewModel::changeText(a.delta, QLocale(QString::fromLatin1(a.language))), QString::fromUtf8(a.text))
            << a.delta << " " << a.language;

    // A favourite keeps its section as a raw string. A known one resolves to the same target as
    // the section itself; an unknown one gives no target instead of falling back to some default.
    EXPECT_EQ(OverviewModel::favoriteTarget(FavoriteTarget::section(rawValue(AppSection::downloads))),
              NavigationTarget::fromSection(AppSection::downloads));
    EXPECT_FALSE(OverviewModel::favoriteTarget(FavoriteTarget::section(QStringLiteral("noSuchSection"))));
}

TEST(ExplainModel, BadgeTablesAndHeaderTint)
{
    using R = DKColorRole;
    EXPECT_EQ(ExplainModel::riskBadge(RiskLevel::low).tint, R::success);
    EXPECT_EQ(ExplainModel::riskBadge(RiskLevel::high).tint, R::danger);
    // The medium level has no symbol, so code that draws the badge must cope with an unset one.
    EXPECT_FALSE(ExplainModel::riskBadge(RiskLevel::medium).symbol);
    // The first two kinds share the success tint, so the symbol is what tells them apart.
    const std::tuple<KnowledgeRecoverability, const char*, R> recoverability[] = {
        {KnowledgeRecoverability::regenerates, "arrow.clockwise", R::success},
        {KnowledgeRecoverability::redownloadable, "arrow.down.circle", R::success},
        {KnowledgeRecoverability::restorable, "clock.arrow.circlepath", R::signal},
        {KnowledgeRecoverability::userOwned, "person.fill", R::warning},
        {KnowledgeRecoverability::unknown, "questionmark.circle", R::muted}};
    for (const auto& [value, symbol, tint] : recoverability) {
        const auto badge = ExplainModel::recoverabilityBadge(value);
        EXPECT_EQ(badge.symbol, QString::fromLatin1(symbol));
        EXPECT_EQ(badge.tint, tint) << symbol;
    }
    EXPECT_EQ(ExplainModel::confidenceBadge(KnowledgeConfidence::heuristic).tint, R::warning);
    EXPECT_EQ(ExplainModel::confidenceBadge(KnowledgeConfidence::strong).tint, R::signal);
    // Only the fallback flag changes between the two checks, so the switch from muted to accent
    // depends on it alone.
    ExplainPresentation p;
    p.isFallback = true;
    EXPECT_EQ(ExplainModel::headerTint(p), R::muted);
    p.isFallback = false;
    EXPECT_EQ(ExplainModel::headerTint(p), R::accent);
}

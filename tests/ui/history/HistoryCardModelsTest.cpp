/*
 * Checks how the history cards turn records, forecasts, hotspots and insights into texts, signs
 * and colour roles. Most tests call a card's model directly with hand-made values and need no
 * widget; the copy button is pressed in a real view because its timing matters. Expected sizes
 * come from the same byte formatter the application uses, so the tests are about signs, wording
 * and composition, not about units. Language scopes are opened before texts are compared, as the
 * wording depends on them.
 */
#include "UiTestSupport.h"
#include "l10n/L10n.h"
#include "ui/history/ChangeSummaryModel.h"
#include "ui/history/ForecastCardModel.h"
#include "ui/shared/HistoryText.h"
#include "ui/history/HotspotListModel.h"
#include "ui/history/PersonalInsightsModel.h"
#include "ui/history/StoryCardModel.h"
#include "ui/history/TopMoversModel.h"
#include "ui/history/TopMoversView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

using namespace drovenkel;
using namespace drovenkel::testing;
using R = DKColorRole;

namespace {

// The typographic minus U+2212, not the hyphen of the keyboard; a text signed with a hyphen would
// not compare equal.
const QString kMinus = QStringLiteral("\u2212");

// QLocale() reads the default locale at the moment of the call, so expected texts have to be built
// inside the language scope they are meant for.
QString bytes(qint64 n)
{
    return L10n::byteCount(n, QLocale());
}

// The delta follows from the two sizes, 1000 to 700 giving -300, but the rule is taken as given:
// the caller has to pick one that suits the numbers. The name doubles as the object's ID, while
// each record gets a fresh ID of its own.
GrowthRecord record(const QString& name, const char* rule, qint64 start, qint64 end)
{
    GrowthRecord r;
    r.id = QUuid::createUuid();
    r.objectID = name;
    r.objectDisplayName = name;
    r.ruleID = QString::fromLatin1(rule);
    r.bytesStart = start;
    r.bytesEnd = end;
    r.deltaBytes = end - start;
    return r;
}

// Each insight is about the same object, Xcode, so the tests can look for that name in the detail
// text. A delta left out is not the same as a delta of 0; both cases are used below.
Insight insight(const char* rule, InsightSeverity severity, qint64 bytes, std::optional<qint64> delta = std::nullopt,
                KnowledgeConfidence confidence = KnowledgeConfidence::strong)
{
    Insight i;
    i.id = QUuid::createUuid();
    i.ruleID = QString::fromLatin1(rule);
    i.severity = severity;
    i.objectDisplayName = QStringLiteral("Xcode");
    i.bytes = bytes;
    i.deltaBytes = delta;
    i.confidence = confidence;
    return i;
}

} // namespace

// A change is signed by what it stands for and shows its magnitude; the smallest 64-bit value
// does not overflow into a negative magnitude, and a growth from nothing has no percentage.
TEST(HistoryText, SignsMagnitudesAndRelativeChanges)
{
    LanguageScope en("en");
    // Zero takes the plus sign, so a text without any sign never stands for "no change".
    EXPECT_EQ(HistoryText::signedBytes(0), QStringLiteral("+") + bytes(0));
    EXPECT_EQ(HistoryText::signedBytes(-300'000'000), kMinus + bytes(300'000'000));
    // The smallest value is -2^63, but the largest is 2^63 - 1, so plain negation would overflow.
    // The magnitude is capped at the largest value instead, one byte less than the exact one.
    const qint64 smallest = std::numeric_limits<qint64>::min();
    EXPECT_EQ(HistoryText::saturatingMagnitude(smallest), std::numeric_limits<qint64>::max());
    EXPECT_EQ(HistoryText::signedBytes(smallest), kMinus + bytes(std::numeric_limits<qint64>::max()));

    // The sign belongs to the rounded percentage, not to the fraction: -0.001 is -0.1 %, rounds to
    // 0 and reads "+0 %". For halves, 12.5 goes down to 12 and 37.5 up to 38. Infinity and NaN
    // have no percentage and become a dash.
    const struct {
        double fraction;
        const char* text;
    } cases[] = {
        {1.0, "+100 %"}, {0.034, "+3 %"}, {0.5, "+50 %"}, {-0.03, "\u22123 %"}, {-0.001, "+0 %"}, {0, "+0 %"},
        // Halves go to the even neighbour.
        {0.125, "+12 %"}, {0.375, "+38 %"}, {0.025, "+2 %"}, {0.005, "+0 %"}, {-0.125, "\u221212 %"},
        {std::numeric_limits<double>::infinity(), "\u2014"}, {std::nan(""), "\u2014"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HistoryText::relativeChange(c.fraction), QString::fromUtf8(c.text)) << c.fraction;
}

TEST(ForecastCard, DailyChangePeriodFitAndReasons)
{
    LanguageScope de("de");
    // No change is signed and coloured as a warning, not as a success; that colour is for a
    // shrinking store, as the next case shows.
    const auto zero = ForecastCardModel::dailyChange(0);
    EXPECT_TRUE(zero.text.startsWith(QLatin1Char('+')));
    EXPECT_EQ(zero.role, R::warning);
    const auto shrink = ForecastCardModel::dailyChange(-2'000'000);
    EXPECT_EQ(shrink.text, kMinus + bytes(2'000'000) + QStringLiteral(" / Tag"));
    EXPECT_EQ(shrink.role, R::success);
    EXPECT_TRUE(ForecastCardModel::dailyChange(std::numeric_limits<qint64>::min()).text.startsWith(kMinus));

    // Whole days are counted by cutting off, not rounding: 13.9 days are 13 and an hour is 0. An
    // end before the start gives 0, not -5.
    const Date from(1000);
    EXPECT_EQ(ForecastCardModel::periodDays(from, from.addingSeconds(13.9 * 86400)), 13);
    EXPECT_EQ(ForecastCardModel::periodDays(from, from.addingSeconds(3600)), 0);
    EXPECT_EQ(ForecastCardModel::periodDays(from, from.addingSeconds(-5 * 86400)), 0) << "dates in the wrong order";

    // Too few distinct days reads as too few measurements, with its own numbers.
    EXPECT_EQ(ForecastCardModel::reasonText(ForecastUnavailableReason::tooFewDistinctDays(2, 3)),
              ForecastCardModel::reasonText(ForecastUnavailableReason::tooFewSnapshots(2, 3)));
    // 13.9 is cut to 13 here as well. Rounded, the sentence would say 14 of 14 and contradict its
    // own reason.
    EXPECT_TRUE(ForecastCardModel::reasonText(ForecastUnavailableReason::periodTooShort(13.9, 14)).contains(QStringLiteral("13 von 14")));
    // The score itself stays out of the text: written as a decimal, 0.31 would bring a 0 into it.
    EXPECT_FALSE(ForecastCardModel::reasonText(ForecastUnavailableReason::lowQuality(0.31)).contains(QStringLiteral("0")));
}

// R² has two decimals and a point in every language; the card shows it so under "R²".
TEST(ForecastCard, FitKeepsItsPointInEveryLanguage)
{
    // German would write a comma, so the "de" round is the one that catches a localised number.
    // Values are rounded to two places, 0.456 to 0.46; a negative fit carries a plain hyphen here,
    // unlike the typographic minus of the byte amounts, and a value that is not finite becomes a
    // dash.
    const std::pair<double, const char*> cases[] = {{0.8, "0.80"}, {0.91, "0.91"}, {1.0, "1.00"}, {0.0, "0.00"},
                                                    {0.456, "0.46"}, {-0.5, "-0.50"}, {std::nan(""), "\u2014"},
                                                    {std::numeric_limits<double>::infinity(), "\u2014"}};
    for (const char* language : {"de", "en"}) {
        LanguageScope scope(language);
        for (const auto& [rSquared, text] : cases)
            EXPECT_EQ(ForecastCardModel::rSquaredText(rSquared), QString::fromUtf8(text)) << language << ' ' << rSquared;
        // The whole card is built too, so that its fit field is known to use the same text as the
        // helper.
        StorageForecast f;
        f.rSquared = 0.8;
        EXPECT_EQ(ForecastCardModel::card(f).fit, QStringLiteral("0.80")) << language;
    }
}

TEST(ForecastCard, RangeOnlyWithoutPredictionAndHintOnlyForLowConfidence)
{
    LanguageScope en("en");
    // No predicted size is set, so the card puts a sentence in place of the value and labels it as
    // a range.
    StorageForecast f;
    f.lowerBound = 10'000'000'000;
    f.upperBound = 12'000'000'000;
    f.basedOnSnapshots = 6;
    f.confidence = ForecastConfidence::medium;
    auto c = ForecastCardModel::card(f);
    EXPECT_EQ(c.value.text, QStringLiteral("Only a range is possible"));
    EXPECT_EQ(c.value.role, R::warning);
    EXPECT_EQ(c.valueCaption, QStringLiteral("Range"));
    EXPECT_EQ(c.lowerBound, bytes(10'000'000'000));
    EXPECT_FALSE(c.showsLowConfidenceHint);
    EXPECT_EQ(c.confidence.role, R::warning);

    // The same forecast, now with a prediction: the size takes the place of the sentence although
    // both bounds are still set. A card is a snapshot, so it has to be built again after the
    // change.
    f.predictedBytes = 11'000'000'000;
    f.confidence = ForecastConfidence::low;
    // Exactly one day, to get the singular "1 day".
    f.toDate = f.fromDate.addingSeconds(86400);
    c = ForecastCardModel::card(f);
    EXPECT_EQ(c.value.text, bytes(11'000'000'000));
    EXPECT_EQ(c.period, QStringLiteral("1 day"));
    EXPECT_TRUE(c.showsLowConfidenceHint);
    // Low confidence is muted while medium is a warning; the hint, not a stronger colour, points
    // out the low one.
    EXPECT_EQ(c.confidence.role, R::muted);
}

TEST(HotspotList, RowsDividersAndTexts)
{
    LanguageScope en("en");
    StorageHotspot h;
    h.objectDisplayName = QStringLiteral("Docker");
    h.bytesAdded = 2'000'000'000;
    h.dailyRateBytes = 1'000'000'000;
    h.relativeGrowth = 0.5;
    h.recoverability = KnowledgeRecoverability::restorable;
    // A single row is also the last one, and the last row has no divider below it.
    auto rows = HotspotListModel::rows({h});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FALSE(rows[0].dividerBelow);
    EXPECT_EQ(rows[0].added, QStringLiteral("+") + bytes(2'000'000'000));
    EXPECT_EQ(rows[0].relativeGrowth, QStringLiteral("+50 %"));
    EXPECT_EQ(rows[0].rate, bytes(1'000'000'000) + QStringLiteral(" per day"));
    EXPECT_EQ(rows[0].dotRole, R::warning);

    // The dot follows recoverability: restorable gave a warning above, unknown is treated as
    // danger.
    h.recoverability = KnowledgeRecoverability::unknown;
    h.relativeGrowth = std::numeric_limits<double>::infinity(); // grew from nothing
    // Three equal hotspots stay three rows, with dividers between them and none at the end.
    rows = HotspotListModel::rows({h, h, h});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[0].dividerBelow);
    EXPECT_TRUE(rows[1].dividerBelow);
    EXPECT_FALSE(rows[2].dividerBelow);
    EXPECT_EQ(rows[2].dotRole, R::danger);
    EXPECT_EQ(rows[2].relativeGrowth, QStringLiteral("\u2014"));
    EXPECT_EQ(HotspotListModel::subtitle(1), QStringLiteral("1 item is growing fast"));
    EXPECT_EQ(HotspotListModel::subtitle(3), QStringLiteral("3 items are growing fast"));
}

TEST(StoryCard, FirstFiveRulesColoursBadgesAndDetails)
{
    LanguageScope en("en");
    // Sizes run from 1000 to 7000 in the given order. The fifth row showing 5000 proves that the
    // first five are kept, not the five largest, which would be 3000 to 7000.
    std::vector<Insight> seven;
    for (int i = 0; i < 7; ++i)
        seven.push_back(insight("dominant", InsightSeverity::info, 1000 * (i + 1)));
    const auto rows = StoryCardModel::rows(seven);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[4].detail, QStringLiteral("Xcode \u00B7 ") + bytes(5000));

    // The form with name and size, which the details fall back to: for "grew" without a delta, and
    // for "needsAttention" with a delta of 0. With a real delta, "grew" shows the change and
    // leaves the size out.
    const QString sizeForm = QStringLiteral("Xcode \u00B7 ") + bytes(1000);
    EXPECT_EQ(StoryCardModel::row(insight("grew", InsightSeverity::notice, 1000, 600'000'000)).detail,
              QStringLiteral("Xcode +") + bytes(600'000'000));
    EXPECT_EQ(StoryCardModel::row(insight("grew", InsightSeverity::notice, 1000)).detail, sizeForm);
    EXPECT_EQ(StoryCardModel::row(insight("needsAttention", InsightSeverity::attention, 1000, 0)).detail, sizeForm);
    // Severity comes before the rule: the success colour of "stableExpected" holds at info level,
    // but at notice level it turns into a warning. Other rules are muted at info level, as
    // "dominant" shows.
    EXPECT_EQ(StoryCardModel::row(insight("stableExpected", InsightSeverity::info, 1000)).role, R::success);
    EXPECT_EQ(StoryCardModel::row(insight("stableExpected", InsightSeverity::notice, 1000)).role, R::warning);
    EXPECT_EQ(StoryCardModel::row(insight("dominant", InsightSeverity::info, 1000)).role, R::muted);
    EXPECT_EQ(StoryCardModel::row(insight("dominant", InsightSeverity::attention, 1000)).role, R::danger);

    // The badge marks a heuristic finding; a strong one goes without.
    EXPECT_FALSE(StoryCardModel::row(insight("dominant", InsightSeverity::info, 1, {}, KnowledgeConfidence::strong)).badge);
    EXPECT_TRUE(StoryCardModel::row(insight("dominant", InsightSeverity::info, 1, {}, KnowledgeConfidence::heuristic)).badge);

    // A change of coverage concerns the scan and not one object, so the name set by the helper
    // must not appear in the detail.
    const auto coverage = StoryCardModel::row(insight("coverageChanged", InsightSeverity::notice, 0));
    EXPECT_EQ(coverage.symbol, QStringLiteral("arrow.triangle.2.circlepath"));
    EXPECT_FALSE(coverage.detail.contains(QStringLiteral("Xcode")));
    // A rule the card does not know still gets a row, with its identifier as the title and a
    // neutral symbol, so that a new rule does not vanish from the card.
    const auto unknown = StoryCardModel::row(insight("someFutureRule", InsightSeverity::notice, 1000));
    EXPECT_EQ(unknown.title, QStringLiteral("someFutureRule"));
    EXPECT_EQ(unknown.symbol, QStringLiteral("info.circle"));
    EXPECT_EQ(unknown.detail, sizeForm);
    EXPECT_EQ(unknown.accessibleLabel, QStringLiteral("someFutureRule: ") + sizeForm);
}

TEST(TopMovers, CopyTextAndSections)
{
    LanguageScope en("en");
    ScanChangeSummary s;
    // Seven lines are expected: title, ruler, "Grew" with two entries, "Shrank" with one. The
    // appeared item counts as grown, and the stable one is left out.
    s.records = {record(QStringLiteral("npm cache"), "grew", 100, 900), record(QStringLiteral("Xcode"), "appeared", 0, 500),
                 record(QStringLiteral("Downloads"), "shrunk", 1000, 700), record(QStringLiteral("a"), "stable", 5, 5)};
    const QString copy = TopMoversModel::copyText(s);
    const QStringList lines = copy.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 7) << copy.toStdString();
    // A line break at the end would paste as an extra empty line.
    EXPECT_FALSE(copy.endsWith(QLatin1Char('\n')));
    EXPECT_EQ(lines[0], QStringLiteral("Largest changes"));
    EXPECT_EQ(lines[1], QString(30, QChar(0x2500)));
    EXPECT_EQ(lines[2], QStringLiteral("Grew"));
    EXPECT_EQ(lines[3], QStringLiteral("  \u25B2 npm cache  +") + bytes(800));
    EXPECT_EQ(lines[4], QStringLiteral("  \u25B2 Xcode  +") + bytes(500));
    EXPECT_EQ(lines[5], QStringLiteral("Shrank"));
    EXPECT_EQ(lines[6], QStringLiteral("  \u25BC Downloads  \u2212") + bytes(300));

    // With losses alone there is one section and no empty heading for growth, so the copied text
    // has four lines: title, ruler, heading and one entry. A vanished item counts as shrunk here.
    ScanChangeSummary losses;
    losses.records = {record(QStringLiteral("Old"), "disappeared", 300'000'000, 0)};
    const auto sections = TopMoversModel::sections(losses);
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0].role, R::success);
    EXPECT_EQ(sections[0].rows[0].amount, kMinus + bytes(300'000'000));
    EXPECT_EQ(TopMoversModel::copyText(losses).split(QLatin1Char('\n')).size(), 4);
}

// A second press copies again but does not postpone the end of "copied" of the first.
TEST(TopMoversView, CopiedEndsTwoSecondsAfterTheFirstPress)
{
    LanguageScope en("en");
    ScanChangeSummary s;
    s.records = {record(QStringLiteral("npm cache"), "grew", 100, 900)};
    TopMoversView view(s);
    const QString idle = view.copyButton()->text();
    QElapsedTimer clock;
    clock.start();
    view.copyButton()->click();
    EXPECT_TRUE(view.didCopy());
    EXPECT_NE(view.copyButton()->text(), idle);
    QTest::qWait(1200);
    // Emptied so that the text found after the second press can only come from that press.
    QApplication::clipboard()->clear();
    // Measured, since the wait may take longer than asked, and taken before the click. With a
    // period of two seconds and a press at 1.2 s, the first press ends it at about 2.0 s, while a
    // restarted timer could not end it before 3.2 s, which is the limit checked below.
    const qint64 secondPress = clock.elapsed();
    view.copyButton()->click();
    EXPECT_EQ(QApplication::clipboard()->text(), TopMoversModel::copyText(s));
    EXPECT_TRUE(view.didCopy());
    // The long timeout lets a postponed end still arrive, so that the comparison after it fails
    // with the message that explains why.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view.didCopy(); }, 5000));
    EXPECT_LT(clock.elapsed(), secondPress + TopMoversView::kCopiedMilliseconds) << "the second press postponed the end";
    EXPECT_EQ(view.copyButton()->text(), idle);
}

TEST(ChangeSummary, StatesSectionsSignsAndStableLine)
{
    LanguageScope en("en");
    using State = ChangeSummaryModel::State;
    // With neither a summary nor a reason there is no snapshot; a reason alone means unavailable.
    // A summary wins over a reason given with it.
    EXPECT_EQ(ChangeSummaryModel::state(std::nullopt, std::nullopt), State::noSnapshot);
    EXPECT_EQ(ChangeSummaryModel::state(std::nullopt, ScanChangeSummary::Unavailability::noComparableSnapshot), State::unavailable);
    ScanChangeSummary s;
    EXPECT_EQ(ChangeSummaryModel::state(s, ScanChangeSummary::Unavailability::noData), State::summary);
    // An empty summary is still a summary: it has no sections and no line about unchanged items.
    EXPECT_TRUE(ChangeSummaryModel::sections(s).empty());
    EXPECT_FALSE(ChangeSummaryModel::stableLine(s));

    // Deliberately not in the order of the sections, which is fixed: appeared, grew, shrunk,
    // disappeared.
    s.records = {record(QStringLiteral("shrunk"), "shrunk", 1000, 400), record(QStringLiteral("gone"), "disappeared", 700, 0),
                 record(QStringLiteral("new"), "appeared", 0, 250), record(QStringLiteral("grew"), "grew", 100, 150),
                 record(QStringLiteral("same"), "stable", 9, 9), record(QStringLiteral("same2"), "stable", 9, 9)};
    const auto sections = ChangeSummaryModel::sections(s);
    ASSERT_EQ(sections.size(), 4u);
    // The shrunk amount has no sign, since its heading already says it, while the disappeared one
    // has a minus. Unlike in the top movers, a vanished item has a section of its own and is
    // muted.
    const struct {
        const char* heading;
        QString amount;
        R role;
    } expected[] = {
        {"changes.since.section.appeared", QStringLiteral("+") + bytes(250), R::signal},
        {"changes.since.section.grew", QStringLiteral("+") + bytes(50), R::warning},
        {"changes.since.section.shrunk", bytes(600), R::success},
        {"changes.since.section.disappeared", kMinus + bytes(700), R::muted},
    };
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(sections[i].headingKey, QLatin1String(expected[i].heading));
        // Stops before the first row is read, as an index into an empty section would be invalid.
        ASSERT_EQ(sections[i].rows.size(), 1u);
        EXPECT_EQ(sections[i].rows[0].amount, expected[i].amount);
        EXPECT_EQ(sections[i].role, expected[i].role);
    }
    // The two stable records come out as a count in this line and not as a fifth section.
    EXPECT_EQ(ChangeSummaryModel::stableLine(s), QStringLiteral("2 items unchanged"));
    EXPECT_EQ(ChangeSummaryModel::periodText(3 * 86400, Date(1e9)), QStringLiteral("3 days ago"));
    EXPECT_EQ(ChangeSummaryModel::coverage(CoverageConfidence::limited).role, R::danger);
}

TEST(PersonalInsights, FiguresByKindEvidenceAndDividers)
{
    LanguageScope en("en");
    // Days are rounded here, not cut off as in the forecast: 10 hours are 0.42 days and give 0, 14
    // hours are 0.58 and give 1, 1.5 days give 2. Zero days read as a single measurement, and so
    // does a first argument of 1, however long the period.
    EXPECT_EQ(PersonalInsightsModel::evidenceText(5, 10 * 3600), QStringLiteral("Based on a single measurement"));
    EXPECT_EQ(PersonalInsightsModel::evidenceText(5, 14 * 3600), L10n::personalInsightsEvidence(5, 1, QLocale()));
    EXPECT_EQ(PersonalInsightsModel::evidenceText(1, 30 * 86400), QStringLiteral("Based on a single measurement"));
    EXPECT_EQ(PersonalInsightsModel::evidenceDays(1.5 * 86400), 2);

    PersonalInsight reduction;
    reduction.kind = PersonalInsight::Kind::largestReduction;
    reduction.objectDisplayName = QStringLiteral("Downloads");
    // The kind of insight already says that it is a reduction, so the negative delta is shown as
    // its magnitude, without a minus.
    reduction.deltaBytes = -3'000'000'000;
    auto r = PersonalInsightsModel::row(reduction);
    ASSERT_TRUE(r.figures);
    EXPECT_EQ(r.figures->figure, L10n::personalInsightsDelta(3'000'000'000, QLocale()));
    EXPECT_FALSE(r.figures->figure.contains(kMinus));
    EXPECT_EQ(r.figures->role, R::success);

    PersonalInsight growth;
    growth.kind = PersonalInsight::Kind::consistentGrowth;
    growth.deltaBytes = 5'000'000;
    r = PersonalInsightsModel::row(growth);
    ASSERT_TRUE(r.figures);
    EXPECT_FALSE(r.figures->middleDot);
    EXPECT_FALSE(r.name);

    PersonalInsight accelerating;
    accelerating.kind = PersonalInsight::Kind::growthAccelerating;
    // A missing rate leaves out the whole line instead of showing a zero that nobody measured.
    EXPECT_FALSE(PersonalInsightsModel::row(accelerating).figures) << "no rate, no figure line";
    PersonalInsight dominant;
    dominant.kind = PersonalInsight::Kind::currentDominant;
    // For the dominant item the figure is its size and not a change, so no delta is needed.
    dominant.bytes = 42'000;
    ASSERT_TRUE(PersonalInsightsModel::row(dominant).figures);
    EXPECT_EQ(PersonalInsightsModel::row(dominant).figures->figure, bytes(42'000));

    // The accelerating insight has no figures but still counts as a row, and as the last one it
    // goes without a divider.
    const auto rows = PersonalInsightsModel::rows({growth, dominant, accelerating});
    EXPECT_TRUE(rows[0].dividerBelow);
    EXPECT_TRUE(rows[1].dividerBelow);
    EXPECT_FALSE(rows[2].dividerBelow);
}

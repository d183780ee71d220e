/*
 * Checks how ExportEngine::makeReport turns raw scan state into an ExportReport: ordering, caps,
 * clamped sums, formatted text and words in the report's language. Small builders fill a
 * ReportInputs with just the data a case needs, the engine assembles the report for a context of
 * clock, locale and time zone, and the tests read the fields of the result. The clock is pinned,
 * so ages and dates come out the same on each run. Day counting is tested one level down, on
 * ExportText::appSnapshot, which takes the current time and the zone directly.
 */
#include "ExportTestSupport.h"
#include "export/ExportEngine.h"
#include "export/ExportText.h"
#include "history/GrowthAnalysis.h"
#include "l10n/L10n.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <limits>

using namespace drovenkel;
using namespace drovenkel::exporttest;

namespace {

// The name is the part after the last slash, so /x/f becomes f. A directory may carry a size too,
// which lets a test show that it stays out of a total.
FSNodePtr file(const QString& path, qint64 size, bool directory = false)
{
    return FSNode::create(QUrl::fromLocalFile(path), path.section(QLatin1Char('/'), -1), directory, size, std::nullopt,
                          std::nullopt);
}

// No total is passed in, so the sizes in the report have to come from the nodes. The id doubles as
// the display name.
SourceCategory scanned(const QString& id, std::vector<FSNodePtr> nodes)
{
    return SourceCategory(id, id, RiskLevel::medium, TrustLevel::safe, BenefitLevel::high, std::move(nodes), std::nullopt);
}

// The display name is the id in upper case, so an expectation cannot mistake one for the other.
StorageSource source(const QString& id, std::vector<SourceCategory> categories)
{
    StorageSource s;
    s.id = id;
    s.displayName = id.toUpper();
    s.categories = std::move(categories);
    return s;
}

// The default {} leaves the version as an empty optional, not an empty string. Name and path are
// tied together: Store gets /opt/Store.app, which a path check below relies on.
AppUsageInfo app(const QString& name, AppOrigin origin, std::optional<Date> lastUse, std::optional<QString> version = {})
{
    AppUsageInfo::Init init;
    init.url = QUrl::fromLocalFile(QStringLiteral("/opt/") + name + QStringLiteral(".app"));
    init.name = name;
    init.origin = origin;
    init.lastUsedDate = lastUse;
    init.version = std::move(version);
    return AppUsageInfo(std::move(init));
}

// The sign of the delta and the rule are set independently, so the caller has to keep them in
// step: negative for something shrunk or gone.
GrowthRecord change(const QString& name, QStringView rule, qint64 delta)
{
    GrowthRecord g;
    g.objectID = name;
    g.objectDisplayName = name;
    g.ruleID = rule.toString();
    g.deltaBytes = delta;
    return g;
}

// In input order the totals are 500, 0, 500 and 0. Sorting by falling total alone would leave both
// pairs undecided, so the expected order also needs a stable sort.
TEST(ReportAssemblyTest, SourcesAreSortedStablyWithCategorySizes)
{
    ReportInputs in;
    // Source a brings its 500 bytes as a given figure, while b has to reach the same 500 from its
    // files.
    in.sources = {source(QStringLiteral("a"), {SourceCategory::restored(QStringLiteral("fixed"), QStringLiteral("Fixed"), 500,
                                                                        std::nullopt, RiskLevel::high, TrustLevel::safe,
                                                                        BenefitLevel::high)}),
                  source(QStringLiteral("empty"), {}),
                  source(QStringLiteral("b"), {scanned(QStringLiteral("files"), {file(QStringLiteral("/x/f"), 300),
                                                                                 file(QStringLiteral("/x/g"), 200),
                                                                                 file(QStringLiteral("/x/d"), 9000, true)})}),
                  source(QStringLiteral("dirs"), {scanned(QStringLiteral("onlyDirs"), {file(QStringLiteral("/x/e"), 70, true)})})};
    const ExportReport r = ExportEngine::makeReport(in, germanContext());
    ASSERT_EQ(r.sources.size(), 4u);
    // Equal totals keep their order in the state: a before b, empty before dirs.
    EXPECT_EQ(r.sources[0].id, QStringLiteral("a"));
    EXPECT_EQ(r.sources[1].id, QStringLiteral("b"));
    EXPECT_EQ(r.sources[2].id, QStringLiteral("empty"));
    EXPECT_EQ(r.sources[3].id, QStringLiteral("dirs"));
    // 300 + 200: the directory's 9000 bytes stay out of the sum, yet the directory is one of the
    // three items counted next.
    EXPECT_EQ(r.sources[1].totalBytes, 500);
    EXPECT_EQ(r.sources[1].categories[0].itemCount, 3);
    EXPECT_EQ(r.sources[0].categories[0].riskLevel, QStringLiteral("high"));
    // Its one node is a directory of 70 bytes, so the total is 0 and ties with the empty source.
    EXPECT_EQ(r.sources[3].totalBytes, 0);
    EXPECT_TRUE(r.sources[2].categories.empty());
}

// Input order decides what survives a cap: the first 25 files and the first 50 apps. The clean-up
// history passes through whole; the Markdown writer makes its own cut at 20 rows.
TEST(ReportAssemblyTest, ListsAreCappedInTheirOwnOrder)
{
    ReportInputs in;
    // Sizes rise with the index, which makes the order visible: sorted by falling size, position
    // 24 would hold /big/5 (29 - 24 = 5) and not /big/24.
    for (int i = 0; i < 30; ++i)
        in.largeFiles.push_back(file(QStringLiteral("/big/%1").arg(i), i));
    for (int i = 0; i < 80; ++i)
        in.installedApps.push_back(app(QStringLiteral("App%1").arg(i), AppOrigin::unknown, std::nullopt));
    for (int i = 0; i < 120; ++i)
        in.cleanupHistory.push_back({QUuid::createUuid(), pinnedNow(), {}, {}, QStringLiteral("r%1").arg(i), i, 1, true});
    const ExportReport r = ExportEngine::makeReport(in, germanContext());
    ASSERT_EQ(r.topLargeFiles.size(), 25u);
    EXPECT_EQ(r.topLargeFiles[24].path, QStringLiteral("/big/24"));
    EXPECT_EQ(r.installedApps.size(), 50u);
    EXPECT_EQ(r.installedApps[49].name, QStringLiteral("App49"));
    EXPECT_EQ(r.cleanupHistory.size(), 120u);
}

TEST(ReportAssemblyTest, JunkDuplicatesAndApps)
{
    ReportInputs in;
    JunkCategory junk;
    junk.id = QStringLiteral("caches");
    // A negative size counts as 0 both in the item and in the sum, so -5 and 40 give 40, not 35.
    junk.items = {{QUuid(), QUrl::fromLocalFile(QStringLiteral("/c/a")), QStringLiteral("A"), {}, junk.id, RiskLevel::low, -5},
                  {QUuid(), QUrl::fromLocalFile(QStringLiteral("/c/b")), QStringLiteral("B"), {}, junk.id, RiskLevel::high, 40}};
    // The second category is default-built and has no items. It still has to appear, with a count
    // of 0.
    in.junkCategories = {junk, JunkCategory{}};
    // The result of make is dereferenced below without a check, so the arguments must form a group
    // it accepts. Waste is all copies but one: three of 100 bytes give 2 * 100 = 200.
    const auto three = DuplicateGroup::make(QUuid::createUuid(), 100,
                                            {file(QStringLiteral("/d/1"), 100), file(QStringLiteral("/d/2"), 100),
                                             file(QStringLiteral("/d/3"), 100)},
                                            QStringLiteral("h"));
    // Four copies at half the maximum waste 3 * (max / 2), which is beyond qint64 for one group
    // alone. The nodes' own size of 1 does not enter the figure.
    const auto huge = DuplicateGroup::make(QUuid::createUuid(), std::numeric_limits<qint64>::max() / 2,
                                           {file(QStringLiteral("/e/1"), 1), file(QStringLiteral("/e/2"), 1),
                                            file(QStringLiteral("/e/3"), 1), file(QStringLiteral("/e/4"), 1)},
                                           QStringLiteral("h2"));
    in.duplicateGroups = {*three};
    const Date now = pinnedNow();
    // 2.5 days are 60 hours, so there is a half day that the whole-day count has to drop.
    in.installedApps = {app(QStringLiteral("Store"), AppOrigin::appStore, now.addingSeconds(-86400 * 2.5)),
                        app(QStringLiteral("Later"), AppOrigin::unknown, now.addingSeconds(86400 * 4))};
    const ExportContext context = germanContext();
    ExportReport r = ExportEngine::makeReport(in, context);
    ASSERT_EQ(r.junkCategories.size(), 2u);
    EXPECT_EQ(r.junkCategories[0].items[0].bytes, 0);
    EXPECT_EQ(r.junkCategories[0].totalBytes, 40);
    EXPECT_EQ(r.junkCategories[0].items[1].riskLevel, QStringLiteral("high"));
    EXPECT_EQ(r.junkCategories[1].itemCount, 0);
    EXPECT_EQ(r.junkCategories[0].items[0].displayName, QStringLiteral("A"));
    EXPECT_EQ(r.duplicateGroupCount, 1);
    EXPECT_EQ(r.duplicateWastedBytes, 200);

    // This refers into r, which is assigned again further down, so use it only before that
    // assignment.
    const AppSnapshot& store = r.installedApps[0];
    EXPECT_EQ(store.origin, QStringLiteral("App Store"));
    // Used on the 11th at 21:26, now the 14th at 09:26: two whole days, though three dates on.
    EXPECT_EQ(store.daysSinceLastUse, 2);
    EXPECT_FALSE(store.version);
    EXPECT_EQ(store.path, QStringLiteral("/opt/Store.app"));
    // A last use in the future is not a negative age.
    EXPECT_EQ(r.installedApps[1].daysSinceLastUse, 0);
    // An unknown origin leaves the optional empty instead of putting a word in it.
    EXPECT_FALSE(r.installedApps[1].origin);

    // The waste now overflows both within a group and while the groups are added up. The sum has
    // to stop at the maximum rather than wrap to a negative value.
    in.duplicateGroups = {*three, *huge, *huge};
    r = ExportEngine::makeReport(in, context);
    EXPECT_EQ(r.duplicateWastedBytes, std::numeric_limits<qint64>::max());
}

// The junk scan names categories and items by text keys: the report carries the words of
// the export's language, never the keys.
TEST(ReportAssemblyTest, JunkNamesAreWordsNotKeys)
{
    ReportInputs in;
    JunkCategory junk;
    junk.id = QStringLiteral("developer");
    junk.displayName = QStringLiteral("junk.category.developer");
    junk.items = {{QUuid(), QUrl::fromLocalFile(QStringLiteral("/home/a/.npm/_cacache")), QStringLiteral("junk.item.npm-cache.name"),
                   {}, junk.id, RiskLevel::low, 6'000'000}};
    in.junkCategories = {junk};
    // The same input goes through two contexts that share the clock, so the words depend on the
    // context's locale and not on the scan.
    const ExportReport de = ExportEngine::makeReport(in, germanContext());
    EXPECT_EQ(de.junkCategories[0].displayName, QStringLiteral("Entwickler-Caches"));
    EXPECT_EQ(de.junkCategories[0].items[0].displayName, QStringLiteral("npm-Cache"));
    const ExportContext english{pinnedNow(), QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone::utc()};
    const ExportReport en = ExportEngine::makeReport(in, english);
    EXPECT_EQ(en.junkCategories[0].displayName, QStringLiteral("Developer caches"));
    // The heading joins the translated name with the category's total. Units go in steps of 1000
    // and German uses a decimal comma, so 6'000'000 bytes print as 6,00 MB.
    EXPECT_TRUE(ExportEngine::markdownReport(de, germanContext()).contains(QStringLiteral("### Entwickler-Caches (6,00 MB)")));
}

TEST(ReportAssemblyTest, InsightsCollectionsAndTopMovers)
{
    ReportInputs in;
    // Rule, name and size are fixed, so the insights differ only in delta, confidence and
    // severity.
    const auto insight = [](std::optional<qint64> delta, KnowledgeConfidence confidence, InsightSeverity severity) {
        Insight i;
        i.ruleID = QStringLiteral("rule");
        i.objectDisplayName = QStringLiteral("Objekt");
        i.bytes = 1'200'000;
        i.deltaBytes = delta;
        i.confidence = confidence;
        i.severity = severity;
        return i;
    };
    // The deltas cover a gain, zero, a loss and no figure at all, each paired with another
    // confidence.
    in.insights = {insight(300'000, KnowledgeConfidence::verified, InsightSeverity::attention),
                   insight(0, KnowledgeConfidence::heuristic, InsightSeverity::notice),
                   insight(-2'000'000, KnowledgeConfidence::unknown, InsightSeverity::info),
                   insight(std::nullopt, KnowledgeConfidence::strong, InsightSeverity::info)};
    // The first tag is one that gets a label of its own in the report. The second has none and
    // keeps its raw text.
    in.collections = {{QStringLiteral("cache"), QStringLiteral("cache"), 2'500'000'000, 3},
                      {QStringLiteral("own-tag"), QStringLiteral("own-tag"), 1, 1}};
    const ExportContext context = germanContext();
    ExportReport r = ExportEngine::makeReport(in, context);
    ASSERT_EQ(r.insights.size(), 4u);
    EXPECT_EQ(r.insights[0].severityLabel, QStringLiteral("attention"));
    EXPECT_EQ(r.insights[0].formattedBytes, QStringLiteral("1,20 MB"));
    EXPECT_EQ(r.insights[0].formattedDelta, QStringLiteral("+300 KB"));
    EXPECT_FALSE(r.insights[0].confidenceNote);
    // Zero takes no plus sign, so the text equals the plain byte count.
    EXPECT_EQ(r.insights[1].formattedDelta, L10n::byteCount(0, context.locale));
    // Heuristic and unknown findings carry a note, verified and strong ones do not.
    EXPECT_EQ(r.insights[1].confidenceNote, QStringLiteral("geschätzt, nicht sicher belegt"));
    // The optional is dereferenced, so a loss must yield text. The fourth insight has no delta and
    // yields none.
    EXPECT_FALSE(r.insights[2].formattedDelta->startsWith(QLatin1Char('+')));
    EXPECT_TRUE(r.insights[2].confidenceNote);
    EXPECT_FALSE(r.insights[3].formattedDelta);
    EXPECT_FALSE(r.insights[3].confidenceNote);
    EXPECT_EQ(r.collections[0].formattedBytes, QStringLiteral("2,50 GB"));
    EXPECT_NE(r.collections[0].displayName, QStringLiteral("cache"));
    EXPECT_EQ(r.collections[1].displayName, QStringLiteral("own-tag"));
    EXPECT_TRUE(r.topMovers.empty());

    // The records go in as loss, gain, loss and come out with the gain first. Gone holds the
    // lowest qint64, whose positive counterpart does not fit the type, so its text cannot come
    // from simply flipping the sign in qint64.
    ScanChangeSummary summary;
    summary.records = {change(QStringLiteral("Gone"), GrowthAnalysis::ruleDisappeared, std::numeric_limits<qint64>::min()),
                       change(QStringLiteral("Up"), GrowthAnalysis::ruleGrew, 5'000'000),
                       change(QStringLiteral("Down"), GrowthAnalysis::ruleShrunk, -4'000'000)};
    in.changeSummary = summary;
    r = ExportEngine::makeReport(in, context);
    ASSERT_EQ(r.topMovers.size(), 3u);
    EXPECT_EQ(r.topMovers[0].objectDisplayName, QStringLiteral("Up"));
    EXPECT_EQ(r.topMovers[0].formattedDelta, QStringLiteral("+5,00 MB"));
    EXPECT_TRUE(r.topMovers[0].isGain);
    EXPECT_FALSE(r.topMovers[1].isGain);
    // Losses are written with U+2212, the typographic minus, and must not also contain the ASCII
    // hyphen that plain number formatting would bring in.
    EXPECT_TRUE(r.topMovers[1].formattedDelta.startsWith(QChar(0x2212)));
    EXPECT_FALSE(r.topMovers[1].formattedDelta.contains(QLatin1Char('-')));
    EXPECT_EQ(r.topMovers[2].formattedDelta, QStringLiteral("\u22124,00 MB"));

    // A summary without records gives the same empty list as no summary at all.
    in.changeSummary = ScanChangeSummary{};
    EXPECT_TRUE(ExportEngine::makeReport(in, context).topMovers.empty());
}

// Disk figures are carried over unjudged: 20 bytes free on a disk of 10 stay 20. The Markdown
// writer has to cope with the negative used space that follows.
TEST(ReportAssemblyTest, ScanRootVersionAndClock)
{
    ReportInputs in;
    in.scanRoot = QUrl::fromLocalFile(QStringLiteral("/home/ada/Mein Ordner"));
    in.diskCapacity = 10;
    in.diskFree = 20;
    const ExportReport r = ExportEngine::makeReport(in, germanContext());
    // The root comes out as a plain path with its space, not as an encoded file URL.
    EXPECT_EQ(r.scanRoot, QStringLiteral("/home/ada/Mein Ordner"));
    // The inputs set no version, so a dash takes its place.
    EXPECT_EQ(r.appVersion, QStringLiteral("—"));
    EXPECT_EQ(r.generatedAt, pinnedNow());
    EXPECT_EQ(r.diskFreeBytes, 20);
    EXPECT_FALSE(ExportEngine::makeReport(ReportInputs{}, germanContext()).scanRoot);
}

} // namespace

// Days since a last use are whole days from the same wall-clock time where the user lives: not
// periods of 24 hours, nor the number of midnights in between.
TEST(ReportAssemblyTest, DaysSinceLastUseCountWholeCalendarDaysInTheZone)
{
    // The zone has to exist in the time zone data of the machine. Without it the wall-clock cases
    // would mean nothing, so the test stops at once.
    const QTimeZone berlin("Europe/Berlin");
    ASSERT_TRUE(berlin.isValid());
    // Turns a Berlin wall-clock time into an instant, so the real distance between two of them
    // includes any clock change.
    const auto at = [&berlin](QDate day, int hour, int minute) {
        return Date::fromSecondsSince1970(static_cast<double>(QDateTime(day, QTime(hour, minute), berlin).toSecsSinceEpoch()));
    };
    const QDate jan10(2026, 1, 10);
    // The last use is from, the moment of the report is to, and what labels a failing row.
    struct Case {
        const char* what;
        Date from;
        Date to;
        qint64 days;
    };
    // In the second row 10 January to 10 July crosses into summer time: only 181 * 24 - 1 = 4343
    // hours pass, yet the count is 181. In March 23 hours make one day because the clock shows
    // 00:30 again; in October 24 hours 59 minutes make none, as 11:59 is a minute short of 12:00.
    // Forty minutes across midnight are 0, so a change of date alone does not count.
    const Case cases[] = {
        {"180 days 23 hours 59 minutes", at(jan10, 10, 0), at(jan10.addDays(181), 9, 59), 180},
        {"181 days to the minute", at(jan10, 10, 0), at(jan10.addDays(181), 10, 0), 181},
        {"23 hours from 00:30 to 00:30 across the change to summer time", at(QDate(2026, 3, 29), 0, 30),
         at(QDate(2026, 3, 30), 0, 30), 1},
        {"24 hours 59 minutes across the change to winter time", at(QDate(2026, 10, 24), 12, 0),
         at(QDate(2026, 10, 25), 11, 59), 0},
        {"40 minutes across midnight", at(QDate(2026, 5, 4), 23, 30), at(QDate(2026, 5, 5), 0, 10), 0},
        {"the same day", at(QDate(2026, 5, 4), 0, 5), at(QDate(2026, 5, 4), 23, 55), 0},
        {"47 hours on two dates", at(QDate(2026, 5, 4), 0, 30), at(QDate(2026, 5, 5), 23, 30), 1},
        {"a last use in the future", at(QDate(2026, 5, 5), 0, 0), at(QDate(2026, 5, 4), 0, 0), 0},
    };
    for (const Case& c : cases) {
        AppUsageInfo::Init init;
        init.name = QStringLiteral("A");
        init.lastUsedDate = c.from;
        EXPECT_EQ(ExportText::appSnapshot(AppUsageInfo(init), c.to, berlin).daysSinceLastUse, c.days) << c.what;
    }
    // Without a last use there is no count at all, which is not the same as 0 days.
    EXPECT_FALSE(ExportText::appSnapshot(AppUsageInfo(AppUsageInfo::Init{}), Date(), berlin).daysSinceLastUse);
}

// Sources carry the mapping table's German names: the JSON report names them in its own
// language, the Markdown and CSV reports, German documents, in German.
TEST(ReportAssemblyTest, SourceAndCategoryNamesFollowTheReportsLanguage)
{
    // Its 7 bytes against the 9 of xcode put this source second in the report, although it is
    // added first.
    StorageSource caches = source(QStringLiteral("system-caches"), {scanned(QStringLiteral("system.logs"), {file(QStringLiteral("/l"), 7)})});
    caches.displayName = QStringLiteral("App-Caches");
    caches.categories[0].displayName = QStringLiteral("App-Logs");
    StorageSource xcode = source(QStringLiteral("xcode"), {scanned(QStringLiteral("xcode.simulators"), {file(QStringLiteral("/s"), 9)})});
    xcode.categories[0].displayName = QStringLiteral("Simulatoren");
    ReportInputs in;
    in.sources = {caches, xcode};

    const ExportContext english{pinnedNow(), QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone::utc()};
    const ExportReport en = ExportEngine::makeReport(in, english);
    ASSERT_EQ(en.sources.size(), 2u);
    EXPECT_EQ(en.sources[0].id, QStringLiteral("xcode")); // ids stay as they are
    EXPECT_EQ(en.sources[0].categories[0].displayName, QStringLiteral("Simulators"));
    EXPECT_EQ(en.sources[1].displayName, QStringLiteral("App caches"));
    EXPECT_EQ(en.sources[1].categories[0].displayName, QStringLiteral("App logs"));
    EXPECT_TRUE(QString::fromUtf8(ExportEngine::jsonReport(en)).contains(QStringLiteral("\"App caches\"")));
    // Both writers get the English report and an English context and still have to print German
    // names, so they cannot just copy the report's display names.
    for (const QString& german : {ExportEngine::markdownReport(en, english), ExportEngine::csvReport(en, english)}) {
        EXPECT_TRUE(german.contains(QStringLiteral("App-Caches"))) << german.toStdString();
        EXPECT_FALSE(german.contains(QStringLiteral("App caches"))) << german.toStdString();
    }

    // In a German report the names that are already German come through unchanged.
    const ExportReport de = ExportEngine::makeReport(in, germanContext());
    EXPECT_EQ(de.sources[0].categories[0].displayName, QStringLiteral("Simulatoren"));
    EXPECT_EQ(de.sources[1].displayName, QStringLiteral("App-Caches"));
}

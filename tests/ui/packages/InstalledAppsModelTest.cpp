/*
 * Checks the decisions behind the installed-apps screen and the uninstall sheet without building a
 * widget. The first half feeds hand-made apps through usage and origin filters, sort orders, the
 * round trip of choices through a navigation context, and the choice of what the body shows. The
 * second half builds a sheet from an app, its data locations and a path check passed in as a
 * function, then follows ticks and refusals through to the items handed over. Outcomes of a move
 * and the running-app test close the file. The current time is a fixed constant passed in, so day
 * counts don't depend on the clock.
 */
#include "UiTestSupport.h"
#include "ui/apps/AppDeinstallModel.h"
#include "ui/apps/InstalledAppsModel.h"
#include "ui/design/UiText.h"

#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

const Date kNow = Date::fromSecondsSince1970(1'765'500'000);

// Path and bundle id both derive from the name, so different names make different apps. The age in
// days may be a fraction, or negative for a date in the future; without one the last-used date
// stays unset.
AppUsageInfo app(const QString& name, AppOrigin origin, qint64 size = 0, std::optional<double> daysAgo = std::nullopt,
                 std::optional<AppUpdateSource> update = std::nullopt)
{
    AppUsageInfo::Init init;
    init.url = QUrl::fromLocalFile(QStringLiteral("/Applications/%1.app").arg(name));
    init.name = name;
    init.bundleID = QStringLiteral("org.example.") + name;
    init.origin = origin;
    init.size = size;
    init.updateSource = update;
    if (daysAgo)
        init.lastUsedDate = Date::fromSecondsSince1970(kNow.secondsSince1970() - *daysAgo * 86400);
    return AppUsageInfo(init);
}

// Keeps the order, so one comparison checks both which apps passed and how they were sorted.
QStringList names(const std::vector<AppUsageInfo>& apps)
{
    QStringList out;
    for (const auto& a : apps)
        out << a.name;
    return out;
}

} // namespace

TEST(InstalledAppsModel, UsageFilterCountsWholeDaysAndNeverGuessesAMissingDate)
{
    // The limit lies between 180 and 181 whole days: 1439/1440 of a day is 23 hours 59 minutes,
    // which still rounds down to 180. A missing date is unknown and not unused. A date three days
    // in the future is neither.
    struct Case {
        std::optional<double> daysAgo;
        bool unused;
        bool unknown;
    };
    // 180 days 23 hours 59 minutes are still 180 days, whatever the dates in between.
    const Case cases[] = {{180, false, false}, {180 + 1439.0 / 1440, false, false}, {181, true, false}, {std::nullopt, false, true}, {-3, false, false}, {0, false, false}};
    for (const auto& c : cases) {
        const auto a = app(QStringLiteral("A"), AppOrigin::direct, 0, c.daysAgo);
        // The -999 only marks a missing date in the failure message.
        EXPECT_EQ(InstalledAppsModel::passesUsage(a, InstalledAppsModel::UsageFilter::unused, kNow), c.unused) << c.daysAgo.value_or(-999);
        EXPECT_EQ(InstalledAppsModel::passesUsage(a, InstalledAppsModel::UsageFilter::unknown, kNow), c.unknown) << c.daysAgo.value_or(-999);
        EXPECT_TRUE(InstalledAppsModel::passesUsage(a, InstalledAppsModel::UsageFilter::all, kNow));
    }
}

TEST(InstalledAppsModel, OriginFiltersReadChannelAndUpdateSourceSoDirectAndFeedOverlap)
{
    // Feed carries the feed in its origin and has no update source, while BrewFeed has it the
    // other way round. Both must be found by the feed filter.
    const std::vector<AppUsageInfo> apps = {
        app(QStringLiteral("Store"), AppOrigin::appStore),
        app(QStringLiteral("Feed"), AppOrigin::sparkle), // channel unknown, updates through its feed
        app(QStringLiteral("Brew"), AppOrigin::homebrew),
        app(QStringLiteral("Plain"), AppOrigin::direct),
        app(QStringLiteral("BrewFeed"), AppOrigin::homebrew, 0, std::nullopt, AppUpdateSource::sparkle),
    };
    // Changes the origin alone and leaves the other choices at their defaults, so differences
    // between the results come from this filter.
    const auto only = [&](InstalledAppsModel::OriginFilter f) {
        InstalledAppsModel::Choices c;
        c.origin = f;
        return names(InstalledAppsModel::filteredApps(apps, c, kNow));
    };
    EXPECT_EQ(only(InstalledAppsModel::OriginFilter::all).size(), 5);
    EXPECT_EQ(only(InstalledAppsModel::OriginFilter::appStore), QStringList{QStringLiteral("Store")});
    EXPECT_EQ(only(InstalledAppsModel::OriginFilter::sparkle), (QStringList{QStringLiteral("Feed"), QStringLiteral("BrewFeed")}));
    // Feed is listed here as well as under the feed filter, and BrewFeed under both the feed
    // filter and other. The four groups therefore hold 1 + 2 + 2 + 2 = 7 entries for five apps,
    // and their sizes can't be added up to a total.
    EXPECT_EQ(only(InstalledAppsModel::OriginFilter::direct), (QStringList{QStringLiteral("Feed"), QStringLiteral("Plain")}));
    EXPECT_EQ(only(InstalledAppsModel::OriginFilter::other), (QStringList{QStringLiteral("Brew"), QStringLiteral("BrewFeed")}));
}

TEST(InstalledAppsModel, OrdersAreStableAndLastUsedKeepsTheScanOrder)
{
    LanguageScope en("en");
    // Three apps share the size 30 and two the origin appStore, so the sorts below have ties to
    // keep in order. The names mix upper case, lower case and an umlaut, which a plain comparison
    // of character codes would order differently.
    const std::vector<AppUsageInfo> apps = {
        app(QStringLiteral("zeta"), AppOrigin::unknown, 10), app(QStringLiteral("Beta"), AppOrigin::sparkle, 30),
        app(QStringLiteral("alpha"), AppOrigin::direct, 30), app(QStringLiteral("Ärger"), AppOrigin::appStore, 5),
        app(QStringLiteral("Gamma"), AppOrigin::homebrew, 30), app(QStringLiteral("Delta"), AppOrigin::appStore, 1)};
    InstalledAppsModel::Choices c;
    // The default choices return the list as it came in; nothing is sorted again by date.
    EXPECT_EQ(names(InstalledAppsModel::filteredApps(apps, c, kNow)), names(apps));
    c.sort = InstalledAppsModel::SortOrder::size; // equal sizes keep their list order
    EXPECT_EQ(names(InstalledAppsModel::filteredApps(apps, c, kNow)),
              (QStringList{"Beta", "alpha", "Gamma", "zeta", "Ärger", "Delta"}));
    c.sort = InstalledAppsModel::SortOrder::name; // locale-aware: case and umlauts do not push names to the end
    EXPECT_EQ(names(InstalledAppsModel::filteredApps(apps, c, kNow)), (QStringList{"alpha", "Ärger", "Beta", "Delta", "Gamma", "zeta"}));
    c.sort = InstalledAppsModel::SortOrder::byOrigin;
    // The groups come as appStore, direct, homebrew, sparkle, unknown. Ärger and Delta share the
    // first group and keep their input order.
    EXPECT_EQ(names(InstalledAppsModel::filteredApps(apps, c, kNow)), (QStringList{"Ärger", "Delta", "alpha", "Gamma", "Beta", "zeta"}));
}

TEST(InstalledAppsModel, ChoicesComeBackFromTheContextAndUnknownValuesAreIgnored)
{
    NavigationContext context;
    // The order of the fields is usage, sort, origin. Each value is stored as a fixed string that
    // differs from its case name, so changing such a string would make contexts stored earlier
    // unreadable.
    InstalledAppsModel::Choices chosen{InstalledAppsModel::UsageFilter::unknown, InstalledAppsModel::SortOrder::byOrigin, InstalledAppsModel::OriginFilter::sparkle};
    InstalledAppsModel::store(context, chosen);
    EXPECT_EQ(context.filters.value(QStringLiteral("usage")), QStringLiteral("Nutzung unbekannt"));
    EXPECT_EQ(context.filters.value(QStringLiteral("origin")), QStringLiteral("apps.origin.sparkle"));
    EXPECT_EQ(context.sort, QStringLiteral("Herkunft"));
    // The fallback passed here holds the defaults, so equality shows that all three values really
    // came from the context.
    EXPECT_EQ(InstalledAppsModel::restore(context, {}), chosen);

    NavigationContext bogus;
    bogus.filters.insert(QStringLiteral("usage"), QStringLiteral("Ungenutzt"));
    bogus.filters.insert(QStringLiteral("origin"), QStringLiteral("apps.origin.nowhere"));
    bogus.sort = QStringLiteral("size"); // the case name is no raw value
    // Each field falls back on its own. The valid usage is taken over, while the unknown origin
    // and sort keep the values of the fallback passed in, not the defaults.
    const InstalledAppsModel::Choices restored = InstalledAppsModel::restore(bogus, chosen);
    EXPECT_EQ(restored.usage, InstalledAppsModel::UsageFilter::unused);
    EXPECT_EQ(restored.origin, InstalledAppsModel::OriginFilter::sparkle);
    EXPECT_EQ(restored.sort, InstalledAppsModel::SortOrder::byOrigin);
}

TEST(InstalledAppsModel, EmptyListSaysWhyAndNeverNothingFoundForAnUncheckedSource)
{
    using B = InstalledAppsModel::Body;
    const SourceStatus missing = SourceStatus::notOnThisSystem(QStringLiteral("source.reason.applicationFoldersMissing"));
    struct Case {
        InstalledAppsModel::BodyInput in;
        B body;
    };
    // The rows fix an order of precedence. With the first flag set the second alone decides
    // between list and filteredEmpty, even when the third is set. Without apps, the third flag
    // gives accessDenied although the status also names a reason. Next, a false fourth flag gives
    // noScan, and only then does the status choose between notAvailable and empty.
    const Case cases[] = {
        {{true, true, false, true, {}}, B::list},
        {{true, false, true, true, {}}, B::filteredEmpty},
        {{false, false, true, true, missing}, B::accessDenied},
        {{false, false, false, false, {}}, B::noScan},
        {{false, false, false, true, missing}, B::notAvailable},
        {{false, false, false, true, SourceStatus::available()}, B::empty},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InstalledAppsModel::body(c.in), c.body) << int(c.body);
}

// ---- uninstall sheet

namespace {

// The id doubles as the path below the library folder, so a check that looks at the path can pick
// out a location by a word in its id.
AppDataLocation location(const QString& id, qint64 size, AppDataAssociationQuality q, bool vendorWide = false)
{
    AppDataLocation l;
    l.id = id;
    l.path = QUrl::fromLocalFile(QStringLiteral("/home/u/Library/") + id);
    l.size = size;
    l.associationQuality = q;
    l.isVendorWide = vendorWide;
    return l;
}

} // namespace

TEST(AppDeinstallModel, SelectionHandsOverTheBundleAndOnlyTickedAllowedData)
{
    using Q = AppDataAssociationQuality;
    const auto a = app(QStringLiteral("Tool"), AppOrigin::direct, 1000);
    // Exact matches start ticked, while the prefix match and the derived name start unticked. The
    // initial total is therefore 1000 + 200 = 1200: the 7 is refused by the check and the 9 is
    // vendor-wide.
    const std::vector<AppDataLocation> footprint = {
        location(QStringLiteral("Caches/org.example.Tool"), 200, Q::exactBundleIdentifier),
        location(QStringLiteral("Application Support/org.example"), 50, Q::bundleIdentifierPrefix),
        location(QStringLiteral("Application Support/Tool"), 30, Q::derivedName),
        location(QStringLiteral("Logs/org.example.Tool"), 7, Q::exactBundleIdentifier), // refused below
        location(QStringLiteral("Group Containers/org.example"), 9, Q::exactBundleIdentifier, true),
    };
    // Stands in for the path guard and looks only at the path. Both the bundle and the data
    // locations pass through it.
    const auto check = [](const QUrl& u, PathGuard::Purpose) {
        return u.path().contains(QStringLiteral("Logs")) ? PathGuard::Verdict::denied(PathGuard::DenyReason::userExcluded)
                                                         : PathGuard::Verdict::allowed();
    };
    AppDeinstallModel::Sheet s = AppDeinstallModel::make(a, footprint, check);
    auto items = AppDeinstallModel::selectedItems(s);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].url, a.url);
    // The bundle comes first and has a purpose of its own; data goes under the general one.
    EXPECT_EQ(items[0].purpose, PathGuard::Purpose::appUninstall);
    EXPECT_EQ(items[1].purpose, PathGuard::Purpose::general);
    EXPECT_EQ(AppDeinstallModel::total(items), 1200);
    // The refused folder keeps its tick but stays, dimmed; the vendor-wide one is never offered.
    EXPECT_TRUE(s.isSelected(s.locations[3]));
    EXPECT_FALSE(s.isLocationEnabled(s.locations[3]));
    EXPECT_DOUBLE_EQ(s.opacity(s.locations[3]), 0.45);
    // Asking for the vendor-wide location has no effect, even though the path check allows it.
    s.setSelected(s.locations[4].location.id, true);
    EXPECT_FALSE(s.isSelected(s.locations[4]));
    // Ticking the prefix match adds it; unticking the exact one lowers the total.
    s.setSelected(s.locations[1].location.id, true);
    s.setSelected(s.locations[0].location.id, false);
    // The bundle's 1000 plus the newly ticked 50; the 200 is gone and the derived name was not
    // ticked.
    EXPECT_EQ(AppDeinstallModel::total(AppDeinstallModel::selectedItems(s)), 1050);
    // Unticked rows are dimmed to the same 0.45 as refused ones, so opacity alone doesn't tell the
    // two apart.
    EXPECT_DOUBLE_EQ(s.opacity(s.locations[0]), 0.45);

    // A refused bundle moves nothing and locks every data row.
    const AppDeinstallModel::Sheet blocked = AppDeinstallModel::make(a, footprint, [](const QUrl& u, PathGuard::Purpose p) {
        // Only the bundle is denied; the data paths still pass. The locked rows below therefore
        // follow from the bundle's verdict and not from their own.
        return p == PathGuard::Purpose::appUninstall && u.path().endsWith(QStringLiteral(".app"))
            ? PathGuard::Verdict::denied(PathGuard::DenyReason::isSymbolicLink)
            : PathGuard::Verdict::allowed();
    });
    EXPECT_TRUE(AppDeinstallModel::selectedItems(blocked).empty());
    EXPECT_FALSE(blocked.isLocationEnabled(blocked.locations[0]));
}

TEST(AppDeinstallModel, BlockedTextByDenyReason)
{
    using DR = PathGuard::DenyReason;
    // Two reasons have a text of their own, and the five in the loop share one.
    EXPECT_EQ(AppDeinstallModel::blockedKey(DR::isSymbolicLink), QStringLiteral("apps.uninstall.blocked.symlink"));
    EXPECT_EQ(AppDeinstallModel::blockedKey(DR::userExcluded), QStringLiteral("apps.uninstall.blocked.protected"));
    for (const auto r : {DR::criticalSystemPath, DR::protectedUserFolder, DR::tooShallow, DR::rootOrEmpty, DR::outsideHomeAndSystem})
        EXPECT_EQ(AppDeinstallModel::blockedKey(r), QStringLiteral("apps.uninstall.blocked.other"));
    // A home in a system area is the cause the sheet names, with the area.
    LanguageScope en("en");
    EXPECT_EQ(AppDeinstallModel::blockedText(PathGuard::Verdict::deniedInSystemArea(QStringLiteral("/var"))),
              QStringLiteral("Your home folder lies in the system area /var, so nothing in it is moved."));
    // Without a system area the text is simply the translation of the reason's key.
    EXPECT_EQ(AppDeinstallModel::blockedText(PathGuard::Verdict::denied(DR::isSymbolicLink)),
              UiText::t("apps.uninstall.blocked.symlink"));
}

TEST(AppDeinstallModel, PartialFailureIsListedNotReportedAsDone)
{
    // The generic message at the end is compared in English. The reasons inside an outcome are
    // passed on as they stand, German ones included.
    LanguageScope en("en");
    const QUrl bundle = QUrl::fromLocalFile(QStringLiteral("/Applications/Tool.app"));
    const QUrl data = QUrl::fromLocalFile(QStringLiteral("/home/u/Library/Caches/x"));

    CleanupOutcome all;
    all.trashed = {bundle, data};
    EXPECT_EQ(AppDeinstallModel::outcomeView(all).kind, AppDeinstallModel::OutcomeView::Kind::closed);

    CleanupOutcome partial;
    // One item moved and one failed, so the view must stay and name the failed path instead of
    // closing as it does when nothing failed.
    partial.trashed = {bundle};
    partial.failed = {{data, QStringLiteral("Pfad nicht gefunden")}};
    const auto p = AppDeinstallModel::outcomeView(partial);
    EXPECT_EQ(p.kind, AppDeinstallModel::OutcomeView::Kind::partial);
    ASSERT_EQ(p.failures.size(), 1u);
    EXPECT_EQ(p.failures[0].url, data);

    // With nothing moved, the reason of the first failure becomes the message, here the bundle's
    // and not the data folder's. An outcome that is empty on both sides doesn't count as success
    // either and gets the generic text.
    CleanupOutcome refused;
    refused.failed = {{bundle, QStringLiteral("Vom Nutzer geschützt")}, {data, QStringLiteral("other")}};
    EXPECT_EQ(AppDeinstallModel::outcomeView(refused).kind, AppDeinstallModel::OutcomeView::Kind::nothingMoved);
    EXPECT_EQ(AppDeinstallModel::outcomeView(refused).message, QStringLiteral("Vom Nutzer geschützt"));
    EXPECT_EQ(AppDeinstallModel::outcomeView(CleanupOutcome{}).message, QStringLiteral("Moving failed."));
}

TEST(AppDeinstallModel, RunningMeansAProgramStartedFromThisVeryBundle)
{
    // Whole bundle paths are compared, not app names: a Tool.app in another folder doesn't count
    // as running. A trailing slash on the asked path makes no difference.
    const QStringList running = {QStringLiteral("/home/u/Applications/Tool.app"), QStringLiteral("/Applications/Other.app")};
    EXPECT_TRUE(AppDeinstallModel::isRunning(QStringLiteral("/home/u/Applications/Tool.app/"), running));
    EXPECT_FALSE(AppDeinstallModel::isRunning(QStringLiteral("/home/u/Applications/Tool Pro.app"), running));
    EXPECT_FALSE(AppDeinstallModel::isRunning(QStringLiteral("/Applications/Tool.app"), running));
}

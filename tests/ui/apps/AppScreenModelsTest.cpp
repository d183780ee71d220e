/*
 * Checks what the application screens show by calling their models directly, without building a
 * window: dashboard, remnants, updates, security report and privacy report. Small builder
 * functions supply applications, file nodes and service items with fixed defaults. Most tests hand
 * these straight to static model functions; the dashboard tests put them into an AppState from a
 * StateFixture and build the dashboard from that. The current time is passed in as a constant, so
 * day counts do not depend on the clock. Tests that compare translated texts create a
 * LanguageScope first, before a state is made.
 */
#include "UiTestSupport.h"
#include "core/AppRemnant.h"
#include "core/HomebrewPackage.h"
#include "platform/SettingsStore.h"
#include "scan/ExclusionList.h"
#include "state/AppStateTestSupport.h"
#include "ui/apps/AppPrivacyModel.h"
#include "ui/apps/AppRemnantsModel.h"
#include "ui/apps/AppUpdatesModel.h"
#include "ui/apps/AppsDashboardModel.h"
#include "ui/apps/SecurityReportModel.h"

#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

const Date kNow = Date::fromSecondsSince1970(1'765'000'000);
constexpr double kDay = 86400;

// Without further arguments the application was last used at kNow and has 1000 bytes. A bundle
// identifier left out is derived from the name, so "A" gets org.example.A; an application without
// an identifier cannot be made this way. Tests that need two distinct applications give them
// distinct names.
AppUsageInfo app(const QString& name, AppOrigin origin, std::optional<Date> lastUsed = kNow,
                 std::optional<QString> bundleID = std::nullopt, qint64 size = 1000)
{
    AppUsageInfo::Init init;
    init.url = QUrl::fromLocalFile(QStringLiteral("/Applications/%1.app").arg(name));
    init.name = name;
    init.bundleID = bundleID ? bundleID : std::optional<QString>(QStringLiteral("org.example.") + name);
    init.origin = origin;
    init.lastUsedDate = lastUsed;
    init.size = size;
    init.version = QStringLiteral("1.0");
    return AppUsageInfo(init);
}

// Nothing has to exist at the path: the name is cut from the text of the path, and kind and size
// come from the arguments.
FSNodePtr node(const QString& path, bool dir, qint64 size)
{
    return FSNode::create(QUrl::fromLocalFile(path), QFileInfo(path).fileName(), dir, size, std::nullopt, std::nullopt);
}

// The result of make is dereferenced directly, so callers must pass values it accepts. The
// identifier is new on each call, which means two remnants with equal names still differ.
AppRemnant remnant(const QString& name, const QString& bundleID, std::vector<FSNodePtr> nodes)
{
    return *AppRemnant::make(QUuid::createUuid(), name, bundleID, std::move(nodes), TrustLevel::review);
}

// The label also names the property list under /tmp, so items with different labels refer to
// different files. Scope, keep-alive and orphaned are the properties the tests vary.
LaunchItem launchItem(const QString& label, LaunchItem::Scope scope, bool keepAlive = false, bool orphaned = false)
{
    return LaunchItem(label, std::nullopt, {}, false, keepAlive, false, false, std::nullopt, orphaned,
                      QUrl::fromLocalFile(QStringLiteral("/tmp/%1.plist").arg(label)), scope);
}

// Without a URL the item names no application on disk, which matters for the check whether it is
// running.
LoginItem loginItem(const QString& name, LoginItem::Source source, bool orphaned = false,
                    std::optional<QUrl> url = std::nullopt)
{
    return LoginItem(name, url, std::nullopt, false, source, orphaned);
}

// The signature is the one piece of evidence that varies; the other stays unavailable, so a
// changed result of the report comes from the signature.
AppSecurityProfile profile(const AppUsageInfo& a, EvidenceState signature)
{
    return AppSecurityProfile(a, signature, EvidenceState::unavailable, {}, false);
}

// Searches all groups by label key, so a test does not depend on a card's position. The reference
// points into the dashboard passed in, which has to outlive it. A missing card throws, which
// GoogleTest reports as a failure of the running test.
const AppsDashboardModel::Card& card(const AppsDashboardModel::Dashboard& d, const QString& labelKey)
{
    for (const auto& g : d.groups)
        for (const auto& c : g.cards)
            if (c.labelKey == labelKey)
                return c;
    throw std::runtime_error("no card " + labelKey.toStdString());
}

} // namespace

// ---------------------------------------------------------------- dashboard

TEST(AppsDashboardModel, ShareIsRoundedHalfAwayFromZero)
{
    LanguageScope de("de");
    const struct {
        // 2 of 3 is 66.7 and shows as 67; 1 of 8 is exactly 12.5 and shows as 13, where rounding
        // half to even would give 12. A total of zero gives 0 % even with a count of 4, so there
        // is no division by zero.
        qint64 count, total;
        const char* text;
    } cases[] = {{3, 10, "30 %"}, {2, 3, "67 %"}, {1, 8, "13 %"}, {0, 5, "0 %"}, {0, 0, "0 %"}, {4, 0, "0 %"}};
    for (const auto& c : cases)
        EXPECT_EQ(AppsDashboardModel::shareText(c.count, c.total), QString::fromUtf8(c.text)) << c.count << "/" << c.total;
}

TEST(AppsDashboardModel, UnusedMeansMoreThan180CalendarDays)
{
    const struct {
        std::optional<double> daysAgo;
        bool unused;
    // Whole days where the user lives: 180 days 23 hours 59 minutes are 180, not unused yet.
    } cases[] = {{179.0, false}, {180 + 1439.0 / 1440, false}, {181.0, true}, {182.0, true}, {-3.0, false}, {std::nullopt, false}};
    // The entry of -3 days is a last use after kNow and counts as recent. An application without a
    // date is not unused either; the dashboard counts it separately as never opened.
    for (const auto& c : cases) {
        const std::optional<Date> used = c.daysAgo ? std::optional<Date>(Date::fromSecondsSince1970(
                                                         kNow.secondsSince1970() - *c.daysAgo * kDay))
                                                   : std::nullopt;
        // The number in the message is -1 when the case has no date.
        EXPECT_EQ(AppsDashboardModel::isUnused(app(QStringLiteral("A"), AppOrigin::direct, used), kNow), c.unused)
            << (c.daysAgo ? *c.daysAgo : -1);
    }
}

TEST(AppsDashboardModel, FiguresAndCardsFollowTheState)
{
    LanguageScope de("de");
    StateFixture f;
    AppState& s = f.make();
    // No scan, then a scan without applications: the two empty states.
    EXPECT_EQ(AppsDashboardModel::make(s, true, kNow).emptyTitleKey, QStringLiteral("apps.dashboard.noscan.title"));
    s.setLastScanDate(kNow);
    // A remnant is present on purpose: leftovers alone do not lift the empty state while no
    // application is installed.
    s.setAppRemnants({remnant(QStringLiteral("Old"), QStringLiteral("com.old.app"), {node(QStringLiteral("/h/x"), false, 10)})});
    s.setInstalledAppsStatus(SourceStatus::available());
    EXPECT_EQ(AppsDashboardModel::make(s, true, kNow).emptyTitleKey, QStringLiteral("apps.dashboard.empty.title"));

    // 200 days lie beyond the limit of 180, so the application with this date counts as unused.
    const Date old = Date::fromSecondsSince1970(kNow.secondsSince1970() - 200 * kDay);
    // One application per origin, 1000 bytes each. "Dl" is the old one and "Never" has no date, so
    // each of them lands in exactly one of the two usage figures.
    s.setInstalledApps({app(QStringLiteral("Store"), AppOrigin::appStore), app(QStringLiteral("Brew"), AppOrigin::homebrew),
                        app(QStringLiteral("Dl"), AppOrigin::direct, old), app(QStringLiteral("Never"), AppOrigin::unknown, std::nullopt)});
    const auto f1 = AppsDashboardModel::figures(s, kNow);
    EXPECT_EQ(f1.appStoreAppCount, 1);
    // The two are "Dl" and "Never": an unknown origin is counted together with the direct ones.
    EXPECT_EQ(f1.directAppCount, 2) << "Homebrew counts neither as store nor as direct";
    EXPECT_EQ(f1.unusedAppCount, 1);
    EXPECT_EQ(f1.neverOpenedAppCount, 1);
    EXPECT_EQ(f1.totalAppBytes, 4000);
    EXPECT_EQ(f1.remnantCount, 1);

    // Updates: never checked, checked with a failure, checked clean, one available.
    auto d = AppsDashboardModel::make(s, true, kNow);
    // The dash says that no result is known. It appears before the first check and again after a
    // failed one, so neither looks like a clean result with its check mark.
    EXPECT_EQ(card(d, QStringLiteral("apps.dashboard.updates")).value, QStringLiteral("\u2014"));
    EXPECT_EQ(card(d, QStringLiteral("apps.dashboard.updates")).tint.role, DKColorRole::muted);
    // This reference into the state stays usable because the applications are not replaced further
    // down.
    const auto& apps = s.installedApps();
    s.setAppUpdates({AppUpdateEntry(apps[0], AppUpdateEntry::UpdateStatus::failed(QStringLiteral("updates.error.offline")))});
    // The dashboard is built anew after each change, because the one already made holds the
    // figures of the earlier state.
    d = AppsDashboardModel::make(s, true, kNow);
    EXPECT_EQ(card(d, QStringLiteral("apps.dashboard.updates")).value, QStringLiteral("\u2014"));
    // The same application with a successful check turns the dash into a check mark, so what
    // counts is the outcome and not that an entry exists.
    s.setAppUpdates({AppUpdateEntry(apps[0], AppUpdateEntry::UpdateStatus::Kind::upToDate)});
    d = AppsDashboardModel::make(s, true, kNow);
    EXPECT_EQ(card(d, QStringLiteral("apps.dashboard.updates")).value, QStringLiteral("\u2713"));
    EXPECT_EQ(card(d, QStringLiteral("apps.dashboard.updates")).tint.role, DKColorRole::success);
    s.setAppUpdates({AppUpdateEntry(apps[0], AppUpdateEntry::UpdateStatus::Kind::updateAvailable, QStringLiteral("2.0"))});
    d = AppsDashboardModel::make(s, true, kNow);
    EXPECT_EQ(card(d, QStringLiteral("apps.dashboard.updates")).value, QStringLiteral("1"));
    EXPECT_EQ(card(d, QStringLiteral("apps.dashboard.remnants")).target, AppSection::appRemnants);

    // The direct build: 4 / 3 / 3 cards; the store build drops Homebrew, remnants, developer data.
    ASSERT_EQ(d.groups.size(), 3u);
    EXPECT_EQ(d.groups[1].cards.size(), 3u);
    EXPECT_EQ(d.groups[2].cards.size(), 3u);
    // The second argument selects the build; the state is the same as for the direct build, so the
    // differences come from this flag alone.
    const auto store = AppsDashboardModel::make(s, false, kNow);
    EXPECT_EQ(store.groups[0].columns, 4);
    // In the store build the columns of the last two groups shrink with their cards, two for two
    // and one for one, so no gap is left in the row.
    EXPECT_EQ(store.groups[1].columns, 2);
    EXPECT_EQ(store.groups[1].cards.size(), 2u);
    EXPECT_EQ(store.groups[2].columns, 1);
    // Stops the test here when the group has another size, because the next line indexes into it.
    ASSERT_EQ(store.groups[2].cards.size(), 1u);
    EXPECT_EQ(store.groups[2].cards[0].labelKey, QStringLiteral("apps.dashboard.updates"));
}

// After a scan without applications the dashboard says what the scan found: the empty state
// where it looked (also when packages exist), why it could not where the application folders
// do not exist, and the packages beside that reason.
TEST(AppsDashboardModel, AScanWithoutApplicationsSaysWhyByItsStatus)
{
    LanguageScope en("en");
    HomebrewPackage wget;
    wget.name = QStringLiteral("wget");
    wget.sizeBytes = 4096;
    const SourceStatus missing = SourceStatus::notOnThisSystem(QStringLiteral("source.reason.applicationFoldersMissing"),
                                                               QStringLiteral("/Applications"));
    // Two statuses, each with and without packages. After a successful look, packages change
    // nothing and the empty title stays. With the application folders missing, packages replace
    // the reason for the whole screen with a single group of cards, and the reason moves onto its
    // first card.
    const struct {
        const char* what;
        std::optional<SourceStatus> status;
        bool packages;
        const char* emptyTitle; // none: no empty state
        bool unavailable;
        size_t groups;
    } cases[] = {
        {"looked, found none", SourceStatus::available(), false, "apps.dashboard.empty.title", false, 0},
        {"looked, found none, packages exist", SourceStatus::available(), true, "apps.dashboard.empty.title", false, 0},
        {"no application folders here", missing, false, nullptr, true, 0},
        {"no application folders, but packages", missing, true, nullptr, false, 1},
    };
    for (const auto& c : cases) {
        // A fresh state for each case keeps the packages of one case out of the next.
        StateFixture f;
        AppState& s = f.make();
        s.setLastScanDate(kNow);
        s.setInstalledAppsStatus(c.status);
        if (c.packages)
            s.setHomebrewPackages({wget});
        const auto d = AppsDashboardModel::make(s, true, kNow);
        // A null title in the table means that no empty state may be shown, so it is compared as
        // an empty optional.
        EXPECT_EQ(d.emptyTitleKey, c.emptyTitle ? std::optional<QString>(QString::fromLatin1(c.emptyTitle)) : std::nullopt) << c.what;
        EXPECT_EQ(d.unavailable.has_value(), c.unavailable) << c.what;
        ASSERT_EQ(d.groups.size(), c.groups) << c.what;
        // The one remaining group starts with the card that carries the reason, followed by the
        // one that leads to the packages.
        if (c.groups) {
            EXPECT_EQ(d.groups[0].cards[0].sublabel, QStringLiteral("Not available on this system")) << c.what;
            EXPECT_EQ(d.groups[0].cards[1].target, AppSection::packageManager) << c.what;
        }
    }
}

// ---------------------------------------------------------------- remnants

TEST(AppRemnantsModel, StatesTotalsAndReinstalledApplications)
{
    // A file of 4096 bytes and a folder of 1048576 bytes, so that sizes, row kinds and their order
    // can be told apart below.
    const std::vector<AppRemnant> remnants{
        remnant(QStringLiteral("Tool"), QStringLiteral("com.vendor.Tool"),
                {node(QStringLiteral("/h/Library/Preferences/com.vendor.Tool.plist"), false, 4096),
                 node(QStringLiteral("/h/Library/Application Support/com.vendor.Tool"), true, 1048576)})};
    // With the second argument false the screen is unavailable even though a remnant exists.
    EXPECT_EQ(AppRemnantsModel::make(remnants, false, {}).state, AppRemnantsModel::State::unavailable);
    // Without leftovers the screen says whether the search ran, and why not.
    using St = AppRemnantsModel::State;
    const SourceStatus noApps = SourceStatus::notOnThisSystem(QStringLiteral("source.reason.noInstalledApplications"));
    const struct {
        std::optional<SourceStatus> status;
        // No status means that no search took place, which must look different from a search that
        // found nothing.
        St state;
    } empty[] = {{std::nullopt, St::placeholder}, {SourceStatus::available(), St::noneFound}, {noApps, St::sourceUnavailable}};
    for (const auto& c : empty) {
        const auto screen = AppRemnantsModel::make({}, true, {}, c.status);
        EXPECT_EQ(screen.state, c.state) << (c.status ? c.status->kindKey().toStdString() : "no search");
        // The status is passed on just where it explains the empty list; in the other two cases
        // the screen carries none.
        EXPECT_EQ(screen.source, c.state == St::sourceUnavailable ? c.status : std::nullopt);
    }
    // A build without this feature reports that, even when a status with a reason of its own is at
    // hand.
    EXPECT_EQ(AppRemnantsModel::make({}, false, {}, noApps).state, St::unavailable) << "the build decides first";

    const auto screen = AppRemnantsModel::make(remnants, true, {});
    ASSERT_EQ(screen.state, AppRemnantsModel::State::list);
    const auto& p = screen.panels.at(0);
    // The sum of both nodes: 4096 + 1048576 = 1052672.
    EXPECT_EQ(p.totalBytes, 1052672);
    EXPECT_TRUE(p.subtitle.startsWith(QStringLiteral("com.vendor.Tool \u00B7 ")));
    ASSERT_EQ(p.rows.size(), 2u);
    // The rows keep the order of the nodes, the file first and then the folder.
    EXPECT_FALSE(p.rows[0].isDirectory);
    EXPECT_TRUE(p.rows[1].isDirectory);
    // Each node also yields one item, in addition to its row.
    ASSERT_EQ(p.items.size(), 2u);
    for (const auto& item : p.items)
        EXPECT_EQ(item.purpose, PathGuard::Purpose::general);
    EXPECT_FALSE(p.isInstalledAgain);

    // Installed again since the scan (any case): the data are live and nothing is offered.
    const auto ids = AppRemnantsModel::installedIdentifiers({app(QStringLiteral("Tool"), AppOrigin::direct, kNow,
                                                                 QStringLiteral("COM.vendor.tool"))}, {});
    // The installed identifier is COM.vendor.tool and the remnant's is com.vendor.Tool; they match
    // because case is ignored.
    EXPECT_TRUE(AppRemnantsModel::make(remnants, true, ids).panels.at(0).isInstalledAgain);
    // Identifiers can also come as plain text in the second list, without an application object,
    // and have the same effect.
    EXPECT_TRUE(AppRemnantsModel::make(remnants, true, AppRemnantsModel::installedIdentifiers({}, {QStringLiteral("com.vendor.tool")}))
                    .panels.at(0).isInstalledAgain);
    // The same vendor's other application, or the preferences file of an installed one.
    const struct {
        const char* remnant;
        const char* installed;
        bool back;
    } names[] = {{"com.vendor.tool.plist", "com.vendor.tool", true},
                 {"com.vendor.Tool", "com.vendor.editor", true},
                 {"com.vendor.tool", "org.other.app", false},
                 {"not an identifier", "org.other.app", true}};
    // The first two parts are enough for a match: com.vendor.Tool counts as back when
    // com.vendor.editor is installed. A name that is not an identifier counts as installed as
    // well, so in doubt nothing is offered.
    for (const auto& n : names)
        EXPECT_EQ(AppRemnantsModel::isInstalled(QString::fromLatin1(n.remnant), {QString::fromLatin1(n.installed)}), n.back) << n.remnant;
}

// ---------------------------------------------------------------- updates

TEST(AppUpdatesModel, SelectionMigratesLegacyExclusionsAndKeepsUnticks)
{
    SettingsStore store{QString()};
    ExclusionList list(store);
    const AppUsageInfo a = app(QStringLiteral("A"), AppOrigin::sparkle);
    const AppUsageInfo b = app(QStringLiteral("B"), AppOrigin::appStore);
    const AppUsageInfo c = app(QStringLiteral("C"), AppOrigin::direct);
    // A and B stay because their origins can be asked for updates; C, a direct download, drops
    // out.
    const auto candidates = AppUpdatesModel::candidateApps({a, b, c});
    ASSERT_EQ(candidates.size(), 2u) << "unknown sources are no candidates";

    // The legacy entry is stored under the bundle identifier, not under the installation id that
    // newer entries use.
    list.addLegacyUpdateExclusion(*b.bundleID, QStringLiteral("B alt"));
    // This call changes the list as well as computing the selection: the legacy entry for B is
    // replaced by one under its installation id. B is excluded either way, so A alone is selected.
    auto selected = AppUpdatesModel::prepareSelection(list, candidates);
    EXPECT_EQ(selected, QSet<AppInstallationID>{a.id});
    EXPECT_FALSE(list.isLegacyUpdateExcluded(*b.bundleID)) << "moved to the installation id";
    EXPECT_TRUE(list.isUpdateExcluded(b));
    // The stored exclusions are split by kind; after the move B appears among the installation ids
    // and no legacy identifier is left.
    const auto sets = AppUpdatesModel::exclusionSets(list.updateExclusions());
    EXPECT_TRUE(sets.installationIDs.contains(b.id));
    EXPECT_TRUE(sets.legacyBundleIDs.isEmpty());

    // Restored, B is included again; a new scan keeps A unticked and starts the new D ticked.
    EXPECT_TRUE(list.removeUpdateExclusion(b.id.rawValue));
    const AppUsageInfo d = app(QStringLiteral("D"), AppOrigin::sparkle);
    // The ids known before the new scan, here A and B, tell a deliberately unticked application
    // from a new one.
    const QStringList before = AppUpdatesModel::candidateIDs(candidates);
    // The last two arguments are the previous selection, B, and the ids known before, A and B. A
    // was known but not selected and stays off. B was selected and is no longer excluded, so it
    // stays on. D was not known before and starts ticked.
    selected = AppUpdatesModel::prepareSelection(list, {a, b, d}, {b.id}, before);
    EXPECT_EQ(selected, (QSet<AppInstallationID>{b.id, d.id}));
}

TEST(AppUpdatesModel, OnlyHttpsLinksFromTheNetworkOpen)
{
    const AppUsageInfo a = app(QStringLiteral("A"), AppOrigin::sparkle);
    using K = AppUpdateEntry::UpdateStatus::Kind;
    const struct {
        std::optional<QUrl> offered;
        std::optional<QUrl> opens;
    } cases[] = {
        {QUrl(QStringLiteral("https://example.org/a.dmg")), QUrl(QStringLiteral("https://example.org/a.dmg"))},
        {QUrl(QStringLiteral("http://example.org/a.dmg")), std::nullopt},
        {QUrl(QStringLiteral("file:///etc/passwd")), std::nullopt},
        {QUrl(QStringLiteral("javascript:alert(1)")), std::nullopt},
        {QUrl(QStringLiteral("https:///nohost")), std::nullopt},
        {std::nullopt, a.url},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppUpdatesModel::updateTarget(AppUpdateEntry(a, K::updateAvailable, QStringLiteral("2"), c.offered)), c.opens)
            << (c.offered ? c.offered->toString().toStdString() : "none");
    // Without an available update there is no target, although the application itself has a
    // location that could be opened.
    EXPECT_EQ(AppUpdatesModel::updateTarget(AppUpdateEntry(a, K::upToDate)), std::nullopt);
}

TEST(AppUpdatesModel, StatusLinesShowMissingVersionsAsQuestionMarks)
{
    LanguageScope en("en");
    AppUsageInfo a = app(QStringLiteral("A"), AppOrigin::sparkle);
    // The application has no version and the entry below names no new one, so both sides of the
    // version text are unknown.
    a.version.reset();
    using K = AppUpdateEntry::UpdateStatus::Kind;
    const auto line = AppUpdatesModel::statusLine(AppUpdateEntry(a, K::updateAvailable));
    EXPECT_TRUE(line.text.contains(QStringLiteral("?"))) << line.text.toStdString();
    EXPECT_EQ(line.textRole, DKColorRole::warning);
    // The stored failure is a text key and is shown translated, unlike the plain server message in
    // the next case.
    const auto failed = AppUpdatesModel::statusLine(AppUpdateEntry(a, AppUpdateEntry::UpdateStatus::failed(QStringLiteral("updates.error.offline"))));
    EXPECT_EQ(failed.text, QStringLiteral("No internet connection."));
    const auto odd = AppUpdatesModel::statusLine(AppUpdateEntry(a, AppUpdateEntry::UpdateStatus::failed(QStringLiteral("Server sagt nein"))));
    EXPECT_EQ(odd.text, QStringLiteral("Server sagt nein")) << "a message without a key shows as it is";
    EXPECT_EQ(AppUpdatesModel::availableCount({AppUpdateEntry(a, K::updateAvailable), AppUpdateEntry(a, K::upToDate),
                                               AppUpdateEntry(a, K::updateAvailable)}), 2);
}

// ---------------------------------------------------------------- security report

TEST(SecurityReportModel, UncheckedSignaturesAreNeverAllClear)
{
    using S = SecurityReportModel::UnsignedState;
    const AppUsageInfo a = app(QStringLiteral("A"), AppOrigin::direct);
    const AppUsageInfo b = app(QStringLiteral("B"), AppOrigin::direct);
    // The three reports differ just in their signatures: none could be checked, one failed beside
    // an unchecked one, and one is confirmed.
    AppSecurityProfiles::Report onlyUnchecked;
    onlyUnchecked.profiles = {profile(a, EvidenceState::unavailable), profile(b, EvidenceState::unavailable)};
    AppSecurityProfiles::Report oneUnsigned;
    oneUnsigned.profiles = {profile(a, EvidenceState::notConfirmed), profile(b, EvidenceState::unavailable)};
    AppSecurityProfiles::Report allSigned;
    allSigned.profiles = {profile(a, EvidenceState::confirmed)};

    // A running check decides first, whatever the other arguments say. With no report afterwards,
    // the last argument separates a failed check from there being no applications to check.
    EXPECT_EQ(SecurityReportModel::unsignedPanel(true, std::nullopt, true).state, S::loading);
    EXPECT_EQ(SecurityReportModel::unsignedPanel(false, std::nullopt, true).state, S::failed);
    EXPECT_EQ(SecurityReportModel::unsignedPanel(false, std::nullopt, false).state, S::noApps);
    // No application failed the check here, yet none was checked either, so the panel must not
    // read as all clear.
    EXPECT_EQ(SecurityReportModel::unsignedPanel(false, onlyUnchecked, true).state, S::cannotCheck);
    // A lands in the table because its signature was not confirmed. B is not listed as unsigned
    // but is counted as unchecked.
    const auto table = SecurityReportModel::unsignedPanel(false, oneUnsigned, true);
    EXPECT_EQ(table.state, S::table);
    ASSERT_EQ(table.rows.size(), 1u);
    EXPECT_EQ(table.rows[0].app.name, QStringLiteral("A"));
    EXPECT_EQ(table.unchecked, 1) << "the unchecked rest is said, not passed over";
    EXPECT_EQ(SecurityReportModel::unsignedPanel(false, allSigned, true).state, S::allClear);
}

TEST(SecurityReportModel, UpdatesPanelListsOnlyAvailableUpdates)
{
    using S = SecurityReportModel::UpdatesState;
    using K = AppUpdateEntry::UpdateStatus::Kind;
    const AppUsageInfo a = app(QStringLiteral("A"), AppOrigin::sparkle);
    // An empty list means that no check has been made, which is kept apart from a check without
    // updates.
    EXPECT_EQ(SecurityReportModel::updatesPanel({}).state, S::noCheck);
    // A check that ended in nothing but failures is incomplete, not clear.
    EXPECT_EQ(SecurityReportModel::updatesPanel({AppUpdateEntry(a, AppUpdateEntry::UpdateStatus::failed(QStringLiteral("x")))}).state,
              S::incomplete);
    EXPECT_EQ(SecurityReportModel::updatesPanel({AppUpdateEntry(a, K::upToDate)}).state, S::allClear);
    // An available update brings up the table even beside a failure. The failed entry gets no row,
    // but the flag keeps the gap visible.
    const auto p = SecurityReportModel::updatesPanel(
        {AppUpdateEntry(a, AppUpdateEntry::UpdateStatus::failed(QStringLiteral("x"))), AppUpdateEntry(a, K::updateAvailable)});
    EXPECT_EQ(p.state, S::table);
    EXPECT_EQ(p.rows.size(), 1u);
    EXPECT_TRUE(p.someFailed);
}

TEST(SecurityReportModel, PersistenceListsEachItemOnceAndNeverClaimsUncheckedPlaces)
{
    using S = SecurityReportModel::PersistenceState;
    using Scope = LaunchItem::Scope;
    // "both" is kept alive and orphaned at once, to show that two reasons still give one row.
    // "plain" has neither property and serves as the item that must not be listed.
    SystemServicesResult services;
    services.launchAgents = {launchItem(QStringLiteral("plain"), Scope::userLaunchAgent),
                             launchItem(QStringLiteral("both"), Scope::systemLaunchDaemon, true, true),
                             launchItem(QStringLiteral("alive"), Scope::userLaunchAgent, true)};
    services.loginItems = {loginItem(QStringLiteral("gone"), LoginItem::Source::legacyPlist, true),
                           loginItem(QStringLiteral("ok"), LoginItem::Source::smAppService)};
    // Orphaned entries come first, then the others, and launch items come before login items
    // within each part. This gives both, gone, alive, ok. A login item needs no special property
    // to be listed, as "ok" shows.
    const auto rows = SecurityReportModel::persistenceRows(services);
    QStringList names;
    // The exclamation mark is notation of this test, so that one comparison covers order, names
    // and the orphaned flag.
    for (const auto& r : rows)
        names << r.name + (r.orphaned ? QStringLiteral("!") : QString());
    EXPECT_EQ(names, (QStringList{QStringLiteral("both!"), QStringLiteral("gone!"), QStringLiteral("alive"), QStringLiteral("ok")}));

    // Without a result the second argument decides between still loading and not loaded.
    EXPECT_EQ(SecurityReportModel::persistencePanel(std::nullopt, true).state, S::loading);
    EXPECT_EQ(SecurityReportModel::persistencePanel(std::nullopt, false).state, S::notLoaded);
    // The result stays without items for the next checks, so its status alone decides: a place
    // that could not be read is reported as such, and just a successful look gives all clear.
    SystemServicesResult none;
    none.status = SourceStatus::notOnThisSystem(QStringLiteral("source.reason.launchd"));
    EXPECT_EQ(SecurityReportModel::persistencePanel(none, false).state, S::cannotCheck);
    none.status = SourceStatus::available();
    EXPECT_EQ(SecurityReportModel::persistencePanel(none, false).state, S::allClear);
    SystemServicesResult oneLogin;
    // A single ordinary login item is enough for the table.
    oneLogin.loginItems = {loginItem(QStringLiteral("ok"), LoginItem::Source::smAppService)};
    EXPECT_EQ(SecurityReportModel::persistencePanel(oneLogin, false).state, S::table);
}

// ---------------------------------------------------------------- privacy report

TEST(AppPrivacyModel, IntervalTexts)
{
    // Values are cut down to whole units, not rounded: 3599 s shows as 59 min and 5400 s, one and
    // a half hours, as 1 h. Hours are not turned into days, so 86400 s stays 24 h. A negative
    // interval has no text.
    const struct {
        qint64 seconds;
        std::optional<QString> text;
    } cases[] = {{0, QStringLiteral("\u221E 0 s")},      {59, QStringLiteral("\u221E 59 s")},
                 {60, QStringLiteral("\u221E 1 min")},   {3599, QStringLiteral("\u221E 59 min")},
                 {3600, QStringLiteral("\u221E 1 h")},   {5400, QStringLiteral("\u221E 1 h")},
                 {86400, QStringLiteral("\u221E 24 h")}, {-5, std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(AppPrivacyModel::intervalText(c.seconds), c.text) << c.seconds;
}

TEST(AppPrivacyModel, ChipsAndListLimits)
{
    // At most ten chips are shown and the rest becomes a number: 25 permissions give 10 chips and
    // an overflow of 15. The second line exists when there is a permission or a helper, so a
    // helper alone brings it up without any chip.
    const struct {
        qint64 permissions;
        bool helpers;
        int shown;
        qint64 overflow;
        bool secondLine;
    } chips[] = {{0, false, 0, 0, false}, {0, true, 0, 0, true}, {10, false, 10, 0, true}, {11, false, 10, 1, true}, {25, false, 10, 15, true}};
    for (const auto& c : chips) {
        const auto got = AppPrivacyModel::chips(c.permissions, c.helpers);
        EXPECT_EQ(got.shown, c.shown) << c.permissions;
        EXPECT_EQ(got.overflow, c.overflow) << c.permissions;
        EXPECT_EQ(got.hasSecondLine, c.secondLine) << c.permissions;
    }
    // The list stops at 200 profiles and the note names how many were left out: 1000 profiles give
    // 200 listed and 800 in the note. At exactly 200 there is no note.
    const struct {
        qint64 profiles, listed, note;
    } limits[] = {{200, 200, 0}, {201, 200, 1}, {1000, 200, 800}, {0, 0, 0}};
    for (const auto& l : limits) {
        EXPECT_EQ(AppPrivacyModel::listedCount(l.profiles), l.listed);
        EXPECT_EQ(AppPrivacyModel::truncatedCount(l.profiles), l.note);
    }
}

TEST(AppPrivacyModel, FiltersCountTheWholeListAndASecondClickClears)
{
    using Scope = LaunchItem::Scope;
    SystemServicesResult services;
    services.launchAgents = {launchItem(QStringLiteral("a"), Scope::userLaunchAgent), launchItem(QStringLiteral("b"), Scope::systemLaunchDaemon),
                             launchItem(QStringLiteral("c"), Scope::systemLaunchDaemon)};
    const std::optional<SystemServicesResult> s = services;
    EXPECT_EQ(AppPrivacyModel::filteredLaunchItems(s, Scope::systemLaunchDaemon).size(), 2u);
    // An empty scope stands for all items.
    EXPECT_EQ(AppPrivacyModel::launchItemCount(s, std::nullopt), 3);
    // A scope without items has a count of zero, so its chip can still be labelled.
    EXPECT_EQ(AppPrivacyModel::launchItemCount(s, Scope::bundledAgent), 0);
    // A result that has not arrived yet is treated as an empty list.
    EXPECT_TRUE(AppPrivacyModel::filteredLaunchItems(std::nullopt, std::nullopt).empty());

    std::optional<Scope> selected;
    // Nothing is selected yet, so the click selects the scope; the same click again finds it
    // selected and clears it.
    selected = AppPrivacyModel::toggledSelection(selected, std::optional<Scope>(Scope::systemLaunchDaemon));
    EXPECT_EQ(selected, Scope::systemLaunchDaemon);
    selected = AppPrivacyModel::toggledSelection(selected, std::optional<Scope>(Scope::systemLaunchDaemon));
    EXPECT_EQ(selected, std::nullopt);
    // The all chip passes an empty scope, which clears whatever was selected before.
    selected = AppPrivacyModel::toggledSelection(std::optional<Scope>(Scope::userLaunchAgent), std::optional<Scope>());
    EXPECT_EQ(selected, std::nullopt) << "the all chip clears";
}

TEST(AppPrivacyModel, RunningStateAndNewestComputationWins)
{
    const QUrl appURL = QUrl::fromLocalFile(QStringLiteral("/Applications/Tool.app"));
    // The trailing slash is deliberate: the running path must match the application's URL, which
    // has none.
    const QStringList running{QStringLiteral("/Applications/Tool.app/")};
    EXPECT_TRUE(AppPrivacyModel::isRunning(loginItem(QStringLiteral("t"), LoginItem::Source::legacyPlist, false, appURL), running));
    // An item without a URL cannot be matched to a running path and therefore counts as not
    // running.
    EXPECT_FALSE(AppPrivacyModel::isRunning(loginItem(QStringLiteral("t"), LoginItem::Source::legacyPlist), running));

    // Each call of next makes the numbers handed out earlier stale. A computation can keep its
    // number and compare it when it finishes, so a slow older one does not overwrite the result of
    // a newer one.
    AppPrivacyModel::Generation gen;
    const auto older = gen.next();
    const auto newer = gen.next();
    EXPECT_FALSE(gen.isCurrent(older));
    EXPECT_TRUE(gen.isCurrent(newer));
}

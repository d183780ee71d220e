/*
 * Checks that screens tell an empty result apart from something that was not looked at. The first
 * test scans a fixture home, leads the real window through several sections and compares each
 * empty state with the matching maintenance tile where there is one. The second needs no window:
 * each row of its table puts a source situation into a fresh AppState and reads the text drawn
 * from a model. The helpers between the two turn a Sources value into statuses for the setters and
 * pick single cards or tiles out of the models.
 */
#include "FixtureHome.h"
#include "UiTestSupport.h"
#include "l10n/SourceStatusText.h"
#include "ui/apps/AppRemnantsModel.h"
#include "ui/apps/AppUpdatesModel.h"
#include "ui/apps/AppsDashboardModel.h"
#include "ui/apps/InstalledAppsModel.h"
#include "ui/apps/PackageManagerModel.h"
#include "ui/browser/BrowserScreenModel.h"
#include "ui/design/SharedViews.h"
#include "ui/design/UiText.h"
#include "ui/files/DuplicatesModel.h"
#include "ui/files/JunkModel.h"
#include "ui/overview/OverviewModel.h"
#include "ui/settings/ExportModel.h"
#include "ui/system/SystemMaintenanceModel.h"

#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

// The empty state the detail pane shows now, or nullptr.
EmptyStateView* shownEmptyState(MainWindow& w)
{
    // The second pass handles what was posted while the first one ran.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // findChildren also returns hidden views, and isVisible() is false as well when a parent is
    // hidden, so only a view really on show is taken.
    for (EmptyStateView* view : w.detail()->findChildren<EmptyStateView*>())
        if (view->isVisible())
            return view;
    return nullptr;
}

} // namespace

// A home as it is here, without application folders, Homebrew or snapshots, scanned whole:
// every screen of an area says what the scan published about it, as the maintenance tiles and
// the overview do, never "nothing found" or "no results yet" for what was not looked at.
TEST(HonestStates, AScannedLinuxHomeSaysWhatCouldNotBeLookedAt)
{
    LanguageScope en("en");
    FixtureHome home;
    FixtureHome::writeFile(home.home + QStringLiteral("/.cache/pip/http-v2/a/b/c"), QByteArray(200'000, 'p'));
    FixtureHome::writeFile(home.home + QStringLiteral("/Dokumente/brief.txt"), QByteArray(2'000, 'd'));
    // Declared after the home, so it is destroyed first, while the home it scanned still exists.
    ScannedWindow run(home.home);
    ASSERT_TRUE(run.scanned);
    AppState& s = run.state();
    MainWindow& w = *run.window;
    ASSERT_TRUE(s.hasScanResult());
    // On a machine with a Homebrew prefix the apps overview lists its packages beside the reason
    // instead (the dashboard model's test covers that); the other screens say the same either way.
    const bool packagesHere = !s.homebrewPackages().empty();

    // Where the area has a maintenance tile, the screen says what the tile says.
    const QString notHere = QStringLiteral("Not available on this system");
    // A null tile means that only the screen is checked. An empty title, as for softwareUpdates,
    // means that the wanted text is taken from the tile, so only the agreement of the two is
    // tested there.
    const struct {
        AppSection section;
        const char* tile;
        QString title; // what the tile and the screen say
    } cases[] = {
        {AppSection::appsDashboard, nullptr, notHere},
        {AppSection::updates, nullptr, notHere},
        {AppSection::appRemnants, "appRemnants", notHere},
        // Read by the backup analysis, which has not run.
        {AppSection::apfsSnapshots, "apfsSnapshots", QStringLiteral("Not checked yet")},
        {AppSection::softwareUpdates, "softwareUpdates", {}},
    };
    const auto tiles = SystemMaintenanceModel::tiles(s, true);
    for (const auto& c : cases) {
        if (packagesHere && c.section == AppSection::appsDashboard)
            continue;
        const std::string name = rawValue(c.section).toStdString();
        QString expected = c.title;
        if (c.tile) {
            // Found by ID; the assert below must come before the iterator is used, as a missing
            // tile gives end().
            const auto tile = std::find_if(tiles.begin(), tiles.end(), [&](const auto& t) { return t.id == QLatin1String(c.tile); });
            ASSERT_NE(tile, tiles.end()) << c.tile;
            const QString tileText = SystemMaintenanceModel::valueText(*tile, QLocale(QStringLiteral("en")));
            // Where the text comes from the tile, the next comparison holds by itself, and the
            // check that counts is the one on the screen's title further down.
            if (expected.isEmpty())
                expected = tileText;
            EXPECT_EQ(tileText, expected) << c.tile;
        }
        // Navigation comes first, then shownEmptyState, which lets pending events run before it
        // looks for the view.
        s.navigate(NavigationTarget::fromSection(c.section), NavigationSource::sidebar);
        EmptyStateView* empty = shownEmptyState(w);
        ASSERT_NE(empty, nullptr) << name;
        EXPECT_EQ(empty->titleText(), expected) << name;
        EXPECT_FALSE(empty->subtitleText().isEmpty()) << "says why: " << name;
    }
}

namespace {

// The three ways a screen's sources can stand after a scan that found nothing.
enum class Sources { allCheckedEmpty, partNotChecked, notAvailable };

const SourceStatus kNotHere = SourceStatus::notOnThisSystem(QStringLiteral("source.reason.macOnly"));
// The path is the same folder that the second test sets as the root of its last scan.
const SourceStatus kNotChecked = SourceStatus::notChecked(QStringLiteral("source.reason.notCheckedInThisScan"), QStringLiteral("/home/anna/b"));

// Gives the status for setters that take a single one. Each of the three values has its own case,
// so the nullopt at the end is not reached by them; rows that want no status at all pass nullopt
// themselves instead of calling this.
std::optional<SourceStatus> statusFor(Sources sources)
{
    switch (sources) {
    case Sources::allCheckedEmpty: return SourceStatus::available();
    case Sources::partNotChecked: return kNotChecked;
    case Sources::notAvailable: return kNotHere;
    }
    return std::nullopt;
}

// Four junk categories: all read; one not reached in this scan; none existing here.
std::vector<JunkCategoryStatus> junkStatuses(Sources sources)
{
    // With partNotChecked only logs is left out, 1 of 4, which the screens report as "1 area not
    // checked". With notAvailable all four are missing, which the report export counts as "4 areas
    // not checked".
    std::vector<JunkCategoryStatus> out;
    for (const char* id : {"system-caches", "developer", "browser", "logs"}) {
        SourceStatus status = sources == Sources::notAvailable ? kNotHere : SourceStatus::available();
        if (sources == Sources::partNotChecked && QLatin1String(id) == QLatin1String("logs"))
            status = kNotChecked;
        // Title key and third field are the same for all four entries; only the ID and the status
        // tell them apart, which is enough for texts that count areas.
        out.push_back({QString::fromLatin1(id), QStringLiteral("junk.category.logs"), QStringLiteral("doc"), status});
    }
    return out;
}

// One installed app is enough for the dashboard to build its cards; the row without apps reads its
// empty title instead.
AppUsageInfo someApp()
{
    AppUsageInfo::Init init;
    init.name = QStringLiteral("Viewer");
    init.url = QUrl::fromLocalFile(QStringLiteral("/Applications/Viewer.app"));
    init.bundleID = QStringLiteral("com.example.viewer");
    return AppUsageInfo(init);
}

// Returns the first card with this label key from any group, or nullptr if there is none. The
// pointer leads into the dashboard passed in, so callers keep that in a local variable for as long
// as they use the card.
const AppsDashboardModel::Card* dashboardCard(const AppsDashboardModel::Dashboard& d, const char* labelKey)
{
    for (const auto& g : d.groups)
        for (const auto& c : g.cards)
            if (c.labelKey == QLatin1String(labelKey))
                return &c;
    return nullptr;
}

// Builds the tiles anew from the state and gives the English text of the one with this ID. The
// text for a missing tile equals none of the expected ones, so the row fails with a readable
// message.
QString tileText(const AppState& s, const char* id)
{
    for (const auto& t : SystemMaintenanceModel::tiles(s, true))
        if (t.id == QLatin1String(id))
            return SystemMaintenanceModel::valueText(t, QLocale(QStringLiteral("en")));
    return QStringLiteral("no tile");
}

} // namespace

// After a scan that found nothing, each screen says "nothing found" (or "0", or a check mark)
// only where every source it reads was looked at; where one was not reached in this scan, or
// does not exist here, it says that instead.
TEST(HonestStates, NothingFoundOnlyWhereEverySourceWasChecked)
{
    // Must stand before the table: UiText::t and summaryText take no locale, and some of the
    // expected texts are made with them while the table is built.
    LanguageScope en("en");
    using S = Sources;
    const QString nothingFound = QStringLiteral("Nothing found");
    const QString notChecked = QStringLiteral("Not checked in this scan");
    const QString notHere = QStringLiteral("Not available on this system");
    // One row for each text: prepare writes the situation into the state, shown reads the text
    // back through the model, and the three expected texts follow the order of Sources.
    const struct {
        const char* screen;
        std::function<void(AppState&, Sources)> prepare;
        std::function<QString(const AppState&)> shown;
        QString allCheckedEmpty, partNotChecked, notAvailable;
    } rows[] = {
        {"junk",
         [](AppState& s, S in) { s.setJunkStatuses(junkStatuses(in)); },
         [](const AppState& s) {
             // The same statuses read differently from place to place. With none of the four
             // categories available, this screen says "Junk not checked", while the tile below
             // says "Not available on this system".
             const auto screen = JunkModel::make(s);
             return screen.display == JunkModel::Display::nothing ? UiText::t("junk.empty.title")
                                                                  : JunkModel::uncheckedTexts(screen, QLocale(QStringLiteral("en"))).title;
         },
         QStringLiteral("No junk left"), QStringLiteral("1 area not checked"), QStringLiteral("Junk not checked")},
        {"junk tile", [](AppState& s, S in) { s.setJunkStatuses(junkStatuses(in)); },
         [](const AppState& s) { return tileText(s, "junk"); }, nothingFound, QStringLiteral("1 area not checked"), notHere},
        {"duplicates tile", [](AppState& s, S in) { s.setDuplicatesStatus(statusFor(in)); },
         [](const AppState& s) { return tileText(s, "duplicates"); }, nothingFound, notChecked, notHere},
        {"overview: duplicates", [](AppState& s, S in) { s.setDuplicatesStatus(statusFor(in)); },
         [](const AppState& s) {
             // Picked by position, so a change in the order of the overview's cards has to be
             // followed here. Value and detail are joined with a space, so a card without a detail
             // gives "0 " with the space left at its end.
             const auto card = OverviewModel::make(s).cards[3];
             return card.value + QLatin1Char(' ') + card.detail.value_or(QString());
         },
         QStringLiteral("0 "), QStringLiteral("— ") + notChecked, QStringLiteral("— ") + notHere},
        {"overview: apps",
         [](AppState& s, S in) { s.setInstalledAppsStatus(in == S::partNotChecked ? std::nullopt : statusFor(in)); },
         [](const AppState& s) {
             // For partNotChecked this row stores nullopt rather than kNotChecked: a status that
             // was never published has to read as not checked, not as a count of 0.
             const auto card = OverviewModel::make(s).cards[4];
             return card.value + QLatin1Char(' ') + card.detail.value_or(QString());
         },
         QStringLiteral("0 "), QStringLiteral("— ") + notChecked, QStringLiteral("— ") + notHere},
        {"apps overview: packages",
         [](AppState& s, S in) {
             // Without an app the dashboard would have no package card to look at.
             s.setInstalledApps({someApp()});
             s.setHomebrewStatus(statusFor(in));
         },
         [](const AppState& s) {
             const auto dashboard = AppsDashboardModel::make(s, true, Date::now());
             const auto* card = dashboardCard(dashboard, "apps.dashboard.origin.homebrew");
             // A checked source gives "0" and "No packages", joined to "0 No packages"; otherwise
             // a dash takes the place of the number and the sublabel carries the reason.
             return card ? card->value + QLatin1Char(' ') + card->sublabel : QStringLiteral("no card");
         },
         QStringLiteral("0 No packages"), QStringLiteral("— ") + notChecked, QStringLiteral("— ") + notHere},
        {"apps overview: leftovers",
         [](AppState& s, S in) {
             // Again one app for the cards, but here the unchecked case leaves the status out, and
             // the card must still show a dash instead of 0.
             s.setInstalledApps({someApp()});
             s.setAppRemnantsStatus(in == S::partNotChecked ? std::nullopt : statusFor(in));
         },
         [](const AppState& s) {
             const auto dashboard = AppsDashboardModel::make(s, true, Date::now());
             const auto* card = dashboardCard(dashboard, "apps.dashboard.remnants");
             return card ? card->value + QLatin1Char(' ') + card->sublabel : QStringLiteral("no card");
         },
         QStringLiteral("0 No leftovers"), QStringLiteral("— ") + notChecked, QStringLiteral("— ") + notHere},
        {"apps overview without apps",
         [](AppState& s, S in) { s.setInstalledAppsStatus(in == S::partNotChecked ? std::nullopt : statusFor(in)); },
         [](const AppState& s) {
             // No app is set in this row, so the dashboard has either a reason in unavailable,
             // which goes first, or the key of an empty title.
             const auto d = AppsDashboardModel::make(s, true, Date::now());
             return d.unavailable ? SourceStatusText::title(*d.unavailable, QLocale(QStringLiteral("en"))) : UiText::t(d.emptyTitleKey.value_or(QString()));
         },
         QStringLiteral("No apps found"), notChecked, notHere},
        {"installed apps",
         [](AppState& s, S in) { s.setInstalledAppsStatus(in == S::partNotChecked ? std::nullopt : statusFor(in)); },
         [](const AppState& s) {
             // Only the scan date and the status are filled in; the other inputs keep their
             // defaults.
             InstalledAppsModel::BodyInput in;
             in.hasScanDate = true;
             in.status = s.installedAppsStatus();
             const auto body = InstalledAppsModel::body(in);
             // A missing status ends in notAvailable too. orNotChecked then turns nullopt into a
             // not-checked status, so both columns take the same branch and still read
             // differently.
             return body == InstalledAppsModel::Body::empty ? UiText::t("apps.empty.title")
                    : body == InstalledAppsModel::Body::notAvailable
                        ? SourceStatusText::title(SourceStatus::orNotChecked(s.installedAppsStatus()), QLocale(QStringLiteral("en")))
                        : QStringLiteral("other");
         },
         QStringLiteral("No apps found"), notChecked, notHere},
        {"app updates", [](AppState& s, S in) { s.setInstalledAppsStatus(in == S::partNotChecked ? std::nullopt : statusFor(in)); },
         [](const AppState& s) {
             // noScan leaves the switch for a text that no column expects, so landing there fails
             // the row.
             switch (AppUpdatesModel::noApps(true, s.installedAppsStatus())) {
             case AppUpdatesModel::NoApps::noneFound: return UiText::t("apps.dashboard.empty.title");
             case AppUpdatesModel::NoApps::notChecked:
                 return SourceStatusText::title(SourceStatus::orNotChecked(s.installedAppsStatus()), QLocale(QStringLiteral("en")));
             case AppUpdatesModel::NoApps::noScan: break;
             }
             return QStringLiteral("no scan");
         },
         QStringLiteral("No apps found"), notChecked, notHere},
        {"packages",
         [](AppState& s, S in) { s.setHomebrewStatus(in == S::partNotChecked ? std::nullopt : statusFor(in)); },
         [](const AppState& s) {
             // A missing status gives notChecked and kNotHere gives notAvailable. Only the latter
             // branch dereferences the status, so it relies on one being set.
             const auto body = PackageManagerModel::body(true, false, true, s.homebrewStatus());
             QString text = body == PackageManagerModel::Body::empty         ? UiText::t("Kein Homebrew gefunden")
                            : body == PackageManagerModel::Body::notChecked  ? UiText::t("packages.notchecked.title")
                            : body == PackageManagerModel::Body::notAvailable ? SourceStatusText::title(*s.homebrewStatus(), QLocale(QStringLiteral("en")))
                                                                             : QStringLiteral("other");
             // The added words let one string carry two facts. Counts and order belong above the
             // list only where the source was checked, so the first column expects the addition
             // and the other two must come without it.
             if (PackageManagerModel::showsCountsAndOrder(false, true, s.homebrewStatus()))
                 text += QStringLiteral(" under counts");
             return text;
         },
         QStringLiteral("No Homebrew found under counts"), UiText::t("packages.notchecked.title"), notHere},
        {"app leftovers", [](AppState& s, S in) { s.setAppRemnantsStatus(in == S::partNotChecked ? std::nullopt : statusFor(in)); },
         [](const AppState& s) {
             // Unlike most rows, a missing status leads here to the general placeholder and not to
             // a source text. The sourceUnavailable branch relies on the model having filled in
             // source.
             const auto screen = AppRemnantsModel::make(s, true);
             switch (screen.state) {
             case AppRemnantsModel::State::noneFound: return UiText::t("remnants.none.title");
             case AppRemnantsModel::State::placeholder: return UiText::t("empty.section.title");
             case AppRemnantsModel::State::sourceUnavailable: return SourceStatusText::title(*screen.source, QLocale(QStringLiteral("en")));
             default: return QStringLiteral("other");
             }
         },
         QStringLiteral("No leftovers of removed apps"), UiText::t("empty.section.title"), notHere},
        {"browsers", [](AppState& s, S in) { s.setBrowserStatus(in == S::partNotChecked ? std::nullopt : statusFor(in)); },
         [](const AppState& s) {
             // The scan date comes from the loop at the end, which sets it before each row, so the
             // answer turns on the browser status alone.
             switch (BrowserScreenModel::content(true, {}, s.lastScanDate(), s.browserStatus())) {
             case BrowserScreenModel::Content::noResults: return UiText::t("browser.noResults.title");
             case BrowserScreenModel::Content::unavailable:
                 return SourceStatusText::title(SourceStatus::orNotChecked(s.browserStatus()), QLocale(QStringLiteral("en")));
             default: return QStringLiteral("other");
             }
         },
         QStringLiteral("No browsers found"), notChecked, notHere},
        {"duplicates", [](AppState& s, S in) { s.setDuplicatesStatus(statusFor(in)); },
         [](const AppState& s) {
             // A status comes back only where the exact comparison was not done. Without one, the
             // usual summary for zero is shown, the same call that gives the expected text of the
             // first column.
             const auto status = DuplicatesModel::exactGroupsNotChecked(s.duplicatesStatus(), s.duplicateGroups());
             return status ? SourceStatusText::title(*status, QLocale(QStringLiteral("en")))
                           : DuplicatesModel::summaryText(0, 0);
         },
         DuplicatesModel::summaryText(0, 0), notChecked, notHere},
        {"report export: junk", [](AppState& s, S in) { s.setJunkStatuses(junkStatuses(in)); },
         [](const AppState& s) { return ExportModel::includedRows(s)[1].countText; }, QStringLiteral("0 categories"),
         QStringLiteral("1 area not checked"), QStringLiteral("4 areas not checked")},
        {"report export: apps",
         [](AppState& s, S in) { s.setInstalledAppsStatus(in == S::partNotChecked ? std::nullopt : statusFor(in)); },
         [](const AppState& s) { return ExportModel::includedRows(s)[3].countText; }, QStringLiteral("0 apps"), notChecked, notHere},
    };
    // Each row runs once for each of the three columns, and EXPECT lets the remaining ones run
    // after a failure.
    for (const auto& row : rows) {
        for (const auto& [sources, expected] :
             {std::pair{S::allCheckedEmpty, row.allCheckedEmpty}, std::pair{S::partNotChecked, row.partNotChecked},
              std::pair{S::notAvailable, row.notAvailable}}) {
            // A new state for each column, so a status set for one cannot leak into the next.
            StateFixture f;
            AppState& s = f.make();
            // Date, root and one source stand for a finished scan. They go in before prepare,
            // which then adds only what the row is about.
            s.setLastScanDate(Date::fromSecondsSince1970(1765450800));
            s.setLastScanRoot(QUrl::fromLocalFile(QStringLiteral("/home/anna/b")));
            s.setStorageSources({StorageSource{}}); // the overview counts once a scan published
            row.prepare(s, sources);
            // The column in the message is the enum's number: 0 for allCheckedEmpty, 1 for
            // partNotChecked, 2 for notAvailable.
            EXPECT_EQ(row.shown(s), expected) << row.screen << ", column " << int(sources);
        }
    }
}

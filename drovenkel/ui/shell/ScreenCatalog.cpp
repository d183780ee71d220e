/*
 * Fills the screen registry: factories for section screens, the scan views, the help, the
 * first-run flow, the banner and the explanation sheet, and the list of named pictures of them.
 * Callables are handed over and no screen is built yet; MainWindow, for one, calls the help
 * factory when the help is opened. A picture is a name, a fixture that prepares an AppState, and
 * either a navigation target or a function that builds the widget. Areas with registration
 * functions of their own are called in between. The closing loop derives large-text pictures from
 * those already registered, so it has to stay last.
 */
#include "ui/registry/ScreenRegistry.h"

#include "ui/files/FileScreens.h"
#include "ui/map/MapScreens.h"
#include "ui/shell/Screenshots.h"

#include "platform/SettingsStore.h"
#include "state/AppState.h"
#include "ui/apps/AppScreenGalleries.h"
#include "ui/apps/PackageScreenGalleries.h"
#include "ui/backups/IOSBackupScreens.h"
#include "ui/gallery/SystemScreens.h"
#include "ui/browser/BrowserDashboardView.h"
#include "ui/gallery/BrowserScreens.h"
#include "ui/browser/BrowserView.h"
#include "ui/developer/DeveloperScreens.h"
#include "ui/developer/DeveloperView.h"
#include "ui/design/FoundationGallery.h"
#include "ui/help/LocalHelpView.h"
#include "ui/history/CleanupHistoryView.h"
#include "ui/gallery/HistoryGalleries.h"
#include "ui/history/RecommendationsView.h"
#include "ui/history/StorageHistoryView.h"
#include "ui/mail/MailAttachmentsView.h"
#include "ui/mail/MailScreens.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/shared/KnowledgeObjectSheet.h"
#include "ui/overview/OverviewView.h"
#include "ui/gallery/ScreenGalleries.h"
#include "ui/scan/ScanProgressView.h"
#include "ui/scan/ScanStartView.h"
#include "ui/scan/ScheduledScanBanner.h"
#include "ui/files/CategoryView.h"
#include "ui/files/DownloadsView.h"
#include "ui/files/DuplicatesView.h"
#include "ui/files/FileScreenGalleries.h"

#include "ui/gallery/SettingsScreens.h"

#include "ui/gallery/MaintenanceScreens.h"
#include "ui/system/SystemMaintenanceView.h"

#include <algorithm>

namespace drovenkel::ScreenRegistry {

// Every screen built so far, and its pictures. A screen issue adds its lines here:
//   registerSection(AppSection::junk, [](AppState& s, QWidget* p) { return new JunkView(s, p); });
//   registerScreenshot({"junk", Fixtures::scanned, NavigationTarget::fromSection(AppSection::junk), {}});
void registerBuiltScreens()
{
    // MainWindow's constructor calls this function, so a second window in the same process comes
    // through here again; the flag keeps every factory and picture from being registered twice.
    static bool done = false;
    if (done)
        return;
    // Set before the registrations rather than after them, so a call made from within one of them
    // would return at once.
    done = true;
    registerShellScreenshots();
    MapScreens::registerScreens();

    // Scan, overview, first run and help.
    namespace G = ScreenGalleries;
    // The factories take the state and a parent and return a new widget. Its concrete type stays
    // inside the lambda, so the callers need no header of the screen.
    registerScanStart([](AppState& s, QWidget* p) -> QWidget* { return new ScanStartView(s, p); });
    registerScanProgress([](AppState& s, QWidget* p) -> QWidget* { return new ScanProgressView(s, p); });
    registerSection(AppSection::overview, [](AppState& s, QWidget* p) -> QWidget* { return new OverviewView(s, p); });
    // MainWindow::refreshBanner calls this when a background scan is pending and no scan is
    // running, and deletes the widget when that no longer holds. The factory can therefore run
    // many times in one session and must return a new widget each time.
    registerScheduledScanBanner([](AppState& s, QWidget* p) -> QWidget* { return new ScheduledScanBanner(s, p); });
    registerHelp([](AppState& s, QWidget* p) -> QWidget* { return new LocalHelpView(s, p); });
    // The parameter done hides the static flag of the same name inside this lambda. MainWindow
    // passes a callback that sets hasCompletedOnboarding; that change leads to refreshOnboarding,
    // which finishes the sheet. The view has to call it to get closed, as the sheet refuses Esc
    // and the user's close.
    registerOnboarding([](AppState& s, std::function<void()> done, QWidget* p) -> QWidget* { return new OnboardingView(s, std::move(done), p); });
    const auto overview = NavigationTarget::fromSection(AppSection::overview);
    // The fields are name, fixture, target and widget builder. An entry with a target leaves the
    // builder empty, and one with std::nullopt as its target brings a builder. The pictures of the
    // scan start, the running scan and the overview share one target, so the state set by the
    // fixture has to make the difference between them.
    registerScreenshot({QStringLiteral("scan-start"), Fixtures::fresh, overview, {}});
    registerScreenshot({QStringLiteral("scan-start-error"), G::failedFirstScan, overview, {}});
    registerScreenshot({QStringLiteral("scan-progress"), G::scanInProgress, overview, {}});
    registerScreenshot({QStringLiteral("overview"), G::scannedHome, overview, {}});
    registerScreenshot({QStringLiteral("overview-scan-failed"), G::failedScanOverSavedResults, overview, {}});
    registerScreenshot({QStringLiteral("overview-scan-failed-gone"), G::failedScanOfGoneFolder, overview, {}});
    registerScreenshot({QStringLiteral("overview-scheduled-scan"), G::scheduledScanDue, overview, {}});
    // Sheets are no section and cannot be reached by a target, so a builder makes them from the
    // state that the fixture has prepared.
    registerScreenshot({QStringLiteral("sheet-knowledge"), G::scannedHome, std::nullopt, G::knowledgeSheet});
    registerScreenshot({QStringLiteral("sheet-drilldown"), G::scannedHome, std::nullopt, G::drillDownSheet});
    registerScreenshot({QStringLiteral("sheet-drilldown-unknown"), G::scannedHome, std::nullopt, G::drillDownFallbackSheet});
    // Gives onboarding-0 to onboarding-5. The step is captured by value because the builder runs
    // after the loop variable is gone; a reference would dangle. A flow with another number of
    // steps needs this bound changed as well.
    for (int step = 0; step < 6; ++step)
        registerScreenshot({QStringLiteral("onboarding-%1").arg(step), Fixtures::fresh, std::nullopt,
                            [step](AppState& s, QWidget* p) { return G::onboardingStep(s, step, p); }});
    registerScreenshot({QStringLiteral("help"), Fixtures::fresh, std::nullopt, G::help});
    registerScreenshot({QStringLiteral("help-search"), Fixtures::fresh, std::nullopt, G::helpSearch});
    registerScreenshot({QStringLiteral("metrics"), G::scannedHome, std::nullopt, G::metrics});
    registerScreenshot({QStringLiteral("appearance-profile"), Fixtures::fresh, std::nullopt, G::appearanceAndProfile});
    registerScreenshot({QStringLiteral("appearance-profile-administrator"),
                        [](AppState& s) {
                            // The builder is the same as for appearance-profile above; the stored
                            // preferences alone make the picture differ, with administrator and
                            // developer passed as separate arguments.
                            s.setProfilePreferences(UserProfilePreferences::make(1, UserProfileID::administrator, {UserProfileID::developer}, {}));
                        },
                        std::nullopt, G::appearanceAndProfile});

    // A scan of another folder before its first results: the home's results stay on screen, and
    // the banner says whose they are.
    registerScreenshot({QStringLiteral("overview-while-another-folder-scans"),
                        [](AppState& s) {
                            // The finished home comes first and the lines below lay a running scan
                            // over it. In the other order the fixture could overwrite what they
                            // set.
                            G::scannedHome(s);
                            // 5 * 60 is 300 seconds, counted back from the moment the fixture
                            // runs. With a fixed date the age of the results would grow from one
                            // run to the next.
                            s.setLastScanDate(Date::fromSecondsSinceReference(Date::now().secondsSinceReferenceDate() - 5 * 60));
                            s.setActiveScanRoot(QUrl::fromLocalFile(QStringLiteral("/media/anna/Archiv")));
                            // The run ID and the phase are separate fields of AppState, and
                            // MainWindow looks at its scheduled-scan banner again on a change of
                            // either, so a running scan is described by both.
                            s.setActiveScanRunID(QUuid::createUuid());
                            s.setScanPhase(ScanPhase::Kind::scanning);
                        },
                        overview, {}});

    // A home here: no application folders, packages in a Linuxbrew prefix.
    registerScreenshot({QStringLiteral("overview-linux-home"), G::scannedLinuxHome, overview, {}});
    // A folder outside the home: files, but none of the known sources.
    registerScreenshot({QStringLiteral("overview-outside-home"),
                        [](AppState& s) {
                            G::scannedLinuxHome(s);
                            // Emptied after the fixture has filled the state, so the scanned files
                            // remain and the sources alone are gone.
                            s.setStorageSources({});
                        },
                        overview, {}});
    // This one keeps the application data of the Linux home; the loop below uses the fixture
    // without apps for all of its pictures, among them the same dashboard under a name ending in
    // -no-apps.
    registerScreenshot({QStringLiteral("apps-dashboard-linux-home"), G::scannedLinuxHome,
                        NavigationTarget::fromSection(AppSection::appsDashboard), {}});
    // The same without packages: every screen of an area says what the scan could not look at.
    for (const auto& [name, section] : {std::pair{"apps-dashboard-linux-home-no-apps", AppSection::appsDashboard},
                                        std::pair{"installed-apps-linux-home", AppSection::installedApps},
                                        std::pair{"apps-remnants-linux-home", AppSection::appRemnants},
                                        std::pair{"apps-updates-linux-home", AppSection::updates},
                                        std::pair{"apfs-snapshots-not-checked", AppSection::apfsSnapshots},
                                        std::pair{"system-maintenance-linux-home", AppSection::systemMaintenance}})
        registerScreenshot({QString::fromLatin1(name), G::scannedLinuxHomeWithoutApps, NavigationTarget::fromSection(section), {}});

    // History and insights: storage history, recommendations and the clean-up protocol.
    registerSection(AppSection::recommendations, [](AppState& s, QWidget* p) -> QWidget* { return new RecommendationsView(s, p); });
    // The screens of this area are registered here, but their pictures come from HistoryGalleries
    // below. A new section of this area therefore needs a line in both places.
    registerSection(AppSection::cleanupHistory, [](AppState& s, QWidget* p) -> QWidget* { return new CleanupHistoryView(s, p); });
    registerSection(AppSection::storageHistory, [](AppState& s, QWidget* p) -> QWidget* { return new StorageHistoryView(s, p); });
    HistoryGalleries::registerScreenshots();

    // Shared screen components; the explanation sheet every screen's "explain" opens.
    registerKnowledgeSheet([](AppState&, const KnowledgeObject& object, std::optional<qint64> bytes,
                              std::optional<Insight> insight, QWidget* parent) {
        // The sheet gets the whole window as its parent, not the widget that asked, because open()
        // makes it modal to its parent window. Without a parent it becomes a window of its own.
        auto* sheet = new KnowledgeObjectSheet(object, bytes, std::move(insight), parent ? parent->window() : nullptr);
        // Nobody keeps the pointer: open() returns at once, so the sheet has to delete itself when
        // it is closed.
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->open();
    });
    // Components without a section are shown in galleries, which start from the fresh fixture and
    // build their own content.
    registerScreenshot({QStringLiteral("gallery-filters-cards"), Fixtures::fresh, std::nullopt, FoundationGallery::filtersAndCards});
    registerScreenshot({QStringLiteral("gallery-charts"), Fixtures::fresh, std::nullopt, FoundationGallery::charts});

    // Large and forgotten files, junk, file search and similar images.
    FileScreens::registerScreens();

    // App screens: dashboard, privacy report, security report, remnants, updates.
    AppScreens::registerScreens();

    // Installed apps and their uninstall sheet, package manager.
    PackageScreens::registerScreens();

    // Developer projects, browsers and mail.
    registerSection(AppSection::developer, [](AppState& s, QWidget* p) -> QWidget* { return new DeveloperView(s, p); });
    // Kept as a value and shared by the filled and the empty picture, so both show the same
    // section and differ by their fixture alone.
    const auto developer = NavigationTarget::fromSection(AppSection::developer);
    registerScreenshot({QStringLiteral("developer"), DeveloperScreens::scannedDeveloperHome, developer, {}});
    registerScreenshot({QStringLiteral("developer-selection"), Fixtures::fresh, std::nullopt, DeveloperScreens::selectionGallery});
    registerScreenshot({QStringLiteral("developer-empty"), DeveloperScreens::scannedWithoutDeveloperData, developer, {}});
    registerSection(AppSection::browserDashboard, [](AppState& s, QWidget* p) -> QWidget* { return new BrowserDashboardView(s, p); });
    const auto browserDashboard = NavigationTarget::fromSection(AppSection::browserDashboard);
    registerScreenshot({QStringLiteral("browser-dashboard"), BrowserScreens::scannedBrowsers, browserDashboard, {}});
    // Gives browser-dashboard-open-0 to browser-dashboard-open-3. As with the onboarding steps,
    // the tab is captured by value because the builder outlives the loop.
    for (int tab = 0; tab < 4; ++tab)
        registerScreenshot({QStringLiteral("browser-dashboard-open-%1").arg(tab), Fixtures::fresh, std::nullopt,
                            [tab](AppState& s, QWidget* p) { return BrowserScreens::openRowGallery(s, tab, p); }});
    // The same fixture serves the dashboard here and the clean-up screen further down, so a change
    // to browsersNotHere alters both pictures.
    registerScreenshot({QStringLiteral("browser-dashboard-unavailable"), BrowserScreens::browsersNotHere, browserDashboard, {}});
    registerSection(AppSection::browser, [](AppState& s, QWidget* p) -> QWidget* { return new BrowserView(s, p); });
    const auto browserCleanup = NavigationTarget::fromSection(AppSection::browser);
    registerScreenshot({QStringLiteral("browser-cleanup"), BrowserScreens::scannedBrowsers, browserCleanup, {}});
    registerScreenshot({QStringLiteral("browser-cleanup-refused"), BrowserScreens::cleanedAndRefused, browserCleanup, {}});
    registerScreenshot({QStringLiteral("browser-cleanup-unavailable"), BrowserScreens::browsersNotHere, browserCleanup, {}});
    // Store-build notices of the browser and developer screens.
    registerScreenshot({QStringLiteral("store-build-notices"), Fixtures::fresh, std::nullopt, BrowserScreens::storeBuildGallery});
    registerSection(AppSection::mailAttachments, [](AppState& s, QWidget* p) -> QWidget* { return new MailAttachmentsView(s, p); });
    const auto mail = NavigationTarget::fromSection(AppSection::mailAttachments);
    // Five pictures aim at this one target, and their fixtures bring the screen into its different
    // states: analysed, repeat failed, not yet run, running and unavailable. The opened card is
    // the exception and has a builder.
    registerScreenshot({QStringLiteral("mail"), MailScreens::analysedMail, mail, {}});
    registerScreenshot({QStringLiteral("mail-open"), Fixtures::fresh, std::nullopt, MailScreens::openCardGallery});
    registerScreenshot({QStringLiteral("mail-failed-repeat"), MailScreens::failedRepeat, mail, {}});
    registerScreenshot({QStringLiteral("mail-first-run"), MailScreens::scannedHome, mail, {}});
    registerScreenshot({QStringLiteral("mail-running"), MailScreens::runningFirst, mail, {}});
    registerScreenshot({QStringLiteral("mail-unavailable"), MailScreens::mailNotHere, mail, {}});

    // System screens: backups, virtual machines, snapshots, maintenance, device backups, updates.
    SystemScreens::registerScreens();

    // System-maintenance hub: the tiles of every analysis area, the root of the system hub.
    registerSection(AppSection::systemMaintenance, [](AppState& s, QWidget* p) -> QWidget* { return new SystemMaintenanceView(s, p); });
    // The section was already named as a target in the loop over the Linux home pictures further
    // up. A target is made from the enum value alone, so it can be written down before the
    // section's factory is registered.
    const auto maintenance = NavigationTarget::fromSection(AppSection::systemMaintenance);
    registerScreenshot({QStringLiteral("system-maintenance"), MaintenanceScreens::analysedHome, maintenance, {}});
    registerScreenshot({QStringLiteral("system-maintenance-scanned"), MaintenanceScreens::justScanned, maintenance, {}});

    // Device backups: the iPhone and iPad backups found on request, moved to the Trash one by one.
    IOSBackupScreens::registerScreens();

    // First use: the sunburst after a scan that recognised no source.
    registerScreenshot({QStringLiteral("map-sunburst-no-sources"),
                        [](AppState& s) {
                            // The ordinary scan result is the base; the sources are then emptied
                            // and the map's roots replaced by a single folder node, so the
                            // sunburst has something to draw although no source was recognised.
                            Fixtures::scanned(s);
                            s.setStorageSources({});
                            s.setStorageMapRootNodes({FSNode::create(QUrl::fromLocalFile(QStringLiteral("/usr/lib")), QStringLiteral("lib"), true,
                                                                     3'200'000'000, std::nullopt, std::nullopt)});
                            // The target names the analyze section but not how the map is drawn,
                            // so the mode goes through the settings. The key and the value must
                            // match what the map reads, or the picture shows another mode.
                            s.defaults().setString(QStringLiteral("drovenkel.analyzeMode"), QStringLiteral("sunburst"));
                        },
                        NavigationTarget::fromSection(AppSection::analyze), {}});
    // First use: the overview and the map at the largest text size.
    registerScreenshot({QStringLiteral("overview-largest-text"),
                        [](AppState& s) {
                            ScreenGalleries::scannedHome(s);
                            // Set after the fixture, so a text size that the fixture might choose
                            // cannot win over it. The other large-text pictures keep the same
                            // order.
                            s.setTextSize(DKTextSize::extraLarge);
                        },
                        NavigationTarget::fromSection(AppSection::overview), {}});
    registerScreenshot({QStringLiteral("map-largest-text"),
                        [](AppState& s) {
                            // Unlike the picture without sources, this lambda writes no
                            // analyzeMode, so it leaves the map's mode as it finds it.
                            ScreenGalleries::scannedHome(s);
                            s.setTextSize(DKTextSize::extraLarge);
                        },
                        NavigationTarget::fromSection(AppSection::analyze), {}});
    // First use: the help searched at the largest text size, and the focus rings.
    registerScreenshot({QStringLiteral("help-search-largest-text"),
                        [](AppState& s) { s.setTextSize(DKTextSize::extraLarge); },
                        std::nullopt,
                        [](AppState& s, QWidget* p) { return ScreenGalleries::helpSearchFor(s, QStringLiteral("cache"), p); }});
    registerScreenshot({QStringLiteral("gallery-focus-rings"), Fixtures::fresh, std::nullopt, ScreenGalleries::focusRings});

    // Downloads, duplicates with the near-duplicate search, file categories and their sheets.
    {
        namespace F = FileScreenGalleries;
        registerSection(AppSection::downloads, [](AppState& s, QWidget* p) -> QWidget* { return new DownloadsView(s, p); });
        registerScreenshot({QStringLiteral("downloads"), F::downloads, NavigationTarget::fromSection(AppSection::downloads), {}});
        registerSection(AppSection::duplicates, [](AppState& s, QWidget* p) -> QWidget* { return new DuplicatesView(s, p); });
        registerSection(AppSection::categories, [](AppState& s, QWidget* p) -> QWidget* { return new CategoryView(s, p); });
        registerScreenshot({QStringLiteral("duplicates"), F::duplicates, NavigationTarget::fromSection(AppSection::duplicates), {}});
        registerScreenshot({QStringLiteral("duplicates-fuzzy"), F::duplicatesWithFuzzy, NavigationTarget::fromSection(AppSection::duplicates), {}});
        // The refused and the taken-back picture start from the same fixture as the plain
        // duplicates screen. Their builders bring about the later state, so they have no target.
        registerScreenshot({QStringLiteral("duplicates-refused"), F::duplicates, std::nullopt, F::duplicatesRefused});
        registerScreenshot({QStringLiteral("duplicates-taken-back"), F::duplicates, std::nullopt, F::duplicatesTakenBack});
        registerScreenshot({QStringLiteral("duplicates-system-hidden"), F::duplicatesInSystemFolders,
                            NavigationTarget::fromSection(AppSection::duplicates), {}});
        registerScreenshot({QStringLiteral("duplicates-restored"), F::restoredDuplicates,
                            NavigationTarget::fromSection(AppSection::duplicates), {}});
        // A scan of another folder that did not get to the duplicates.
        registerScreenshot({QStringLiteral("duplicates-not-checked"),
                            [](AppState& s) {
                                Fixtures::scanned(s);
                                // The reason is handed over as a dotted key with the folder beside
                                // it, not as a finished sentence, so no text in one language is
                                // fixed here. The status replaces the one that Fixtures::scanned
                                // left.
                                s.setDuplicatesStatus(SourceStatus::notChecked(QStringLiteral("source.reason.notCheckedInThisScan"),
                                                                               QStringLiteral("/media/anna/Archiv")));
                            },
                            NavigationTarget::fromSection(AppSection::duplicates), {}});
        registerScreenshot({QStringLiteral("categories"), F::categories, NavigationTarget::fromSection(AppSection::categories), {}});
        registerScreenshot({QStringLiteral("sheet-category"), F::categories, std::nullopt, F::categorySheet});
        // Starts from cachedCategories, where the other two category sheets use the same fixture
        // as the screen itself.
        registerScreenshot({QStringLiteral("sheet-category-rescan"), F::cachedCategories, std::nullopt, F::categoryRescanSheet});
        registerScreenshot({QStringLiteral("sheet-archive"), F::categories, std::nullopt, F::archiveSheet});
    }

    // Settings, exclusion editor, privacy report, report export and diagnostics log.
    SettingsScreens::registerScreens();

    // The screens whose text must not be cut, again at the largest text size: the junk list's
    // right column, the settings' cards and the banner over them, the maintenance tiles, the type
    // chips, a real run's phases, the map's levels, the browser rows' clean buttons and the
    // browsers' figure cards.
    for (const char* name : {"junk", "settings-general", "settings-cached", "settings-analysis", "settings-privacy", "system-maintenance",
                             "large-files", "diagnostics", "map-treemap-files", "map-sunburst-source", "browser-cleanup",
                             "browser-dashboard"}) {
        // Fetched anew on each pass, because the registration at the end of the pass adds to the
        // pictures, and a growing container may move its elements. Neither shots nor it is used
        // after that call.
        const auto& shots = screenshots();
        // The whole name has to match: "browser-dashboard" does not find
        // browser-dashboard-unavailable. Names such as "junk" or "settings-general" are not
        // registered in this function itself and have to come from the area functions called
        // above.
        const auto it = std::find_if(shots.begin(), shots.end(), [&](const Screenshot& s) { return s.name == QLatin1String(name); });
        // A name without a picture is passed over without a message, so whoever renames a picture
        // has to rename its entry in this list too, or the large variant disappears unnoticed.
        if (it == shots.end())
            continue;
        // A copy, so the original picture stays as it is and the new one keeps its target and
        // builder. For "system-maintenance" the result is system-maintenance-largest-text.
        Screenshot larger = *it;
        larger.name += QStringLiteral("-largest-text");
        // The original fixture is copied into the new one, which runs long after it has gone out
        // of scope. It is called first and the text size is set on top, so the picture differs
        // from its original in the size alone.
        larger.fixture = [fixture = it->fixture](AppState& s) {
            fixture(s);
            s.setTextSize(DKTextSize::extraLarge);
        };
        registerScreenshot(std::move(larger));
    }
}

} // namespace drovenkel::ScreenRegistry

/*
 * Ties the settings sections to the widgets that draw them and lists the pictures taken of those
 * widgets. A picture entry pairs a name with a function that fills an AppState, then gives either
 * a navigation target or a factory that builds the widget directly. Targets lead to the registered
 * sections, while factories serve pictures that need a fixture list, a preselected category, a
 * sheet or an action on the view. The state functions here start from a shared fixture and add a
 * schedule or log events to it.
 */
#include "ui/gallery/SettingsScreens.h"

#include "persistence/DiagnosticLogger.h"
#include "platform/SettingsStore.h"
#include "scan/ExclusionList.h"
#include "scan/PathGuard.h"
#include "state/AppState.h"
#include "ui/gallery/ScreenGalleries.h"
#include "ui/settings/DiagnosticLogView.h"
#include "ui/settings/ExclusionListView.h"
#include "ui/settings/ExportView.h"
#include "ui/settings/PrivacyReportView.h"
#include "ui/settings/SettingsRows.h"
#include "ui/settings/SettingsView.h"
#include "ui/registry/ScreenRegistry.h"
#include "ui/registry/Fixtures.h"


namespace drovenkel::SettingsScreens {

// Builds the store and the list once, on the first call, and hands the same list to later callers.
// A change made through one view is therefore still there for the next picture of the same run.
ExclusionList& fixtureExclusions()
{
    // The store is never deleted, so it outlives the list constructed on it, even while static
    // objects are destroyed at exit.
    static SettingsStore* store = [] {
        auto* s = new SettingsStore(QString());
        // Both keys are filled before the list is constructed on the store, so the list finds them
        // whether it reads them at once or later. The third path is long and has spaces, an umlaut
        // and a dash, which gives the row something hard to lay out.
        s->setStringList(QStringLiteral("drovenkel.exclusionList"),
                         {QStringLiteral("/home/anna/Projekte/Kundenarchiv"), QStringLiteral("/home/anna/Musik"),
                          QStringLiteral("/home/anna/Dokumente/Steuer/2019 bis 2025 – Belege, Verträge und Korrespondenz")});
        s->setStringMap(QStringLiteral("drovenkel.updateExclusionList"), {{QStringLiteral("org.example.Editor"), QStringLiteral("Editor")}});
        return s;
    }();
    static ExclusionList list(*store);
    return list;
}

namespace {

// Runs the base fixture first, so the schedule, the hint and the bookmark set here are the last
// values written.
void scheduled(AppState& s)
{
    Fixtures::scanned(s);
    ScanSchedule schedule;
    schedule.isEnabled = true;
    schedule.interval = ScanScheduleInterval::weekly;
    // A fixed instant, so an absolute date drawn from it stays the same from run to run; an age
    // counted from the current time would not.
    schedule.lastBackgroundScanDate = Date::fromSecondsSince1970(1765200000);
    schedule.lastSkipReason = ScanSkipReason::onBattery;
    s.setScanSchedule(schedule);
    s.setLoginItemStatusHint(QStringLiteral("loginItem.requiresApproval"));
    // saveScanBookmark is called on the class and given the store, so the folder goes into this
    // state's own defaults and not through a setter of the state.
    AppState::saveScanBookmark(QUrl::fromLocalFile(QStringLiteral("/media/anna/Archiv-Platte/Fotos")), s.defaults());
}

// Makes one event with a new id, dated `ago` seconds before the call: 3 * 86400 + 5 means three
// days and five seconds ago. Ages stay the same between runs, but clock times move with the day of
// the run. The texts are read as UTF-8 because the messages hold umlauts and dashes.
DiagnosticEvent logEvent(DiagnosticLevel level, const char* message, const char* component, LogContext context, double ago)
{
    DiagnosticEvent e;
    e.id = QUuid::createUuid();
    e.level = level;
    e.message = QString::fromUtf8(message);
    e.component = QString::fromUtf8(component);
    e.context = std::move(context);
    e.timestamp = Date::now().addingSeconds(-ago);
    return e;
}

// Lists the events newest first, at 30, 60, 75 and 76 seconds, then three to four days ago. Keep
// that order when adding one: the export sheet's picture reverses the list to get the oldest
// first.
void withLog(AppState& s)
{
    ScreenGalleries::scannedHome(s);
    // Events with the details the program writes for them, shown as stored.
    s.setDiagnosticEvents(
        {logEvent(DiagnosticLevel::warning, "Löschen durch PathGuard verhindert", "CleanupEngine",
                  {{QStringLiteral("reason"), rawValue(PathGuard::DenyReason::isSymbolicLink)}}, 30),
         logEvent(DiagnosticLevel::info, "Phase 4 Gruppe 2 – Alle Tiefenanalysen", "ScanCoordinator",
                  {{QStringLiteral("ms"), QStringLiteral("1840")}, {QStringLiteral("phasen"), QStringLiteral("7")},
                   {QStringLiteral("app_reste"), QStringLiteral("0")}, {QStringLiteral("junk_kategorien"), QStringLiteral("3")},
                   {QStringLiteral("apps"), QStringLiteral("64")}, {QStringLiteral("homebrew"), QStringLiteral("0")},
                   {QStringLiteral("browser"), QStringLiteral("2")}}, 60),
         logEvent(DiagnosticLevel::info, "Scan abgeschlossen", "ScanEngine",
                  {{QStringLiteral("files"), QStringLiteral("412877")}, {QStringLiteral("bytes"), QStringLiteral("98231455744")},
                   {QStringLiteral("skipped"), QStringLiteral("2")}, {QStringLiteral("trash_bytes"), QStringLiteral("0")}}, 75),
         logEvent(DiagnosticLevel::warning, "Scan-Bereiche benötigen Prüfung", "ScanEngine",
                  {{QStringLiteral("count"), QStringLiteral("2")}, {QStringLiteral("categories"), QStringLiteral("permissionDenied=2")}}, 76),
         logEvent(DiagnosticLevel::error, "Fehler aufgetreten", "ScanCoordinator",
                  {{QStringLiteral("errorCode"), QStringLiteral("1")}, {QStringLiteral("errorDomain"), QStringLiteral("Drovenkel.FileSystemError")},
                   {QStringLiteral("operation"), QStringLiteral("cache-save")}}, 3 * 86400),
         logEvent(DiagnosticLevel::warning, "Unlesbare Datei beiseitegelegt", "JSONFileStore",
                  {{QStringLiteral("file"), QStringLiteral("hash-cache.json")},
                   {QStringLiteral("movedTo"), QStringLiteral("hash-cache.json.unreadable-20261211-093012")},
                   {QStringLiteral("reason"), QStringLiteral("[json.exception.parse_error.101] parse error at line 3, column 18: "
                                                             "syntax error while parsing object")}}, 3 * 86400 + 5),
         logEvent(DiagnosticLevel::info, "Scan gestartet", "ScanEngine", {}, 4 * 86400)});
}

// Returns a factory that holds the category by value, so it can run long after this call has
// ended. The category is selected before the view is handed back.
ScreenRegistry::ScreenFactory settingsAt(SettingsCategory category)
{
    return [category](AppState& s, QWidget* p) -> QWidget* {
        auto* view = new SettingsView(s, p);
        view->selectCategory(category);
        return view;
    };
}

} // namespace

// Registers the sections, then the pictures. Each picture here sets exactly one of the last two
// members: a target with an empty factory, or a factory with no target.
void registerScreens()
{
    using namespace ScreenRegistry;
    registerSection(AppSection::settings, [](AppState& s, QWidget* p) -> QWidget* { return new SettingsView(s, p); });
    // The section works on the shared list, whereas the filled picture below passes the fixture
    // list instead.
    registerSection(AppSection::exclusionList,
                    [](AppState& s, QWidget* p) -> QWidget* { return new ExclusionListView(s, ExclusionList::shared(), p); });
    registerSection(AppSection::exportReport, [](AppState& s, QWidget* p) -> QWidget* { return new ExportView(s, p); });
    registerSection(AppSection::diagnostics, [](AppState& s, QWidget* p) -> QWidget* { return new DiagnosticLogView(s, p); });
    registerSection(AppSection::privacy, [](AppState& s, QWidget* p) -> QWidget* {
        return new PrivacyReportView(s, ExclusionList::shared(), PrivacyReport(std::nullopt, {}), p);
    });

    const auto settings = NavigationTarget::fromSection(AppSection::settings);
    registerScreenshot({QStringLiteral("settings-general"), Fixtures::scanned, settings, {}});
    // Restored results: their banner over the screen.
    registerScreenshot({QStringLiteral("settings-cached"), Fixtures::cached, settings, {}});
    // Shows the analysis category with the weekly schedule, the skip reason and the hint set by
    // scheduled; the entry after it shows the same category on a fresh state.
    registerScreenshot({QStringLiteral("settings-analysis"), scheduled, std::nullopt, settingsAt(SettingsCategory::analysis)});
    registerScreenshot({QStringLiteral("settings-analysis-off"), Fixtures::fresh, std::nullopt, settingsAt(SettingsCategory::analysis)});
    registerScreenshot({QStringLiteral("settings-privacy"), Fixtures::scanned, std::nullopt, settingsAt(SettingsCategory::privacy)});
    registerScreenshot({QStringLiteral("settings-about"), Fixtures::fresh, std::nullopt, settingsAt(SettingsCategory::about)});
    registerScreenshot({QStringLiteral("sheet-licence"), Fixtures::fresh, std::nullopt,
                        [](AppState&, QWidget* p) -> QWidget* {
                            auto* sheet = new LegalTextView(LegalContent::eula, p);
                            // Qt::Widget takes away the window type, so the sheet is drawn as an
                            // ordinary child inside its parent and not as a top-level window.
                            // Changing the flags can hide a widget, so this happens before the
                            // sheet is returned.
                            sheet->setWindowFlags(Qt::Widget);
                            return sheet;
                        }});
    registerScreenshot({QStringLiteral("sheet-privacy-statement"), Fixtures::fresh, std::nullopt,
                        [](AppState&, QWidget* p) -> QWidget* {
                            auto* sheet = new LegalTextView(LegalContent::privacy, p);
                            sheet->setWindowFlags(Qt::Widget);
                            return sheet;
                        }});
    // Needs its own factory because the registered section would bind ExclusionList::shared() and
    // not show the fixture's folders.
    registerScreenshot({QStringLiteral("exclusions"), Fixtures::scanned, std::nullopt,
                        [](AppState& s, QWidget* p) -> QWidget* { return new ExclusionListView(s, fixtureExclusions(), p); }});
    // Goes through the registered section, so the rows come from ExclusionList::shared() and not
    // from the fresh state.
    registerScreenshot({QStringLiteral("exclusions-empty"), Fixtures::fresh, NavigationTarget::fromSection(AppSection::exclusionList), {}});
    registerScreenshot({QStringLiteral("privacy-report"), Fixtures::scanned, std::nullopt, [](AppState& s, QWidget* p) -> QWidget* {
                            return new PrivacyReportView(s, fixtureExclusions(), PrivacyReport(std::nullopt, {}), p);
                        }});
    registerScreenshot({QStringLiteral("export"), Fixtures::scanned, NavigationTarget::fromSection(AppSection::exportReport), {}});
    registerScreenshot({QStringLiteral("export-no-scan"), Fixtures::fresh, std::nullopt,
                        [](AppState& s, QWidget* p) -> QWidget* { return new ExportView(s, p); }});
    registerScreenshot({QStringLiteral("diagnostics"), withLog, NavigationTarget::fromSection(AppSection::diagnostics), {}});
    // Without a log service the clear fails, as on a data folder that takes no writes.
    registerScreenshot({QStringLiteral("diagnostics-clear-failed"), withLog, std::nullopt, [](AppState& s, QWidget* p) -> QWidget* {
                            auto* view = new DiagnosticLogView(s, p);
                            // Called on the finished view with withLog's events already in the
                            // state, so the picture has both the filled log and the outcome of the
                            // clear.
                            view->clearLog();
                            return view;
                        }});
    registerScreenshot({QStringLiteral("diagnostics-empty"), Fixtures::fresh, std::nullopt,
                        [](AppState& s, QWidget* p) -> QWidget* { return new DiagnosticLogView(s, p); }});
    registerScreenshot({QStringLiteral("sheet-diagnostics-export"), withLog, std::nullopt, [](AppState& s, QWidget* p) -> QWidget* {
                            // The log's own export of the events on screen (which the state holds newest first).
                            std::vector<DiagnosticEvent> oldestFirst(s.diagnosticEvents().rbegin(), s.diagnosticEvents().rend());
                            // The reversed copy starts with the four-day-old start of a scan and
                            // ends with the event of 30 seconds ago. The order held by the state
                            // is left as it was.
                            auto* sheet = new DiagnoseExportSheet(DiagnosticLogger::formatExport(oldestFirst, std::nullopt, Date::now()), p);
                            sheet->setWindowFlags(Qt::Widget);
                            return sheet;
                        }});
    registerScreenshot({QStringLiteral("privacy-report-no-scan"), Fixtures::fresh, NavigationTarget::fromSection(AppSection::privacy), {}});
}

} // namespace drovenkel::SettingsScreens

/*
 * Hands the screen registry factories for the settings, exclusion-list and privacy sections, then
 * adds named screenshots. Each screenshot entry pairs a function that fills the state with either
 * a navigation target or a factory that makes the widget directly. The sections work on the shared
 * exclusion list, while the screenshots that need example entries take a separate list held here.
 * registerScreens() itself creates no view; that happens when a registered factory is called.
 */
#include "ui/settings/SettingsScreens.h"

#include "platform/SettingsStore.h"
#include "scan/ExclusionList.h"
#include "state/AppState.h"
#include "ui/settings/ExclusionListView.h"
#include "ui/settings/PrivacyReportView.h"
#include "ui/settings/SettingsRows.h"
#include "ui/settings/SettingsView.h"
#include "ui/shell/ScreenRegistry.h"
#include "ui/shell/Screenshots.h"


namespace drovenkel::SettingsScreens {

// Gives the screenshots one exclusion list of their own, so that its example paths never enter
// ExclusionList::shared(). Both objects are made on the first call, and each later call returns
// the same list.
ExclusionList& fixtureExclusions()
{
    // The store has to be filled before the list is built on it. It is allocated on the heap and
    // not deleted, so it outlives the static list that was given a reference to it.
    static SettingsStore* store = [] {
        auto* s = new SettingsStore(QString());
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

// Fills a state with a weekly schedule, a past background run and a skipped one, for the analysis
// category.
void scheduled(AppState& s)
{
    // The base state comes first, so that the schedule values set below are the ones that stand.
    Fixtures::scanned(s);
    ScanSchedule schedule;
    schedule.isEnabled = true;
    schedule.interval = ScanScheduleInterval::weekly;
    // A fixed instant instead of the current time, so the value is the same in each run.
    schedule.lastBackgroundScanDate = Date::fromSecondsSince1970(1765200000);
    schedule.lastSkipReason = ScanSkipReason::onBattery;
    s.setScanSchedule(schedule);
    s.setLoginItemStatusHint(QStringLiteral("loginItem.requiresApproval"));
    // The folder is written straight into this state's own settings store rather than through a
    // setter of the state.
    AppState::saveScanBookmark(QUrl::fromLocalFile(QStringLiteral("/media/anna/Archiv-Platte/Fotos")), s.defaults());
}

// Returns a factory for a settings view opened at one category. The category is captured by value
// because the factory runs after this function has returned. The SettingsView constructor has
// already chosen the general category by then, so selectCategory() switches away from it.
ScreenRegistry::ScreenFactory settingsAt(SettingsCategory category)
{
    return [category](AppState& s, QWidget* p) -> QWidget* {
        auto* view = new SettingsView(s, p);
        view->selectCategory(category);
        return view;
    };
}

} // namespace

void registerScreens()
{
    using namespace ScreenRegistry;
    registerSection(AppSection::settings, [](AppState& s, QWidget* p) -> QWidget* { return new SettingsView(s, p); });
    registerSection(AppSection::exclusionList,
                    [](AppState& s, QWidget* p) -> QWidget* { return new ExclusionListView(s, ExclusionList::shared(), p); });
    registerSection(AppSection::privacy, [](AppState& s, QWidget* p) -> QWidget* {
        return new PrivacyReportView(s, ExclusionList::shared(), PrivacyReport(std::nullopt, {}), p);
    });

    // Entries with a target reach their view through the section; entries with a factory get
    // std::nullopt here and build the view themselves.
    const auto settings = NavigationTarget::fromSection(AppSection::settings);
    registerScreenshot({QStringLiteral("settings-general"), Fixtures::scanned, settings, {}});
    registerScreenshot({QStringLiteral("settings-analysis"), scheduled, std::nullopt, settingsAt(SettingsCategory::analysis)});
    registerScreenshot({QStringLiteral("settings-analysis-off"), Fixtures::fresh, std::nullopt, settingsAt(SettingsCategory::analysis)});
    registerScreenshot({QStringLiteral("settings-privacy"), Fixtures::scanned, std::nullopt, settingsAt(SettingsCategory::privacy)});
    registerScreenshot({QStringLiteral("settings-about"), Fixtures::fresh, std::nullopt, settingsAt(SettingsCategory::about)});
    registerScreenshot({QStringLiteral("sheet-licence"), Fixtures::fresh, std::nullopt,
                        [](AppState&, QWidget* p) -> QWidget* {
                            auto* sheet = new LegalTextView(LegalContent::eula, p);
                            // A QDialog is a window of its own even when it has a parent. Plain
                            // widget flags embed the sheet in p, so it is drawn as part of the
                            // picture.
                            sheet->setWindowFlags(Qt::Widget);
                            return sheet;
                        }});
    registerScreenshot({QStringLiteral("sheet-privacy-statement"), Fixtures::fresh, std::nullopt,
                        [](AppState&, QWidget* p) -> QWidget* {
                            auto* sheet = new LegalTextView(LegalContent::privacy, p);
                            sheet->setWindowFlags(Qt::Widget);
                            return sheet;
                        }});
    // Uses the example list, whereas the section registered above shows the shared one.
    registerScreenshot({QStringLiteral("exclusions"), Fixtures::scanned, std::nullopt,
                        [](AppState& s, QWidget* p) -> QWidget* { return new ExclusionListView(s, fixtureExclusions(), p); }});
    registerScreenshot({QStringLiteral("exclusions-empty"), Fixtures::fresh, NavigationTarget::fromSection(AppSection::exclusionList), {}});
    registerScreenshot({QStringLiteral("privacy-report"), Fixtures::scanned, std::nullopt, [](AppState& s, QWidget* p) -> QWidget* {
                            return new PrivacyReportView(s, fixtureExclusions(), PrivacyReport(std::nullopt, {}), p);
                        }});
    registerScreenshot({QStringLiteral("privacy-report-no-scan"), Fixtures::fresh, NavigationTarget::fromSection(AppSection::privacy), {}});
}

} // namespace drovenkel::SettingsScreens

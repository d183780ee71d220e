/*
 * Checks the tray menu and its tool tip as results computed from an AppState, then the controller
 * that fills a QMenu and carries out the actions. The fixture puts a new state into English and
 * brings it to a finished or a failed scan; lines() flattens the items so that a whole menu
 * compares as one string. The default QLocale belongs to the whole process, so the fixture sets it
 * before any text is made and resets it when it goes.
 */
#include "AppTestSupport.h"
#include "app/MenuBarController.h"
#include "app/MenuBarMenu.h"
#include "ui/design/UiText.h"
#include "ui/shared/SystemTray.h"
#include "ui/shell/SidebarModel.h"

#include <QMenu>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;
using Kind = MenuBarMenu::Item::Kind;
using Action = MenuBarMenu::Action;

namespace {

// The one "now" of these tests. Dates in the states are set relative to it and it is passed to
// items(), so texts such as "2 hours ago" do not depend on the clock.
const Date kNow = Date::fromSecondsSince1970(1765450800);

// The menu as lines: "i:" information, "a:" action, "-" separator.
QStringList lines(const AppState& state)
{
    QStringList out;
    // A separator becomes a bare "-" and its title is ignored; the other kinds keep their title
    // behind the prefix, so a wrong kind fails the comparison as surely as a wrong text.
    for (const auto& item : MenuBarMenu::items(state, kNow))
        out << (item.kind == Kind::separator ? QStringLiteral("-")
                                             : (item.kind == Kind::action ? QStringLiteral("a:") : QStringLiteral("i:")) + item.title);
    return out;
}

std::vector<Insight> insights(int n)
{
    std::vector<Insight> list(n);
    // Gives each entry an id of its own, so that n entries are n different insights; the other
    // fields keep their defaults.
    for (auto& i : list)
        i.id = QUuid::createUuid();
    return list;
}

struct TrayFixture {
    StateFixture f;
    // The state's language and the default locale are set together, since the expected texts hold
    // both English words and formatted sizes. A test that wants another language has to change
    // both after construction.
    TrayFixture()
    {
        f.make();
        f.state->setLanguageCode(QStringLiteral("en"));
        QLocale::setDefault(QLocale(QStringLiteral("en")));
    }
    // Undoes the process-wide locale, so that a later test does not inherit the language of this
    // one.
    ~TrayFixture() { QLocale::setDefault(QLocale::system()); }
    AppState& state() { return *f.state; }
    // Leaves a completed scan two hours before kNow. The free space of 187300000000 bytes reads as
    // "187 GB", counted in decimal units and without the fraction.
    void scanned()
    {
        state().setLastScanDate(kNow.addingSeconds(-2 * 3600));
        state().setLastScanRoot(QUrl::fromLocalFile(QStringLiteral("/home/anna")));
        state().setScanPhase(ScanPhase::Kind::complete);
        state().setAvailableDiskSpace(187300000000);
    }
    // A run that failed with `error`, as the state keeps it until the next one starts.
    void failed(const DrovenkelError& error)
    {
        state().setLastError(error);
        // The flag tells whether earlier results exist, taken from the last scan date. Calling
        // scanned() first therefore makes it true, while failed() on a new fixture makes it false.
        state().setFailedScan(FailedScan{error.url(), state().lastScanDate().has_value()});
        state().setScanPhase(ScanPhase::failed(error));
    }
};

// Names just the last component of the path: /home/anna/Privat gives "Privat". The menu and the
// tool tip are both held to this same wording.
const QString kNoAccess = QStringLiteral("Error: No access to \"Privat\". Please check the permissions of the folder and the folders above it.");

} // namespace

TEST(TrayMenu, ItemsFollowTheStateAlone)
{
    // Starts with its own separator, and the case strings end in "|" before it, so the joined text
    // has no empty or missing field. The scanning case does not use it, because its menu ends
    // after the entry that opens the window.
    const QString quitTail = QStringLiteral("-|a:Open Drovenkel|a:Settings …|-|a:Quit Drovenkel");
    struct Case {
        const char* name;
        std::function<void(TrayFixture&)> arrange;
        QString menu;
    };
    const std::vector<Case> cases{
        {"no scan yet", [](TrayFixture&) {},
         QStringLiteral("i:Free: 0 KB|i:No analysis yet|-|a:Analyse a folder …|") + quitTail},
        {"after a scan", [](TrayFixture& t) { t.scanned(); },
         QStringLiteral("i:Free: 187 GB|i:Last analysis: 2 hours ago|-|a:Analyse again …|") + quitTail},
        {"two of twelve insights unseen, schedule on", [](TrayFixture& t) {
             // 12 current less 10 seen gives "2 insights". The last background scan was 2 days ago
             // at a weekly interval, so the next is due in 7 - 2 = 5 days.
             t.scanned();
             t.state().setCurrentInsights(insights(12));
             t.state().setSeenInsightsCount(10);
             ScanSchedule s;
             s.isEnabled = true;
             s.interval = ScanScheduleInterval::weekly;
             s.lastBackgroundScanDate = kNow.addingSeconds(-2 * 86400);
             t.state().setScanSchedule(s);
         },
         QStringLiteral("i:Free: 187 GB|i:Last analysis: 2 hours ago|a:2 insights|i:Next analysis: in 5 days|-|a:Analyse again …|")
             + quitTail},
        {"more seen than current, an overdue schedule", [](TrayFixture& t) {
             // 10 current less 12 seen would be -2, and the expected menu has no insights line at
             // all. The schedule ran 30 days ago, so its due time has passed and it reads "now"
             // instead of a negative span.
             t.scanned();
             t.state().setCurrentInsights(insights(10));
             t.state().setSeenInsightsCount(12);
             ScanSchedule s;
             s.isEnabled = true;
             s.lastBackgroundScanDate = kNow.addingSeconds(-30 * 86400);
             t.state().setScanSchedule(s);
         },
         QStringLiteral("i:Free: 187 GB|i:Last analysis: 2 hours ago|i:Next analysis: now|-|a:Analyse again …|") + quitTail},
        {"a scan of a folder that may not be read failed, over earlier results", [](TrayFixture& t) {
             t.scanned();
             t.failed(DrovenkelError::accessDenied(QUrl::fromLocalFile(QStringLiteral("/home/anna/Privat"))));
         },
         QStringLiteral("i:Free: 187 GB|i:Last analysis: 2 hours ago|i:") + kNoAccess + QStringLiteral("|-|a:Analyse again …|") + quitTail},
        {"the first scan failed: the folder is gone", [](TrayFixture& t) {
             // Without scanned() there is no earlier result, so the error stands below "No
             // analysis yet" and the entry still offers a first analysis, not another one.
             t.failed(DrovenkelError::pathNotFound(QUrl::fromLocalFile(QStringLiteral("/media/anna/Archiv"))));
         },
         QStringLiteral("i:Free: 0 KB|i:No analysis yet|i:Error: The path \"Archiv\" no longer exists.|-|a:Analyse a folder …|")
             + quitTail},
        {"scanning", [](TrayFixture& t) {
             t.scanned();
             t.state().setScanPhase(ScanPhase::Kind::scanning);
         },
         QStringLiteral("i:Analysis in progress|i:%1|-|a:Cancel analysis|-|a:Open Drovenkel")
             .arg(UiText::t(ScanPhase(ScanPhase::Kind::scanning).description()))},
    };
    for (const Case& c : cases) {
        // A new fixture for each case, so that a schedule, an error or insights set by one row
        // cannot show up in the next.
        TrayFixture t;
        c.arrange(t);
        EXPECT_EQ(lines(t.state()).join(QLatin1Char('|')), c.menu) << c.name;
    }
}

// After a scan the tray's entry does what the sidebar's button does: it reads the same in
// each language, with the ellipsis of menu entries that open a panel.
TEST(TrayMenu, AnalyseAgainReadsAsTheSidebarsButton)
{
    for (const char* language : {"de", "en"}) {
        TrayFixture t;
        // The constructor has already chosen English, so both settings are replaced before the
        // button and the menu make their texts.
        t.state().setLanguageCode(QString::fromLatin1(language));
        QLocale::setDefault(QLocale(QString::fromLatin1(language)));
        t.scanned();
        const auto button = SidebarModel::scanButton(t.state().scanPhase().kind(), t.state().isScanning(), t.state().hasScanResult());
        QStringList scanEntries;
        for (const auto& item : MenuBarMenu::items(t.state(), kNow))
            if (item.action == Action::scan)
                scanEntries << item.title;
        // Comparing with a list of one also proves that exactly one entry carries the scan action.
        EXPECT_EQ(scanEntries, QStringList{UiText::t(button.titleKey) + QStringLiteral(" …")}) << language;
    }
}

TEST(TrayMenu, ActionsOfTheItemsAndTheLook)
{
    TrayFixture t;
    t.scanned();
    t.state().setCurrentInsights(insights(3));
    std::vector<Action> actions;
    for (const auto& item : MenuBarMenu::items(t.state(), kNow))
        if (item.kind == Kind::action)
            actions.push_back(item.action);
    // The order is that of the menu. The three insights put their entry first, and it leads to the
    // storage history.
    EXPECT_EQ(actions, (std::vector<Action>{Action::openStorageHistory, Action::scan, Action::openWindow,
                                            Action::openSettings, Action::quit}));

    // Trays show no title: the free space goes into the tool tip, only once there are results.
    EXPECT_EQ(MenuBarMenu::look(t.state()), (MenuBarMenu::Look{false, QStringLiteral("Drovenkel\nFree: 187 GB")}));
    TrayFixture fresh;
    EXPECT_EQ(MenuBarMenu::look(fresh.state()), (MenuBarMenu::Look{false, QStringLiteral("Drovenkel")}));
    fresh.state().setScanPhase(ScanPhase::Kind::scanning);
    // The first field of the look is true while a scan runs; it is false again for a finished and
    // for a failed one.
    EXPECT_EQ(MenuBarMenu::look(fresh.state()), (MenuBarMenu::Look{true, QStringLiteral("Drovenkel\nAnalysis in progress")}));
    // A failed scan says so in the tool tip too, until the next one starts.
    t.failed(DrovenkelError::accessDenied(QUrl::fromLocalFile(QStringLiteral("/home/anna/Privat"))));
    EXPECT_EQ(MenuBarMenu::look(t.state()), (MenuBarMenu::Look{false, QStringLiteral("Drovenkel\nFree: 187 GB\n") + kNoAccess}));
    // Starting a scan replaces the free space and the error of the failed run with the progress
    // text.
    t.state().setScanPhase(ScanPhase::Kind::scanning);
    EXPECT_EQ(MenuBarMenu::look(t.state()).toolTip, QStringLiteral("Drovenkel\nAnalysis in progress"));
    t.state().setScanPhase(ScanPhase::Kind::complete);

    // The controller's items open the window first and then the section.
    MenuBarController tray;
    // The controller is given a pointer to the state, so the fixture is declared before it and
    // outlives it.
    tray.appState = &t.state();
    int opened = 0;
    tray.openWindowAction = [&] { ++opened; };
    tray.perform(Action::openSettings);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(t.state().navigation().current().target.appSection(), AppSection::settings);
    QMenu menu;
    tray.rebuildMenu(menu);
    // Two information lines, the insights, a separator, the scan entry, a separator, open,
    // settings, a separator and quit make 10. An error line left over from the failed scan would
    // make it 11.
    EXPECT_EQ(menu.actions().size(), 10);
    tray.rebuildMenu(menu); // built afresh, not appended
    EXPECT_EQ(menu.actions().size(), 10);
}

TEST(TrayMenu, NoTrayNoItem)
{
    TrayFixture t;
    MenuBarController tray;
    tray.appState = &t.state();
    // Stands in for the desktop's answer, so the result is the same on a machine that does have a
    // tray.
    tray.trayAvailable = [] { return false; };
    tray.install();
    // Repeating install() without a tray, and uninstall() with nothing installed, must change
    // nothing.
    tray.install();
    EXPECT_FALSE(tray.isInstalled());
    tray.uninstall();
    tray.uninstall();
    EXPECT_FALSE(tray.isInstalled());
    EXPECT_FALSE(SystemTray::unavailableExplanation().isEmpty());
}

/*
 * Tests the app screens one at a time against a state built in memory, with no scan and no real
 * application on disk. Services, report loaders and static view hooks are replaced by lambdas that
 * count calls, hold back answers or refuse, and so decide the order of events. Fixture services
 * are set before make() creates the state, then the state is filled, then the view is built on it.
 * Expectations read what the view shows as well as what the state holds, after settle(),
 * waitUntil() or a direct rebuild() has brought the view up to date.
 */
#include "UiTestSupport.h"
#include "core/AppRemnant.h"
#include "platform/SettingsStore.h"
#include "scan/ExclusionList.h"
#include "state/AppStateTestSupport.h"
#include "ui/apps/AppPrivacyReportView.h"
#include "ui/apps/AppRemnantsView.h"
#include "ui/apps/AppsDashboardView.h"
#include "ui/design/StatCard.h"
#include "ui/apps/AppUpdateList.h"
#include "ui/apps/AppUpdatesSelectionList.h"
#include "ui/apps/AppUpdatesView.h"
#include "ui/apps/SecurityReportView.h"
#include "ui/design/CleanupActionButton.h"
#include "ui/design/PathActions.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

// Builds an installed application from its name alone. Without a bundle ID one is derived: "Feed"
// gives org.example.Feed at /Applications/Feed.app. Tests that match an application to a remnant
// must pass the ID themselves.
AppUsageInfo app(const QString& name, AppOrigin origin, const QString& bundleID = {})
{
    AppUsageInfo::Init init;
    init.url = QUrl::fromLocalFile(QStringLiteral("/Applications/%1.app").arg(name));
    init.name = name;
    init.bundleID = bundleID.isEmpty() ? QStringLiteral("org.example.") + name : bundleID;
    init.origin = origin;
    init.version = QStringLiteral("1.0");
    return AppUsageInfo(init);
}

// The name is the last part of the path, taken from the string, so the path need not exist:
// /h/Library/Caches/com.gone.app is named com.gone.app.
FSNodePtr node(const QString& path, bool dir, qint64 size)
{
    return FSNode::create(QUrl::fromLocalFile(path), QFileInfo(path).fileName(), dir, size, std::nullopt, std::nullopt);
}

// One cache folder of 5000 bytes, named after the bundle ID. The result of make() is dereferenced
// directly, so the arguments have to be ones it accepts.
AppRemnant remnant(const QString& name, const QString& bundleID)
{
    return *AppRemnant::make(QUuid::createUuid(), name, bundleID,
                             {node(QStringLiteral("/h/Library/Caches/") + bundleID, true, 5000)}, TrustLevel::review);
}

// Searches the labels at every depth below the widget, including labels that are hidden at the
// moment.
bool anyTextContains(const QWidget& w, const QString& part)
{
    for (auto* label : w.findChildren<QLabel*>())
        if (label->text().contains(part))
            return true;
    return false;
}

// Restores the default hooks of the screens after a test.
struct HookReset {
    // The hooks are static and would carry over into the next test. A destructor also runs when a
    // failed ASSERT leaves the test early.
    ~HookReset()
    {
        CleanupActionButton::setConfirmer({});
        AppRemnantsView::setInstalledNow({});
        AppUpdatesView::setConsentAsker({});
        AppUpdatesView::setUrlOpener({});
    }
};

} // namespace

// ---------------------------------------------------------------- remnants

TEST(AppRemnantsView, AReinstalledApplicationsDataIsNeverMoved)
{
    HookReset reset;
    LanguageScope en("en");
    StateFixture f;
    // Shared between the test and the lambda, so the count stays valid for as long as the services
    // keep their copy of the lambda.
    auto calls = std::make_shared<int>(0);
    // Moves nothing; it reports every item as trashed, which lets the state drop the remnant as
    // after a real move.
    f.services.cleanup = [calls](const std::vector<CleanupItem>& items, const QString&, const QString&, const QString&) {
        ++*calls;
        CleanupOutcome out;
        for (const auto& i : items)
            out.trashed.push_back(i.url);
        return out;
    };
    AppState& s = f.make();
    s.setAppRemnants({remnant(QStringLiteral("Gone"), QStringLiteral("com.gone.app")),
                      remnant(QStringLiteral("Back"), QStringLiteral("com.back.app"))});
    // The same bundle ID as the second remnant, so of the two panels one keeps its button.
    s.setInstalledApps({app(QStringLiteral("Back"), AppOrigin::direct, QStringLiteral("com.back.app"))});
    AppRemnantsView view(s);
    // Installed again at scan time: the panel shows why, and offers no button.
    ASSERT_EQ(view.cleanupButtons().size(), 1);
    EXPECT_TRUE(anyTextContains(view, QStringLiteral("installed again")));

    // Installed again after the scan: the check just before the move refuses it.
    CleanupActionButton::setConfirmer([](const QString&, const QString&, QWidget*) { return true; });
    // The state still lists com.gone.app as removed. Only this later look contradicts it, so a
    // refusal must come from the check made at the press.
    AppRemnantsView::setInstalledNow([] { return QSet<QString>{QStringLiteral("com.gone.app")}; });
    CleanupActionButton* button = view.cleanupButtons().front();
    button->press();
    EXPECT_TRUE(button->outcomeText().contains(QStringLiteral("installed again")));
    // Gives a wrongly queued cleanup the chance to run; without it a count of 0 would prove
    // little.
    settle();
    EXPECT_EQ(*calls, 0);

    // Still removed: it moves, and the panel goes.
    AppRemnantsView::setInstalledNow([] { return QSet<QString>{}; });
    // The button is fetched from the view again, as a rebuild during settle() could have replaced
    // the earlier one.
    view.cleanupButtons().front()->press();
    ASSERT_TRUE(waitUntil([&] { return s.appRemnants().size() == 1; }));
    // Two presses, one cleanup: the refused press did not reach the service.
    EXPECT_EQ(*calls, 1);
    EXPECT_EQ(s.appRemnants().front().bundleID(), QStringLiteral("com.back.app"));
}

TEST(AppRemnantsView, StoreBuildShowsUnavailableEvenWithRemnants)
{
    LanguageScope en("en");
    StateFixture f;
    // Set before make(), like the other services. The remnant added below shows that the
    // unavailable state comes from the kind of build and not from an empty list.
    f.services.isDirectBuild = false;
    AppState& s = f.make();
    s.setAppRemnants({remnant(QStringLiteral("Gone"), QStringLiteral("com.gone.app"))});
    AppRemnantsView view(s);
    EXPECT_EQ(view.screen().state, AppRemnantsModel::State::unavailable);
    EXPECT_TRUE(view.cleanupButtons().isEmpty());
}

// ---------------------------------------------------------------- updates

namespace {

// A state with three applications and an update service that counts its runs and sends nothing.
// The state pointer refers to what f.make() returned, so it must not be used after the fixture is
// gone.
struct UpdateFixture {
    StateFixture f;
    std::shared_ptr<int> checks = std::make_shared<int>(0);
    AppState* state = nullptr;

    explicit UpdateFixture(bool direct)
    {
        f.services.isDirectBuild = direct;
        // The lambda takes its own copy of the shared pointer instead of capturing this, so it
        // does not depend on where the fixture lives.
        auto counter = checks;
        f.services.checkUpdates = [counter](const std::vector<AppUsageInfo>& apps, const QSet<QString>&,
                                            const QSet<AppInstallationID>& skip, const TaskHandle&) {
            ++*counter;
            std::vector<AppUpdateEntry> out;
            // Every application handed in gets an entry: excluded when its id is in the skip set,
            // up to date otherwise.
            for (const auto& a : apps)
                out.emplace_back(a, skip.contains(a.id) ? AppUpdateEntry::UpdateStatus(AppUpdateEntry::UpdateStatus::Kind::excluded)
                                                        : AppUpdateEntry::UpdateStatus(AppUpdateEntry::UpdateStatus::Kind::upToDate));
            return out;
        };
        state = &f.make();
        // Feed and Store have origins with an update source and Plain has none, so the selection
        // list shows two rows out of three applications.
        state->setInstalledApps({app(QStringLiteral("Feed"), AppOrigin::sparkle), app(QStringLiteral("Store"), AppOrigin::appStore),
                                 app(QStringLiteral("Plain"), AppOrigin::direct)});
    }
};

} // namespace

TEST(AppUpdatesView, ConsentIsAskedBeforeAnythingIsSent)
{
    HookReset reset;
    LanguageScope en("en");
    // Both kinds of build go through the same steps with a fresh fixture; they differ in how often
    // the question comes.
    for (const bool direct : {true, false}) {
        UpdateFixture u(direct);
        SettingsStore store{QString()};
        ExclusionList list(store);
        AppUpdatesView view(*u.state, &list);
        ASSERT_NE(view.selectionList(), nullptr);
        EXPECT_EQ(view.selectionList()->model()->rowCount(), 2) << "only applications with an update source";
        int asked = 0;
        // The comma operator counts the question first and then returns the answer, here a
        // refusal.
        AppUpdatesView::setConsentAsker([&](const QString&, const QString&, QWidget*) { return ++asked, false; });
        view.requestCheck();
        // A check started in spite of the refusal would show up in the counter after this.
        settle();
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(*u.checks, 0) << "declined: nothing is sent";
        EXPECT_FALSE(u.state->isCheckingUpdates());

        AppUpdatesView::setConsentAsker([&](const QString&, const QString&, QWidget*) { return ++asked, true; });
        view.requestCheck();
        // The count is part of the condition because a check that has not started yet also reads
        // as not checking.
        ASSERT_TRUE(waitUntil([&] { return !u.state->isCheckingUpdates() && *u.checks == 1; }));
        view.requestCheck();
        ASSERT_TRUE(waitUntil([&] { return !u.state->isCheckingUpdates() && *u.checks == 2; }));
        // The direct build remembers the agreement; the store build asks before every check.
        EXPECT_EQ(asked, direct ? 2 : 3) << direct;
    }
}

TEST(AppUpdatesView, PermanentExclusionsAndAFailedSave)
{
    HookReset reset;
    LanguageScope en("en");
    UpdateFixture u(true);
    QTemporaryDir dir;
    // A settings file whose folder cannot exist (its parent is a file): every save fails.
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    // Opening for writing creates the file. It has to exist as a plain file, or a folder of that
    // name could be made and the save would succeed.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SettingsStore store(dir.filePath(QStringLiteral("blocker/settings.json")));
    ExclusionList list(store);
    AppUpdatesView view(*u.state, &list);
    // Focus and key presses need a laid-out, visible list, so the view is shown before the
    // keyboard part.
    view.resize(900, 700);
    view.show();
    settle();
    // From the keyboard: the row of Feed, Tab to its check box, Tab to its button, Enter.
    AppUpdatesSelectionList* rows = view.selectionList();
    ASSERT_NE(rows, nullptr);
    const int feed = rows->listModel()->rowOf(QStringLiteral("Feed"));
    // The row is used as a vector index below, where a negative value cast to size_t would become
    // a huge number.
    ASSERT_GE(feed, 0);
    rows->setFocus(Qt::TabFocusReason);
    rows->setCurrentIndex(rows->model()->index(feed, 0));
    // Both rows start ticked. The count goes 2 to 1 with Space, back to 2 with Enter on the check
    // box, to 1 when Feed is ignored, and to 2 again when it is restored.
    QTest::keyClick(rows, Qt::Key_Space);
    EXPECT_EQ(view.selectedAppIDs().size(), 1) << "Space on the row takes it out of this check";
    // Tab moves between the parts of the current row here, not out of the list.
    QTest::keyClick(rows, Qt::Key_Tab);
    EXPECT_EQ(rows->focusedPart(), int(AppUpdatesSelectionDelegate::checkBox));
    QTest::keyClick(rows, Qt::Key_Return);
    EXPECT_EQ(view.selectedAppIDs().size(), 2) << "Enter on the check box ticks it again";
    QTest::keyClick(rows, Qt::Key_Tab);
    EXPECT_EQ(rows->focusedPart(), int(AppUpdatesSelectionDelegate::button));
    QTest::keyClick(rows, Qt::Key_Return);
    settle();
    // The exclusion takes effect in the list although it could not be saved; the error text tells
    // the user about the save.
    EXPECT_TRUE(rows->listModel()->rows()[size_t(feed)].permanent);
    EXPECT_EQ(view.selectedAppIDs().size(), 1);
    EXPECT_FALSE(view.saveErrorText().isEmpty()) << "the failed save is reported";
    // The same object is expected, not just an equal list: a replaced widget would lose focus and
    // current row.
    EXPECT_EQ(view.selectionList(), rows) << "the list stays, with the keyboard on its row";
    EXPECT_EQ(rows->currentIndex().row(), feed);
    // The restore button is the only control of an ignored row.
    rows->press(feed, AppUpdatesSelectionDelegate::button);
    settle();
    EXPECT_FALSE(rows->listModel()->rows()[size_t(feed)].permanent);
    EXPECT_EQ(view.selectedAppIDs().size(), 2);
    // Passes only if the check button exists and is enabled. The null test comes first, so a
    // missing button fails the test without being dereferenced.
    EXPECT_FALSE(view.checkButton() == nullptr || !view.checkButton()->isEnabled());
}

TEST(AppUpdatesView, CancelKeepsTheOldResultsAndOnlyHttpsLinksOpen)
{
    HookReset reset;
    LanguageScope en("en");
    StateFixture f;
    // Holds the check inside the service until open() is called, so the test can cancel while it
    // is certainly still running.
    auto gate = f.gate();
    f.services.checkUpdates = [gate](const std::vector<AppUsageInfo>& apps, const QSet<QString>&, const QSet<AppInstallationID>&,
                                     const TaskHandle&) {
        gate->pass();
        // One entry, against two in the old results, so the size alone tells at the end whether
        // the cancelled run was stored.
        return std::vector<AppUpdateEntry>{AppUpdateEntry(apps[0], AppUpdateEntry::UpdateStatus::Kind::upToDate)};
    };
    AppState& s = f.make();
    s.setInstalledApps({app(QStringLiteral("Safe"), AppOrigin::sparkle), app(QStringLiteral("Odd"), AppOrigin::sparkle)});
    using K = AppUpdateEntry::UpdateStatus::Kind;
    // The two entries have the same status and version and differ in the address, so the scheme
    // must decide which one gets a button.
    s.setAppUpdates({AppUpdateEntry(s.installedApps()[0], K::updateAvailable, QStringLiteral("2"), QUrl(QStringLiteral("https://example.org/2"))),
                     AppUpdateEntry(s.installedApps()[1], K::updateAvailable, QStringLiteral("2"), QUrl(QStringLiteral("javascript:alert(1)")))});
    // Agreement is given beforehand, as this test sets no consent hook to answer the question.
    s.acknowledgeUpdatePrivacy();
    SettingsStore store{QString()};
    ExclusionList list(store);
    AppUpdatesView view(s, &list);
    std::vector<QUrl> opened;
    AppUpdatesView::setUrlOpener([&](const QUrl& url) { opened.push_back(url); });
    AppUpdateListView* results = view.resultList();
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(results->buttonCount(), 1);
    EXPECT_FALSE(results->activate(1)) << "a javascript: address gets no button";
    EXPECT_TRUE(results->activate(0));
    // One address in the list shows both that the https link was passed on and that the refused
    // row opened nothing.
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl(QStringLiteral("https://example.org/2"))});
    EXPECT_TRUE(view.bannerText().contains(QStringLiteral("2")));

    view.requestCheck();
    // Lets the view notice the started check. The gate is still closed, so the check cannot have
    // finished by the next assertion.
    settle(0);
    QCoreApplication::processEvents();
    ASSERT_TRUE(s.isCheckingUpdates());
    ASSERT_TRUE(waitUntil([&] { return view.cancelButton() != nullptr; }));
    // Cancel comes before the gate opens. The other way round, the check might finish first and
    // its result would rightly be stored.
    view.cancelButton()->click();
    gate->open();
    // The released service now returns its entry, and this gives that late result time to arrive
    // and be dropped.
    settle();
    EXPECT_FALSE(s.isCheckingUpdates());
    EXPECT_EQ(s.appUpdates().size(), 2u) << "the cancelled run never replaces the results";
    ASSERT_TRUE(waitUntil([&] { return view.checkButton() != nullptr; }));
}

// ---------------------------------------------------------------- reports

namespace {

// Gives every application the same signature state. The second evidence state is unavailable and
// the permission list is empty, so tests see the case of missing evidence.
AppSecurityProfiles::Report reportFor(const std::vector<AppUsageInfo>& apps, EvidenceState signature)
{
    AppSecurityProfiles::Report r;
    for (const auto& a : apps)
        r.profiles.emplace_back(a, signature, EvidenceState::unavailable, std::vector<AppPermissionEntry>{}, false);
    return r;
}

} // namespace

TEST(SecurityReportView, SaysWhatItCannotCheckInsteadOfAllClear)
{
    LanguageScope en("en");
    StateFixture f;
    AppState& s = f.make();
    s.setInstalledApps({app(QStringLiteral("A"), AppOrigin::direct)});
    ReportLoaders loaders;
    // Answers within the call, so the report is there when load() returns.
    loaders.profiles = [](AppState& st, ReportLoaders::ProfilesDone done) { done(reportFor(st.installedApps(), EvidenceState::unavailable)); };
    // Leaves the system services unset, which is the case the persistence panel has to word as not
    // read.
    loaders.services = [](AppState&) {};
    SecurityReportView view(s, loaders);
    view.load();
    // Called directly so that the panels reflect the loaded report without waiting for the event
    // loop.
    view.rebuild();
    const QStringList unsignedTexts = view.panelTexts(QStringLiteral("security.unsigned.title"));
    EXPECT_TRUE(unsignedTexts.join(QLatin1Char('|')).contains(QStringLiteral("cannot be checked"))) << unsignedTexts.join(QLatin1Char('|')).toStdString();
    // On a string list contains() compares whole entries, so this looks for the exact sentence.
    // The joined text above is searched for a part of one.
    EXPECT_FALSE(unsignedTexts.contains(QStringLiteral("Every app carries a valid signature.")));
    const QString persistence = view.panelTexts(QStringLiteral("security.persistence.title")).join(QLatin1Char('|'));
    EXPECT_TRUE(persistence.contains(QStringLiteral("not been read"))) << persistence.toStdString();
    EXPECT_TRUE(view.panelTexts(QStringLiteral("security.updates.title")).join(QString()).contains(QStringLiteral("No update check")));
}

TEST(AppPrivacyReportView, NewerComputationWinsAndAppChangesRecompute)
{
    LanguageScope en("en");
    StateFixture f;
    AppState& s = f.make();
    std::vector<AppUsageInfo> many;
    // One more than the 200 rows the view lists, so the smallest possible overflow is tested.
    for (int i = 0; i < 201; ++i)
        many.push_back(app(QStringLiteral("App%1").arg(i), AppOrigin::direct));
    s.setInstalledApps(many);
    std::vector<std::pair<std::vector<AppUsageInfo>, ReportLoaders::ProfilesDone>> pending;
    ReportLoaders loaders;
    // Answers nothing yet. It stores a copy of the applications as they were at the request along
    // with the callback, so the test can choose when each computation ends.
    loaders.profiles = [&](AppState& st, ReportLoaders::ProfilesDone done) { pending.emplace_back(st.installedApps(), std::move(done)); };
    loaders.services = [](AppState&) {};
    loaders.runningBundles = [] { return QStringList(); };
    AppPrivacyReportView view(s, loaders);
    view.load();
    EXPECT_TRUE(view.isLoadingPermissions());
    // A new scan changes the applications: a second computation starts.
    s.setInstalledApps({app(QStringLiteral("Only"), AppOrigin::direct)});
    // Checked with no wait in between: the change of applications starts the new computation at
    // once.
    ASSERT_EQ(pending.size(), 2u);
    // The newer answers first; the older one arriving later changes nothing.
    pending[1].second(reportFor(pending[1].first, EvidenceState::unavailable));
    // The outdated answer carries 201 profiles. If it were accepted, the size below would be 201
    // instead of 1 and a truncation note would appear.
    pending[0].second(reportFor(pending[0].first, EvidenceState::unavailable));
    settle();
    view.rebuild();
    ASSERT_EQ(view.profiles().size(), 1u);
    EXPECT_EQ(view.profiles().front().app.name, QStringLiteral("Only"));
    EXPECT_EQ(view.listedRowCount(), 1);
    EXPECT_TRUE(view.truncationText().isEmpty());

    // 201 profiles: 200 rows and a note for the one left out.
    s.setInstalledApps(many);
    ASSERT_EQ(pending.size(), 3u);
    pending[2].second(reportFor(pending[2].first, EvidenceState::unavailable));
    view.rebuild();
    EXPECT_EQ(view.listedRowCount(), 200);
    // 201 profiles less 200 rows leaves 1, which also exercises the singular wording.
    EXPECT_EQ(view.truncationText(), QStringLiteral("1 more app is not listed."));
}

TEST(AppPrivacyReportView, ChipsFilterAndOrphanedItemsShowNoRunningDot)
{
    LanguageScope en("en");
    StateFixture f;
    AppState& s = f.make();
    const QUrl running = QUrl::fromLocalFile(QStringLiteral("/Applications/Run.app"));
    SystemServicesResult services;
    services.launchAgents = {LaunchItem(QStringLiteral("a"), std::nullopt, {}, false, false, false, false, std::nullopt, false,
                                        QUrl::fromLocalFile(QStringLiteral("/tmp/a.plist")), LaunchItem::Scope::userLaunchAgent),
                             LaunchItem(QStringLiteral("d"), std::nullopt, {}, false, true, false, false, std::nullopt, false,
                                        QUrl::fromLocalFile(QStringLiteral("/tmp/d.plist")), LaunchItem::Scope::systemLaunchDaemon)};
    // Both items point to the same running bundle and differ only in name and the last flag. With
    // that flag set, "dead" must get no dot, so exactly one is expected.
    services.loginItems = {LoginItem(QStringLiteral("live"), running, std::nullopt, false, LoginItem::Source::legacyPlist, false),
                           LoginItem(QStringLiteral("dead"), running, std::nullopt, false, LoginItem::Source::legacyPlist, true)};
    s.setSystemServices(services);
    ReportLoaders loaders;
    loaders.profiles = [](AppState&, ReportLoaders::ProfilesDone done) { done(AppSecurityProfiles::Report{}); };
    loaders.services = [](AppState&) {};
    // The path matches the URL of both login items, so the missing dot cannot be explained by an
    // application that is not running.
    loaders.runningBundles = [] { return QStringList{QStringLiteral("/Applications/Run.app")}; };
    AppPrivacyReportView view(s, loaders);
    view.load();
    ASSERT_TRUE(waitUntil([&] { return view.findChildren<QWidget*>(QStringLiteral("runningDot")).size() == 1; }));

    auto* daemons = view.scopeChip(LaunchItem::Scope::systemLaunchDaemon);
    ASSERT_NE(daemons, nullptr);
    daemons->click();
    settle();
    EXPECT_EQ(view.selectedScope(), LaunchItem::Scope::systemLaunchDaemon);
    // Enter presses a chip as a click does; pressing the chosen one returns to all.
    QTest::keyClick(view.scopeChip(LaunchItem::Scope::systemLaunchDaemon), Qt::Key_Return);
    settle();
    EXPECT_EQ(view.selectedScope(), std::nullopt) << "a second press returns to all";
}

// Hundreds of launch items do not hold up the first paint: the table shows its first rows at
// once and the rest over the next turns, each reached with Tab in the order of the rows.
TEST(AppPrivacyReportView, LongServiceTablesFillInAfterTheFirstPaintInTabOrder)
{
    LanguageScope en("en");
    StateFixture f;
    AppState& s = f.make();
    SystemServicesResult services;
    // Names are padded to two digits, agent00 to agent59, so that text order and numeric order
    // agree.
    for (int i = 0; i < 60; ++i)
        services.launchAgents.emplace_back(QStringLiteral("agent%1").arg(i, 2, 10, QLatin1Char('0')), std::nullopt,
                                           std::vector<QString>{}, false, false, false, false, std::nullopt, false,
                                           QUrl::fromLocalFile(QStringLiteral("/tmp/agent%1.plist").arg(i)),
                                           LaunchItem::Scope::userLaunchAgent);
    // With the 60 agents this makes 61 rows, the number expected once the tables are full.
    services.loginItems = {LoginItem(QStringLiteral("login"), QUrl::fromLocalFile(QStringLiteral("/Applications/L.app")),
                                     std::nullopt, false, LoginItem::Source::legacyPlist, false)};
    s.setSystemServices(services);
    ReportLoaders loaders;
    loaders.profiles = [](AppState&, ReportLoaders::ProfilesDone done) { done(AppSecurityProfiles::Report{}); };
    loaders.services = [](AppState&) {};
    loaders.runningBundles = [] { return QStringList(); };
    AppPrivacyReportView view(s, loaders);
    view.resize(1000, 700);
    view.show();
    // No events are processed between this call and the first count, so the count sees just what
    // the rebuild made at once.
    view.rebuild();
    // The rows of the table on screen (a replaced table is hidden until it is deleted).
    const auto shownRows = [&] {
        QList<PathActions*> rows;
        for (PathActions* a : view.findChildren<PathActions*>())
            if (a->isVisibleTo(&view))
                rows << a;
        return rows;
    };
    EXPECT_LT(shownRows().size(), 61) << "every row was made before the first paint";
    ASSERT_TRUE(waitUntil([&] { return shownRows().size() == 61; }));

    // Following Tab from the first row: the rows' controls in the order the rows stand.
    QList<PathActions*> rows = shownRows();
    // Positions are mapped to the view, because rows of different tables have different parents
    // and their own y values could not be compared.
    std::sort(rows.begin(), rows.end(), [&](PathActions* a, PathActions* b) {
        return a->mapTo(&view, QPoint()).y() < b->mapTo(&view, QPoint()).y();
    });
    QList<PathActions*> reached;
    QWidget* w = rows.front()->revealChip();
    // The focus chain is a ring and would not end by itself; the step limit stops the walk if some
    // row is never reached.
    for (int steps = 0; steps < 400 && w; ++steps, w = w->nextInFocusChain()) {
        // The chain also holds widgets that Tab passes over, such as hidden ones or those without
        // tab focus.
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(&view))
            continue;
        PathActions* owner = nullptr;
        // Climbs from the control to the row that contains it; a control outside the rows leaves
        // the owner null and is ignored.
        for (QWidget* p = w; p && !owner; p = p->parentWidget())
            owner = qobject_cast<PathActions*>(p);
        // Several controls in one row count once as long as they follow each other. Coming back to
        // a row later would add it again and break the comparison.
        if (owner && (reached.isEmpty() || reached.back() != owner))
            reached << owner;
        if (reached.size() == rows.size())
            break;
    }
    EXPECT_EQ(reached, rows);
}

TEST(AppPrivacyReportView, StoreBuildShowsTheApplicationsAloneWithoutSandboxColumn)
{
    LanguageScope en("en");
    StateFixture f;
    f.services.isDirectBuild = false;
    AppState& s = f.make();
    s.setInstalledApps({app(QStringLiteral("A"), AppOrigin::appStore)});
    int servicesLoads = 0;
    ReportLoaders loaders;
    // The single application gets a report with nothing known about it, so none of the texts
    // checked below can come from a positive finding.
    loaders.profiles = [](AppState& st, ReportLoaders::ProfilesDone done) {
        AppSecurityProfiles::Report r;
        r.profiles.emplace_back(st.installedApps().front(), EvidenceState::unavailable, EvidenceState::unavailable,
                                std::vector<AppPermissionEntry>{}, false);
        done(r);
    };
    loaders.services = [&](AppState&) { ++servicesLoads; };
    loaders.runningBundles = [] { return QStringList(); };
    AppPrivacyReportView view(s, loaders);
    view.load();
    view.rebuild();
    const QStringList texts = view.visibleTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("Signature and requested privacy permissions of every installed app")));
    // Whole entries are compared here, so "Sandbox" and "Sandboxed" each need their own check.
    EXPECT_FALSE(texts.contains(QStringLiteral("Sandbox")));
    EXPECT_FALSE(texts.contains(QStringLiteral("Launch items")));
    EXPECT_FALSE(texts.contains(QStringLiteral("Sandboxed")));
    EXPECT_TRUE(texts.join(QLatin1Char('|')).contains(QStringLiteral("permission databases cannot be read")));
    EXPECT_EQ(view.listedRowCount(), 1);
    EXPECT_EQ(servicesLoads, 1) << "the services are still collected, though not shown";
}

// Nothing read is no "none found" and no counters of 0 either; counters stand only over places
// that were read.
TEST(AppPrivacyReportView, ServicesThatWereNotReadAreNotShownAsNone)
{
    // Goes through three states of the services in turn: no result set, a result saying the system
    // has none, and an empty result that was read. Only the last may show a counter.
    LanguageScope en("en");
    StateFixture f;
    AppState& s = f.make();
    ReportLoaders loaders;
    loaders.profiles = [](AppState&, ReportLoaders::ProfilesDone done) { done(AppSecurityProfiles::Report{}); };
    loaders.services = [](AppState&) {};
    loaders.runningBundles = [] { return QStringList(); };
    AppPrivacyReportView view(s, loaders);
    view.load();
    view.rebuild();
    QString texts = view.visibleTexts().join(QLatin1Char('|'));
    EXPECT_TRUE(texts.contains(QStringLiteral("could not be read"))) << texts.toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("No launch items")));
    // The label of a counter stands for the counter itself: if the label is missing, no number is
    // shown for it.
    EXPECT_FALSE(texts.contains(QStringLiteral("System daemon"))) << texts.toStdString();
    SystemServicesResult none;
    none.status = SourceStatus::notOnThisSystem(QStringLiteral("source.reason.launchd"));
    s.setSystemServices(none);
    view.rebuild();
    texts = view.visibleTexts().join(QLatin1Char('|'));
    EXPECT_TRUE(texts.contains(QStringLiteral("This system has no launch items"))) << texts.toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("System daemon"))) << texts.toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("User agent"))) << texts.toStdString();
    // Read and empty: then 0 is a count.
    s.setSystemServices(SystemServicesResult{});
    view.rebuild();
    texts = view.visibleTexts().join(QLatin1Char('|'));
    // Joining with a bar keeps neighbouring texts apart, so this finds a 0 standing alone right
    // before the label. A count of 10 would read "|10|System daemon" and not match.
    EXPECT_TRUE(texts.contains(QStringLiteral("|0|System daemon"))) << texts.toStdString();
}

// ---------------------------------------------------------------- dashboard

TEST(AppsDashboardView, CardsLeadToTheirScreensFromTheDashboard)
{
    LanguageScope en("en");
    StateFixture f;
    AppState& s = f.make();
    // A scan date without update results gives the state wanted here: scanned, but not yet checked
    // for updates.
    s.setLastScanDate(Date::now());
    s.setInstalledApps({app(QStringLiteral("Feed"), AppOrigin::sparkle), app(QStringLiteral("Store"), AppOrigin::appStore)});
    AppsDashboardView view(s);
    StatCard* updates = view.card(QStringLiteral("apps.dashboard.updates"));
    ASSERT_NE(updates, nullptr);
    // A dash and not 0, since 0 would claim that a check had found nothing.
    EXPECT_EQ(updates->valueText(), QStringLiteral("\u2014"));
    EXPECT_EQ(updates->detailText(), QStringLiteral("Not checked yet"));
    StatCard* remnants = view.card(QStringLiteral("apps.dashboard.remnants"));
    ASSERT_NE(remnants, nullptr);
    remnants->click();
    EXPECT_EQ(s.selectedSection(), AppSection::appRemnants);
    // The source is recorded with the navigation, so arriving from a card can be told apart from
    // the sidebar.
    EXPECT_EQ(s.navigation().current().context.source, NavigationSource::dashboard);
}

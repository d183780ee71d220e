#include "SystemFixtureFiles.h"
#include "UiTestSupport.h"
#include "pipeline/AppServicesStandard.h"
#include "state/AppStateTestSupport.h"
#include "ui/backups/BackupsView.h"
#include "ui/design/StatCard.h"
#include "ui/design/UiText.h"
#include "ui/shell/DetailView.h"
#include "ui/shell/MainWindow.h"
#include "ui/registry/ScreenRegistry.h"
#include "ui/system/SystemMaintenanceView.h"
#include "ui/vm/VirtualMachinesView.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

// A scanned home with a real qcow2 machine and a real rsnapshot backup of it: the hub of the
// system section shows the machine's size, says the backups are not checked until their analysis
// ran and then shows their size; a click and the Enter key each open a tile's screen.
TEST(EndToEnd, MaintenanceHubShowsTheFiguresAndOpensTheAreas)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const RsnapshotFixture backup = makeRsnapshotBackup(dir.path());
    ASSERT_TRUE(backup.failure.isEmpty()) << backup.failure.toStdString();
    const QString home = dir.filePath(QStringLiteral("home"));
    const QString machine = makeQemuMachine(home);
    ASSERT_TRUE(machine.isEmpty()) << machine.toStdString();

    LanguageScope en("en");
    ScreenRegistry::registerBuiltScreens();
    StateFixture f;
    f.services = standardAppServices();
    f.services.isDirectBuild = true;
    analyseBackupsOf(f.services, backup.config);
    f.defaults->setBool(QStringLiteral("drovenkel.onboardingComplete"), true);
    AppState& s = f.make();
    MainWindow w(s);
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    s.chooseFolderAndScan(QUrl::fromLocalFile(home));
    ASSERT_TRUE(waitUntil([&] { return !s.isScanning(); }, 120000));
    ASSERT_EQ(s.vmEntries().size(), 1u);

    // The hub is the root of the system section, as the sidebar's hub row leads there.
    s.navigate(NavigationTarget{HubID::systemDevices, std::nullopt, std::nullopt}, NavigationSource::sidebar);
    QCoreApplication::processEvents();
    auto* hub = w.detail()->findChild<SystemMaintenanceView*>();
    ASSERT_NE(hub, nullptr);
    StatCard* vms = hub->tile(QStringLiteral("virtualMachines"));
    ASSERT_NE(vms, nullptr);
    EXPECT_GT(s.vmEntries()[0].size, 0);
    EXPECT_EQ(vms->valueText(), UiText::bytes(s.vmEntries()[0].size));
    StatCard* backups = hub->tile(QStringLiteral("backups"));
    ASSERT_NE(backups, nullptr);
    EXPECT_EQ(backups->valueText(), UiText::t("maintenance.status.notChecked"));
    ASSERT_NE(hub->tile(QStringLiteral("iosBackups")), nullptr);
    EXPECT_EQ(hub->tile(QStringLiteral("iosBackups"))->valueText(), UiText::t("maintenance.status.notChecked"));

    // The backup analysis, however started, shows on the hub without leaving it.
    s.startBackupAnalysis();
    ASSERT_TRUE(waitUntil([&] { return !s.backupScanInProgress() && s.hasCompletedBackupAnalysis(); }, 60000));
    ASSERT_EQ(s.backupEntries().size(), 1u);
    ASSERT_TRUE(waitUntil([&] {
        auto* tile = hub->tile(QStringLiteral("backups"));
        return tile && tile->valueText() == UiText::bytes(s.backupEntries()[0].size);
    }));

    // A click opens the machines.
    QTest::mouseClick(hub->tile(QStringLiteral("virtualMachines")), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(s.navigation().current().target.appSection(), AppSection::virtualMachines);
    EXPECT_NE(w.detail()->findChild<VirtualMachinesView*>(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return !s.isAnalyzingVMs(); }));

    // Back at the hub, Enter on the focused backups tile opens the backups.
    s.goBack();
    QCoreApplication::processEvents();
    hub = w.detail()->findChild<SystemMaintenanceView*>();
    ASSERT_NE(hub, nullptr);
    StatCard* tile = hub->tile(QStringLiteral("backups"));
    ASSERT_NE(tile, nullptr);
    tile->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(tile->hasFocus());
    QTest::keyClick(tile, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(s.navigation().current().target.appSection(), AppSection::backups);
    auto* view = w.detail()->findChild<BackupsView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_NE(view->card(QStringLiteral("rsnapshot")), nullptr);
}

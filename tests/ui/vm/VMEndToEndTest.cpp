/*
 * Drives the main window from a folder scan to the report of one machine, using the standard
 * services on files made for the test. Scan and analyses finish in their own time, so the test
 * waits for the state to settle before it relies on the widgets that show the result. The
 * machine's id, read from the inventory, links the clicked card, the stored result and the second
 * visit.
 */
#include "SystemFixtureFiles.h"
#include "UiTestSupport.h"
#include "pipeline/AppServicesStandard.h"
#include "state/AppStateTestSupport.h"
#include "ui/design/SharedViews.h"
#include "ui/shell/DetailView.h"
#include "ui/shell/MainWindow.h"
#include "ui/registry/ScreenRegistry.h"
#include "ui/vm/VirtualMachinesView.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

// A QEMU machine of a scanned folder (a UTM package with a real qcow2 image): it appears in the
// overview, its card opens the report, whose analysis runs, reads the configuration and is kept
// for the next visit.
TEST(EndToEnd, QemuMachineIsListedAnalysedAndReported)
{
    // Declared first and so destroyed last: the files outlive the window and the state that use
    // them.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.filePath(QStringLiteral("home"));
    // The helper returns a failure text, so an empty string means that the machine was made.
    const QString failure = makeQemuMachine(home);
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();

    // The widgets are found by object name and the expected texts come from the machine itself, so
    // the checks do not depend on German wording.
    LanguageScope de("de");
    ScreenRegistry::registerBuiltScreens();
    StateFixture f;
    f.services = standardAppServices();
    f.defaults->setBool(QStringLiteral("drovenkel.onboardingComplete"), true);
    AppState& s = f.make();
    MainWindow w(s);
    w.show();
    s.chooseFolderAndScan(QUrl::fromLocalFile(home));
    ASSERT_TRUE(waitUntil([&] { return !s.isScanning(); }, 120000));
    ASSERT_EQ(s.vmInventory().machines.size(), 1u);

    s.navigate(NavigationTarget::fromSection(AppSection::virtualMachines), NavigationSource::sidebar);
    QCoreApplication::processEvents();
    auto* overview = w.detail()->findChild<VirtualMachinesView*>();
    ASSERT_NE(overview, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !s.isAnalyzingVMs(); }));
    ASSERT_TRUE(waitUntil([&] { return overview->machineCards() == 1; }));
    const QString title = QStringLiteral("Debian Arm"); // the name in the configuration, after the base analysis
    ASSERT_TRUE(waitUntil([&] { return overview->openButton(title) != nullptr; })) << "the card is named from its configuration";

    // Copied, so it stays usable whatever later happens to the inventory.
    const VMIdentity id = s.vmInventory().machines[0].id;
    overview->openButton(title)->click();
    QCoreApplication::processEvents();
    ASSERT_TRUE(waitUntil([&] { return s.vmDetailResults().contains(id) && !s.isAnalyzingVMs(); }));
    QWidget* report = nullptr;
    // Looks the report up anew on each try and waits for its disks part, as the report alone could
    // still be without results.
    ASSERT_TRUE(waitUntil([&] {
        report = w.detail()->findChild<QWidget*>(QStringLiteral("vm-report"));
        return report && report->findChild<QWidget*>(QStringLiteral("vm.detail.disks"));
    }));
    QStringList texts;
    for (auto* l : report->findChildren<QLabel*>())
        texts << l->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("disk-0.qcow2"))) << texts.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Debian Arm")));

    // Back and again: the stored result shows at once, without the loading state.
    s.navigate(NavigationTarget::fromSection(AppSection::virtualMachines), NavigationSource::sidebar);
    QCoreApplication::processEvents();
    s.navigate(NavigationTarget::fromSection(AppSection::virtualMachines, NavigationDetailTarget::virtualMachine(id.rawValue)),
               NavigationSource::report);
    // Events are processed once and nothing is waited for: a report that had to load again would
    // lack its disks below.
    QCoreApplication::processEvents();
    // Fetched again, because the earlier pointer may belong to a widget that navigation has
    // removed.
    report = w.detail()->findChild<QWidget*>(QStringLiteral("vm-report"));
    ASSERT_NE(report, nullptr);
    EXPECT_NE(report->findChild<QWidget*>(QStringLiteral("vm.detail.disks")), nullptr);
}

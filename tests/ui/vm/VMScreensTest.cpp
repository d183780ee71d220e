/*
 * Checks what the virtual machine screens show, first as plain values and then in built widgets.
 * The VMScreenModel tests call its static functions directly on machines, disks and flags made by
 * hand, so they need no application state or widget. The last test fills an AppState from a
 * gallery fixture, stores detail results in it and then builds one report per machine, reading the
 * label texts back. The results have to be stored before a report is made, since the cards are
 * looked up straight after it is built.
 */
#include "UiTestSupport.h"
#include "state/AppStateTestSupport.h"
#include "ui/gallery/SystemScreens.h"
#include "ui/design/UiText.h"
#include "ui/vm/VMScreenModel.h"
#include "ui/vm/VirtualMachinesView.h"

#include <QLabel>
#include <gtest/gtest.h>
#include <memory>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

// Builds a machine with just the facts a case needs; a part passed as nullopt stays at its
// default, which lets a test tell a missing name from a given one.
VirtualMachine named(std::optional<QString> name, std::optional<QString> package, std::optional<QString> os = std::nullopt)
{
    VirtualMachine m;
    if (name)
        m.facts.displayName = VMFact<QString>::structural(*name, VMFactSource::packageStructure);
    if (package)
        m.package = VMPackage{QUrl::fromLocalFile(*package), VMPackageFormat::utm, std::nullopt};
    if (os)
        m.facts.operatingSystem = VMFact<QString>::structural(*os, VMFactSource::providerConfiguration);
    return m;
}

} // namespace

TEST(VMScreenModel, TitleAndGuestIcon)
{
    EXPECT_EQ(VMScreenModel::title(named(QStringLiteral("Arbeit"), QStringLiteral("/vm/Ubuntu.utm"))), QStringLiteral("Arbeit"));
    // The trailing slash must not yield an empty title: "/vm/Ubuntu.utm/" still gives the folder's
    // own name, with its extension kept.
    EXPECT_EQ(VMScreenModel::title(named(std::nullopt, QStringLiteral("/vm/Ubuntu.utm/"))), QStringLiteral("Ubuntu.utm"));
    EXPECT_EQ(VMScreenModel::title(named(std::nullopt, std::nullopt)), QStringLiteral("—"));
    struct Case {
        std::optional<QString> os;
        DKIcon icon;
    } cases[] = {{QStringLiteral("Windows 11 Pro"), DKIcon::vmWindows},
                 {QStringLiteral("Ubuntu 24.04"), DKIcon::vmLinux},
                 {std::nullopt, DKIcon::disk}};
    for (const auto& c : cases)
        EXPECT_EQ(VMScreenModel::guestIcon(named(std::nullopt, std::nullopt, c.os)), c.icon);
}

// The filter never hides machines while its picker is not shown.
TEST(VMScreenModel, FilterReturnsToAllWhenThePickerIsHidden)
{
    // Eight machines, m0 to m7, of which only m0 is a container backend. Eight is the smallest
    // count here that keeps the chosen filter; seven falls back to all.
    VMInventory inventory;
    for (int i = 0; i < 8; ++i) {
        VirtualMachine m = named(QStringLiteral("m%1").arg(i), std::nullopt);
        m.id = VMIdentity::providerKey(VMProvider::utm, QString::number(i));
        m.classification = i == 0 ? VMClassification::containerBackend : VMClassification::userManaged;
        inventory.machines.push_back(m);
    }
    const VMOverviewPresentation eight(inventory, UserProfileID::standard);
    EXPECT_EQ(VMScreenModel::effectiveFilter(VMOverviewFilter::containerBackend, eight), VMOverviewFilter::containerBackend);
    EXPECT_EQ(eight.machines(VMScreenModel::effectiveFilter(VMOverviewFilter::containerBackend, eight)).size(), 1u);
    // Removes m7, a user-managed machine, so m0 would still match the filter. The 7 expected below
    // therefore proves the fallback to all, as the old filter would give 1.
    inventory.machines.pop_back();
    const VMOverviewPresentation seven(inventory, UserProfileID::standard);
    EXPECT_EQ(VMScreenModel::effectiveFilter(VMOverviewFilter::containerBackend, seven), VMOverviewFilter::all);
    EXPECT_EQ(seven.machines(VMScreenModel::effectiveFilter(VMOverviewFilter::containerBackend, seven)).size(), 7u);
}

TEST(VMScreenModel, DetailContentBySituation)
{
    using C = VMScreenModel::DetailContent;
    // The flags are in the order detailContent takes them. A result outranks the rest; without
    // one, a running analysis means loading and an error means unavailable.
    struct Case {
        bool result, analysing, requested, error;
        C content;
    } cases[] = {
        {false, false, false, false, C::loading},     // before the request
        {false, true, true, false, C::loading},       // running
        {true, true, true, false, C::report},         // an earlier result stays while it runs again
        {false, false, true, true, C::unavailable},   // failed
        {false, false, true, false, C::report},       // cancelled: the scan's record
        {true, false, true, true, C::report},         // a failure after a result changes nothing
    };
    for (const auto& c : cases)
        EXPECT_EQ(VMScreenModel::detailContent(c.result, c.analysing, c.requested, c.error), c.content);
}

TEST(VMScreenModel, StorageRows)
{
    LanguageScope en("en");
    VirtualDisk disk;
    disk.name = QStringLiteral("ubuntu.qcow2");
    disk.format = VirtualDiskFormat::qcow2;
    // With neither sizes nor a location set, the row reports size 0 and no URL, and its subtitle
    // is the format alone.
    const auto bare = VMScreenModel::row(disk);
    EXPECT_EQ(bare.subtitle, QStringLiteral("QCOW2"));
    EXPECT_EQ(bare.size, 0);
    EXPECT_FALSE(bare.url);
    VMProviderStorage storage;
    storage.provider = VMProvider::unknown;
    storage.kind = VMResourceKind::cache;
    storage.storage.allocatedSize = 7;
    const auto provider = VMScreenModel::row(storage);
    EXPECT_EQ(provider.title, UiText::t("vm.provider.unknown"));
    EXPECT_EQ(provider.subtitle, UiText::t("vm.resource.cache"));
    EXPECT_EQ(provider.size, 7);
}

// A machine with snapshots lists "snapshots are not backups" among its notices, although its
// snapshots card ends with the same warning; one without snapshots does not.
TEST(VMDetailReport, NoticesSaySnapshotsAreNotBackupsWheneverThereAreSnapshots)
{
    LanguageScope en("en");
    StateFixture f;
    AppState& s = f.make();
    SystemScreens::virtualMachines(s);
    // Analysed already, so that each report shows its cards at once.
    AppState::VMDetailMap analysed;
    // Each machine serves as its own detail result, stored under its id.
    for (const auto& machine : s.vmInventory().machines)
        analysed.insert(machine.id, machine);
    s.setVmDetailResults(analysed);
    const QString warning = UiText::t("vm.notice.snapshotsAreNotBackups");
    for (const auto& machine : s.vmInventory().machines) {
        // The report has no parent widget, so the unique_ptr owns it and deletes it at the end of
        // each pass.
        std::unique_ptr<QWidget> report(makeVMDetailReport(s, machine.id.rawValue, nullptr));
        ASSERT_NE(report, nullptr);
        QStringList notices;
        for (const QLabel* label : report->findChildren<QLabel*>(QStringLiteral("vm-notice")))
            notices << label->text();
        // Comparing the two booleans checks both directions: the warning is missing where it is
        // due, or present where it is not.
        EXPECT_EQ(notices.contains(warning), !machine.snapshots.empty()) << notices.join(QLatin1Char('|')).toStdString();
        if (!machine.snapshots.empty()) {
            const QWidget* snapshotsCard = report->findChild<QWidget*>(QStringLiteral("vm.detail.snapshots"));
            ASSERT_NE(snapshotsCard, nullptr);
            // Takes the last label found in the card, so a label added after the warning would
            // make this fail.
            EXPECT_EQ(snapshotsCard->findChildren<QLabel*>().back()->text(), warning);
        }
    }
}

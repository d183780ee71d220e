// What the detail and overview screens show of machines: sizes, notices, groups, order,
// filters and figures.

#include "analysis/vm/VMDetailPresentation.h"
#include "analysis/vm/VMOverviewPresentation.h"
#include "l10n/L10n.h"

#include <gtest/gtest.h>

using namespace drovenkel;

namespace {

// Builds small machines and inventories in memory and compares what VMDetailPresentation and
// VMOverviewPresentation derive from them. The helpers fill in just the fields a test cares about.
// Storage extents tie the size checks together: two extents with one identity stand for one stored
// item, whichever disk, resource or machine lists them. The detail tests look at a single machine,
// the overview tests at an inventory seen through a user profile. The last test joins the enum
// tables to the localized texts, where the raw names of the cases serve as part of the text keys.
VMStorageExtent extent(const QString& identity, std::optional<qint64> logical, std::optional<qint64> allocated,
                       const QString& path = {})
{
    return VMStorageExtent(identity, path.isEmpty() ? std::nullopt : std::optional<QUrl>(QUrl::fromLocalFile(path)),
                           logical, allocated);
}

// The id doubles as the name, and the format is fixed to qcow2. Passing std::nullopt as storage
// gives a disk without a known file: it can still raise a notice or an issue through its status,
// but it has no size to add.
VirtualDisk disk(const QString& id, std::optional<VMStorageExtent> storage,
                 VMReferenceStatus status = VMReferenceStatus::available,
                 VMStorageLocation location = VMStorageLocation::internal, std::optional<qint64> capacity = {})
{
    return VirtualDisk(id, id, VirtualDiskFormat::qcow2, location, status, {}, capacity, std::move(storage), {});
}

VMResource resource(const QString& id, const QString& name, VMResourceKind kind, std::optional<VMStorageExtent> s)
{
    return VMResource{id, name, kind, std::move(s)};
}

// A size of 0 gives the machine no disk at all, so a test can add its own without a stray extent
// in the sums. Otherwise one disk takes the size as both its logical and its allocated size. Its
// extent identity is made from the machine id, such as big-e, which keeps machines with distinct
// ids from sharing storage. Without a name, displayName stays unset.
VirtualMachine named(const QString& id, std::optional<QString> name, qint64 size = 0,
                     VMClassification classification = VMClassification::userManaged,
                     VMProvider provider = VMProvider::utm)
{
    VirtualMachine m;
    m.id = VMIdentity{id};
    m.provider = provider;
    m.classification = classification;
    if (name)
        m.facts.displayName = VMFact<QString>::structural(*name, VMFactSource::providerConfiguration);
    if (size)
        m.disks.push_back(disk(id + QStringLiteral("-disk"), extent(id + QStringLiteral("-e"), size, size)));
    return m;
}

// Keeps the order of the machines, so comparing the result checks sorting as well as membership.
QStringList ids(const std::vector<VirtualMachine>& machines)
{
    QStringList out;
    for (const auto& m : machines)
        out << m.id.rawValue;
    return out;
}

} // namespace

TEST(VMDetailPresentation, SizesCountAStoredItemOnceButItsLogicalSizeAsListed)
{
    VirtualMachine m;
    // A machine with nothing attached gives plain zeros and no groups.
    EXPECT_EQ(VMDetailPresentation(m).sizes(), (VMDetailSizes{0, 0, 0}));
    EXPECT_TRUE(VMDetailPresentation(m).resourceGroups().empty());

    // The capacity of 10'000 goes only into the guest's size; the extent supplies 700 logical and
    // 500 allocated bytes.
    m.disks.push_back(disk(QStringLiteral("a"), extent(QStringLiteral("x"), 700, 500), VMReferenceStatus::available,
                           VMStorageLocation::internal, 10'000));
    // No capacity: adds nothing to the guest's size, its file still counts.
    m.disks.push_back(disk(QStringLiteral("b"), extent(QStringLiteral("y"), 30, 40)));
    // The same stored file as disk a, seen again as a resource.
    m.resources.push_back(resource(QStringLiteral("r"), QStringLiteral("r"), VMResourceKind::disk,
                                   extent(QStringLiteral("x"), 700, 999)));
    // Capacity comes from disk a alone. The logical size adds up every listing: 700 + 30 + 700 =
    // 1'430. The allocated size takes extent x once, with the value from the disk and not the 999
    // from the resource: 500 + 40 = 540.
    EXPECT_EQ(VMDetailPresentation(m).sizes(), (VMDetailSizes{10'000, 1'430, 540}));

    // Sums never wrap around.
    m.disks.push_back(disk(QStringLiteral("c"), extent(QStringLiteral("z"), INT64_MAX, INT64_MAX),
                           VMReferenceStatus::available, VMStorageLocation::internal, INT64_MAX));
    // All three totals were above zero before disk c, so adding INT64_MAX would overflow a signed
    // 64-bit integer, which is undefined in C++. The sums have to stop at the largest value
    // instead.
    const auto s = VMDetailPresentation(m).sizes();
    EXPECT_EQ(s.virtualCapacity, INT64_MAX);
    EXPECT_EQ(s.logicalFileSize, INT64_MAX);
    EXPECT_EQ(s.allocatedSize, INT64_MAX);
}

TEST(VMDetailPresentation, NoticesOnceEachInDeclarationOrder)
{
    using N = VMDetailNotice;
    // Each call builds a fresh machine, so a notice can come from the architecture alone. Without
    // a value the fact stays unset, which is a case of its own below.
    auto architecture = [](std::optional<QString> a) {
        VirtualMachine m;
        if (a)
            m.facts.architecture = VMFact<QString>::derived(*a, VMFactSource::providerConfiguration);
        return VMDetailPresentation(m).notices();
    };
    // Both spellings of 64-bit ARM count as no difference, and ARM64 shows that letter case does
    // not matter.
    for (const char* arm : {"arm64", "aarch64", "ARM64"})
        EXPECT_TRUE(architecture(QString::fromLatin1(arm)).empty()) << arm;
    for (const char* other : {"x86_64", "i386"})
        EXPECT_EQ(architecture(QString::fromLatin1(other)), std::vector<N>{N::architectureDifference}) << other;
    // An unknown architecture is not a different one, so it raises no notice.
    EXPECT_TRUE(architecture(std::nullopt).empty());

    VirtualMachine m;
    // A snapshot without any contents is enough for the snapshot notice.
    m.snapshots.push_back({});
    m.disks.push_back(disk(QStringLiteral("1"), std::nullopt, VMReferenceStatus::missing));
    // The second missing disk adds no second missingReference. It is also external, so a single
    // disk can cause two different notices.
    m.disks.push_back(disk(QStringLiteral("2"), std::nullopt, VMReferenceStatus::missing, VMStorageLocation::external));
    EXPECT_EQ(VMDetailPresentation(m).notices(),
              (std::vector<N>{N::missingReference, N::externalVolume, N::snapshotsAreNotBackups}));

    // The inaccessible disk is added before the one outside the scope, yet outsideScope leads the
    // result: the order is that of the enum, not that of the disks. The path contains the folder
    // macOS uses for iCloud Drive, partly in capitals, so the match has to ignore case.
    VirtualMachine cloud;
    cloud.disks.push_back(disk(QStringLiteral("c"),
                               extent(QStringLiteral("c"), 1, 1, QStringLiteral("/Users/a/Library/MOBILE Documents/x.qcow2")),
                               VMReferenceStatus::inaccessible));
    cloud.disks.push_back(disk(QStringLiteral("d"), extent(QStringLiteral("d"), 1, 1), VMReferenceStatus::outsideScope));
    EXPECT_EQ(VMDetailPresentation(cloud).notices(),
              (std::vector<N>{N::outsideScope, N::inaccessibleReference, N::cloudLocation}));

    // Raw values are part of the screen's keys.
    EXPECT_EQ(rawValue(N::snapshotsAreNotBackups), QStringLiteral("snapshotsAreNotBackups"));
    // Reading a raw value back gives an optional, which is empty for a name the enum does not
    // have.
    EXPECT_EQ(enumFromRaw<N>(QStringLiteral("cloudLocation")), N::cloudLocation);
    EXPECT_FALSE(enumFromRaw<N>(QStringLiteral("nope")));
}

TEST(VMDetailPresentation, ResourceGroupsInPlainTextOrder)
{
    // Kinds and names go in unsorted. Two logs share extent s, and two others share the name
    // b.log, so the same group checks both the sum and the handling of ties.
    VirtualMachine m;
    m.resources.push_back(resource(QStringLiteral("1"), QStringLiteral("b.log"), VMResourceKind::log,
                                   extent(QStringLiteral("s"), 5, 5)));
    m.resources.push_back(resource(QStringLiteral("2"), QStringLiteral("config.plist"), VMResourceKind::configuration,
                                   std::nullopt));
    m.resources.push_back(resource(QStringLiteral("3"), QStringLiteral("A.log"), VMResourceKind::log,
                                   extent(QStringLiteral("s"), 5, 5)));
    m.resources.push_back(resource(QStringLiteral("4"), QStringLiteral("b.log"), VMResourceKind::log,
                                   extent(QStringLiteral("t"), 7, 7)));
    m.resources.push_back(resource(QStringLiteral("5"), QStringLiteral("c"), VMResourceKind::cache, std::nullopt));
    const auto groups = VMDetailPresentation(m).resourceGroups();
    ASSERT_EQ(groups.size(), 3u);
    // Groups follow the text of their kind, so cache comes first although it was added last. A
    // kind without resources gets no group, which is why there are three.
    EXPECT_EQ(groups[0].kind, VMResourceKind::cache);
    EXPECT_EQ(groups[1].kind, VMResourceKind::configuration);
    EXPECT_EQ(groups[2].kind, VMResourceKind::log);
    QStringList order;
    // Upper case A (65) sorts before lower case b (98) by code point, so resource 3 moves to the
    // front. Resources 1 and 4 have the same name and come out in the order they went in.
    for (const auto& r : groups[2].resources)
        order << r.id;
    EXPECT_EQ(order, (QStringList{QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("4")}));
    EXPECT_EQ(groups[2].allocatedSize(), 12); // the shared extent once
    // The cache resource has no storage, so its group adds up to zero.
    EXPECT_EQ(groups[0].allocatedSize(), 0);
}

TEST(VMOverviewPresentation, ProfilesDecideDetailAndSectionOrder)
{
    using L = VMOverviewDetailLevel;
    using P = UserProfileID;
    // The profiles are listed by hand, so a new one has to be added here to be checked.
    const std::vector<std::pair<P, L>> table{{P::standard, L::basic},     {P::developer, L::technical},
                                             {P::designMedia, L::basic},  {P::officeEveryday, L::basic},
                                             {P::gaming, L::technical},   {P::administrator, L::administrative},
                                             {P::custom, L::basic}};
    for (const auto& [profile, level] : table)
        EXPECT_EQ(VMOverviewPresentation(VMInventory{}, profile).detailLevel(), level) << rawValue(profile).toStdString();

    const std::vector<VMOverviewSection> technical{VMOverviewSection::machines, VMOverviewSection::providerStorage,
                                                   VMOverviewSection::unassignedDisks};
    // An interest can raise the detail level: standard alone is basic, and with developer it
    // becomes technical. In the same way developer with administrator becomes administrative. The
    // section order follows the resulting level, so provider storage moves ahead of the unassigned
    // disks although the main profile is standard.
    const auto withInterest = UserProfilePreferences::make(1, P::standard, {P::developer}, {});
    EXPECT_EQ(VMOverviewPresentation(VMInventory{}, withInterest).detailLevel(), L::technical);
    EXPECT_EQ(VMOverviewPresentation(VMInventory{}, withInterest).sections(), technical);
    EXPECT_EQ(VMOverviewPresentation(VMInventory{}, UserProfilePreferences::make(1, P::developer, {P::administrator}, {}))
                  .detailLevel(),
              L::administrative);

    // An empty inventory still has its three sections, nothing to filter and zero figures.
    const VMOverviewPresentation empty(VMInventory{}, P::standard);
    // At the basic level unassigned disks come before provider storage, the reverse of the
    // technical order above.
    EXPECT_EQ(empty.sections(), (std::vector<VMOverviewSection>{VMOverviewSection::machines,
                                                                 VMOverviewSection::unassignedDisks,
                                                                 VMOverviewSection::providerStorage}));
    EXPECT_EQ(empty.metrics(), VMOverviewMetrics{});
    EXPECT_FALSE(empty.showsFilter());
    for (auto f : allCases<VMOverviewFilter>())
        EXPECT_TRUE(empty.machines(f).empty());
}

TEST(VMOverviewPresentation, FiltersAndOrderOfMachines)
{
    VMInventory inv;
    // Seven machines do not bring up the filter yet; the eighth, added below, does.
    for (int i = 0; i < 7; ++i)
        inv.machines.push_back(named(QStringLiteral("m%1").arg(i), QStringLiteral("n%1").arg(i)));
    EXPECT_FALSE(VMOverviewPresentation(inv, UserProfileID::standard).showsFilter());
    inv.machines.push_back(named(QStringLiteral("m7"), QStringLiteral("n7")));
    EXPECT_TRUE(VMOverviewPresentation(inv, UserProfileID::standard).showsFilter());

    VMInventory order;
    // The largest machine leads whatever its name, so z with 99 bytes comes first. The four
    // machines of 10 bytes go by name: no name before A, A before b, and the two called A stay in
    // input order.
    order.machines = {named(QStringLiteral("b"), QStringLiteral("b"), 10),
                      named(QStringLiteral("A"), QStringLiteral("A"), 10),
                      named(QStringLiteral("big"), QStringLiteral("z"), 99),
                      named(QStringLiteral("anon"), std::nullopt, 10),
                      named(QStringLiteral("A2"), QStringLiteral("A"), 10)};
    EXPECT_EQ(ids(VMOverviewPresentation(order, UserProfileID::standard).machines(VMOverviewFilter::all)),
              (QStringList{QStringLiteral("big"), QStringLiteral("anon"), QStringLiteral("A"), QStringLiteral("A2"),
                           QStringLiteral("b")}));

    // Names compare by the code points of their composed form: a decomposed "é" ties with the
    // composed one (input order kept), and a letter beyond the 16-bit range sorts after U+FF21
    // although its UTF-16 form would sort first.
    VMInventory text;
    // By code point 0x1F600 is above 0xFF21, but in UTF-16 it starts with the surrogate 0xD83D,
    // which is below, so a plain QString comparison would swap the last two. In the tied pair the
    // id "decomposed" comes before "composed", against the alphabet, which shows that ids do not
    // settle a tie.
    text.machines = {named(QStringLiteral("emoji"), QString::fromUcs4(U"\U0001F600"), 10),
                     named(QStringLiteral("fullwidth"), QStringLiteral("\uFF21"), 10),
                     named(QStringLiteral("decomposed"), QStringLiteral("e\u0301"), 10),
                     named(QStringLiteral("composed"), QStringLiteral("\u00E9"), 10)};
    EXPECT_EQ(ids(VMOverviewPresentation(text, UserProfileID::standard).machines(VMOverviewFilter::all)),
              (QStringList{QStringLiteral("decomposed"), QStringLiteral("composed"), QStringLiteral("fullwidth"),
                           QStringLiteral("emoji")}));

    VMInventory kinds;
    // Four classifications with one machine each. The sizes grow from 1 to 4, so the order inside
    // a filtered list can be told from the input order.
    kinds.machines = {named(QStringLiteral("user"), {}, 1, VMClassification::userManaged),
                      named(QStringLiteral("system"), {}, 2, VMClassification::systemManaged),
                      named(QStringLiteral("dev"), {}, 3, VMClassification::managedDevelopment),
                      named(QStringLiteral("container"), {}, 4, VMClassification::containerBackend)};
    // The missing disk has no storage, so it makes this machine match missingReferences without
    // changing its size.
    kinds.machines[0].disks.push_back(disk(QStringLiteral("gone"), std::nullopt, VMReferenceStatus::missing));
    const VMOverviewPresentation p(kinds, UserProfileID::standard);
    // The managed filter joins system-managed and development machines. The size order holds
    // inside a filter too, so dev with 3 comes before system with 2.
    EXPECT_EQ(ids(p.machines(VMOverviewFilter::managed)), (QStringList{QStringLiteral("dev"), QStringLiteral("system")}));
    EXPECT_EQ(ids(p.machines(VMOverviewFilter::containerBackend)), QStringList{QStringLiteral("container")});
    EXPECT_EQ(ids(p.machines(VMOverviewFilter::userManaged)), QStringList{QStringLiteral("user")});
    EXPECT_EQ(ids(p.machines(VMOverviewFilter::missingReferences)), QStringList{QStringLiteral("user")});
    EXPECT_EQ(p.metrics().issueCount, 1);
}

TEST(VMOverviewPresentation, FiguresCountSharedStorageOnce)
{
    VMInventory inv;
    // Size 0 keeps the helper from adding a disk, so the bytes in the figures come only from the
    // extents set below.
    auto a = named(QStringLiteral("a"), {}, 0, VMClassification::userManaged, VMProvider::qemu);
    auto b = named(QStringLiteral("b"), {}, 0, VMClassification::userManaged, VMProvider::qemu);
    // Disk d1 of machine a and disk d3 of machine b name the same extent, so the sharing crosses
    // machines and not just lists within one machine.
    a.disks.push_back(disk(QStringLiteral("d1"), extent(QStringLiteral("shared"), 100, 100)));
    a.disks.push_back(disk(QStringLiteral("d2"), std::nullopt, VMReferenceStatus::outsideScope));
    b.disks.push_back(disk(QStringLiteral("d3"), extent(QStringLiteral("shared"), 100, 100)));
    a.resources.push_back(resource(QStringLiteral("log1"), QStringLiteral("x.log"), VMResourceKind::log,
                                   extent(QStringLiteral("log"), 7, 7)));
    b.resources.push_back(resource(QStringLiteral("snap"), QStringLiteral("s"), VMResourceKind::snapshot,
                                   extent(QStringLiteral("snap"), 20, 20)));
    b.resources.push_back(resource(QStringLiteral("cfg"), QStringLiteral("c"), VMResourceKind::configuration,
                                   extent(QStringLiteral("cfg"), 1, 1)));
    VMSnapshot s;
    s.resourceIDs = {QStringLiteral("log1")};
    b.snapshots.push_back(s); // names a resource of another machine: still counted
    // The list copies a and b, so a change made to them after this line would not reach the
    // inventory.
    inv.machines = {a, b};
    inv.unassignedDisks.push_back(disk(QStringLiteral("loose"), extent(QStringLiteral("loose"), 50, 50),
                                       VMReferenceStatus::unassigned));
    inv.providerStorage.push_back({QStringLiteral("p"), VMProvider::lima, VMResourceKind::cache,
                                   extent(QStringLiteral("prov"), 3, 3)});

    const auto m = VMOverviewPresentation(inv, UserProfileID::standard).metrics();
    EXPECT_EQ(m.machineCount, 2);
    // Both machines belong to qemu. The lima storage adds its bytes to the total but no provider
    // to this count.
    EXPECT_EQ(m.providerCount, 1);
    // The shared extent gives 100 and the unassigned disk 50; disk d2 has no storage to add.
    EXPECT_EQ(m.diskAllocatedSize, 150);
    // The snapshot resource brings 20, and log1 brings 7 because a snapshot names it. In the total
    // below those 7 bytes still count once.
    EXPECT_EQ(m.snapshotAllocatedSize, 27);
    EXPECT_EQ(m.totalAllocatedSize, 100 + 7 + 20 + 1 + 50 + 3);
    // The one issue is disk d2, whose reference lies outside the scope.
    EXPECT_EQ(m.issueCount, 1); // the unassigned disk never counts
}

// Every notice, size and filter the screens show has its text in both languages.
TEST(VMPresentationTexts, NoticesSizesAndFiltersAreWrittenInBothLanguages)
{
    QStringList keys;
    // The keys come from the enum table, so a new notice without a text fails this test without
    // any change here.
    for (const auto& c : EnumTable<VMDetailNotice>::cases)
        keys << QStringLiteral("vm.notice.") + QLatin1String(c.raw);
    // The sizes are written out by hand, so a new one has to be added to this list to be covered.
    for (const char* size : {"virtual", "logical", "allocated"})
        keys << QStringLiteral("vm.detail.size.") + QLatin1String(size);
    for (const auto& c : EnumTable<VMOverviewFilter>::cases)
        keys << QStringLiteral("vm.filter.") + QLatin1String(c.raw);
    for (const char* language : {"de", "en"}) {
        const L10nBundle bundle = L10n::bundle(QLocale(QLatin1String(language)));
        // A lookup that finds no text is taken to hand back the key itself, so a result equal to
        // the key marks a missing text.
        for (const QString& key : keys)
            EXPECT_NE(L10n::string(key, bundle), key) << language << " " << key.toStdString();
    }
}

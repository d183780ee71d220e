// The virtual-machine records: facts and their JSON form, identifiers, sizes counted once per
// stored item, and the migration of the light entries of older scan caches.

#include "analysis/vm/VMInventory.h"
#include "l10n/L10n.h"
#include "platform/Sha256.h"
#include "core/JsonCoding.h"
#include "analysis/vm/VMFactCoding.h"

#include <gtest/gtest.h>

using namespace drovenkel;

namespace {

const VMFactSource kConfig = VMFactSource::providerConfiguration;

// Fills the fields directly, because the constructor with arguments would turn a negative size
// into 0, and the tests of summing need it as it is.
VMStorageExtent extent(const char* identity, std::optional<qint64> allocated)
{
    VMStorageExtent e;
    e.identity = QString::fromUtf8(identity);
    e.allocatedSize = allocated; // as decoded: negatives kept
    return e;
}

VirtualDisk diskWith(const char* id, std::optional<VMStorageExtent> storage)
{
    return VirtualDisk(QString::fromUtf8(id), QStringLiteral("d"), VirtualDiskFormat::qcow2, VMStorageLocation::internal,
                       VMReferenceStatus::available, {}, std::nullopt, std::move(storage), {});
}

VMResource resourceWith(const char* id, std::optional<VMStorageExtent> storage)
{
    return VMResource{QString::fromUtf8(id), QStringLiteral("r"), VMResourceKind::other, std::move(storage)};
}

} // namespace

TEST(VMFact, DecodesExactlyOneCase)
{
    struct Case {
        const char* json;
        bool readable;
    };
    // A fact is an object with one known case name as its key. An extra unknown key such as
    // "later" is ignored, while no case, two cases, or a name in the wrong letter case are
    // refused. The first entry is used again after the loop and has to stay the unavailable one.
    const Case cases[] = {
        {R"({"unavailable": {"_0": "notProvided"}})", true},
        {R"({"derived": {"_0": "x", "source": "packageStructure"}, "later": 1})", true},
        {R"({})", false},
        {R"({"derived": {"_0": "x", "source": "packageStructure"}, "structural": {"_0": "x", "source": "packageStructure"}})", false},
        {R"({"authoritative": {"_0": "x"}})", false},                       // no default source
        {R"({"authoritative": {"source": "packageStructure"}})", false},
        {R"({"structural": {"_0": 5, "source": "packageStructure"}})", false}, // wrong value type
        {R"({"unavailable": {"_0": "gone"}})", false},
        {R"({"Derived": {"_0": "x", "source": "packageStructure"}})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        if (c.readable) {
            EXPECT_NO_THROW(decode<VMFact<QString>>(Json::parse(c.json)));
        } else {
            EXPECT_THROW(decode<VMFact<QString>>(Json::parse(c.json)), DecodingError);
        }
    }
    // The message is compared word for word, so rewording it in the decoder breaks this test.
    try {
        decode<VMFact<QString>>(Json::object());
        FAIL();
    } catch (const DecodingError& e) {
        EXPECT_STREQ(e.what(), "Invalid number of keys found, expected one.");
    }

    const auto unavailable = decode<VMFact<QString>>(Json::parse(cases[0].json));
    EXPECT_EQ(unavailable.quality(), VMFactQuality::unavailable);
    EXPECT_EQ(unavailable.unavailableReason(), VMAvailabilityReason::notProvided);
    EXPECT_FALSE(unavailable.value());
    EXPECT_FALSE(unavailable.source());
}

TEST(VMFact, EqualityAndRoundTrips)
{
    const auto a = VMFact<qint64>::derived(4, VMFactSource::fileSystemMetadata);
    EXPECT_EQ(a, VMFact<qint64>::derived(4, VMFactSource::fileSystemMetadata));
    EXPECT_NE(a, VMFact<qint64>::authoritative(4, VMFactSource::fileSystemMetadata));
    EXPECT_NE(a, VMFact<qint64>::derived(4, VMFactSource::packageStructure));
    EXPECT_NE(VMFact<qint64>::unavailable(VMAvailabilityReason::missing), VMFact<qint64>());

    EXPECT_EQ(decode<VMFact<qint64>>(encode(a)), a);
    const auto mode = VMFact<VMNetworkMode>::structural(VMNetworkMode::hostOnly, kConfig);
    // An enum is stored as its raw text under "_0", and reading it back is exact about letter
    // case, so "hostonly" throws.
    EXPECT_EQ(encode(mode), Json::parse(R"({"structural": {"_0": "hostOnly", "source": "providerConfiguration"}})"));
    EXPECT_THROW(decode<VMFact<VMNetworkMode>>(Json::parse(R"({"structural": {"_0": "hostonly", "source": "providerConfiguration"}})")),
                 DecodingError);
    const auto url = VMFact<QUrl>::authoritative(QUrl::fromLocalFile(QStringLiteral("/home/a b")), kConfig);
    EXPECT_EQ(decode<VMFact<QUrl>>(encode(url)), url);

    // Dates: whole seconds in the scan cache's ISO form, exact in seconds since 2001.
    const auto date = VMFact<Date>::derived(Date::fromSecondsSinceReference(700000000.75), VMFactSource::fileSystemMetadata);
    // The default coding drops the fraction: 700000000.75 comes back as 700000000.0, so such a
    // fact no longer equals the one it was made from.
    EXPECT_EQ(decode<VMFact<Date>>(encode(date)).value(), Date::fromSecondsSinceReference(700000000.0));
    {
        // The coding applies to encode() and decode() while this object lives, without being
        // passed to them. What is written under one coding has to be read under the same one, so
        // both calls stay inside the block.
        ScopedDateCoding detail(DateCoding::secondsSince2001);
        EXPECT_EQ(encode(date)["derived"]["_0"], Json(700000000.75));
        EXPECT_EQ(decode<VMFact<Date>>(encode(date)), date);
    }
}

TEST(VMFacts, EveryKeyIsRequired)
{
    VMFacts facts;
    facts.displayName = VMFact<QString>::structural(QStringLiteral("Win"), VMFactSource::packageStructure);
    const Json j = encode(facts);
    // Only displayName was set, yet nine keys are written: a fact left at its default is stored
    // too.
    EXPECT_EQ(j.size(), 9u);
    EXPECT_EQ(decode<VMFacts>(j), facts);
    for (const auto& [key, value] : j.items()) {
        // Each round starts from the full object, so exactly one key is missing when decode() has
        // to throw. An omitted key is an error and is not read as a default fact.
        Json missing = j;
        missing.erase(key);
        EXPECT_THROW(decode<VMFacts>(missing), DecodingError) << key;
    }
}

TEST(VMIdentity, StableIdentifiers)
{
    // Digests written out in full reveal any change in the hashed text, which would give known
    // machines new identifiers.
    EXPECT_EQ(stableVMIdentifier(VMProvider::utm, QStringLiteral("path:/a")),
              QStringLiteral("f5cca96566b08e18879793c4ead038e4e626535a796f52c911ab71fcd13d788b"));
    EXPECT_EQ(stableVMIdentifier(VMProvider::unknown, QString()),
              QStringLiteral("06f5940a02173ba1c5d84c8dc77b59b67ec718b087fe84130e85490498c44ee7"));
    EXPECT_EQ(stableVMIdentifier(VMProvider::qemu, QStringLiteral("k")),
              QStringLiteral("cb5405a8cdb207fa1f9ef053f903dfda4e33267ce19770a7ebe4a07ebcbb915d"));
    // The provider is part of the hashed text, so the same key under two providers gives two
    // identifiers.
    EXPECT_NE(stableVMIdentifier(VMProvider::qemu, QStringLiteral("k")), stableVMIdentifier(VMProvider::unknown, QStringLiteral("k")));
    EXPECT_EQ(VMIdentity::providerKey(VMProvider::qemu, QStringLiteral("k")), VMIdentity{stableVMIdentifier(VMProvider::qemu, QStringLiteral("k"))});
    // The provider's full raw value is hashed, and the key is not folded.
    EXPECT_EQ(stableVMIdentifier(VMProvider::vmwareFusion, QStringLiteral("x")), Sha256::hexDigest(QStringLiteral("vmwareFusion:x")));
    EXPECT_NE(stableVMIdentifier(VMProvider::lima, QStringLiteral("path:/A")), stableVMIdentifier(VMProvider::lima, QStringLiteral("path:/a")));

    EXPECT_EQ(allCases<VMProvider>().size(), 10u);
    EXPECT_EQ(enumFromRaw<VMProvider>(QStringLiteral("vmwareFusion")), VMProvider::vmwareFusion);
    // Raw values are matched whole and with case; a near miss gives nullopt and not the closest
    // provider.
    for (const char* other : {"vmware", "VMwareFusion", "vmwarefusion"})
        EXPECT_FALSE(enumFromRaw<VMProvider>(QString::fromUtf8(other))) << other;
}

TEST(VMGuestOSFamily, FreeTextNames)
{
    // The order of the tests matters for more than mixed names: "darwin23" contains the letters
    // "win", so looking for those before the macOS words would make it Windows. Empty, absent and
    // unrecognised names end as unknown.
    const std::pair<std::optional<QString>, VMGuestOSFamily> cases[] = {
        {QStringLiteral("Mac OS X 10.15"), VMGuestOSFamily::macOS}, {QStringLiteral("darwin23"), VMGuestOSFamily::macOS},
        {QStringLiteral("Windows 11"), VMGuestOSFamily::windows},   {QStringLiteral("win10"), VMGuestOSFamily::windows},
        {QStringLiteral("Ubuntu 24.04"), VMGuestOSFamily::linuxOS},   {QStringLiteral("RHEL 9"), VMGuestOSFamily::linuxOS},
        {QStringLiteral("FreeBSD"), VMGuestOSFamily::unknown},      {QString(), VMGuestOSFamily::unknown},
        {std::nullopt, VMGuestOSFamily::unknown},
        // First test wins: a name that mentions both is macOS.
        {QStringLiteral("macOS with Linux tools"), VMGuestOSFamily::macOS},
    };
    for (const auto& [name, family] : cases)
        EXPECT_EQ(guestOSFamily(name), family) << name.value_or(QStringLiteral("<none>")).toStdString();
}

TEST(VMRecords, ExtensionsAndConstructionRules)
{
    EXPECT_EQ(diskFormat(QStringLiteral("vmdk")), VirtualDiskFormat::vmdk);
    EXPECT_EQ(diskFormat(QStringLiteral("VMDK")), VirtualDiskFormat::unknown); // callers lower-case first
    EXPECT_EQ(diskFormat(QStringLiteral("iso")), VirtualDiskFormat::unknown);
    EXPECT_EQ(diskFormat(QStringLiteral("unknown")), VirtualDiskFormat::unknown);
    EXPECT_EQ(diskFormat(QString()), VirtualDiskFormat::unknown);
    EXPECT_EQ(packageFormat(QStringLiteral("vmwarevm")), VMPackageFormat::vmwarevm);
    EXPECT_EQ(packageFormat(QStringLiteral("vbox")), VMPackageFormat::unknown);

    // The constructor raises negative sizes to 0, here -1 and -7, while an absent size stays
    // absent and is left out of the JSON.
    const VMStorageExtent built(QStringLiteral("x"), std::nullopt, -1, -7);
    EXPECT_EQ(built.logicalFileSize, 0);
    EXPECT_EQ(built.allocatedSize, 0);
    const VMStorageExtent bare(QStringLiteral("x"), std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(encode(bare), Json::parse(R"({"identity": "x"})"));
    // Decoding does not apply that rule: -3 stays -3. Code that sums decoded extents has to deal
    // with negatives itself, as distinctAllocatedSize() does.
    EXPECT_EQ(decode<VMStorageExtent>(Json::parse(R"({"identity": "x", "allocatedSize": -3})")).allocatedSize, -3);

    const VirtualDisk negative(QStringLiteral("d"), QStringLiteral("d"), VirtualDiskFormat::raw, VMStorageLocation::unknown,
                               VMReferenceStatus::unassigned, {}, -10, std::nullopt, {});
    EXPECT_EQ(negative.virtualCapacity, 0);
    VirtualDisk dated = negative;
    dated.lastModified = VMFact<Date>::derived(Date::fromSecondsSinceReference(1), VMFactSource::fileSystemMetadata);
    EXPECT_NE(dated, negative);
}

TEST(VMInventory, SizesCountEachStoredItemOnce)
{
    struct Case {
        const char* what;
        std::vector<VMStorageExtent> extents;
        qint64 expected;
    };
    const qint64 max = std::numeric_limits<qint64>::max();
    // The first extent with an identity claims it and later ones are skipped: "a" with 5 and then
    // 9 gives 5, not 14. That holds even if the first has no size, so the 5'000'000'000 after it
    // is ignored and the sum is 0. Adding the maximum twice must stop at the maximum, since signed
    // overflow is undefined in C++.
    const Case cases[] = {
        {"empty", {}, 0},
        {"distinct", {extent("a", 5), extent("b", 7)}, 12},
        {"same identity counts once, the first decides", {extent("a", 5), extent("a", 9)}, 5},
        {"an absent size still claims its identity", {extent("a", std::nullopt), extent("a", 5'000'000'000)}, 0},
        {"negative counts 0", {extent("a", -5), extent("b", 3)}, 3},
        {"the sum saturates", {extent("a", max), extent("b", max)}, max},
    };
    for (const auto& c : cases)
        EXPECT_EQ(distinctAllocatedSize(c.extents), c.expected) << c.what;

    VirtualMachine one;
    EXPECT_EQ(one.allocatedSize(), 0);
    // Disks are visited before resources: "shared" brings 100 from d1, d2 has no storage, the 1 of
    // r1 is skipped and "own" adds 10, which makes 110.
    one.disks = {diskWith("d1", extent("shared", 100)), diskWith("d2", std::nullopt)};
    one.resources = {resourceWith("r1", extent("shared", 1)), resourceWith("r2", extent("own", 10))};
    EXPECT_EQ(one.allocatedSize(), 110) << "the disk's size wins over the resource's";

    VirtualMachine two;
    two.resources = {resourceWith("r", extent("shared", 100))};
    // The whole inventory counts an identity once. Machine one gives 110, the "shared" of machine
    // two is known already, "loose" adds 1000, and the provider's "own" is known too: 1110. The
    // sums of the single machines, 110 and 100, therefore need not add up to the total.
    VMInventory inventory{{one, two}, {diskWith("u", extent("loose", 1000))}, {}};
    inventory.providerStorage.push_back(VMProviderStorage{QStringLiteral("p"), VMProvider::lima, VMResourceKind::other,
                                                          extent("own", 10)});
    EXPECT_EQ(two.allocatedSize(), 100);
    EXPECT_EQ(inventory.totalAllocatedSize(), 1110);
    EXPECT_EQ(VMInventory::empty().totalAllocatedSize(), 0);

    VMInventory swapped = inventory;
    std::swap(swapped.machines[0], swapped.machines[1]);
    EXPECT_NE(swapped, inventory) << "list order is part of equality";
}

TEST(VMInventory, LegacyEntriesBecomeMachinesAndDisks)
{
    const Date modified = Date::fromSecondsSinceReference(740000000);
    auto entry = [&](const char* path, VMType type, VMKind kind, qint64 size, std::optional<Date> date) {
        return VMEntry{newUuid(), QUrl::fromLocalFile(QString::fromUtf8(path)), QStringLiteral("Name"), type, kind, size, date};
    };
    EXPECT_EQ(VMInventory::legacyEntries({}), VMInventory::empty());

    // A bundle becomes a machine unless its extension is that of a disk, as with Disk.hdd; an
    // entry of kind disk becomes an unassigned disk even if it ends in .pvm. That gives Win, Box
    // and Thing as machines and Disk, Odd and raw as disks, each list in the order of the entries.
    const auto inv = VMInventory::legacyEntries({
        entry("/vm/Win.pvm", VMType::parallels, VMKind::bundle, 10, modified),
        entry("/vm/Disk.hdd", VMType::parallels, VMKind::bundle, 20, std::nullopt),
        entry("/vm/Odd.pvm", VMType::parallels, VMKind::disk, 30, std::nullopt),
        entry("/vm/x/../Box.UTM", VMType::utm, VMKind::bundle, -1, std::nullopt),
        entry("/vm/Thing", VMType::generic, VMKind::bundle, 5, std::nullopt),
        entry("/vm/raw.IMG", VMType::generic, VMKind::disk, 7, modified),
    });
    ASSERT_EQ(inv.machines.size(), 3u);
    ASSERT_EQ(inv.unassignedDisks.size(), 3u);
    EXPECT_TRUE(inv.providerStorage.empty());

    const VirtualMachine& win = inv.machines[0];
    EXPECT_EQ(win.provider, VMProvider::parallels);
    // The identifier hashes the provider, the prefix "path:" and the path. The UUID of the entry
    // plays no part, so converting the same entry again gives the same machine identifier.
    EXPECT_EQ(win.id.rawValue, stableVMIdentifier(VMProvider::parallels, QStringLiteral("path:/vm/Win.pvm")));
    EXPECT_EQ(win.package->format, VMPackageFormat::pvm);
    EXPECT_FALSE(win.package->configurationURL);
    ASSERT_EQ(win.resources.size(), 1u);
    // The whole bundle stands as a single resource of the machine. It carries the entry's size,
    // 10, and is what allocatedSize() adds up.
    EXPECT_EQ(win.resources[0].id, QStringLiteral("legacy-bundle:") + win.id.rawValue);
    EXPECT_EQ(win.resources[0].kind, VMResourceKind::other);
    EXPECT_EQ(win.resources[0].storage->identity, QStringLiteral("legacy-path:/vm/Win.pvm"));
    EXPECT_EQ(win.allocatedSize(), 10);
    EXPECT_EQ(win.facts.displayName, VMFact<QString>::structural(QStringLiteral("Name"), VMFactSource::packageStructure));
    EXPECT_EQ(win.facts.lastModified, VMFact<Date>::derived(modified, VMFactSource::fileSystemMetadata));
    EXPECT_EQ(win.facts.state, VMFact<VMState>());
    EXPECT_EQ(win.hardware, VMHardware());

    const VirtualMachine& box = inv.machines[1];
    EXPECT_EQ(box.package->format, VMPackageFormat::utm) << "the extension is lower-cased first";
    // For the identifier "/vm/x/../Box.UTM" is reduced to "/vm/Box.UTM"; its letter case is kept,
    // unlike that of the extension when the format is chosen.
    EXPECT_EQ(box.id.rawValue, stableVMIdentifier(VMProvider::utm, QStringLiteral("path:/vm/Box.UTM")));
    EXPECT_EQ(box.package->url, QUrl::fromLocalFile(QStringLiteral("/vm/x/../Box.UTM"))) << "the URL as stored";
    EXPECT_EQ(box.allocatedSize(), 0);
    EXPECT_EQ(box.facts.lastModified, VMFact<Date>());
    EXPECT_EQ(inv.machines[2].provider, VMProvider::unknown);
    EXPECT_EQ(inv.machines[2].package->format, VMPackageFormat::unknown);

    const VirtualDisk& hdd = inv.unassignedDisks[0];
    EXPECT_EQ(hdd.format, VirtualDiskFormat::hdd);
    // A disk is hashed under the unknown provider with the prefix "disk:", although this entry is
    // of type parallels, so the type does not enter its identifier.
    EXPECT_EQ(hdd.id, stableVMIdentifier(VMProvider::unknown, QStringLiteral("disk:/vm/Disk.hdd")));
    EXPECT_EQ(hdd.storageLocation, VMStorageLocation::unknown);
    EXPECT_EQ(hdd.referenceStatus, VMReferenceStatus::unassigned);
    // The 20 of the entry is not passed off as the disk's capacity, which stays absent.
    EXPECT_FALSE(hdd.virtualCapacity);
    EXPECT_EQ(hdd.lastModified, VMFact<Date>());
    EXPECT_EQ(inv.unassignedDisks[1].format, VirtualDiskFormat::unknown) << "a disk entry ending in .pvm";
    EXPECT_EQ(inv.unassignedDisks[2].format, VirtualDiskFormat::img);
    EXPECT_EQ(inv.unassignedDisks[2].lastModified, VMFact<Date>::derived(modified, VMFactSource::fileSystemMetadata));
}

TEST(VMInventory, LegacyDuplicatesOfOnePathKeepTheFirst)
{
    // Lists identified by id must not hold one id twice: the first entry of a path wins.
    const auto inv = VMInventory::legacyEntries({
        VMEntry{newUuid(), QUrl::fromLocalFile(QStringLiteral("/vm/A.utm")), QStringLiteral("first"), VMType::utm, VMKind::bundle, 1, {}},
        VMEntry{newUuid(), QUrl::fromLocalFile(QStringLiteral("/vm/./A.utm")), QStringLiteral("second"), VMType::utm, VMKind::bundle, 2, {}},
        VMEntry{newUuid(), QUrl::fromLocalFile(QStringLiteral("/vm/A.utm")), QStringLiteral("other type"), VMType::qemu, VMKind::bundle, 3, {}},
        VMEntry{newUuid(), QUrl::fromLocalFile(QStringLiteral("/vm/d.vdi")), QStringLiteral("d1"), VMType::generic, VMKind::disk, 4, {}},
        VMEntry{newUuid(), QUrl::fromLocalFile(QStringLiteral("/vm//d.vdi")), QStringLiteral("d2"), VMType::virtualBox, VMKind::disk, 5, {}},
    });
    ASSERT_EQ(inv.machines.size(), 2u) << "another provider is another machine";
    EXPECT_EQ(*inv.machines[0].facts.displayName.value(), QStringLiteral("first"));
    EXPECT_EQ(inv.machines[1].provider, VMProvider::qemu);
    ASSERT_EQ(inv.unassignedDisks.size(), 1u);
    EXPECT_EQ(inv.unassignedDisks[0].name, QStringLiteral("d1"));
}

TEST(VMEntry, EntriesFromMachines)
{
    EXPECT_TRUE(VMEntry::entriesFromMachines({}).empty());

    VirtualMachine named;
    named.provider = VMProvider::multipass;
    named.package = VMPackage{QUrl::fromLocalFile(QStringLiteral("/vm/dev")), VMPackageFormat::multipassDirectory, {}};
    named.facts.displayName = VMFact<QString>::authoritative(QStringLiteral("Dev box"), kConfig);
    named.facts.lastModified = VMFact<Date>::derived(Date::fromSecondsSinceReference(9), VMFactSource::fileSystemMetadata);
    // "same" counts once with 40, "neg" counts 0 and "other" adds 2, which gives the 42 expected
    // below.
    named.disks = {diskWith("d", extent("same", 40)), diskWith("e", extent("neg", -5))};
    named.resources = {resourceWith("r", extent("same", 40)), resourceWith("s", extent("other", 2))};

    VirtualMachine unnamed;
    unnamed.provider = VMProvider::virtualBox;
    unnamed.package = VMPackage{QUrl::fromLocalFile(QStringLiteral("/vm/Box.vbox.d")), VMPackageFormat::virtualBoxDirectory, {}};

    // Without a package there is no URL for an entry, so this machine is left out and the entry of
    // unnamed lands at index 1.
    VirtualMachine packageless;

    const auto entries = VMEntry::entriesFromMachines({named, packageless, unnamed});
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, QStringLiteral("Dev box"));
    // Multipass becomes generic, so the provider cannot be told from the entry alone.
    EXPECT_EQ(entries[0].vmType, VMType::generic);
    EXPECT_EQ(entries[0].kind, VMKind::bundle);
    EXPECT_EQ(entries[0].size, 42);
    EXPECT_EQ(entries[0].lastModified, Date::fromSecondsSinceReference(9));
    EXPECT_EQ(entries[0].url, named.package->url);
    EXPECT_EQ(entries[1].name, QStringLiteral("Box.vbox.d")) << "the last path component, extension included";
    EXPECT_EQ(entries[1].vmType, VMType::virtualBox);
    EXPECT_FALSE(entries[1].lastModified);

    // Each call gives fresh identifiers, so entries of two calls cannot be matched by id.
    const auto again = VMEntry::entriesFromMachines({named, unnamed});
    EXPECT_NE(again[0].id, entries[0].id);
    EXPECT_EQ(again[0].name, entries[0].name);
}

TEST(VMInventory, StoredRecordsThatCannotBeReadAreLeftOut)
{
    VirtualMachine good;
    good.id = VMIdentity{QStringLiteral("good")};
    Json j = encode(VMInventory{{good, good}, {diskWith("d", std::nullopt)}, {}});
    // No provider has this raw text, so the first copy of good fails to decode; the 5 added below
    // is not even an object.
    j["machines"][0]["provider"] = "Parallels Desktop";
    j["unassignedDisks"].push_back(5);

    std::vector<std::string> problems;
    const auto inv = VMInventory::decodeLeniently(j, problems);
    ASSERT_TRUE(inv);
    ASSERT_EQ(inv->machines.size(), 1u);
    EXPECT_EQ(inv->machines[0], good);
    EXPECT_EQ(inv->unassignedDisks.size(), 1u);
    // One problem for each record left out: the machine with the bad provider and the 5.
    EXPECT_EQ(problems.size(), 2u);

    // A bad record costs only itself, but a list that is not an array makes the whole inventory
    // unreadable. Each round copies j, so one list is replaced at a time.
    for (const char* key : {"machines", "unassignedDisks", "providerStorage"}) {
        Json broken = j;
        broken[key] = Json::object();
        problems.clear();
        EXPECT_FALSE(VMInventory::decodeLeniently(broken, problems)) << key;
        EXPECT_FALSE(problems.empty());
    }
    EXPECT_FALSE(VMInventory::decodeLeniently(Json("x"), problems));
}

TEST(VMRecords, EveryRawValueTheScreensLabelHasATextInBothLanguages)
{
    // The keys are put together from the raw values, so renaming one in an enum loses its text
    // until the key is renamed as well.
    QStringList keys;
    for (auto q : allCases<VMFactQuality>())
        keys << QStringLiteral("vm.evidence.") + rawValue(q);
    for (auto c : allCases<VMClassification>())
        keys << QStringLiteral("vm.classification.") + rawValue(c);
    for (auto l : allCases<VMStorageLocation>())
        keys << QStringLiteral("vm.location.") + rawValue(l);
    for (auto r : allCases<VMReferenceStatus>())
        keys << QStringLiteral("vm.reference.") + rawValue(r);
    for (auto k : allCases<VMResourceKind>())
        keys << QStringLiteral("vm.resource.") + rawValue(k);
    // The total over the five enums. It fails when a value is added, which is the moment to supply
    // its text in both languages.
    EXPECT_EQ(keys.size(), 28);
    for (const char* language : {"de", "en"}) {
        const L10nBundle bundle = L10n::bundle(QLocale(QString::fromLatin1(language)));
        for (const QString& key : keys)
            EXPECT_FALSE(L10n::string(key, QString(), bundle).isEmpty()) << language << " " << key.toStdString();
    }
}

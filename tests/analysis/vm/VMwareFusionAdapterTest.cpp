// VMware configurations: the key = value reader and what the adapter takes from it.

#include "analysis/vm/VMAdapterFixture.h"
#include "analysis/vm/VMXConfiguration.h"
#include "analysis/vm/VMwareFusionAdapter.h"

#include <functional>

using namespace drovenkel;
using namespace drovenkel::vmtest;

// Each text is parsed whole and compared with the complete map, so an entry too many fails as
// surely as one missing. Keys come out in lower case, values keep theirs, and of two keys that
// differ only in case the later line wins.
TEST(VMXConfiguration, KeyValueLines)
{
    struct Case {
        const char* text;
        std::map<QString, QString> expected;
    };
    // Keys are given here as the reader must return them, already in lower case: kv only decodes
    // UTF-8 and does not fold case itself.
    const auto kv = [](std::initializer_list<std::pair<const char*, const char*>> pairs) {
        std::map<QString, QString> m;
        for (const auto& [k, v] : pairs)
            m[QString::fromUtf8(k)] = QString::fromUtf8(v);
        return m;
    };
    // The first equals sign alone splits a line, so "a = b = c" gives a the value "b = c". Quotes
    // come off only as a pair; a lone or unclosed quote stays in the value. A # starts a comment
    // at the head of a line, not inside a value. CR, U+2028, U+0085, form feed and vertical tab
    // end a line just as LF does.
    const Case cases[] = {
        {"displayName = \"Dev Box\"\nmemsize = 4096", kv({{"displayname", "Dev Box"}, {"memsize", "4096"}})},
        {"   # key = value\nname = a # not a comment", kv({{"name", "a # not a comment"}})},
        {"no equals sign here", kv({})},
        {"a = b = c", kv({{"a", "b = c"}})},
        {"a = \"open", kv({{"a", "\"open"}})},
        {"a = \"\"", kv({{"a", ""}})},
        {"a = \"", kv({{"a", "\""}})},
        {"a = \"x\"\u0301", kv({{"a", "\"x\"\u0301"}})}, // the closing quote carries a mark: no quote
        {"Key = 1\nKEY = 2", kv({{"key", "2"}})},
        {"a = 1\r\nb = 2\r\n", kv({{"a", "1"}, {"b", "2"}})},
        {"a = 1\rb = 2\u2028c = 3\u0085d = 4\fe = 5\vf = 6", kv({{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}, {"e", "5"}, {"f", "6"}})},
        {"\t key\t=\t value \t", kv({{"key", "value"}})},
        {"", kv({})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseVMXKeyValues(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(VMXConfiguration, IndexedGroups)
{
    // Three of these keys name no group: "ethernet." has no number, "ethernetX.a" has a letter in
    // its place, and "ethernet0" has no dot and name after it. The other six fall into the groups
    // -2, 0, 1 and 10.
    const auto values = parseVMXKeyValues(QStringLiteral(
        "ethernet1.a = one\nethernet0.a = zero\nethernet10.a = ten\nethernet0.b.c = dotted\nethernet. = x\n"
        "ethernetX.a = y\nethernet0 = bare\nethernet-2.a = minus\nethernet00.a = later"));
    const auto groups = vmxIndexedGroups(QStringLiteral("ethernet"), values);
    // Fatal on a mismatch, since the checks below index all four groups. They come in the order of
    // their numbers, the negative one first.
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(groups[0].first, -2);
    EXPECT_EQ(groups[1].first, 0);
    // Both spellings mean group 0 and both set a. In the map "ethernet0.a" stands before
    // "ethernet00.a", because '.' sorts below '0', so the value under 00 is the one that stands.
    EXPECT_EQ(groups[1].second.at(QStringLiteral("a")), QStringLiteral("later")) << "of 0 and 00 the later key";
    // Only the dot after the number divides the key; further dots belong to the name.
    EXPECT_EQ(groups[1].second.at(QStringLiteral("b.c")), QStringLiteral("dotted"));
    EXPECT_EQ(groups[2].first, 1);
    EXPECT_EQ(groups[3].first, 10);
}

TEST(VMwareFusionAdapter, ReadsAFullConfiguration)
{
    AdapterFixture f;
    ASSERT_TRUE(f.dir.isValid());
    f.write(QStringLiteral("Dev.vmwarevm/Dev.vmx"), fixture("full.vmx"));
    VirtualMachine m = f.machine(VMProvider::vmwareFusion, QStringLiteral("Dev.vmwarevm"), QStringLiteral("Dev.vmwarevm/Dev.vmx"));
    // The configuration refers to this disk as well. The adapter must hand back this very entry
    // and not add a second one for the same file.
    m.disks = {f.discoveredDisk(QStringLiteral("Dev.vmwarevm/Dev Box-0.vmdk"))};
    // The configuration stands first, so snapshot i below belongs to resource i + 1. The last
    // suffix is in capitals and has to count all the same.
    m.resources = {f.resource(QStringLiteral("Dev.vmwarevm/Dev.vmx"), VMResourceKind::configuration),
                   f.resource(QStringLiteral("Dev.vmwarevm/Dev.vmsd"), VMResourceKind::snapshot),
                   f.resource(QStringLiteral("Dev.vmwarevm/Dev-Snapshot1.vmsn"), VMResourceKind::snapshot),
                   f.resource(QStringLiteral("Dev.vmwarevm/Dev-Snapshot2.VMSN"), VMResourceKind::snapshot)};
    // Set to something other than an empty fact, so that a parse which dropped it would show.
    m.facts.lastModified = VMFact<Date>::derived(Date::fromSecondsSinceReference(1), VMFactSource::fileSystemMetadata);

    const VirtualMachine out = VMwareFusionAdapter().parse(m, f.context());
    EXPECT_EQ(out.id, VMIdentity::providerKey(VMProvider::vmwareFusion, QStringLiteral("native:56 4d 12 34-56 78 9a bc")));
    EXPECT_EQ(out.facts.displayName, authoritative(QStringLiteral("Dev Box")));
    EXPECT_EQ(out.facts.operatingSystem, authoritative(QStringLiteral("ubuntu-64")));
    EXPECT_EQ(out.facts.operatingSystemVersion, VMFact<QString>());
    EXPECT_EQ(out.facts.lastModified, m.facts.lastModified);
    EXPECT_EQ(out.hardware.cpuCount, authoritative<qint64>(4));
    // The memory size is given in mebibytes and reported in bytes: 8192 * 1,048,576 =
    // 8,589,934,592.
    EXPECT_EQ(out.hardware.memoryBytes, authoritative<qint64>(8'589'934'592));
    EXPECT_EQ(out.hardware.firmware, authoritative(VMFirmware::efi));
    EXPECT_EQ(out.hardware.mode, VMFact<VMVirtualizationMode>());

    // Key order: nvme before sata before scsi; slot 0:1 before 0:10 before 0:2. The ISO is no disk.
    std::vector<QString> names;
    for (const auto& d : out.disks)
        names.push_back(d.name);
    // Slots are compared as text, not as numbers: "0:10" comes before "0:2" because '1' sorts
    // below '2'. Sorting them by number would swap the disks and fail here.
    EXPECT_EQ(names, (std::vector<QString>{QStringLiteral("Fast.vmdk"), QStringLiteral("Other.vmdk"),
                                           QStringLiteral("Dev Box-0.vmdk"), QStringLiteral("Data.VMDK"),
                                           QStringLiteral("Scratch.vmdk")}));
    EXPECT_EQ(out.disks[2], m.disks[0]) << "the discovered disk, unchanged";
    // A disk the adapter cannot vouch for stays in the list and carries the reason in its status:
    // Scratch.vmdk lies outside the scope, Fast.vmdk is missing.
    EXPECT_EQ(out.disks[4].referenceStatus, VMReferenceStatus::outsideScope);
    EXPECT_EQ(out.disks[4].storageLocation, VMStorageLocation::external);
    EXPECT_EQ(out.disks[0].referenceStatus, VMReferenceStatus::missing);

    // Devices are reported whatever their presence flag says.
    ASSERT_EQ(out.hardware.networkAdapters.size(), 2u);
    const VMNetworkAdapter& nat = out.hardware.networkAdapters[0];
    EXPECT_EQ(nat.id, QStringLiteral("vmware-network-0"));
    EXPECT_EQ(nat.mode, authoritative(VMNetworkMode::nat));
    EXPECT_EQ(nat.model, authoritative(QStringLiteral("e1000e")));
    EXPECT_EQ(nat.macAddress, authoritative(QStringLiteral("00:0c:29:aa:bb:cc")));
    const VMNetworkAdapter& custom = out.hardware.networkAdapters[1];
    // The id takes the number from the key, not the position in the list: the second adapter is 2,
    // not 1. A gap in the numbering therefore does not shift the ids.
    EXPECT_EQ(custom.id, QStringLiteral("vmware-network-2"));
    // Two different answers: the mode is an authoritative unknown, while the model is an empty
    // fact, with nothing claimed about it.
    EXPECT_EQ(custom.mode, authoritative(VMNetworkMode::unknown));
    EXPECT_EQ(custom.model, VMFact<QString>());
    EXPECT_EQ(custom.macAddress, authoritative(QStringLiteral("00:50:56:00:00:01")));

    ASSERT_EQ(out.hardware.sharedFolders.size(), 1u);
    EXPECT_EQ(out.hardware.sharedFolders[0].id, QStringLiteral("vmware-share-0"));
    EXPECT_EQ(out.hardware.sharedFolders[0].name, authoritative(QStringLiteral("projects")));
    EXPECT_EQ(out.hardware.sharedFolders[0].hostURL, authoritative(QUrl::fromLocalFile(QStringLiteral("/Users/a/Projects"))));

    ASSERT_EQ(out.snapshots.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const VMResource& r = m.resources[i + 1];
        // The id is derived from the id of the resource, so the same snapshot file gives the same
        // id on each parse. The name stays an empty fact instead of being made up from the file
        // name.
        EXPECT_EQ(out.snapshots[i].id, stableVMIdentifier(VMProvider::vmwareFusion, QStringLiteral("snapshot:") + r.id));
        EXPECT_EQ(out.snapshots[i].resourceIDs, std::vector<QString>{r.id});
        EXPECT_EQ(out.snapshots[i].name, VMFact<QString>());
    }
    EXPECT_EQ(out.resources, m.resources);
    EXPECT_EQ(out.package, m.package);

    // The same text with CR LF line ends reads the same.
    QByteArray crlf = fixture("full.vmx");
    crlf.replace("\n", "\r\n");
    f.write(QStringLiteral("Dev.vmwarevm/Dev.vmx"), crlf);
    // The machine passed in is the same as before, so comparing the whole result leaves the line
    // ends as the only thing that differs.
    EXPECT_EQ(VMwareFusionAdapter().parse(m, f.context()), out);
}

TEST(VMwareFusionAdapter, EdgesOfTheConfiguration)
{
    AdapterFixture f;
    const QString config = QStringLiteral("VM/VM.vmx");
    const VirtualMachine m = f.machine(VMProvider::vmwareFusion, QStringLiteral("VM"), config);
    // Each call overwrites the one configuration file and starts from the same constant machine,
    // so no case sees what an earlier one left behind.
    const auto parse = [&](const QByteArray& text) {
        f.write(config, text);
        return VMwareFusionAdapter().parse(m, f.context());
    };

    struct Case {
        const char* text;
        std::function<void(const VirtualMachine&)> check;
    };
    const Case cases[] = {
        {"displayName = \"\"\nfirmware = \"bios\"", [&](const VirtualMachine& o) {
             EXPECT_EQ(o.facts.displayName, authoritative(QString()));
             // bios is also the answer for a value the adapter does not know, as the next case
             // shows; efi has to be recognised to be reported.
             EXPECT_EQ(o.hardware.firmware, authoritative(VMFirmware::bios));
         }},
        {"firmware = \"something\"", [&](const VirtualMachine& o) { EXPECT_EQ(o.hardware.firmware, authoritative(VMFirmware::bios)); }},
        {"virtualHW.version = \"99\"\nnumvcpus = \"2\"", [&](const VirtualMachine& o) { EXPECT_EQ(o.hardware.cpuCount, authoritative<qint64>(2)); }},
        {"VIRTUALHW.VERSION = \"100\"\nnumvcpus = \"2\"\nmemsize = \"1\"", [&](const VirtualMachine& o) {
             // 99 is still read and 100 is refused, while a version that is not a number does not
             // stop the parse. On refusal the count and memory size in the same text are ignored:
             // hardware and id stay those of the machine passed in. The key in capitals is found
             // because the reader lowers keys.
             EXPECT_EQ(o.facts.operatingSystem, VMFact<QString>::unavailable(VMAvailabilityReason::unsupportedVersion));
             EXPECT_EQ(o.facts.architecture, VMFact<QString>::unavailable(VMAvailabilityReason::unsupportedVersion));
             EXPECT_EQ(o.hardware, m.hardware);
             EXPECT_EQ(o.id, m.id);
         }},
        {"virtualHW.version = \"twenty\"\nnumvcpus = \"2\"", [&](const VirtualMachine& o) { EXPECT_EQ(o.hardware.cpuCount, authoritative<qint64>(2)); }},
        // Sizes and counts that are no facts: overflow, zero, negative, not a number.
        {"memsize = \"8796093022208\"\nnumvcpus = \"0\"", [&](const VirtualMachine& o) {
             // 8,796,093,022,208 is 2^43, and times 2^20 bytes it makes 2^63, one more than a
             // qint64 can hold. The result is an empty fact, not a wrapped or clamped number.
             EXPECT_EQ(o.hardware.memoryBytes, VMFact<qint64>());
             EXPECT_EQ(o.hardware.cpuCount, VMFact<qint64>());
         }},
        {"memsize = \"-4096\"\nnumvcpus = \"-2\"", [&](const VirtualMachine& o) {
             EXPECT_EQ(o.hardware.memoryBytes, VMFact<qint64>());
             EXPECT_EQ(o.hardware.cpuCount, VMFact<qint64>());
         }},
        {"memsize = \"4 GB\"", [&](const VirtualMachine& o) { EXPECT_EQ(o.hardware.memoryBytes, VMFact<qint64>()); }},
        {"uuid.location = \"\"", [&](const VirtualMachine& o) {
             EXPECT_EQ(o.id, VMIdentity::providerKey(VMProvider::vmwareFusion, QStringLiteral("native:")));
         }},
        {"displayName = \"x\"", [&](const VirtualMachine& o) {
             // Without an identity in the configuration the machine keeps the id it came with,
             // where the case above replaces it.
             EXPECT_EQ(o.id, m.id);
             EXPECT_TRUE(o.hardware.networkAdapters.empty());
             EXPECT_TRUE(o.snapshots.empty());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        c.check(parse(c.text));
    }

    // A file that yields no entries and one that is not UTF-8 fail alike. In the last text C3
    // opens a two-byte sequence, but the quote after it is no continuation byte, and the whole
    // file is refused, not just that value.
    for (const QByteArray& bad : {fixture("comments-only.vmx"), QByteArray(), QByteArray("displayName = \"caf\xC3\"\n")}) {
        f.write(config, bad);
        EXPECT_EQ(failureOf(VMwareFusionAdapter(), m, f.context()), VMAdapterError::malformedConfiguration) << bad.constData();
    }
}

TEST(VMwareFusionAdapter, FailuresBeforeAnyParse)
{
    AdapterFixture f;
    VirtualMachine m = f.machine(VMProvider::vmwareFusion, QStringLiteral("VM"), QStringLiteral("VM/VM.vmx"));
    // Has to run before the write below: the failure comes from the file not being there yet.
    EXPECT_EQ(failureOf(VMwareFusionAdapter(), m, f.context()), VMAdapterError::inaccessible);
    f.write(QStringLiteral("VM/VM.vmx"), fixture("full.vmx"));
    // The same file that parses in full elsewhere is refused once the context is given the small
    // limit of 100.
    EXPECT_EQ(failureOf(VMwareFusionAdapter(), m, f.context(100)), VMAdapterError::oversizedConfiguration);
    std::stop_source stop;
    // Requested before the call, so the adapter meets a token that is already stopped and the
    // outcome does not depend on timing.
    stop.request_stop();
    EXPECT_EQ(failureOf(VMwareFusionAdapter(), m, f.context(), stop.get_token()), VMAdapterError::cancelled);

    // Changed on a copy, because m must remain a VMware machine for the checks that follow.
    VirtualMachine other = m;
    other.provider = VMProvider::parallels;
    EXPECT_EQ(failureOf(VMwareFusionAdapter(), other, f.context()), VMAdapterError::unsupportedProvider);
    VirtualMachine bare = m;
    // VM.plist does not exist either, yet the answer is a missing configuration and not an
    // inaccessible one as for the absent .vmx above: a file of another kind does not count as a
    // configuration at all.
    bare.package->configurationURL = f.url(QStringLiteral("VM/VM.plist"));
    EXPECT_EQ(failureOf(VMwareFusionAdapter(), bare, f.context()), VMAdapterError::missingConfiguration);

    const auto future = f.write(QStringLiteral("VM/future.vmx"), fixture("future.vmx"));
    m.package->configurationURL = future;
    // An earlier finding is planted here to show that an unsupported version replaces it with
    // "unavailable" and does not let the old value stand, while the display name is left alone.
    m.facts.operatingSystem = VMFact<QString>::structural(QStringLiteral("old"), VMFactSource::packageStructure);
    const auto out = VMwareFusionAdapter().parse(m, f.context());
    EXPECT_EQ(out.facts.operatingSystem, VMFact<QString>::unavailable(VMAvailabilityReason::unsupportedVersion));
    EXPECT_EQ(out.facts.displayName, m.facts.displayName);
}

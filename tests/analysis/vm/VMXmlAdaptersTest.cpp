// The two XML configurations: VirtualBox settings files and Parallels configurations.

#include "analysis/vm/ParallelsVMAdapter.h"
#include "analysis/vm/VMAdapterFixture.h"
#include "analysis/vm/VirtualBoxVMAdapter.h"

using namespace drovenkel;
using namespace drovenkel::vmtest;

namespace {

// Runs the VirtualBox and Parallels adapters on XML configurations and compares the machine they
// return with the one they were given. A test writes a configuration through an AdapterFixture,
// prepares a machine as discovery would leave it and calls parse, which replaces what the document
// states and otherwise keeps the machine's own values. Several machines are therefore seeded with
// recognisable values that must either survive or disappear. The helper here repeats an opening
// and a closing tag around an inner text, to build documents far deeper than a recursive walk
// could take.
QByteArray nested(const char* open, const char* close, int depth, const char* inner = "")
{
    QByteArray out;
    // Only a starting capacity, not a limit: an x element needs 7 bytes a level, a NetworkAdapter
    // element 33, and the array grows when 20 are not enough.
    out.reserve(depth * 20);
    for (int i = 0; i < depth; ++i)
        out += open;
    out += inner;
    for (int i = 0; i < depth; ++i)
        out += close;
    return out;
}

// Documents every XML adapter refuses.
const char* const kMalformed[] = {
    "",
    "not xml at all",
    "<VirtualBox version=\"1.19\"><Machine name=\"x\">",          // never closed
    "<VirtualBox version=\"1.19\"/><VirtualBox version=\"1.19\"/>", // two top-level elements
    "<VirtualBox version=\"1.19\"/>trailing text",
    "leading text<VirtualBox version=\"1.19\"/>",
};

} // namespace

TEST(VirtualBoxVMAdapter, ReadsASettingsFile)
{
    AdapterFixture f;
    ASSERT_TRUE(f.dir.isValid());
    f.write(QStringLiteral("VMs/Win/Win.vbox"), fixture("full.vbox"));
    VirtualMachine m = f.machine(VMProvider::virtualBox, QStringLiteral("VMs/Win"), QStringLiteral("VMs/Win/Win.vbox"));
    // Stands for the disk that discovery already found in the folder. The adapter has to recognise
    // it among the locations in the settings file instead of adding it again.
    m.disks = {f.discoveredDisk(QStringLiteral("VMs/Win/Win.vdi"))};

    const VirtualMachine out = VirtualBoxVMAdapter().parse(m, f.context());
    // The identifier in the document replaces the id the machine came with. Braces are part of the
    // identity string and must be kept.
    EXPECT_EQ(out.id, VMIdentity::providerKey(VMProvider::virtualBox, QStringLiteral("native:{1b2c3d4e-0000-4000-8000-00000000abcd}")));
    EXPECT_EQ(out.facts.displayName, structural(QStringLiteral("Win")));
    EXPECT_EQ(out.facts.operatingSystem, structural(QStringLiteral("Windows11_64")));
    EXPECT_EQ(out.facts.architecture, VMFact<QString>());
    EXPECT_EQ(out.hardware.cpuCount, structural<qint64>(4));
    // Memory is held in bytes while the settings file counts in MiB: 2,048 × 1,048,576 =
    // 2,147,483,648.
    EXPECT_EQ(out.hardware.memoryBytes, structural<qint64>(2'147'483'648));
    EXPECT_TRUE(out.hardware.networkAdapters.empty());

    // Hard disks and images alike are locations; an optical image becomes a disk of no known format.
    ASSERT_EQ(out.disks.size(), 3u);
    // Equal in every field: a location that matches a discovered disk keeps that disk as it is,
    // including its id and size.
    EXPECT_EQ(out.disks[0], m.disks[0]);
    EXPECT_EQ(out.disks[1].referenceStatus, VMReferenceStatus::outsideScope);
    EXPECT_EQ(out.disks[2].name, QStringLiteral("install.iso"));
    EXPECT_EQ(out.disks[2].format, VirtualDiskFormat::unknown);
    // A disk known only from the settings file gets an id from "disk-reference:" and its absolute
    // path, a different prefix from the "disk:" that the scanner uses.
    EXPECT_EQ(out.disks[2].id, stableVMIdentifier(VMProvider::unknown, QStringLiteral("disk-reference:") + f.path(QStringLiteral("VMs/ISOs/install.iso"))));
    EXPECT_EQ(out.disks[2].storageLocation, VMStorageLocation::external);
}

TEST(VirtualBoxVMAdapter, DocumentRules)
{
    struct Case {
        const char* xml;
        std::optional<QString> name;
        std::optional<QString> cpus;
        std::optional<QString> memory;
        bool supported;
    };
    // Element and attribute names match in any case, and the last element of a kind replaces
    // earlier ones whole: the empty second CPU removes the count of 4, and the empty last Memory
    // leaves no size. The size attribute serves when RAMSize is missing. A missing version is
    // supported and an empty one is not; leading dots are skipped, so "..1.5" counts as major
    // version 1, while "v1" is no number.
    const Case cases[] = {
        {R"(<virtualbox VERSION="1.16"><MACHINE NAME="a"/><machine name="b" uuid="u"/></virtualbox>)", QStringLiteral("b"), {}, {}, true},
        {R"(<VirtualBox version="2.0"><Machine name="a"/></VirtualBox>)", QStringLiteral("a"), {}, {}, false},
        {R"(<VirtualBox version=""><Machine name="a"/></VirtualBox>)", QStringLiteral("a"), {}, {}, false},
        {R"(<VirtualBox version="..1.5"/>)", {}, {}, {}, true},
        {R"(<VirtualBox version="v1"/>)", {}, {}, {}, false},
        {R"(<VirtualBox><CPU count="4"/><CPU/><Memory size="512"/></VirtualBox>)", {}, {}, QStringLiteral("512"), true},
        {R"(<VirtualBox><CPU count="4"/><Memory RAMSize="1" size="2"/><Memory/></VirtualBox>)", {}, QStringLiteral("4"), {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        const auto doc = VirtualBoxVMAdapter::parseDocument(QByteArray(c.xml));
        // Turns a missing key into an empty optional, so that an attribute that is absent can be
        // told from one that is present but blank.
        const auto value = [&doc](const char* key) -> std::optional<QString> {
            const auto it = doc.machine.find(QString::fromLatin1(key));
            return it == doc.machine.end() ? std::nullopt : std::optional<QString>(it->second);
        };
        EXPECT_EQ(value("name"), c.name);
        EXPECT_EQ(value("cpus"), c.cpus);
        EXPECT_EQ(value("memory"), c.memory);
        EXPECT_EQ(doc.isSupportedVersion(), c.supported);
    }
    for (const char* bad : kMalformed) {
        // Written out by hand because the value of the thrown error is checked as well as the
        // throw. The failure line is reached only when parseDocument accepts a bad document.
        try {
            VirtualBoxVMAdapter::parseDocument(QByteArray(bad));
            ADD_FAILURE() << bad;
        } catch (VMAdapterError e) {
            EXPECT_EQ(e, VMAdapterError::malformedConfiguration) << bad;
        }
    }
    // Deep nesting is walked without the call stack.
    const auto deep = VirtualBoxVMAdapter::parseDocument(
        "<VirtualBox>" + nested("<x>", "</x>", 200'000, "<HardDisk location=\"deep.vdi\"/>") + "</VirtualBox>");
    // The only HardDisk lies below 200,000 open elements, so finding it shows that the walk
    // reaches the bottom and does not merely survive the depth.
    EXPECT_EQ(deep.media, std::vector<QString>{QStringLiteral("deep.vdi")});
}

TEST(VirtualBoxVMAdapter, UnsupportedVersionsAndNumbersThatAreNoFacts)
{
    AdapterFixture f;
    const QString config = QStringLiteral("VM/VM.vbox");
    VirtualMachine m = f.machine(VMProvider::virtualBox, QStringLiteral("VM"), config);
    // A count of 1 appears in none of the documents below, so finding it in a result proves that
    // the adapter left the value alone.
    m.hardware.cpuCount = VMFact<qint64>::structural(1, VMFactSource::packageStructure);

    // Carries a name, an identifier and a processor count, all readable, to show that nothing is
    // taken from a document of an unsupported version.
    f.write(config, R"(<VirtualBox version="2.0"><Machine name="new" uuid="{u}"/><CPU count="8"/></VirtualBox>)");
    VirtualMachine out = VirtualBoxVMAdapter().parse(m, f.context());
    // These two facts report the reason; name, id and hardware stay as they came in.
    EXPECT_EQ(out.facts.operatingSystem, VMFact<QString>::unavailable(VMAvailabilityReason::unsupportedVersion));
    EXPECT_EQ(out.facts.architecture, VMFact<QString>::unavailable(VMAvailabilityReason::unsupportedVersion));
    EXPECT_EQ(out.facts.displayName, m.facts.displayName);
    EXPECT_EQ(out.id, m.id);
    EXPECT_EQ(out.hardware, m.hardware);

    // An empty name is accepted as a fact, whereas zero processors and negative memory are not.
    // The count then stays at the seeded 1 and the memory at its default.
    f.write(config, R"(<VirtualBox><Machine name=""/><CPU count="0"/><Memory RAMSize="-2048"/></VirtualBox>)");
    out = VirtualBoxVMAdapter().parse(m, f.context());
    EXPECT_EQ(out.facts.displayName, structural(QString()));
    EXPECT_EQ(out.hardware.cpuCount, m.hardware.cpuCount);
    EXPECT_EQ(out.hardware.memoryBytes, VMFact<qint64>());

    // 8,796,093,022,208 is 2 to the power 43. Times 2 to the power 20 for MiB gives 2 to the power
    // 63, one more than a qint64 can hold.
    f.write(config, R"(<VirtualBox><Memory RAMSize="8796093022208"/><CPU count="four"/></VirtualBox>)");
    out = VirtualBoxVMAdapter().parse(m, f.context());
    EXPECT_EQ(out.hardware.memoryBytes, VMFact<qint64>()) << "a byte count beyond the range is no fact";
    EXPECT_EQ(out.hardware.cpuCount, m.hardware.cpuCount);

    f.write(config, "<VirtualBox><Machine name=\"x\">");
    EXPECT_EQ(failureOf(VirtualBoxVMAdapter(), m, f.context()), VMAdapterError::malformedConfiguration);
    // The file on disk is still the unclosed document from the step before, so this result also
    // shows that the provider is checked ahead of the content.
    m.provider = VMProvider::qemu;
    EXPECT_EQ(failureOf(VirtualBoxVMAdapter(), m, f.context()), VMAdapterError::unsupportedProvider);
}

TEST(ParallelsVMAdapter, ReadsAConfiguration)
{
    AdapterFixture f;
    ASSERT_TRUE(f.dir.isValid());
    f.write(QStringLiteral("Win.pvm/config.pvs"), fixture("full.pvs"));
    VirtualMachine m = f.machine(VMProvider::parallels, QStringLiteral("Win.pvm"), QStringLiteral("Win.pvm/config.pvs"));
    m.disks = {f.discoveredDisk(QStringLiteral("Win.pvm/harddisk.hdd"))};
    // A leftover snapshot that must be gone afterwards: the two expected below come from the
    // configuration alone.
    m.snapshots = {VMSnapshot{QStringLiteral("old"), {}, {}, {}, {}, std::nullopt}};

    const VirtualMachine out = ParallelsVMAdapter().parse(m, f.context());
    EXPECT_EQ(out.id, VMIdentity::providerKey(VMProvider::parallels, QStringLiteral("native:{5f3a0000-1111-2222-3333-444455556666}")));
    // Later subtrees are searched first: the display's name wins over the blank VmName.
    EXPECT_EQ(out.facts.displayName, structural(QStringLiteral("Windows 11")));
    EXPECT_EQ(out.facts.operatingSystem, structural(QStringLiteral("Windows"))) << "CDATA is not text";
    EXPECT_EQ(out.facts.operatingSystemVersion, structural(QStringLiteral("11")));
    EXPECT_EQ(out.facts.architecture, VMFact<QString>());
    EXPECT_EQ(out.hardware.cpuCount, structural<qint64>(2));
    // 4,096 MiB in bytes: 4,096 × 1,048,576 = 4,294,967,296.
    EXPECT_EQ(out.hardware.memoryBytes, structural<qint64>(4'294'967'296));

    ASSERT_EQ(out.disks.size(), 2u);
    // Disks also come out last to first, so the one known only from the configuration precedes the
    // one discovery had found.
    EXPECT_EQ(out.disks[0].name, QStringLiteral("Second.hdd"));
    EXPECT_EQ(out.disks[0].referenceStatus, VMReferenceStatus::outsideScope);
    EXPECT_EQ(out.disks[1], m.disks[0]);

    const auto& nets = out.hardware.networkAdapters;
    ASSERT_EQ(nets.size(), 3u);
    // The number is the position in the resulting list, not in the document. Adding an adapter at
    // the end of the document therefore shifts the ids of the others.
    EXPECT_EQ(nets[0].id, QStringLiteral("parallels-network-0"));
    EXPECT_EQ(nets[0].mode, structural(VMNetworkMode::unknown)) << "the last adapter in the document comes first";
    EXPECT_EQ(nets[0].model, VMFact<QString>());
    EXPECT_EQ(nets[1].mode, structural(VMNetworkMode::shared));
    EXPECT_EQ(nets[2].mode, structural(VMNetworkMode::shared));
    EXPECT_EQ(nets[2].model, structural(QStringLiteral("virtio")));
    EXPECT_EQ(nets[2].macAddress, structural(QStringLiteral("001C42AABBCC")));

    const auto& shares = out.hardware.sharedFolders;
    ASSERT_EQ(shares.size(), 2u);
    EXPECT_EQ(shares[0].name, structural(QStringLiteral("Nowhere")));
    // A share whose host folder is not known is still listed, with the URL left at its default.
    EXPECT_EQ(shares[0].hostURL, VMFact<QUrl>());
    EXPECT_EQ(shares[1].id, QStringLiteral("parallels-share-1"));
    EXPECT_EQ(shares[1].hostURL, structural(QUrl::fromLocalFile(QStringLiteral("/Users/a"))));

    ASSERT_EQ(out.snapshots.size(), 2u);
    // Here the position stands in for an identifier, while the snapshot below is named by its own.
    // Both are hashed with the "snapshot:" prefix.
    EXPECT_EQ(out.snapshots[0].id, stableVMIdentifier(VMProvider::parallels, QStringLiteral("snapshot:parallels-snapshot-0")));
    EXPECT_EQ(out.snapshots[0].name, structural(QStringLiteral("Untitled")));
    EXPECT_EQ(out.snapshots[1].id, stableVMIdentifier(VMProvider::parallels, QStringLiteral("snapshot:{snap-1}")));
    EXPECT_EQ(out.snapshots[1].createdAt, VMFact<Date>());
}

TEST(ParallelsVMAdapter, VersionsEmptyListsAndHostileDocuments)
{
    AdapterFixture f;
    const QString config = QStringLiteral("VM.pvm/VM.pvs");
    VirtualMachine m = f.machine(VMProvider::parallels, QStringLiteral("VM.pvm"), config);
    // Network adapters, snapshots and disks are all seeded, because the adapter treats them
    // differently when the document lists none: the first two are emptied and the disks are kept.
    m.hardware.networkAdapters = {VMNetworkAdapter{QStringLiteral("old"), {}, {}, {}}};
    m.snapshots = {VMSnapshot{QStringLiteral("old"), {}, {}, {}, {}, std::nullopt}};
    m.disks = {f.discoveredDisk(QStringLiteral("VM.pvm/a.hdd"))};
    // Overwrites the same file each time and starts again from the seeded machine, so no case sees
    // the result of the one before.
    const auto parse = [&](const QByteArray& xml) {
        f.write(config, xml);
        return ParallelsVMAdapter().parse(m, f.context());
    };

    // Version 100 is the first one refused. The seeded lists then stay as well, unlike with a
    // readable document that has no lists.
    VirtualMachine out = parse(R"(<Vm schemaVersion="100"><VmName>x</VmName><Cpu><Number>4</Number></Cpu></Vm>)");
    EXPECT_EQ(out.facts.operatingSystem, VMFact<QString>::unavailable(VMAvailabilityReason::unsupportedVersion));
    EXPECT_EQ(out.facts.displayName, m.facts.displayName);
    EXPECT_EQ(out.snapshots, m.snapshots);
    EXPECT_EQ(out.hardware, m.hardware);

    // 99 is the highest version accepted here. In the last document the leading space keeps the
    // version from being read as 100, while the space around the 4 is trimmed from the element's
    // text.
    for (const char* readable : {R"(<Vm schemaVersion="99"><Cpu><Number>4</Number></Cpu></Vm>)",
                                 R"(<Vm schemaVersion="1.0"><Cpu><Number>4</Number></Cpu></Vm>)",
                                 R"(<Vm schemaVersion=" 100"><Cpu><Number> 4 </Number></Cpu></Vm>)"}) {
        out = parse(readable);
        EXPECT_EQ(out.hardware.cpuCount, structural<qint64>(4)) << readable;
        EXPECT_TRUE(out.hardware.networkAdapters.empty()) << "the configuration's lists replace the machine's";
        EXPECT_TRUE(out.snapshots.empty());
        EXPECT_EQ(out.disks, m.disks) << "no HardDisk keeps the machine's disks";
        EXPECT_EQ(out.id, m.id);
    }

    // A number followed by a unit is not read as a number, and a count of 0 is dropped as it is
    // for VirtualBox.
    out = parse(R"(<Vm><Memory><RAM>4096 MB</RAM></Memory><Cpu><Count>0</Count></Cpu></Vm>)");
    EXPECT_EQ(out.hardware.memoryBytes, VMFact<qint64>());
    EXPECT_EQ(out.hardware.cpuCount, VMFact<qint64>());
    // The value from the VirtualBox test again, 2 to the power 43 MiB, which is one byte past the
    // range of qint64.
    out = parse(R"(<Vm><Memory><Size>8796093022208</Size></Memory></Vm>)");
    EXPECT_EQ(out.hardware.memoryBytes, VMFact<qint64>()) << "MiB that overflow are no fact";

    for (const char* bad : kMalformed) {
        f.write(config, bad);
        EXPECT_EQ(failureOf(ParallelsVMAdapter(), m, f.context()), VMAdapterError::malformedConfiguration) << bad;
    }

    // Deep nesting costs no call stack; nested lists that would take quadratic time to search
    // are refused instead of hanging the analysis.
    out = parse("<Vm>" + nested("<a>", "</a>", 200'000, "<VmName>deep</VmName>") + "</Vm>");
    // The name is found 200,000 levels down although none of the elements around it are known to
    // the adapter.
    EXPECT_EQ(out.facts.displayName, structural(QStringLiteral("deep")));
    // Searching the subtree of each adapter separately would visit about 100,000 × 100,000 / 2, or
    // five billion, elements.
    f.write(config, "<Vm>" + nested("<NetworkAdapter>", "</NetworkAdapter>", 100'000) + "</Vm>");
    // The document has 100,000 × 33 + 9 = 3,300,009 bytes, fewer than the 8,000,000 given to this
    // context.
    EXPECT_EQ(failureOf(ParallelsVMAdapter(), m, VMAdapterContext(f.scope(), 8'000'000)), VMAdapterError::malformedConfiguration);
}

// The machine's name and identity come from its identification, never from a snapshot, a
// shared folder or a network adapter listed after it: adding a snapshot changes neither.
TEST(ParallelsVMAdapter, NameAndIdentityAreTheMachinesOwn)
{
    AdapterFixture f;
    ASSERT_TRUE(f.dir.isValid());
    const QString config = QStringLiteral("Work.pvm/config.pvs");
    const VirtualMachine m = f.machine(VMProvider::parallels, QStringLiteral("Work.pvm"), config);
    // The body goes into a ParallelsVirtualMachine element here and into Vm in the tests above;
    // the adapter reads both.
    const auto parse = [&](const QByteArray& body) {
        f.write(config, "<ParallelsVirtualMachine>" + body + "</ParallelsVirtualMachine>");
        return ParallelsVMAdapter().parse(m, f.context());
    };
    // This part and the three below each hold a name and an identifier of their own, so taking
    // either from the wrong part shows up as a wrong value.
    const QByteArray identification = "<Identification><VmUuid>{vm-1}</VmUuid><VmName>Work PC</VmName></Identification>";
    const QByteArray snapshot = "<Snapshots><Snapshot><Uuid>{snap-9}</Uuid><Name>Before the update</Name></Snapshot></Snapshots>";
    const QByteArray share = "<SharedFolders><SharedFolder><Name>Home</Name><Uuid>{share}</Uuid></SharedFolder></SharedFolders>";
    const QByteArray adapter = "<NetworkAdapter><Name>en0</Name><Uuid>{net}</Uuid></NetworkAdapter>";

    const VirtualMachine before = parse(identification);
    // The identification comes first and the other parts after it. A search that simply prefers
    // later subtrees would pick the adapter's en0 and its identifier.
    const VirtualMachine after = parse(identification + snapshot + share + adapter);
    EXPECT_EQ(after.facts.displayName, structural(QStringLiteral("Work PC")));
    EXPECT_EQ(after.id, VMIdentity::providerKey(VMProvider::parallels, QStringLiteral("native:{vm-1}")));
    EXPECT_EQ(after.id, before.id);
    // The snapshot must still be read as a snapshot; leaving it out of the search for the
    // machine's name does not drop it from the list.
    ASSERT_EQ(after.snapshots.size(), 1u);
    EXPECT_EQ(after.snapshots[0].name, structural(QStringLiteral("Before the update")));

    // Without an identification, a plain Name and Uuid outside those parts still count; the
    // snapshot's never do.
    const VirtualMachine plain = parse("<Uuid>{plain}</Uuid><Name>Plain</Name>" + snapshot + share + adapter);
    // Plain stands directly below the top-level element and before the other parts, and it still
    // wins over the three names that follow it.
    EXPECT_EQ(plain.facts.displayName, structural(QStringLiteral("Plain")));
    EXPECT_EQ(plain.id, VMIdentity::providerKey(VMProvider::parallels, QStringLiteral("native:{plain}")));
    // Only names and identifiers of other parts remain, so the machine keeps the name and id it
    // was given and takes none of theirs.
    const VirtualMachine only = parse(snapshot + share + adapter);
    EXPECT_EQ(only.facts.displayName, m.facts.displayName);
    EXPECT_EQ(only.id, m.id);
}

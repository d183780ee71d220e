// The dictionary-based configurations: managed providers' descriptors, QEMU's JSON and UTM's
// property list (XML and binary).

#include "analysis/vm/ManagedVMAdapter.h"
#include "analysis/vm/QEMUVMAdapter.h"
#include "analysis/vm/UTMVMAdapter.h"
#include "analysis/vm/VMAdapterFixture.h"

#include <cstdlib>
#include <functional>
#include <plist/plist.h>

using namespace drovenkel;
using namespace drovenkel::vmtest;

namespace {

// Turns an XML property list into its binary form through libplist, so that one piece of text can
// drive both forms of a test. The caller gets a copy of its own, since both libplist allocations
// are released before the return.
QByteArray binaryPlist(const QByteArray& xml)
{
    plist_t root = nullptr;
    // The size is passed explicitly because libplist takes a pointer and a length. The root starts
    // as null, so a failed parse shows up in the check that follows.
    plist_from_xml(xml.constData(), static_cast<uint32_t>(xml.size()), &root);
    EXPECT_TRUE(root);
    char* bin = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bin, &length);
    // QByteArray copies the given number of bytes. That length matters because a binary property
    // list can hold zero bytes, and the copy has to exist before the buffer is freed below.
    QByteArray out(bin, static_cast<qsizetype>(length));
    free(bin); // libplist 2.2 has no plist_mem_free
    plist_free(root);
    return out;
}

// A managed machine whose descriptor is the given file among its resources.
VirtualMachine managedMachine(const AdapterFixture& f, VMProvider provider, const QString& descriptor)
{
    VirtualMachine m = f.machine(provider, QStringLiteral("VM"));
    // The descriptor is reachable through the resources alone. The package is built without a
    // configuration, so a test that passes shows the adapter found the file in this list.
    m.resources = {f.resource(descriptor, VMResourceKind::configuration)};
    return m;
}

} // namespace

TEST(ManagedVMAdapter, KeyValueLines)
{
    const auto d = ManagedVMAdapter::keyValueDictionary(QString::fromUtf8(fixture("lima.yaml")));
    // The text is flattened rather than read as real YAML: a list item keeps its dash in the key,
    // as in "- location". The value there contains a colon itself, so a line has to be split at
    // its first colon.
    const std::map<QString, QString> expected{
        {QStringLiteral("provider"), QStringLiteral("lima")},  {QStringLiteral("name"), QStringLiteral("dev box")},
        {QStringLiteral("cpus"), QStringLiteral("4")},         {QStringLiteral("arch"), QStringLiteral("aarch64")},
        {QStringLiteral("memory"), QStringLiteral("4GiB")},
        {QStringLiteral("- location"), QStringLiteral("https://example.invalid/x.img")}};
    EXPECT_EQ(d, expected);
    // One string holds three lines, parted by U+2029 and U+0085 instead of a line feed. Nested
    // quotes come off in turn, so '"x"' becomes x, and no space is needed after the colon in b:c.
    // The last line has the key c, but its value is empty once unquoted, so it leaves no entry.
    EXPECT_EQ(ManagedVMAdapter::keyValueDictionary(u"a: '\"x\"'\u2029b:c\u0085 c : \"\" "),
              (std::map<QString, QString>{{QStringLiteral("a"), QStringLiteral("x")}, {QStringLiteral("b"), QStringLiteral("c")}}));
}

TEST(ManagedVMAdapter, DescriptorsOfEveryForm)
{
    AdapterFixture f;
    ASSERT_TRUE(f.dir.isValid());

    // Multipass: JSON, "cpus" standing in for a missing "cpuCount", one "disk".
    f.write(QStringLiteral("VM/instance.json"), fixture("multipass.json"));
    // The input machine is kept apart from the result, because parse returns a new machine. Later
    // checks compare against the input to show which values were left alone.
    VirtualMachine m = managedMachine(f, VMProvider::multipass, QStringLiteral("VM/instance.json"));
    VirtualMachine out = ManagedVMAdapter(VMProvider::multipass).parse(m, f.context());
    EXPECT_EQ(out.facts.displayName, structural(QStringLiteral("primary")));
    EXPECT_EQ(out.facts.operatingSystem, structural(QStringLiteral("Ubuntu")));
    EXPECT_EQ(out.facts.operatingSystemVersion, structural(QStringLiteral("24.04")));
    EXPECT_EQ(out.facts.architecture, structural(QStringLiteral("aarch64")));
    EXPECT_EQ(out.hardware.cpuCount, structural<qint64>(2));
    // 4'294'967'296 is 4 times 1024 cubed, that is 4 GiB in bytes.
    EXPECT_EQ(out.hardware.memoryBytes, structural<qint64>(4'294'967'296));
    EXPECT_EQ(out.hardware.mode, structural(VMVirtualizationMode::virtualization));
    ASSERT_EQ(out.disks.size(), 1u);
    EXPECT_EQ(out.disks[0].name, QStringLiteral("disk.img"));
    EXPECT_EQ(out.id, VMIdentity::providerKey(VMProvider::multipass, QStringLiteral("native:MP-1"))) << "an empty id gives way";

    // Lima: key-value text with CR LF, quotes taken off, the memory line not read.
    f.write(QStringLiteral("VM/lima.yaml"), fixture("lima.yaml"));
    m = managedMachine(f, VMProvider::lima, QStringLiteral("VM/lima.yaml"));
    out = ManagedVMAdapter(VMProvider::lima).parse(m, f.context());
    EXPECT_EQ(out.facts.displayName, structural(QStringLiteral("dev box")));
    EXPECT_EQ(out.hardware.cpuCount, structural<qint64>(4));
    EXPECT_EQ(out.facts.architecture, structural(QStringLiteral("aarch64")));
    // The text says "4GiB" under the key memory, which yields no byte count, so the input's fact
    // has to come through unchanged.
    EXPECT_EQ(out.hardware.memoryBytes, m.hardware.memoryBytes);
    // With no native id taken from the descriptor, the path-based id that the fixture gave the
    // machine stays in place.
    EXPECT_EQ(out.id, m.id);

    // A property list, binary, and a ".plist" file that holds JSON.
    const QByteArray plistXML = R"(<?xml version="1.0"?><plist version="1.0"><dict>
        <key>provider</key><string>appleVirtualization</string><key>schema</key><string>drovenkel-vz-1</string>
        <key>name</key><string>macOS guest</string><key>cpuCount</key><integer>6</integer></dict></plist>)";
    // The same descriptor is written in three encodings under one file name, so the content has to
    // decide how it is read, not the suffix. The JSON form gives the count as 6.0, which must
    // still come out as the whole number 6.
    for (const QByteArray& bytes : {binaryPlist(plistXML), plistXML,
                                    QByteArray(R"({"provider": "appleVirtualization", "schema": "drovenkel-vz-1", "name": "macOS guest", "cpuCount": 6.0})")}) {
        f.write(QStringLiteral("VM/vm.plist"), bytes);
        m = managedMachine(f, VMProvider::appleVirtualization, QStringLiteral("VM/vm.plist"));
        out = ManagedVMAdapter(VMProvider::appleVirtualization).parse(m, f.context());
        EXPECT_EQ(out.facts.displayName, structural(QStringLiteral("macOS guest")));
        EXPECT_EQ(out.hardware.cpuCount, structural<qint64>(6));
    }
}

TEST(ManagedVMAdapter, GatesAndValuesThatStateNothing)
{
    AdapterFixture f;
    const QString file = QStringLiteral("VM/desc.json");
    // A row without an error expects parse to return a machine, and its check, if there is one,
    // receives the input and the result. A row with an error leaves the check empty.
    struct Case {
        const char* what;
        VMProvider provider;
        const char* json;
        std::optional<VMAdapterError> error;
        std::function<void(const VirtualMachine& in, const VirtualMachine& out)> check;
    };
    const Case cases[] = {
        {"no provider", VMProvider::dockerDesktop, R"({"name": "docker-desktop"})", VMAdapterError::malformedConfiguration, {}},
        {"provider of another letter case", VMProvider::dockerDesktop, R"({"provider": "DockerDesktop"})", VMAdapterError::malformedConfiguration, {}},
        {"schema missing", VMProvider::appleVirtualization, R"({"provider": "appleVirtualization"})", VMAdapterError::malformedConfiguration, {}},
        {"another schema", VMProvider::appleVirtualization, R"({"provider": "appleVirtualization", "schema": "vz-2"})", VMAdapterError::malformedConfiguration, {}},
        {"a JSON list", VMProvider::dockerDesktop, R"([{"provider": "dockerDesktop"}])", VMAdapterError::malformedConfiguration, {}},
        {"unreadable cpuCount does not fall back to cpus", VMProvider::dockerDesktop,
         R"({"provider": "dockerDesktop", "cpuCount": "four", "cpus": 2, "name": ""})", std::nullopt,
         [](const VirtualMachine& in, const VirtualMachine& out) {
             // The input holds a count of 1 from the package structure, so neither the 2 under
             // cpus nor an emptied fact would pass. The fallback to cpus is for a missing
             // cpuCount, not for one that is present but unreadable.
             EXPECT_EQ(out.hardware.cpuCount, in.hardware.cpuCount);
             EXPECT_EQ(out.facts.displayName, in.facts.displayName);
             EXPECT_EQ(out.hardware.mode, structural(VMVirtualizationMode::virtualization));
         }},
        {"zero and negative are no facts", VMProvider::dockerDesktop,
         R"({"provider": "dockerDesktop", "cpuCount": 0, "memoryBytes": -1})", std::nullopt,
         [](const VirtualMachine& in, const VirtualMachine& out) {
             // Had the 0 been taken as a fact, it would have replaced the input's count of 1.
             EXPECT_EQ(out.hardware.cpuCount, in.hardware.cpuCount);
             EXPECT_EQ(out.hardware.memoryBytes, in.hardware.memoryBytes);
         }},
        {"an empty disk list keeps the machine's disks", VMProvider::multipass,
         R"({"provider": "multipass", "disks": [], "disk": "/x/ignored.img"})", std::nullopt,
         [](const VirtualMachine& in, const VirtualMachine& out) { EXPECT_EQ(out.disks, in.disks); }},
        {"a disk list with a number falls back to disk", VMProvider::multipass,
         R"({"provider": "multipass", "disks": ["a.img", 3], "disk": "/x/b.img"})", std::nullopt,
         [](const VirtualMachine&, const VirtualMachine& out) {
             // One number spoils the whole list, so a.img must not survive from it. The result is
             // b.img in front, with the count of two leaving room for the machine's own old.img.
             ASSERT_EQ(out.disks.size(), 2u);
             EXPECT_EQ(out.disks[0].name, QStringLiteral("b.img"));
         }},
        {"for multipass the schema is not read", VMProvider::multipass, R"({"provider": "multipass", "schema": 5})", std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        f.write(file, c.json);
        VirtualMachine m = managedMachine(f, c.provider, file);
        // The machine starts with a disk and a processor count of its own. Without them, a value
        // that was kept could not be told from one that was never set.
        m.disks = {f.discoveredDisk(QStringLiteral("VM/old.img"))};
        m.hardware.cpuCount = VMFact<qint64>::structural(1, VMFactSource::packageStructure);
        // Comparing optionals covers both outcomes: an empty one in the row demands that nothing
        // was thrown. The result is dropped by this helper, so the check below parses again.
        EXPECT_EQ(failureOf(ManagedVMAdapter(c.provider), m, f.context()), c.error);
        if (c.check)
            c.check(m, ManagedVMAdapter(c.provider).parse(m, f.context()));
    }

    // Text that is not UTF-8, and nesting beyond the reader's cap.
    VirtualMachine lima = managedMachine(f, VMProvider::lima, QStringLiteral("VM/lima.yml"));
    // The provider name is compared with its letter case, so "Lima" is refused although the line
    // is otherwise well formed.
    f.write(QStringLiteral("VM/lima.yml"), QByteArray("provider: Lima\n"));
    EXPECT_EQ(failureOf(ManagedVMAdapter(VMProvider::lima), lima, f.context()), VMAdapterError::malformedConfiguration);
    // The byte C3 opens a two-byte UTF-8 sequence, but a line feed follows instead of a
    // continuation byte. The provider line is correct this time, so the encoding alone accounts
    // for the error.
    f.write(QStringLiteral("VM/lima.yml"), QByteArray("provider: lima\nname: caf\xC3\n"));
    EXPECT_EQ(failureOf(ManagedVMAdapter(VMProvider::lima), lima, f.context()), VMAdapterError::malformedConfiguration);
    // The brackets balance and the provider is right, which leaves the depth of 100'000 as the
    // reason for refusal. It must end as an ordinary error, not as an exhausted stack.
    f.write(file, "{\"provider\": \"multipass\", \"x\": " + QByteArray(100'000, '[') + QByteArray(100'000, ']') + "}");
    EXPECT_EQ(failureOf(ManagedVMAdapter(VMProvider::multipass), managedMachine(f, VMProvider::multipass, file), f.context()),
              VMAdapterError::malformedConfiguration);
    // The Lima file still holds the broken text from above, yet the answer is unsupportedProvider:
    // a machine of another provider is turned away whatever its descriptor contains.
    EXPECT_EQ(failureOf(ManagedVMAdapter(VMProvider::multipass), lima, f.context()), VMAdapterError::unsupportedProvider);
    // This machine has no resources and no configuration in its package. That is reported as
    // missing, distinct from a descriptor that exists but cannot be used.
    EXPECT_EQ(failureOf(ManagedVMAdapter(VMProvider::multipass), f.machine(VMProvider::multipass, QStringLiteral("VM")), f.context()),
              VMAdapterError::missingConfiguration);
}

TEST(QEMUVMAdapter, ReadsItsDescriptor)
{
    AdapterFixture f;
    ASSERT_TRUE(f.dir.isValid());
    // A decoy that comes first in the resources. Its kind is not qemu, so the adapter has to pass
    // over it and go on to the next file.
    f.write(QStringLiteral("VM/config.json"), R"({"kind": "other"})");
    f.write(QStringLiteral("VM/qemu.json"), fixture("qemu.json"));
    VirtualMachine m = f.machine(VMProvider::qemu, QStringLiteral("VM"));
    m.resources = {f.resource(QStringLiteral("VM/config.json")), f.resource(QStringLiteral("VM/qemu.json"))};
    m.disks = {f.discoveredDisk(QStringLiteral("VM/images/disk.qcow2"))};

    const VirtualMachine out = QEMUVMAdapter().parse(m, f.context());
    // This differs from the managed adapter, where an empty name leaves the input's fact standing.
    EXPECT_EQ(out.facts.displayName, structural(QString())) << "an empty name counts here";
    EXPECT_EQ(out.facts.operatingSystem, structural(QStringLiteral("Debian")));
    EXPECT_EQ(out.facts.operatingSystemVersion, structural(QStringLiteral("12")));
    EXPECT_EQ(out.facts.architecture, structural(QStringLiteral("x86_64")));
    EXPECT_EQ(out.hardware.cpuCount, structural<qint64>(8));
    EXPECT_EQ(out.hardware.memoryBytes, structural<qint64>(8'589'934'592));
    EXPECT_EQ(out.hardware.mode, structural(VMVirtualizationMode::emulation));
    // Nothing follows "native:" in the expected key, so here an empty id still replaces the
    // path-based one. The managed adapter skips an empty id, and the two rules must not be merged.
    EXPECT_EQ(out.id, VMIdentity::providerKey(VMProvider::qemu, QStringLiteral("native:")));
    ASSERT_EQ(out.disks.size(), 2u) << "the same path twice is one disk";
    // The listed path leads back to the disk that discovery found, which is reused whole with its
    // identifier and extent instead of being described anew.
    EXPECT_EQ(out.disks[0], m.disks[0]);
    EXPECT_EQ(out.disks[1].referenceStatus, VMReferenceStatus::outsideScope);

    struct Case {
        const char* json;
        std::optional<VMAdapterError> error;
        std::optional<qint64> cpus;
        size_t disks;
    };
    // The disk counts include the machine's own disk.qcow2. A proper list with b.qcow2 therefore
    // gives 2, while a bare string in place of the list adds nothing and gives 1. The number 8.0
    // counts as 8, but the string "8.0" does not.
    const Case cases[] = {
        {R"({"name": "x"})", VMAdapterError::malformedConfiguration, {}, 0},
        {R"({"kind": 5})", VMAdapterError::malformedConfiguration, {}, 0},
        {R"({"kind": "qemu", "cpuCount": 8.0, "disks": "a.qcow2"})", std::nullopt, 8, 1},
        {R"({"kind": "qemu", "cpuCount": "8.0"})", std::nullopt, {}, 1},
        {R"({"kind": "qemu", "cpuCount": -8, "disks": ["b.qcow2"]})", std::nullopt, {}, 2},
        {"not json", VMAdapterError::malformedConfiguration, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        f.write(QStringLiteral("VM/qemu.json"), c.json);
        EXPECT_EQ(failureOf(QEMUVMAdapter(), m, f.context()), c.error);
        // A failing row has no machine to inspect, and calling parse again outside the helper
        // would throw out of the test.
        if (c.error)
            continue;
        const VirtualMachine o = QEMUVMAdapter().parse(m, f.context());
        // The input has no processor count, so a value that states nothing shows up here as an
        // empty optional.
        EXPECT_EQ(o.hardware.cpuCount.value(), c.cpus);
        EXPECT_EQ(o.disks.size(), c.disks);
        EXPECT_EQ(o.id, m.id);
    }
}

TEST(UTMVMAdapter, ReadsXMLAndBinaryConfigurationsAlike)
{
    AdapterFixture f;
    ASSERT_TRUE(f.dir.isValid());
    // Unlike the managed and QEMU machines, this one names its configuration in the package itself
    // and has no resources.
    VirtualMachine m = f.machine(VMProvider::utm, QStringLiteral("Debian.utm"), QStringLiteral("Debian.utm/config.plist"));
    m.disks = {f.discoveredDisk(QStringLiteral("Debian.utm/Data/disk-0.qcow2"))};
    // An adapter from before the parse. The ids checked below leave no place for it, which shows
    // that the configuration's list replaces the machine's instead of extending it.
    m.hardware.networkAdapters = {VMNetworkAdapter{QStringLiteral("old"), {}, {}, {}}};

    std::optional<VirtualMachine> first;
    for (const QByteArray& bytes : {fixture("config-v4.plist"), binaryPlist(fixture("config-v4.plist"))}) {
        f.write(QStringLiteral("Debian.utm/config.plist"), bytes);
        const VirtualMachine out = UTMVMAdapter().parse(m, f.context());
        EXPECT_EQ(out.id, VMIdentity::providerKey(VMProvider::utm, QStringLiteral("native:8E4C7D2A-1111-4222-8333-944455556666")));
        // Facts from a UTM configuration are authoritative, whereas the managed and QEMU adapters
        // mark theirs as structural. The comparison includes that rank, not just the value.
        EXPECT_EQ(out.facts.displayName, authoritative(QStringLiteral("Debian Arm")));
        EXPECT_EQ(out.facts.architecture, authoritative(QStringLiteral("aarch64")));
        EXPECT_EQ(out.facts.operatingSystem, authoritative(QStringLiteral("Linux")));
        EXPECT_EQ(out.facts.operatingSystemVersion, VMFact<QString>());
        EXPECT_EQ(out.hardware.cpuCount, authoritative<qint64>(4)) << "the lower-case key in the system dictionary";
        EXPECT_EQ(out.hardware.memoryBytes, authoritative<qint64>(4'294'967'296));
        EXPECT_EQ(out.hardware.mode, authoritative(VMVirtualizationMode::emulation));

        ASSERT_EQ(out.disks.size(), 2u);
        EXPECT_EQ(out.disks[0], m.disks[0]) << "a bare file name finds the disk in a subfolder";
        EXPECT_EQ(out.disks[1].referenceStatus, VMReferenceStatus::outsideScope);

        const auto& nets = out.hardware.networkAdapters;
        ASSERT_EQ(nets.size(), 3u);
        EXPECT_EQ(nets[0].id, QStringLiteral("utm-network-1"));
        EXPECT_EQ(nets[0].mode, authoritative(VMNetworkMode::shared));
        EXPECT_EQ(nets[0].model, authoritative(QStringLiteral("virtio-net-pci")));
        EXPECT_EQ(nets[0].macAddress, authoritative(QStringLiteral("52:54:00:12:34:56")));
        // An authoritative unknown differs from the empty fact expected for the third adapter: the
        // first is something the configuration states, the second means that nothing was stated
        // about the mode.
        EXPECT_EQ(nets[1].mode, authoritative(VMNetworkMode::unknown));
        EXPECT_EQ(nets[2].id, QStringLiteral("utm-network-3"));
        EXPECT_EQ(nets[2].mode, VMFact<VMNetworkMode>());

        const auto& shares = out.hardware.sharedFolders;
        ASSERT_EQ(shares.size(), 2u);
        EXPECT_EQ(shares[0].name, authoritative(QStringLiteral("Projects")));
        EXPECT_EQ(shares[0].hostURL, authoritative(QUrl::fromLocalFile(QStringLiteral("/Users/a/Projects"))));
        // The suffix 1 belongs to index 1 here, while the network adapter at index 0 already
        // carries 1. Code that derives ids from positions cannot use one offset for both lists.
        EXPECT_EQ(shares[1].id, QStringLiteral("utm-share-1"));
        // A share with no host location to report stays in the list with an empty fact instead of
        // being dropped.
        EXPECT_EQ(shares[1].hostURL, VMFact<QUrl>());
        // The first turn has nothing to compare with. In the second, whole machines are compared,
        // which also covers fields that have no check of their own above.
        if (first) {
            EXPECT_EQ(out, *first) << "the binary form reads as the XML form";
        }
        first = out;
    }
}

TEST(UTMVMAdapter, VersionsFallbacksAndHostileLists)
{
    AdapterFixture f;
    const QString file = QStringLiteral("VM.utm/config.plist");
    VirtualMachine m = f.machine(VMProvider::utm, QStringLiteral("VM.utm"), file);
    // The count and the shared folder are set beforehand so that the cases below can tell a value
    // that was kept from one that was replaced or cleared.
    m.hardware.cpuCount = VMFact<qint64>::structural(1, VMFactSource::packageStructure);
    m.hardware.sharedFolders = {VMSharedFolder{QStringLiteral("old"), {}, {}}};
    const auto plist = [](const char* body) {
        return QByteArray(R"(<?xml version="1.0"?><plist version="1.0"><dict>)") + body + "</dict></plist>";
    };
    // Rewrites the same file and parses the same machine each time. As parse returns a new
    // machine, nothing from one case reaches the next through m.
    const auto parse = [&](const char* body) {
        f.write(file, plist(body));
        return UTMVMAdapter().parse(m, f.context());
    };

    VirtualMachine out = parse("<key>ConfigurationVersion</key><integer>5</integer><key>Name</key><string>New</string>");
    // With version 5 these facts do not merely stay empty, they carry the reason. The rest of the
    // machine must come back as it went in, so even the readable name "New" is not taken over.
    for (const auto* fact : {&out.facts.operatingSystem, &out.facts.operatingSystemVersion, &out.facts.architecture})
        EXPECT_EQ(*fact, VMFact<QString>::unavailable(VMAvailabilityReason::unsupportedVersion));
    EXPECT_EQ(out.facts.displayName, m.facts.displayName);
    EXPECT_EQ(out.hardware, m.hardware);

    // No System: the root answers; an empty Information name falls back to the root's.
    out = parse("<key>Information</key><dict><key>Name</key><string></string></dict><key>Name</key><string>Root</string>"
                "<key>Architecture</key><string>x86_64</string><key>Target</key><string>q35</string>"
                "<key>CPUCount</key><integer>2</integer><key>MemorySize</key><integer>8796093022208</integer>"
                "<key>Backend</key><string>Apple</string>");
    EXPECT_EQ(out.facts.displayName, authoritative(QStringLiteral("Root")));
    EXPECT_EQ(out.facts.architecture, authoritative(QStringLiteral("x86_64")));
    // With no system dictionary, the root's Target ends up as the operating system, here the
    // machine type q35.
    EXPECT_EQ(out.facts.operatingSystem, authoritative(QStringLiteral("q35")));
    EXPECT_EQ(out.hardware.cpuCount, authoritative<qint64>(2));
    // 8796093022208 is 2 to the power 43, and a MiB is 2 to the power 20 bytes. The product, 2 to
    // the power 63, is one more than a qint64 can hold, so the range has to be tested before
    // multiplying.
    EXPECT_EQ(out.hardware.memoryBytes, VMFact<qint64>()) << "MiB beyond the range are no fact";
    EXPECT_EQ(out.hardware.mode, authoritative(VMVirtualizationMode::virtualization));
    EXPECT_TRUE(out.hardware.sharedFolders.empty()) << "no directories empty the machine's list";
    EXPECT_EQ(out.id, m.id);

    // A system count of 0 is present: the root is not asked, and 0 states nothing.
    out = parse("<key>System</key><dict><key>CPUCount</key><integer>0</integer><key>MemorySize</key><integer>0</integer></dict>"
                "<key>CPUCount</key><integer>8</integer><key>SharedDirectories</key><array><dict><key>Path</key><string>/x</string></dict></array>");
    // The input's count of 1 remains. Reading the root after all would have given 8, and taking
    // the zero at face value would have given 0.
    EXPECT_EQ(out.hardware.cpuCount, m.hardware.cpuCount);
    EXPECT_EQ(out.hardware.memoryBytes, VMFact<qint64>());
    ASSERT_EQ(out.hardware.sharedFolders.size(), 1u);
    // The entry has a path but no name, and none is made up from the path. It still takes the
    // place of the machine's old folder.
    EXPECT_EQ(out.hardware.sharedFolders[0].name, VMFact<QString>());

    // These fail for different reasons: plain text, a root that is an array, JSON, which the
    // managed adapter does accept in a .plist file, and arrays nested 200'000 deep.
    for (const QByteArray& bad : {QByteArray("not a plist"), QByteArray(R"(<?xml version="1.0"?><plist version="1.0"><array/></plist>)"),
                                  QByteArray("{\"Name\": \"json is no plist here\"}"),
                                  QByteArray(R"(<?xml version="1.0"?><plist version="1.0"><dict><key>a</key>)") +
                                      QByteArray("<array>").repeated(200'000) + QByteArray("</array>").repeated(200'000) +
                                      "</dict></plist>"}) {
        f.write(file, bad);
        // The nested case takes 7 plus 8 bytes per level, about 3'000'000 in total. The limit is
        // raised to 8'000'000 so that the file is refused for its nesting, not for its size.
        EXPECT_EQ(failureOf(UTMVMAdapter(), m, f.context(8'000'000)), VMAdapterError::malformedConfiguration);
    }
}

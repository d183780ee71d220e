// Discovery in the scanned tree: machines, loose disk images and provider data folders.

#include "analysis/vm/VMScanner.h"
#include "analysis/vm/VMTreeFixture.h"

#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::vmtest;

namespace {

// Checks VMScanner against in-memory trees whose expected machines, disks and provider storage are
// written out by hand. A test builds its tree with root, dir and file, then compares either the
// inventory from scan or the machine from a direct classifyNode call. Folder sizes must be summed
// before either step, which scan does itself and the classifyNode tests do by hand. Expected ids
// are rebuilt from their identity strings through stableVMIdentifier, so a change in the wording
// of an identity fails here as well.
QString diskID(const QString& key) { return stableVMIdentifier(VMProvider::unknown, QStringLiteral("disk:") + key); }

VMInventory scan(const FSNodePtr& tree)
{
    // root and dir create folders with size 0, and a package of size 0 is walked like a plain
    // folder, so without this step no bundle would count as a machine.
    sumSizes(tree.get());
    return VMScanner().scan(tree);
}

} // namespace

TEST(VMScanner, LooseDiskImages)
{
    struct Case {
        const char* name;
        qint64 size;
        std::optional<VirtualDiskFormat> found;
    };
    // The img and raw cases sit on either side of 1 MiB: 1,048,575 bytes are too few and 1,048,576
    // are enough. A qcow2 file counts from its first byte but not when empty, the extension is
    // matched in either case, and an iso is no disk at any of these sizes.
    const Case cases[] = {
        {"small.img", 1'048'575, std::nullopt},
        {"big.img", 1'048'576, VirtualDiskFormat::img},
        {"small.RAW", 1'048'575, std::nullopt},
        {"tiny.qcow2", 1, VirtualDiskFormat::qcow2},
        {"empty.qcow2", 0, std::nullopt},
        {"Win.VHDX", 10, VirtualDiskFormat::vhdx},
        {"setup.iso", 5'000'000, std::nullopt},
        {"notes.txt", 5'000'000, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto tree = root("/Users/a");
        const Date modified = Date::fromSecondsSinceReference(7);
        file(dir(tree.get(), "Images"), c.name, c.size, std::nullopt, modified);
        const auto inv = scan(tree);
        EXPECT_TRUE(inv.machines.empty());
        EXPECT_TRUE(inv.providerStorage.empty());
        // A fatal check, because the code below reads element 0. The 1u or 0u follows from whether
        // the case expects a format.
        ASSERT_EQ(inv.unassignedDisks.size(), c.found ? 1u : 0u);
        if (!c.found)
            continue;
        const VirtualDisk& d = inv.unassignedDisks[0];
        // Without a document identifier the identity is "path:" plus the full path. Its
        // five-character prefix is cut off again by mid(5) below to get the file's URL.
        const QString key = QStringLiteral("path:/Users/a/Images/") + QString::fromUtf8(c.name);
        EXPECT_EQ(d.id, diskID(key));
        EXPECT_EQ(d.format, *c.found);
        // A loose disk belongs to no machine, so its location stays unknown and its status
        // unassigned; the same kind of file inside a package reads internal and available in
        // ClassifiesAPackage.
        EXPECT_EQ(d.storageLocation, VMStorageLocation::unknown);
        EXPECT_EQ(d.referenceStatus, VMReferenceStatus::unassigned);
        EXPECT_EQ(d.storage, VMStorageExtent(key, QUrl::fromLocalFile(key.mid(5)), std::nullopt, c.size));
        EXPECT_EQ(d.lastModified, VMFact<Date>::derived(modified, VMFactSource::fileSystemMetadata));
    }
}

TEST(VMScanner, DocumentIdentifiersNameTheDiskWhereverItLies)
{
    auto tree = root("/Users/a");
    file(dir(tree.get(), "x"), "one.qcow2", 10, 77);
    file(dir(tree.get(), "y"), "two.qcow2", 10, 77); // a second name of one file
    const auto inv = scan(tree);
    ASSERT_EQ(inv.unassignedDisks.size(), 2u);
    EXPECT_EQ(inv.unassignedDisks[0].id, inv.unassignedDisks[1].id);
    // The identity joins the path of the scan root and the number 77. Neither folder nor file name
    // takes part, which is why x/one.qcow2 and y/two.qcow2 end up with one id.
    EXPECT_EQ(inv.unassignedDisks[0].storage->identity, QStringLiteral("document:/Users/a:77"));
    // Both entries stay in the list, but the total counts a shared identity once: 10 bytes, not
    // 20.
    EXPECT_EQ(inv.totalAllocatedSize(), 10);
}

TEST(VMScanner, MachinesBundlesAndConfigurationFolders)
{
    auto tree = root("/Users/a");
    FSNode* vms = dir(tree.get(), "VMs");

    FSNode* noConfig = dir(vms, "Half.utm"); // no config.plist directly inside: walked
    file(dir(noConfig, "Data"), "disk.qcow2", 300);
    file(dir(noConfig, "Data2"), "config.plist", 1);

    // An ordinary folder name with no package extension; the Win.vmx directly inside is what makes
    // this folder a machine.
    FSNode* vmx = dir(vms, "Workstation");
    file(vmx, "Win.vmx", 2);
    file(vmx, "Win-disk1.vmdk", 500);
    file(vmx, "Win.nvram", 8);

    FSNode* hdd = dir(vms, "Old.hdd"); // a disk bundle: one disk, content not looked at
    file(hdd, "part.hds", 40);
    file(hdd, "inner.qcow2", 40);

    FSNode* empty = dir(vms, "Empty.pvm"); // size 0: walked like a folder
    file(empty, "Empty.pvs", 0);

    const auto inv = scan(tree);
    // Only Workstation qualifies. Half.utm lacks its configuration at the top level and Empty.pvm
    // sums to 0, so both are walked and yield at most loose disks.
    ASSERT_EQ(inv.machines.size(), 1u);
    const VirtualMachine& m = inv.machines[0];
    EXPECT_EQ(m.provider, VMProvider::vmwareFusion);
    // The provider comes from the vmx file, while the package format stays unknown because the
    // folder is not a vmwarevm bundle.
    EXPECT_EQ(m.package->format, VMPackageFormat::unknown);
    EXPECT_EQ(m.package->configurationURL, QUrl::fromLocalFile(QStringLiteral("/Users/a/VMs/Workstation/Win.vmx")));
    EXPECT_EQ(m.disks.size(), 1u);
    // The configuration, the disk and the nvram file all belong to the machine: 2 + 500 + 8 = 510.
    EXPECT_EQ(m.allocatedSize(), 510);

    ASSERT_EQ(inv.unassignedDisks.size(), 2u);
    EXPECT_EQ(inv.unassignedDisks[0].name, QStringLiteral("disk.qcow2")) << "largest first";
    EXPECT_EQ(inv.unassignedDisks[1].name, QStringLiteral("Old.hdd"));
    EXPECT_EQ(inv.unassignedDisks[1].format, VirtualDiskFormat::hdd);
    // The bundle counts with its whole folder size, 40 + 40 = 80, and inner.qcow2 does not appear
    // as a disk of its own. That leaves 300 and 80 as the two loose disks.
    EXPECT_EQ(inv.unassignedDisks[1].storage->allocatedSize, 80);
}

TEST(VMScanner, ARootHoldingAConfigurationIsOneMachine)
{
    auto tree = root("/Users/a/Box");
    file(tree.get(), "Box.vbox", 3);
    file(tree.get(), "Box.vdi", 1000);
    // Lies one folder deeper than the configuration and has a name unrelated to the machine, to
    // show that the machine takes in the whole tree below it.
    file(dir(tree.get(), "Other"), "loose.qcow2", 5);
    const auto inv = scan(tree);
    ASSERT_EQ(inv.machines.size(), 1u);
    EXPECT_EQ(inv.machines[0].provider, VMProvider::virtualBox);
    EXPECT_EQ(inv.machines[0].package->format, VMPackageFormat::virtualBoxDirectory);
    // Box.vdi and Other/loose.qcow2. Once the root is a machine nothing below it is reported as
    // loose.
    EXPECT_EQ(inv.machines[0].disks.size(), 2u);
    EXPECT_TRUE(inv.unassignedDisks.empty());
}

TEST(VMScanner, ProviderDataFolders)
{
    auto tree = root("/Users/a");
    FSNode* library = dir(tree.get(), "Library");
    FSNode* docker = dir(dir(library, "Containers"), "com.docker.docker");
    // Large enough to pass as a raw disk image, yet inside a provider's folder it is counted as
    // that provider's storage and not listed as a loose disk.
    file(dir(docker, "Data"), "Docker.raw", 4'000'000);
    file(dir(docker, "Data"), "docker.log", 10);
    FSNode* utm = dir(dir(library, "Group Containers"), "group.com.utmapp.utm");
    FSNode* caches = dir(utm, "Caches");
    // The extension says log, but the Caches folder above it decides. Together with y.bin this
    // gives the 200 bytes of cache expected below.
    file(dir(caches, "deep"), "x.log", 100);
    file(caches, "y.bin", 100);
    file(utm, "utm.log", 7);
    // A real package inside a provider's folder still becomes a machine, and its 9,001 bytes are
    // left out of the provider's own entries.
    FSNode* bundle = dir(utm, "Linux.utm");
    file(bundle, "config.plist", 1);
    file(dir(bundle, "Data"), "d.qcow2", 9000);
    FSNode* lima = dir(tree.get(), ".lima");
    // Neither file has a telling extension or folder, so both fall under the kind other and add up
    // to 5,000,005 bytes.
    file(dir(dir(lima, "default"), "cidata"), "blob", 5'000'000);
    file(dir(lima, "default"), "basedisk", 5);
    FSNode* parallels = dir(tree.get(), "com.parallels"); // no marker on its path: an ordinary folder
    file(parallels, "lost.qcow2", 3);
    dir(tree.get(), "com.docker.docker2");

    const auto inv = scan(tree);
    ASSERT_EQ(inv.machines.size(), 1u);
    EXPECT_EQ(inv.machines[0].provider, VMProvider::utm);
    ASSERT_EQ(inv.unassignedDisks.size(), 1u);
    EXPECT_EQ(inv.unassignedDisks[0].name, QStringLiteral("lost.qcow2"));

    const QString limaRoot = QStringLiteral("/Users/a/.lima");
    const QString dockerRoot = QStringLiteral("/Users/a/Library/Containers/com.docker.docker");
    const QString utmRoot = QStringLiteral("/Users/a/Library/Group Containers/group.com.utmapp.utm");
    struct Expected {
        VMProvider provider;
        VMResourceKind kind;
        QString root;
        qint64 bytes;
    };
    // One entry for each pair of provider and kind, largest first. All files of a pair are summed
    // and attached to the provider's root folder, not to the subfolder they lie in.
    const std::vector<Expected> expected = {
        {VMProvider::lima, VMResourceKind::other, limaRoot, 5'000'005},
        {VMProvider::dockerDesktop, VMResourceKind::other, dockerRoot, 4'000'000},
        {VMProvider::utm, VMResourceKind::cache, utmRoot, 200},
        {VMProvider::dockerDesktop, VMResourceKind::log, dockerRoot, 10},
        {VMProvider::utm, VMResourceKind::log, utmRoot, 7},
    };
    ASSERT_EQ(inv.providerStorage.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& p = inv.providerStorage[i];
        const auto& e = expected[i];
        // The same string serves twice: hashed into the entry's id and, as it is, as the identity
        // of its storage.
        const QString identity = QStringLiteral("provider:") + rawValue(e.provider) + QLatin1Char(':') + rawValue(e.kind)
                                 + QLatin1Char(':') + e.root;
        EXPECT_EQ(p.provider, e.provider);
        EXPECT_EQ(p.kind, e.kind);
        EXPECT_EQ(p.id, stableVMIdentifier(e.provider, identity));
        EXPECT_EQ(p.storage, VMStorageExtent(identity, QUrl::fromLocalFile(e.root), std::nullopt, e.bytes));
    }

    // A scan that starts below the container folder sees no provider context.
    auto inner = root("/Users/a/Library/Containers/com.docker.docker/Data");
    file(inner.get(), "Docker.raw", 4'000'000);
    const auto below = scan(inner);
    EXPECT_TRUE(below.providerStorage.empty());
    // Without that context Docker.raw is judged like any other file, and 4,000,000 bytes are above
    // the 1 MiB that a raw image needs.
    ASSERT_EQ(below.unassignedDisks.size(), 1u);
    EXPECT_EQ(below.unassignedDisks[0].format, VirtualDiskFormat::raw);
}

TEST(VMScanner, EqualSizesKeepTheirOrder)
{
    // Machines and disks keep the walk's order (children last to first); provider storage,
    // which comes from an unordered table, breaks ties by id.
    auto tree = root("/Users/a");
    // Three machines of 10 bytes each, so sorting by size alone cannot decide their order.
    for (const char* name : {"A", "B", "C"}) {
        FSNode* m = dir(tree.get(), name);
        file(m, "m.vmx", 10);
    }
    // The file names carry no extension, so the folders logs, tmp and cache decide the kind. That
    // gives three entries of 5 bytes each, tied on size.
    FSNode* lima = dir(tree.get(), ".lima");
    file(dir(lima, "logs"), "a", 5);
    file(dir(lima, "tmp"), "b", 5);
    file(dir(lima, "cache"), "c", 5);
    const auto inv = scan(tree);
    ASSERT_EQ(inv.machines.size(), 3u);
    // C was added last and is walked first. A sort that is not stable could reorder the three and
    // break this.
    EXPECT_EQ(*inv.machines[0].facts.displayName.value(), QStringLiteral("C"));
    EXPECT_EQ(*inv.machines[2].facts.displayName.value(), QStringLiteral("A"));
    ASSERT_EQ(inv.providerStorage.size(), 3u);
    // The strict comparison also proves that the three ids differ, which they do only because the
    // kind is part of the identity.
    EXPECT_LT(inv.providerStorage[0].id, inv.providerStorage[1].id);
    EXPECT_LT(inv.providerStorage[1].id, inv.providerStorage[2].id);
}

TEST(VMScanner, ProviderRootMarkers)
{
    struct Case {
        const char* path;
        std::optional<VMProvider> provider;
        const char* root;
    };
    // The marker is matched without regard to case, but the root is cut from the given path and
    // keeps its spelling. Anything below the marker is dropped, so a path ending in
    // Com.Docker.Docker/Data yields the folder above Data. In the last case the dot segments are
    // resolved first: x and the two dots cancel out.
    const Case cases[] = {
        {"/Users/a/Library/Containers/com.docker.docker", VMProvider::dockerDesktop, "/Users/a/Library/Containers/com.docker.docker"},
        {"/Users/a/LIBRARY/Containers/Com.Docker.Docker/Data", VMProvider::dockerDesktop, "/Users/a/LIBRARY/Containers/Com.Docker.Docker"},
        {"/Users/a/Library/Application Support/com.canonical.multipass", VMProvider::multipass, "/Users/a/Library/Application Support/com.canonical.multipass"},
        {"/Users/a/Library/Containers/com.parallels.desktop", std::nullopt, ""},
        {"/opt/com.parallels", std::nullopt, ""},
        // ASCII-only folding keeps lengths: a letter that lower-cases to two units must not shift the cut.
        {"/home/\u0130lker/.lima/default", VMProvider::lima, "/home/\u0130lker/.lima"},
        {"/home/a/./x/../.docker", VMProvider::dockerDesktop, "/home/a/.docker"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto context = VMScanner::providerRoot(QString::fromUtf8(c.path));
        // Covers both outcomes: a path without a marker must give no context, and only then is the
        // rest of the case skipped.
        ASSERT_EQ(context.has_value(), c.provider.has_value());
        if (!context)
            continue;
        EXPECT_EQ(context->provider, *c.provider);
        EXPECT_EQ(context->rootPath, QString::fromUtf8(c.root));
    }
}

TEST(VMScanner, ClassifiesAPackage)
{
    auto tree = root("/Users/a");
    FSNode* bundle = dir(dir(tree.get(), "VMs"), "Linux.utm");
    // Dated 5 while the bundle is dated 9 below, so the test can tell which of the two dates the
    // machine takes.
    file(bundle, "config.plist", 100, std::nullopt, Date::fromSecondsSinceReference(5));
    FSNode* data = dir(bundle, "Data");
    file(data, "efi_vars.fd", 50);
    file(data, "disk.qcow2", 9000, 12);
    file(data, "hardlink.qcow2", 0); // the engine's second name of a file
    bundle->setLastModified(Date::fromSecondsSinceReference(9));
    sumSizes(tree.get());

    // Children keep the order in which they were added, so index 0 is config.plist. Adding another
    // file to the bundle before it would pass the wrong node.
    const FSNode* config = bundle->children()[0].get();
    // The last argument is the path of the scan root. It goes into document identities, as in
    // "document:/Users/a:12" for the disk.
    const auto m = VMScanner().classifyNode(*bundle, config, QStringLiteral("/Users/a"));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->id, VMIdentity::providerKey(VMProvider::utm, QStringLiteral("path:/Users/a/VMs/Linux.utm")));
    EXPECT_EQ(m->provider, VMProvider::utm);
    EXPECT_EQ(m->classification, VMClassification::userManaged);
    EXPECT_EQ(m->package, (VMPackage{QUrl::fromLocalFile(QStringLiteral("/Users/a/VMs/Linux.utm")), VMPackageFormat::utm,
                                     QUrl::fromLocalFile(QStringLiteral("/Users/a/VMs/Linux.utm/config.plist"))}));
    // The display name is the bundle's file name with its extension, and the facts below stay at
    // their defaults, as the scanner takes them from the tree alone and not from a configuration's
    // content.
    EXPECT_EQ(m->facts.displayName, VMFact<QString>::structural(QStringLiteral("Linux.utm"), VMFactSource::packageStructure));
    EXPECT_EQ(m->facts.lastModified, VMFact<Date>::derived(Date::fromSecondsSinceReference(9), VMFactSource::fileSystemMetadata));
    EXPECT_EQ(m->facts.operatingSystem, VMFact<QString>());
    EXPECT_EQ(m->hardware, VMHardware());
    EXPECT_TRUE(m->snapshots.empty());

    // The zero-sized hardlink.qcow2 appears neither here nor among the resources, so a file with
    // two names is not counted twice.
    ASSERT_EQ(m->disks.size(), 1u);
    const VirtualDisk& disk = m->disks[0];
    EXPECT_EQ(disk.id, diskID(QStringLiteral("document:/Users/a:12")));
    EXPECT_EQ(disk.format, VirtualDiskFormat::qcow2);
    EXPECT_EQ(disk.storageLocation, VMStorageLocation::internal);
    EXPECT_EQ(disk.referenceStatus, VMReferenceStatus::available);
    EXPECT_EQ(disk.lastModified, VMFact<Date>());

    ASSERT_EQ(m->resources.size(), 2u); // in walk order: last child first
    EXPECT_EQ(m->resources[0].name, QStringLiteral("efi_vars.fd"));
    EXPECT_EQ(m->resources[0].kind, VMResourceKind::other);
    EXPECT_EQ(m->resources[1].name, QStringLiteral("config.plist"));
    EXPECT_EQ(m->resources[1].kind, VMResourceKind::configuration);
    // Resource and disk ids are built with the unknown provider, even inside a UTM package; the
    // prefixes "resource:" and "disk:" keep the two apart.
    EXPECT_EQ(m->resources[1].id, stableVMIdentifier(VMProvider::unknown, QStringLiteral("resource:path:/Users/a/VMs/Linux.utm/config.plist")));
    // 100 for the configuration, 50 for efi_vars.fd and 9,000 for the disk. This equals the
    // bundle's size, so no residual is added.
    EXPECT_EQ(m->allocatedSize(), 9150);

    // Moving the package changes its id; the same place gives the same id again.
    EXPECT_EQ(VMScanner().classifyNode(*bundle, config, QStringLiteral("/Users/a"))->id, m->id);
    auto moved = root("/Users/b");
    FSNode* again = dir(moved.get(), "Linux.utm");
    file(again, "config.plist", 100);
    sumSizes(moved.get());
    EXPECT_NE(VMScanner().classifyNode(*again, again->children()[0].get(), QStringLiteral("/Users/b"))->id, m->id);
}

TEST(VMScanner, ResidualAndDiskBundlesInsideAPackage)
{
    auto tree = root("/Users/a");
    FSNode* pvm = dir(tree.get(), "Win.pvm");
    file(pvm, "config.pvs", 1000);
    // A disk bundle within a machine bundle. It becomes a single disk of 8,000 bytes, and the
    // files inside it are not listed as resources.
    FSNode* hdd = dir(pvm, "Win.hdd");
    file(hdd, "Win.hds", 8000);
    file(hdd, "DiskDescriptor.xml", 0);
    sumSizes(tree.get());

    auto m = VMScanner().classifyNode(*pvm, pvm->children()[0].get(), QStringLiteral("/Users/a"));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->provider, VMProvider::parallels);
    ASSERT_EQ(m->disks.size(), 1u);
    EXPECT_EQ(m->disks[0].name, QStringLiteral("Win.hdd"));
    EXPECT_EQ(m->disks[0].format, VirtualDiskFormat::hdd);
    EXPECT_EQ(m->resources.size(), 1u) << "sizes add up: no residual";

    // The items found add up to 1,000 + 8,000 = 9,000, so a size of 10,000 leaves 1,000 to
    // explain.
    pvm->setSize(10'000); // the engine counted 1,000 bytes the tree does not show
    m = VMScanner().classifyNode(*pvm, pvm->children()[0].get(), QStringLiteral("/Users/a"));
    ASSERT_EQ(m->resources.size(), 2u);
    const VMResource& residual = m->resources[1];
    // The residual's id embeds the machine's id, while its storage identity is built from the
    // package path. Both change when the package moves.
    EXPECT_EQ(residual.id, QStringLiteral("package-residual:") + m->id.rawValue);
    EXPECT_EQ(residual.kind, VMResourceKind::other);
    EXPECT_EQ(residual.storage, VMStorageExtent(QStringLiteral("package-residual:/Users/a/Win.pvm"),
                                                QUrl::fromLocalFile(QStringLiteral("/Users/a/Win.pvm")), std::nullopt, 1000));
    // With the residual included, the machine's total matches the size of its package again.
    EXPECT_EQ(m->allocatedSize(), 10'000);
}

TEST(VMScanner, ResourceKindsOfFiles)
{
    // Folder names are tested before the extension, so caches/x.vmx is a cache and a tmp folder
    // even above the package makes its configuration temporary. A folder must match as a whole,
    // which logbook does not, and a bare file name such as nvram is no extension.
    const std::pair<const char*, VMResourceKind> cases[] = {
        {"/Users/a/VM.vmwarevm/Logs/vmware.txt", VMResourceKind::log},
        {"/Users/a/VM.vmwarevm/caches/x.vmx", VMResourceKind::cache},
        {"/Users/a/Cache/Log/x", VMResourceKind::cache},        // cache is tested before log
        {"/Users/a/tmp/VM.utm/config.plist", VMResourceKind::temporary},
        {"/Users/a/VM.vmwarevm/VM.VMX", VMResourceKind::configuration},
        {"/Users/a/VM.vmwarevm/VM-Snapshot1.vmsn", VMResourceKind::snapshot},
        {"/Users/a/VM.vmwarevm/VM.vmem", VMResourceKind::memoryImage},
        {"/Users/a/VM.vmwarevm/VM.vmss", VMResourceKind::savedState},
        {"/Users/a/VM.vmwarevm/VM.nvram", VMResourceKind::nvram},
        {"/Users/a/VM.vmwarevm/nvram", VMResourceKind::other},
        {"/Users/a/VM.vmwarevm/install.iso", VMResourceKind::iso},
        {"/Users/a/VM.vmwarevm/vmware.log", VMResourceKind::log},
        {"/Users/a/logbook/x.bin", VMResourceKind::other},
    };
    for (const auto& [path, kind] : cases)
        EXPECT_EQ(VMScanner::fileResourceKind(QString::fromUtf8(path)), kind) << path;
}

TEST(VMScanner, StoppingGivesTheEmptyInventory)
{
    auto tree = root("/Users/a");
    file(tree.get(), "disk.qcow2", 10);
    sumSizes(tree.get());
    std::stop_source stopped;
    // Requested before the scan starts, so the result does not depend on timing.
    stopped.request_stop();
    EXPECT_EQ(VMScanner().scan(tree, stopped.get_token()), VMInventory::empty());

    // A package is checked every 1,024 nodes: stopped, a large one gives nothing.
    FSNode* big = dir(tree.get(), "Big.utm");
    file(big, "config.plist", 1);
    FSNode* data = dir(big, "Data");
    // 1,100 files take the walk past 1,024 nodes, so it reaches a check. A package below that
    // count could finish without noticing the request.
    for (int i = 0; i < 1100; ++i)
        file(data, QByteArray::number(i).constData(), 1);
    sumSizes(tree.get());
    EXPECT_FALSE(VMScanner().classifyNode(*big, big->children()[0].get(), QStringLiteral("/Users/a"), stopped.get_token()));
    // The same package without a stop token is classified, so the empty result above comes from
    // the stop request and not from the tree.
    EXPECT_TRUE(VMScanner().classifyNode(*big, big->children()[0].get(), QStringLiteral("/Users/a")));
}

TEST(VMScanner, PackageExtensionsForTheFileCategories)
{
    // hdd is listed although it is a disk bundle and not a machine. VirtualBox has no entry, since
    // its machines are plain folders recognised by the vbox file inside.
    EXPECT_EQ(VMScanner::packageExtensions(),
              (QSet<QString>{QStringLiteral("pvm"), QStringLiteral("utm"), QStringLiteral("vmwarevm"), QStringLiteral("hdd")}));
}

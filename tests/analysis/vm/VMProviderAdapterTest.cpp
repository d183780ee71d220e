// What all provider adapters share: finding, reading and bounding the configuration, the
// scope test, value coercions and how configured disks meet the discovered ones.

#include "analysis/vm/VMAdapterFixture.h"

#include <sys/stat.h>

using namespace drovenkel;
using namespace drovenkel::vmtest;

// Runs the static helpers of VMProviderAdapter, partly on real files in a temporary folder that
// the fixture turns into machines and contexts. A context carries the scope folder and a size
// limit, and readConfiguration throws a VMAdapterError when a file breaks either. Together the
// helpers cover the course of an adapter: choose the configuration, read it, turn its values into
// numbers and text, then match the disks it names with those discovery found. Lookups and
// conversions report an unusable value as std::nullopt instead of throwing.
TEST(VMAdapterContext, BoundsTheConfigurationSize)
{
    const QUrl scope = QUrl::fromLocalFile(QStringLiteral("/x"));
    // A limit of zero or less is raised to 1, while a limit within the range, such as the third
    // one, passes unchanged.
    EXPECT_EQ(VMAdapterContext(scope, 0).maximumConfigurationBytes, 1);
    EXPECT_EQ(VMAdapterContext(scope, -5).maximumConfigurationBytes, 1);
    EXPECT_EQ(VMAdapterContext(scope, 4'194'304).maximumConfigurationBytes, 4'194'304);
    // One byte more than the maximum is asked for: the largest integer must not overflow.
    EXPECT_EQ(VMAdapterContext(scope, std::numeric_limits<qint64>::max()).maximumConfigurationBytes,
              VMAdapterContext::largestConfigurationBytes);
}

TEST(VMProviderAdapter, ReadsOnlyBoundedRegularFilesInTheScope)
{
    AdapterFixture f;
    ASSERT_TRUE(f.dir.isValid());
    const QByteArray tenBytes("0123456789");
    f.write(QStringLiteral("VM/ten.vmx"), tenBytes);
    f.write(QStringLiteral("VM/empty.vmx"), {});
    QDir().mkpath(f.path(QStringLiteral("VM/folder.vmx")));
    // Creating the pipe is asserted because a missing file also gives inaccessible: without the
    // pipe its case below would pass and test nothing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(f.path(QStringLiteral("VM/pipe.vmx"))).constData(), 0600), 0);
    QTemporaryDir outside;
    {
        // The braces end the life of the QFile here, which closes it and writes out its buffer
        // before the link to it is made.
        QFile secret(outside.path() + QStringLiteral("/secret.vmx"));
        ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
        secret.write("secret");
    }
    // The link lies in the scope but its target does not, so comparing paths as written would let
    // it through. The second link is the counterpart: its target stays inside, and it is read like
    // a plain file.
    ASSERT_TRUE(QFile::link(outside.path() + QStringLiteral("/secret.vmx"), f.path(QStringLiteral("VM/link.vmx"))));
    QFile::link(f.path(QStringLiteral("VM/ten.vmx")), f.path(QStringLiteral("VM/inner-link.vmx")));

    // An empty error means the read has to succeed; only then do the expected bytes matter.
    struct Case {
        const char* file;
        qint64 maximum;
        std::optional<VMAdapterError> error;
        QByteArray bytes;
    };
    // The limit is inclusive: ten bytes pass with a limit of 10 and fail with 9. An empty file is
    // a valid result, not an error.
    const Case cases[] = {
        {"VM/ten.vmx", 10, std::nullopt, tenBytes},
        {"VM/ten.vmx", 9, VMAdapterError::oversizedConfiguration, {}},
        {"VM/ten.vmx", 0, VMAdapterError::oversizedConfiguration, {}}, // the context holds 1
        {"VM/empty.vmx", 1, std::nullopt, {}},
        {"VM/missing.vmx", 100, VMAdapterError::inaccessible, {}},
        {"VM/folder.vmx", 100, VMAdapterError::inaccessible, {}},
        {"VM/pipe.vmx", 100, VMAdapterError::inaccessible, {}}, // no writer: must not wait for one
        {"VM/link.vmx", 100, VMAdapterError::outsideScope, {}},
        {"VM/inner-link.vmx", 100, std::nullopt, tenBytes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        try {
            const QByteArray bytes =
                VMProviderAdapter::readConfiguration(f.url(QString::fromUtf8(c.file)), f.context(c.maximum), {});
            // Reaching this line means nothing was thrown, so a case that expects an error fails
            // here.
            EXPECT_FALSE(c.error);
            EXPECT_EQ(bytes, c.bytes);
        } catch (VMAdapterError e) {
            // Wrapped in an optional, an unexpected error compares unequal to std::nullopt. The
            // case then fails with its file name in the trace, and the loop goes on.
            EXPECT_EQ(std::optional(e), c.error);
        }
    }

    // Larger than one read, so that a short first read cannot pass for the whole file.
    const QByteArray big(300'000, 'x');
    f.write(QStringLiteral("VM/big.vmx"), big);
    // The limit equals the file size, so a large file that fills it exactly has to come back
    // whole.
    EXPECT_EQ(VMProviderAdapter::readConfiguration(f.url(QStringLiteral("VM/big.vmx")), f.context(300'000), {}), big);

    // The file exists and fits the limit, so the stop request alone causes the error.
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(VMProviderAdapter::readConfiguration(f.url(QStringLiteral("VM/ten.vmx")), f.context(), stop.get_token()),
                 VMAdapterError);
    try {
        VMProviderAdapter::readConfiguration(QUrl::fromLocalFile(outside.path() + QStringLiteral("/secret.vmx")),
                                             f.context(), stop.get_token());
    } catch (VMAdapterError e) {
        EXPECT_EQ(e, VMAdapterError::outsideScope) << "the scope is tested first";
    }
}

TEST(VMProviderAdapter, ScopeTest)
{
    const auto within = [](const char* url, const char* root) {
        return VMProviderAdapter::isWithin(QUrl::fromLocalFile(QString::fromUtf8(url)),
                                           QUrl::fromLocalFile(QString::fromUtf8(root)));
    };
    EXPECT_TRUE(within("/Users/a/VMs/x.vmx", "/Users/a/VMs"));
    // The root counts as lying within itself, with or without a slash at the end.
    EXPECT_TRUE(within("/Users/a/VMs", "/Users/a/VMs"));
    EXPECT_TRUE(within("/Users/a/VMs/", "/Users/a/VMs"));
    // As plain text /Users/a/VMs is a prefix of /Users/a/VMs2, so whole path components have to be
    // compared. The next line needs the dots resolved first, since its path really is
    // /Users/a/x.vmx.
    EXPECT_FALSE(within("/Users/a/VMs2/x.vmx", "/Users/a/VMs"));
    EXPECT_FALSE(within("/Users/a/VMs/../x.vmx", "/Users/a/VMs"));
    // This root already ends in its separator. Adding another before comparing would look for two
    // slashes and match nothing.
    EXPECT_TRUE(within("/Users/a/x.vmx", "/"));
}

TEST(VMProviderAdapter, Coercions)
{
    using V = VMConfigValue;
    // Text has to be an optional sign and decimal digits to its end, without spaces, fraction or
    // hexadecimal prefix. Reals lose their fraction toward zero, so -12.9 gives -12 and not -13.
    // NaN, infinity and values beyond 64 bits give nothing; casting such a double to an integer is
    // undefined in C++, so its range has to be tested before the cast.
    const std::pair<V, std::optional<qint64>> ints[] = {
        {V::text(QStringLiteral("+12")), 12},       {V::text(QStringLiteral("-3")), -3},
        {V::real(12.9), 12},                        {V::real(-12.9), -12},
        {V::boolean(true), 1},                      {V::integer(7), 7},
        {V::text(QStringLiteral(" 12")), std::nullopt}, {V::text(QStringLiteral("12.5")), std::nullopt},
        {V::text(QStringLiteral("0x10")), std::nullopt}, {V::text(QString()), std::nullopt},
        {V::text(QStringLiteral("-")), std::nullopt},
        {V::text(QStringLiteral("9223372036854775807")), std::numeric_limits<qint64>::max()},
        {V::text(QStringLiteral("-9223372036854775808")), std::numeric_limits<qint64>::min()},
        {V::text(QStringLiteral("9223372036854775808")), std::nullopt},
        {V::real(1e300), std::nullopt},             {V::real(std::nan("")), std::nullopt},
        {V::real(-std::numeric_limits<double>::infinity()), std::nullopt},
        {V::list({}), std::nullopt},                {V(), std::nullopt},
    };
    for (const auto& [value, expected] : ints)
        EXPECT_EQ(VMProviderAdapter::configInt(&value), expected);
    // A null pointer is accepted and gives no value, so a caller can pass on a failed lookup
    // unchecked.
    EXPECT_EQ(VMProviderAdapter::configInt(nullptr), std::nullopt);

    const V name = V::text(QStringLiteral("Dev"));
    const V empty = V::text(QString());
    const V five = V::integer(5);
    EXPECT_EQ(VMProviderAdapter::configString(&name), QStringLiteral("Dev"));
    // Empty text counts as no value, and a number is not turned into text.
    EXPECT_EQ(VMProviderAdapter::configString(&empty), std::nullopt);
    EXPECT_EQ(VMProviderAdapter::configString(&five), std::nullopt);

    // Sizes from files: MiB only when they fit; nothing at or below zero is a size or a count.
    EXPECT_EQ(VMProviderAdapter::mebibytes(4096), 4'294'967'296);
    // 2^63 / 2^20 is 8'796'093'022'208, so this is the last count whose product still fits. One
    // more would give exactly 2^63, one above the largest qint64.
    EXPECT_EQ(VMProviderAdapter::mebibytes(8'796'093'022'207), 8'796'093'022'207 * 1'048'576);
    EXPECT_EQ(VMProviderAdapter::mebibytes(8'796'093'022'208), std::nullopt);
    EXPECT_EQ(VMProviderAdapter::mebibytes(0), std::nullopt);
    EXPECT_EQ(VMProviderAdapter::mebibytes(-1), std::nullopt);
    EXPECT_EQ(VMProviderAdapter::positive(0), std::nullopt);
    EXPECT_EQ(VMProviderAdapter::positive(2), 2);
}

TEST(VMProviderAdapter, LocatesTheConfiguration)
{
    AdapterFixture f;
    VirtualMachine m = f.machine(VMProvider::qemu, QStringLiteral("VM"), QStringLiteral("VM/CONFIG.PLIST"));
    // The set holds plist in lower case while the file ends in PLIST, so the extension has to
    // match without regard to case.
    EXPECT_EQ(VMProviderAdapter::locateConfiguration(m, {QStringLiteral("plist")}, {}), f.url(QStringLiteral("VM/CONFIG.PLIST")));

    // The bare resource has no storage and thus no path to offer; the search has to pass over it.
    m.resources = {f.resource(QStringLiteral("VM/a/config.json")), f.resource(QStringLiteral("VM/b/qemu.json")),
                   VMResource{QStringLiteral("bare"), QStringLiteral("bare"), VMResourceKind::other, std::nullopt}};
    // A preferred file name beats the order of the list: config.json comes earlier and has the
    // right extension, but qemu.json is chosen.
    EXPECT_EQ(VMProviderAdapter::locateConfiguration(m, {QStringLiteral("json")}, {QStringLiteral("qemu.json")}),
              f.url(QStringLiteral("VM/b/qemu.json")));
    EXPECT_EQ(VMProviderAdapter::locateConfiguration(m, {QStringLiteral("json")}, {}), f.url(QStringLiteral("VM/a/config.json")))
        << "the package's file has an extension outside the set: the first resource that fits";
    EXPECT_EQ(VMProviderAdapter::locateConfiguration(m, {QStringLiteral("json"), QStringLiteral("plist")}, {QStringLiteral("qemu.json")}),
              f.url(QStringLiteral("VM/CONFIG.PLIST")))
        << "the package's own configuration comes before any resource";
    EXPECT_EQ(VMProviderAdapter::locateConfiguration(m, {QStringLiteral("vbox")}, {}), std::nullopt);
}

TEST(VMProviderAdapter, ConfiguredDisksMeetDiscoveredOnes)
{
    AdapterFixture f;
    VirtualMachine m = f.machine(VMProvider::utm, QStringLiteral("VM.utm"));
    // The disk lies in the Data folder of the package, so the bare name and the relative path
    // below both have to lead to this same disk.
    m.disks = {f.discoveredDisk(QStringLiteral("VM.utm/Data/disk.qcow2"))};
    const VMAdapterContext context = f.context();

    // A bare file name finds the disk discovery saw in a subfolder.
    EXPECT_EQ(VMProviderAdapter::resolveDiskReference(QStringLiteral("disk.qcow2"), m, context), m.disks[0]);
    EXPECT_EQ(VMProviderAdapter::resolveDiskReference(QStringLiteral("Data/disk.qcow2"), m, context), m.disks[0]);

    struct Case {
        QString path;
        QString resolved;
        VMStorageLocation location;
        VMReferenceStatus status;
        VirtualDiskFormat format;
    };
    // Relative paths start at the package folder. One step up leads to Shared, which is external
    // to the package but still in the scope, so the file is missing and not outsideScope. The
    // format comes from the extension in any letter case, and iso is not among the known disk
    // formats.
    const Case cases[] = {
        {QStringLiteral("Data/other.qcow2"), f.path(QStringLiteral("VM.utm/Data/other.qcow2")), VMStorageLocation::internal,
         VMReferenceStatus::missing, VirtualDiskFormat::qcow2},
        {QStringLiteral("../Shared/WIN.VHDX"), f.path(QStringLiteral("Shared/WIN.VHDX")), VMStorageLocation::external,
         VMReferenceStatus::missing, VirtualDiskFormat::vhdx},
        {QStringLiteral("/Volumes/Ext/disk.iso"), QStringLiteral("/Volumes/Ext/disk.iso"), VMStorageLocation::external,
         VMReferenceStatus::outsideScope, VirtualDiskFormat::unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const VirtualDisk d = VMProviderAdapter::resolveDiskReference(c.path, m, context);
        // The id is made from the resolved path with the unknown provider, not with the machine's
        // own utm, so it depends on the file alone and not on how the configuration spells it.
        EXPECT_EQ(d.id, stableVMIdentifier(VMProvider::unknown, QStringLiteral("disk-reference:") + c.resolved));
        EXPECT_EQ(d.name, QFileInfo(c.resolved).fileName());
        EXPECT_EQ(d.storageLocation, c.location);
        EXPECT_EQ(d.referenceStatus, c.status);
        EXPECT_EQ(d.format, c.format);
        // No discovered disk matched, so there is no extent and allocationKind keeps its default.
        EXPECT_FALSE(d.storage);
        EXPECT_EQ(d.allocationKind, VMFact<VMAllocationKind>());
    }

    // A copy loses its package while m keeps its own for the merge below. Without a package the
    // relative path starts at the fixture's root folder, and internal or external cannot be told.
    VirtualMachine loose = m;
    loose.package.reset();
    const VirtualDisk noPackage = VMProviderAdapter::resolveDiskReference(QStringLiteral("x/disk.raw"), loose, context);
    EXPECT_EQ(noPackage.storageLocation, VMStorageLocation::unknown);
    EXPECT_EQ(noPackage.id, stableVMIdentifier(VMProvider::unknown, QStringLiteral("disk-reference:") + f.path(QStringLiteral("x/disk.raw"))));

    // Parsed first, then the discovered disks not named; one disk per stored item or id.
    const VirtualDisk missing = VMProviderAdapter::resolveDiskReference(QStringLiteral("gone.qcow2"), m, context);
    // Five entries become three. The missing disk has no storage, so its second listing is
    // recognized by id; the known disk occurs in both lists and keeps its place among the parsed
    // ones.
    const auto merged = VMProviderAdapter::mergeDisks({missing, m.disks[0], missing}, {f.discoveredDisk(QStringLiteral("VM.utm/b.img")), m.disks[0]});
    ASSERT_EQ(merged.size(), 3u);
    EXPECT_EQ(merged[0], missing);
    EXPECT_EQ(merged[1], m.disks[0]);
    EXPECT_EQ(merged[2].name, QStringLiteral("b.img"));
    // With nothing parsed, the discovered disks come back unchanged.
    EXPECT_EQ(VMProviderAdapter::mergeDisks({}, m.disks), m.disks);
}

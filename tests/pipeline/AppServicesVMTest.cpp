/*
 * Runs the standard services' machine analysis on real files in temporary folders, with
 * XDG_CACHE_HOME pointed there so that the user's own cache is neither read nor filled. One test
 * calls the services directly and follows a machine from a fresh analysis to a cached one. The
 * other goes through AppState, which files the results under the machine's id. Order matters in
 * both: the first analysis of a machine fills the cache that later calls are checked against, and
 * the old variable is put back last.
 */
#include "pipeline/AppServicesStandard.h"

#include "analysis/vm/VMAdapterFixture.h"
#include "analysis/vm/VMDetailCache.h"
#include "state/AppStateTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace drovenkel;

// The program's services read a machine's own configuration and keep the result in the
// detail cache of the user's caches folder (a temporary one here).
TEST(AppServicesVM, TheStandardServicesAnalyseAndCacheAMachine)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // qgetenv gives a null array for an unset variable and an empty one for a variable set to
    // nothing; the restore at the end needs that difference.
    const QByteArray savedCache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath(QStringLiteral("cache"))));

    const QString vmx = home.filePath(QStringLiteral("VMs/Box.vmwarevm/Box.vmx"));
    QDir().mkpath(QFileInfo(vmx).path());
    QFile f(vmx);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("displayName = \"Build box\"\nnumvcpus = \"4\"\nmemsize = \"2048\"\n");
    f.close();

    VirtualMachine m;
    m.id = VMIdentity{QStringLiteral("box")};
    m.provider = VMProvider::vmwareFusion;
    m.package = VMPackage{QUrl::fromLocalFile(QFileInfo(vmx).path()), VMPackageFormat::vmwarevm,
                          QUrl::fromLocalFile(vmx)};
    VMInventory inventory;
    inventory.machines = {m};
    const VMScopedAccess access{QUrl::fromLocalFile(home.filePath(QStringLiteral("VMs"))), [] { return true; }, [] {}};

    const AppServices services = standardAppServices();
    ASSERT_TRUE(services.analyzeVMDetail && services.analyzeVMs);
    // The cache folder is new, so this call has to miss. It also leaves the entry that the next
    // two calls depend on.
    const auto first = services.analyzeVMDetail(m, access, TaskHandle::create());
    EXPECT_FALSE(first.cacheHit);
    EXPECT_EQ(first.machine.facts.displayName.value(), QStringLiteral("Build box"));
    EXPECT_EQ(first.machine.hardware.cpuCount.value(), 4);
    const auto refined = services.analyzeVMs(inventory, access, TaskHandle::create());
    EXPECT_EQ(refined.machines.at(0), first.machine) << "the cached machine does not read back equal";
    // Two services have now analysed the same machine, yet one file is expected: they share its
    // cache entry.
    EXPECT_EQ(QDir(*VMDetailCache::defaultDirectory()).entryList(QDir::Files).size(), 1);
    EXPECT_TRUE(services.analyzeVMDetail(m, access, TaskHandle::create()).cacheHit);

    if (savedCache.isNull())
        qunsetenv("XDG_CACHE_HOME");
    else
        qputenv("XDG_CACHE_HOME", savedCache);
}

// The state's detail action on machines of a scanned folder, through the program's own
// services: each machine read by its provider's adapter, and a changed descriptor read again
// rather than served from the cache.
TEST(AppServicesVM, TheStatesDetailActionReadsFixtureMachinesEndToEnd)
{
    using namespace drovenkel::testing;
    using namespace drovenkel::vmtest;
    AdapterFixture folder;
    QTemporaryDir caches;
    ASSERT_TRUE(folder.dir.isValid() && caches.isValid());
    const QByteArray savedCache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(caches.path()));

    folder.write(QStringLiteral("Box.vmwarevm/Box.vmx"), "displayName = \"Build box\"\nnumvcpus = \"4\"\n");
    VirtualMachine box = folder.machine(VMProvider::vmwareFusion, QStringLiteral("Box.vmwarevm"),
                                        QStringLiteral("Box.vmwarevm/Box.vmx"));
    // The first configuration-like file is not the descriptor the adapter reads.
    folder.write(QStringLiteral("Q/config.json"), R"({"kind": "other"})");
    folder.write(QStringLiteral("Q/qemu.json"), fixture("qemu.json"));
    VirtualMachine qemu = folder.machine(VMProvider::qemu, QStringLiteral("Q"));
    // The decoy stands first in the list: an adapter that took the first configuration resource
    // would read config.json and miss the 8 processors expected below.
    qemu.resources = {folder.resource(QStringLiteral("Q/config.json"), VMResourceKind::configuration),
                      folder.resource(QStringLiteral("Q/qemu.json"), VMResourceKind::configuration)};

    StateFixture f;
    f.services.analyzeVMDetail = standardAppServices().analyzeVMDetail;
    AppState& s = f.make();
    f.defaults->setData(QStringLiteral("drovenkel.lastScanBookmark"), folder.dir.path().toUtf8());
    s.setLastScanRoot(QUrl::fromLocalFile(folder.dir.path()));
    s.setVmInventory(VMInventory{{box, qemu}, {}, {}});
    // The result may arrive after the action returns, so the helper waits for the busy flag to
    // drop before it looks the machine up by id.
    const auto analyze = [&](const VirtualMachine& m) {
        s.analyzeVMDetail(m);
        EXPECT_TRUE(waitUntil([&] { return !s.isAnalyzingVMs(); }));
        EXPECT_FALSE(s.vmAnalysisError());
        return s.vmDetailResults().value(m.id);
    };

    EXPECT_EQ(analyze(box).facts.displayName.value(), QStringLiteral("Build box"));
    EXPECT_EQ(analyze(qemu).hardware.cpuCount.value(), 8);
    EXPECT_EQ(s.vmDetailResults().size(), 2);

    // 8 and 2 are one character each, so the file keeps its length and its size cannot give the
    // change away.
    QByteArray changed = fixture("qemu.json");
    changed.replace("\"cpuCount\": \"8\"", "\"cpuCount\": \"2\"");
    folder.write(QStringLiteral("Q/qemu.json"), changed);
    // Two writes in quick succession can get the same time stamp. The second element sets a fixed
    // modification time, while UTIME_OMIT leaves the access time alone.
    const struct timespec later[2] = {{0, UTIME_OMIT}, {2'000'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(folder.path(QStringLiteral("Q/qemu.json"))).constData(), later, 0), 0);
    EXPECT_EQ(analyze(qemu).hardware.cpuCount.value(), 2) << "a changed descriptor was served from the cache";

    if (savedCache.isNull())
        qunsetenv("XDG_CACHE_HOME");
    else
        qputenv("XDG_CACHE_HOME", savedCache);
}

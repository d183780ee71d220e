#include "pipeline/AppServicesStandard.h"

#include "analysis/vm/VMDetailCache.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace drovenkel;

// The program's services read a machine's own configuration and keep the result in the
// detail cache of the user's caches folder (a temporary one here).
TEST(AppServicesVM, TheStandardServicesAnalyseAndCacheAMachine)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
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
    const auto first = services.analyzeVMDetail(m, access, TaskHandle::create());
    EXPECT_FALSE(first.cacheHit);
    EXPECT_EQ(first.machine.facts.displayName.value(), QStringLiteral("Build box"));
    EXPECT_EQ(first.machine.hardware.cpuCount.value(), 4);
    const auto refined = services.analyzeVMs(inventory, access, TaskHandle::create());
    EXPECT_EQ(refined.machines.at(0), first.machine) << "the cached machine does not read back equal";
    EXPECT_EQ(QDir(*VMDetailCache::defaultDirectory()).entryList(QDir::Files).size(), 1);
    EXPECT_TRUE(services.analyzeVMDetail(m, access, TaskHandle::create()).cacheHit);

    if (savedCache.isNull())
        qunsetenv("XDG_CACHE_HOME");
    else
        qputenv("XDG_CACHE_HOME", savedCache);
}

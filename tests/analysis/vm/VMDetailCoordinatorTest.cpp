// The detail analysis on request: scope and volume checks, access begun and ended, the
// fingerprint of the parsed file, and the cache on disk with its budget.

#include "VMAdapterFixture.h"

#include "analysis/vm/QEMUVMAdapter.h"
#include "analysis/vm/VMDetailCache.h"
#include "analysis/vm/VMDetailCoordinator.h"
#include "platform/Sha256.h"

#include <QDir>
#include <QFile>
#include <atomic>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace drovenkel;
using namespace drovenkel::vmtest;

namespace {

// Parses nothing: names the package's configuration and records each call.
class FakeAdapter final : public VMProviderAdapter {
public:
    explicit FakeAdapter(VMProvider p) : m_provider(p) {}
    VMProvider provider() const override { return m_provider; }
    std::optional<QUrl> configurationURL(const VirtualMachine& m) const override
    {
        return m.package ? m.package->configurationURL : std::nullopt;
    }
    VirtualMachine parse(const VirtualMachine& m, const VMAdapterContext& context, const std::stop_token&) const override
    {
        ++calls;
        // The limit passed down has to be 4 MiB, 4 * 1024 * 1024 = 4'194'304 bytes.
        EXPECT_EQ(context.maximumConfigurationBytes, 4'194'304);
        // The hook runs while a parse is under way. This adapter ignores its token, so a stop
        // requested here has to be noticed by the coordinator.
        if (onParse)
            onParse();
        if (m.id.rawValue.endsWith(QStringLiteral("broken")))
            throw VMAdapterError::malformedConfiguration;
        VirtualMachine out = m;
        out.facts.operatingSystem = VMFact<QString>::structural(QStringLiteral("parsed"), VMFactSource::providerConfiguration);
        return out;
    }
    mutable std::atomic<int> calls{0};
    std::function<void()> onParse;

private:
    VMProvider m_provider;
};

// Counts how often access is begun and ended. The lambdas in make() hold a pointer to this object,
// so it must outlive the access made from it.
struct Access {
    std::atomic<int> begins{0};
    std::atomic<int> ends{0};
    bool grant = true;
    VMScopedAccess make(const QUrl& root)
    {
        // The counter goes up before grant is returned, so a refused begin counts as well.
        return {root, [this] { ++begins; return grant; }, [this] { ++ends; }};
    }
};

// The coordinators made here share one fake and one cache folder, so a second one can find what
// the first stored, and fake->calls adds up over both.
struct CoordinatorFixture : AdapterFixture {
    QTemporaryDir cacheDir;
    std::shared_ptr<FakeAdapter> fake = std::make_shared<FakeAdapter>(VMProvider::utm);

    VMDetailCoordinator coordinator()
    {
        return VMDetailCoordinator({{VMProvider::utm, fake}}, cacheDir.path());
    }
    VirtualMachine utm(const QString& name)
    {
        write(name + QStringLiteral(".utm/config.plist"), "<plist/>");
        auto m = machine(VMProvider::utm, name + QStringLiteral(".utm"), name + QStringLiteral(".utm/config.plist"));
        // The plain name replaces the identifier from machine() so that a test can steer the fake:
        // utm("two-broken") ends in "broken" and makes parse() throw.
        m.id = VMIdentity{name};
        return m;
    }
    int cacheFiles() const { return QDir(cacheDir.path()).entryList(QDir::Files).size(); }
};

// Turns the outcome into a value: the error thrown, or nullopt when f returns. Another exception
// type, such as VMAdapterError, passes through.
template <typename F>
std::optional<VMDetailAnalysisError> analysisError(F&& f)
{
    try {
        f();
    } catch (VMDetailAnalysisError e) {
        return e;
    }
    return std::nullopt;
}

} // namespace

TEST(VMDetailCoordinator, RefusesWhatItMayNotReadAndPairsAccessCalls)
{
    CoordinatorFixture f;
    auto c = f.coordinator();
    using E = VMDetailAnalysisError;
    struct Case {
        const char* what;
        std::function<VirtualMachine()> machine;
        bool grant;
        std::optional<E> error;
        int begins, ends;
    };
    // The counts show the order of the checks. An unsupported provider is turned away before
    // access begins (0, 0), a missing package only after it (1, 1), and a refused begin must not
    // be followed by an end (1, 0).
    const std::vector<Case> cases{
        {"unknown provider", [&] { auto m = f.utm("u"); m.provider = VMProvider::unknown; return m; }, true,
         E::unsupportedProvider, 0, 0},
        {"no package", [&] { auto m = f.utm("p"); m.package.reset(); return m; }, true, E::missingScope, 1, 1},
        {"access refused", [&] { return f.utm("r"); }, false, E::scopeUnavailable, 1, 0},
        {"package is the root itself", [&] {
             auto m = f.utm("root");
             m.package->url = f.scope();
             return m;
         }, true, std::nullopt, 1, 1},
        {"package missing on disk", [&] {
             auto m = f.utm("gone");
             // The path is within the root, so the scope check lets it through; the volume
             // comparison fails because nothing exists there to compare.
             m.package->url = f.url(QStringLiteral("nothing-here.utm"));
             return m;
         }, true, E::differentVolume, 1, 1},
        {"no configuration known", [&] { auto m = f.utm("n"); m.package->configurationURL.reset(); return m; }, true,
         E::missingScope, 1, 1},
    };
    for (const auto& k : cases) {
        Access a;
        a.grant = k.grant;
        const auto error = analysisError([&] { c.cachedDetail(k.machine(), a.make(f.scope())); });
        EXPECT_EQ(error, k.error) << k.what;
        EXPECT_EQ(a.begins, k.begins) << k.what;
        EXPECT_EQ(a.ends, k.ends) << k.what;
    }

    // A sibling whose name merely begins with the root's name is outside.
    QDir(f.dir.path()).mkpath(QStringLiteral("VMs"));
    Access a;
    const auto sibling = f.utm("x"); // lies in the temporary folder, not in .../VMs
    const QUrl vms = f.url(QStringLiteral("VMs"));
    auto inVMs2 = f.utm("y");
    // As plain text ".../VMs2/y.utm" starts with ".../VMs", so the comparison must respect the
    // path separator. No VMs2 folder is made, and missingScope rather than differentVolume shows
    // that scope is judged first.
    inVMs2.package->url = f.url(QStringLiteral("VMs2/y.utm"));
    EXPECT_EQ(analysisError([&] { c.cachedDetail(inVMs2, a.make(vms)); }), E::missingScope);
    EXPECT_EQ(analysisError([&] { c.cachedDetail(sibling, a.make(vms)); }), E::missingScope);

    // The configuration named but missing: the attributes cannot be read.
    auto missing = f.utm("m");
    // Removed after the machine was built, so configurationURL still names the file. The error
    // expected is a VMAdapterError, which analysisError() does not catch.
    QFile::remove(f.path(QStringLiteral("m.utm/config.plist")));
    try {
        c.cachedDetail(missing, a.make(f.scope()));
        ADD_FAILURE() << "no error";
    } catch (VMAdapterError e) {
        EXPECT_EQ(e, VMAdapterError::inaccessible);
    }
    EXPECT_EQ(a.begins, a.ends);
}

TEST(VMDetailCoordinator, CachesUntilTheConfigurationChanges)
{
    CoordinatorFixture f;
    Access a;
    const auto m = f.utm("vm");
    {
        // The block ends the first coordinator before the second is made, so the hit below cannot
        // come from anything that object kept in memory.
        auto c = f.coordinator();
        const auto first = c.cachedDetail(m, a.make(f.scope()));
        EXPECT_FALSE(first.cacheHit);
        EXPECT_EQ(first.machine.facts.operatingSystem.value(), QStringLiteral("parsed"));
        // The package's dates were handed to the adapter as file-system facts.
        EXPECT_EQ(first.machine.facts.lastModified.source(), VMFactSource::fileSystemMetadata);
    }
    {
        auto c = f.coordinator(); // a new coordinator per run, as the state makes them
        const auto second = c.cachedDetail(m, a.make(f.scope()));
        EXPECT_TRUE(second.cacheHit);
        EXPECT_EQ(second.machine.facts.operatingSystem.value(), QStringLiteral("parsed"));
    }
    EXPECT_EQ(f.fake->calls, 1);

    // New content and a new time stamp: a miss.
    const QString config = f.path(QStringLiteral("vm.utm/config.plist"));
    f.write(QStringLiteral("vm.utm/config.plist"), "<plist></plist>");
    // UTIME_OMIT leaves the access time alone; the modification time is set explicitly, since a
    // quick rewrite could otherwise get the same time stamp. The length changes too, from 8 bytes
    // to 15.
    const struct timespec later[2] = {{0, UTIME_OMIT}, {2'000'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(config).constData(), later, 0), 0);
    EXPECT_FALSE(f.coordinator().cachedDetail(m, a.make(f.scope())).cacheHit);
    EXPECT_EQ(f.fake->calls, 2);
}

// The fingerprint covers the file the adapter reads, not merely the first configuration-like
// file: a QEMU machine whose first JSON resource is not its descriptor.
TEST(VMDetailCoordinator, FingerprintsTheFileTheAdapterParses)
{
    AdapterFixture f;
    QTemporaryDir cache;
    f.write(QStringLiteral("q/other.json"), "{}");
    f.write(QStringLiteral("q/qemu.json"), fixture("qemu.json"));
    auto m = f.machine(VMProvider::qemu, QStringLiteral("q"));
    // The order is the point: other.json comes first and stays unchanged, so a fingerprint taken
    // from it would keep giving hits after qemu.json is edited.
    m.resources = {f.resource(QStringLiteral("q/other.json"), VMResourceKind::configuration),
                   f.resource(QStringLiteral("q/qemu.json"), VMResourceKind::configuration)};
    VMDetailCoordinator c({{VMProvider::qemu, std::make_shared<QEMUVMAdapter>()}}, cache.path());
    Access a;
    const auto first = c.cachedDetail(m, a.make(f.scope()));
    EXPECT_FALSE(first.cacheHit);
    EXPECT_TRUE(c.cachedDetail(m, a.make(f.scope())).cacheHit);

    QByteArray changed = fixture("qemu.json");
    // A pair such as "name": "x" becomes "name" : "Renamed", "ignored": "x", so the text stays
    // valid JSON with another name in it.
    changed.replace("\"name\"", "\"name\" : \"Renamed\", \"ignored\"");
    f.write(QStringLiteral("q/qemu.json"), changed);
    const struct timespec later[2] = {{0, UTIME_OMIT}, {2'000'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(f.path(QStringLiteral("q/qemu.json"))).constData(), later, 0), 0);
    EXPECT_FALSE(c.cachedDetail(m, a.make(f.scope())).cacheHit) << "a changed descriptor was served from the cache";
}

TEST(VMDetailCoordinator, FingerprintText)
{
    // Absent values get fixed texts, so there are five fields in either case. Numbers are written
    // without an exponent and with at least one decimal: 1e-7 gives 0.0000001 and 1'700'000'000.0
    // gives 1700000000.0.
    EXPECT_EQ(VMDetailCoordinator::fingerprintText(123, 4096, 1'700'000'000.5, std::nullopt, 1'700'000'000.0),
              QStringLiteral("123:4096:1700000000.5:-1.0:1700000000.0"));
    EXPECT_EQ(VMDetailCoordinator::fingerprintText(std::nullopt, std::nullopt, std::nullopt, 0.1, 1e-7),
              QStringLiteral("unknown:-1:-1.0:0.1:0.0000001"));
}

TEST(VMDetailCoordinator, CancelDropsTheResult)
{
    CoordinatorFixture f;
    Access a;
    std::stop_source source;
    // The stop arrives during a parse that still returns a normal result. The coordinator has to
    // look at the token after parse() and before storing, or a cache file would be left.
    f.fake->onParse = [&] { source.request_stop(); };
    auto c = f.coordinator();
    EXPECT_EQ(analysisError([&] { c.cachedDetail(f.utm("vm"), a.make(f.scope()), source.get_token()); }),
              VMDetailAnalysisError::cancelled);
    EXPECT_EQ(f.cacheFiles(), 0);
    EXPECT_EQ(a.begins, 1);
    EXPECT_EQ(a.ends, 1);
}

TEST(VMDetailCoordinator, AnalyzeKeepsWhatFailsAndGivesBackACancelledRunUnchanged)
{
    CoordinatorFixture f;
    VMInventory inventory;
    inventory.machines = {f.utm("one"), f.utm("two-broken"), f.utm("three")};
    inventory.unassignedDisks.push_back(f.discoveredDisk(QStringLiteral("loose.qcow2")));

    Access none;
    EXPECT_EQ(f.coordinator().analyze(VMInventory{}, none.make(f.scope())), VMInventory{});
    EXPECT_EQ(none.begins, 0);

    Access a;
    const auto out = f.coordinator().analyze(inventory, a.make(f.scope()));
    ASSERT_EQ(out.machines.size(), 3u);
    EXPECT_EQ(out.machines[0].facts.operatingSystem.value(), QStringLiteral("parsed"));
    // The broken machine comes back exactly as given, without the package dates added before
    // parsing, and does not keep the next one from being analysed.
    EXPECT_EQ(out.machines[1], inventory.machines[1]);
    EXPECT_EQ(out.machines[2].facts.operatingSystem.value(), QStringLiteral("parsed"));
    EXPECT_EQ(out.unassignedDisks, inventory.unassignedDisks);

    // Cancelled before the last machine: everything as given, also what was analysed.
    QTemporaryDir otherCache;
    // A separate cache is needed: the run above stored "one" and "three" in the fixture's, and as
    // hits they would skip parse(), so seen would not reach 2.
    auto c = VMDetailCoordinator({{VMProvider::utm, f.fake}}, otherCache.path());
    std::stop_source source;
    int seen = 0;
    f.fake->onParse = [&] {
        // The second parse is that of "two-broken", which asks for the stop and then throws. "one"
        // has been parsed by then, and its result must be dropped as well.
        if (++seen == 2)
            source.request_stop();
    };
    EXPECT_EQ(c.analyze(inventory, a.make(f.scope()), source.get_token()), inventory);
}

// ---------------------------------------------------------------- the cache

namespace {

VMDetailCacheKey key(const QString& id, int version = 3, const QString& fp = QString(64, QLatin1Char('a')))
{
    return {id, VMProvider::utm, version, fp};
}

VirtualMachine someMachine(const QString& id)
{
    VirtualMachine m;
    m.id = VMIdentity{id};
    m.provider = VMProvider::utm;
    return m;
}

// The value is an absolute time in seconds since 1970, not an age: 1000 is older than 2000. For a
// symbolic link the link itself is stamped, not its target.
void setAge(const QString& path, time_t seconds)
{
    const struct timespec t[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), t, AT_SYMLINK_NOFOLLOW), 0);
}

void writeSized(const QString& path, qint64 size, time_t age)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // resize() sets the length without writing data, which keeps large files cheap on file systems
    // with sparse files. The budget is thus tested by file length, not by blocks in use.
    ASSERT_TRUE(f.resize(size));
    f.close();
    setAge(path, age);
}

// Gives the shape the cache takes for its own, 64 hex digits and ".json", so prune() counts these
// files although no store() wrote them.
QString cacheName(int i)
{
    return Sha256::hexDigest(QString::number(i)) + QStringLiteral(".json");
}

} // namespace

TEST(VMDetailCache, StoresLoadsAndMissesOnEveryDifference)
{
    QTemporaryDir dir;
    VMDetailCache cache(dir.path() + QStringLiteral("/sub/VMDetails"));
    EXPECT_FALSE(cache.load(key(QStringLiteral("m"))));
    cache.store(someMachine(QStringLiteral("m")), key(QStringLiteral("m")));
    EXPECT_EQ(cache.load(key(QStringLiteral("m"))), someMachine(QStringLiteral("m")));
    EXPECT_FALSE(cache.load(key(QStringLiteral("m"), 4)));
    EXPECT_FALSE(cache.load(key(QStringLiteral("m"), 3, QString(64, QLatin1Char('b')))));
    EXPECT_NE(key(QStringLiteral("m")).cacheFileName(), key(QStringLiteral("m"), 4).cacheFileName());
    EXPECT_TRUE(VMDetailCache::isCacheFileName(key(QStringLiteral("m")).cacheFileName()));

    // Another schema, a key that does not match, or an unknown provider: a miss, the file stays.
    const QString path = dir.path() + QStringLiteral("/sub/VMDetails/") + key(QStringLiteral("m")).cacheFileName();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    f.close();
    // Each round starts from the good bytes, so a single difference decides. "UTM" fails because
    // raw values are compared with case, and "[" in place of "{" leaves invalid JSON.
    for (const auto& [from, to] : std::vector<std::pair<QByteArray, QByteArray>>{
             {"\"schemaVersion\":1", "\"schemaVersion\":2"},
             {"\"machineID\":\"m\"", "\"machineID\":\"n\""},
             {"\"provider\":\"utm\"", "\"provider\":\"UTM\""},
             {"\"machine\":{", "\"machine\":["}}) {
        QByteArray bad = good;
        ASSERT_TRUE(bad.contains(from)) << from.toStdString();
        bad.replace(from, to);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bad);
        f.close();
        EXPECT_FALSE(cache.load(key(QStringLiteral("m")))) << to.toStdString();
        EXPECT_TRUE(QFile::exists(path));
    }

    // Switched off: nothing read, nothing written.
    VMDetailCache off(std::nullopt);
    off.store(someMachine(QStringLiteral("m")), key(QStringLiteral("m")));
    EXPECT_FALSE(off.load(key(QStringLiteral("m"))));
}

TEST(VMDetailCache, PruneKeepsTheBudgetAndTouchesOnlyItsOwnFiles)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    VMDetailCache cache(d);
    const qint64 half = VMDetailCache::budgetBytes / 2;

    // Exactly the budget: everything stays.
    writeSized(d + QLatin1Char('/') + cacheName(1), half, 1000);
    writeSized(d + QLatin1Char('/') + cacheName(2), half, 2000);
    // Foreign things, old and large, are neither counted nor removed.
    writeSized(d + QStringLiteral("/notes.json"), VMDetailCache::budgetBytes, 10);
    QDir(d).mkpath(QStringLiteral("folder"));
    writeSized(d + QStringLiteral("/folder/") + cacheName(9), VMDetailCache::budgetBytes, 10);
    // A writer's temporary file, half written and held, belongs to a store under way.
    writeSized(d + QLatin1Char('/') + cacheName(8) + QStringLiteral(".tmp-Ab12Cd"), VMDetailCache::budgetBytes, 10);
    // A flock() lock belongs to the open file and not to the process, so a fresh open in this same
    // process still finds it held.
    const int heldTemporary =
        ::open(QFile::encodeName(d + QLatin1Char('/') + cacheName(8) + QStringLiteral(".tmp-Ab12Cd")).constData(),
               O_RDONLY | O_CLOEXEC);
    ASSERT_GE(heldTemporary, 0);
    ASSERT_EQ(::flock(heldTemporary, LOCK_EX | LOCK_NB), 0);
    QTemporaryDir outside;
    writeSized(outside.path() + QStringLiteral("/victim"), VMDetailCache::budgetBytes, 10);
    // The link bears a valid cache name and its target is as large as the budget, so following it
    // would upset the sum and reach a file outside the folder.
    ASSERT_EQ(::symlink(QFile::encodeName(outside.path() + QStringLiteral("/victim")).constData(),
                        QFile::encodeName(d + QLatin1Char('/') + cacheName(7)).constData()),
              0);
    cache.prune();
    EXPECT_TRUE(QFile::exists(d + QLatin1Char('/') + cacheName(1)));
    EXPECT_TRUE(QFile::exists(d + QLatin1Char('/') + cacheName(2)));

    // One byte more: the oldest goes, nothing else.
    writeSized(d + QLatin1Char('/') + cacheName(3), 1, 3000);
    cache.prune();
    EXPECT_FALSE(QFile::exists(d + QLatin1Char('/') + cacheName(1)));
    EXPECT_TRUE(QFile::exists(d + QLatin1Char('/') + cacheName(2)));
    EXPECT_TRUE(QFile::exists(d + QLatin1Char('/') + cacheName(3)));
    EXPECT_TRUE(QFile::exists(d + QStringLiteral("/notes.json")));
    EXPECT_TRUE(QFile::exists(d + QLatin1Char('/') + cacheName(8) + QStringLiteral(".tmp-Ab12Cd")));
    EXPECT_TRUE(QFile::exists(d + QStringLiteral("/folder/") + cacheName(9)));
    EXPECT_TRUE(QFileInfo(d + QLatin1Char('/') + cacheName(7)).isSymLink());
    EXPECT_TRUE(QFile::exists(outside.path() + QStringLiteral("/victim")));

    // A hit marks the entry as used: the older one goes first now.
    cache.store(someMachine(QStringLiteral("a")), key(QStringLiteral("a")));
    const QString a = d + QLatin1Char('/') + key(QStringLiteral("a")).cacheFileName();
    setAge(a, 500);
    ASSERT_TRUE(cache.load(key(QStringLiteral("a"))));
    // half + half + 1 exceeds the budget even without "a", so something has to go. The load
    // renewed the time of "a", which leaves entry 2, stamp 2000, as the oldest; with its stamp of
    // 500 "a" would have gone first.
    writeSized(d + QLatin1Char('/') + cacheName(4), half, 4000);
    cache.prune();
    EXPECT_TRUE(QFile::exists(a));
    EXPECT_FALSE(QFile::exists(d + QLatin1Char('/') + cacheName(2)));

    // Once its writer is gone, the prune takes the temporary it left.
    ::close(heldTemporary);
    cache.prune();
    EXPECT_FALSE(QFile::exists(d + QLatin1Char('/') + cacheName(8) + QStringLiteral(".tmp-Ab12Cd")));
}

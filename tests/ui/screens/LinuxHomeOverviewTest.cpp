/*
 * Builds throwaway home folders on the real file system, scans them with the services from
 * standardAppServices and checks what AppState and the overview models then report. Both tests
 * first point HOME and the XDG variables into a temporary folder, fill it with files of known
 * length, and only then build the state and start the scan. Expected sizes are read back from the
 * disk, so they hold whatever block size the file system uses. The first test goes on to a cleanup
 * that really moves a folder; the second covers packages, applications that cannot be listed and,
 * where qemu-img is installed, a disk image.
 */
#include "UiTestSupport.h"
#include "pipeline/AppServicesStandard.h"
#include "state/AppStateTestSupport.h"
#include "ui/apps/AppsDashboardModel.h"
#include "ui/overview/OverviewModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

// Creates missing parent folders, so callers can name deep paths directly. The ASSERT leaves only
// this helper: a failed open is recorded, but the calling test runs on. The file is closed on
// return, so its size can be read right afterwards.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Gives the space taken on disk, not the length. st_blocks counts units of 512 bytes whatever the
// block size: 1'500'000 bytes in blocks of 4096 fill 367 blocks, which is 2936 units or 1'503'232
// bytes. A failed lstat gives -1, so a missing file cannot pass for an empty one.
qint64 allocated(const QString& path)
{
    struct stat st{};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? qint64(st.st_blocks) * 512 : -1;
}

// The result points into the caller's vector and is valid only while that vector stays unchanged.
// An unknown id gives nullptr, which is why the tests assert the pointer before they use it.
const StorageSource* source(const std::vector<StorageSource>& sources, const char* id)
{
    for (const auto& s : sources)
        if (s.id == QLatin1String(id))
            return &s;
    return nullptr;
}

} // namespace

// A home laid out as here, scanned with the program's own services: the overview names the
// sources found at the programs' places here, and one of their caches goes to the Trash.
TEST(LinuxHome, TheOverviewShowsItsSourcesAndACacheGoesToTheTrash)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // canonicalPath resolves links in the temporary path and returns an empty string for a path
    // that does not exist. It is therefore taken from the existing folder, and /home, not created
    // yet, is appended as text.
    const QString home = QDir(dir.path()).canonicalPath() + QStringLiteral("/home");
    const QString data = QDir(dir.path()).canonicalPath() + QStringLiteral("/data");
    // Set before the services are made and the scan starts, so that lookups through these
    // variables land in the temporary folder. The values hold for the whole process, so the second
    // test sets all four again.
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home + QStringLiteral("/.cache")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")));
    // Names the download folder Ladungen, so the film is expected under the downloads source
    // although no folder here is called Downloads. $HOME is written literally and left for the
    // reader of the file to expand.
    writeFile(home + QStringLiteral("/.config/user-dirs.dirs"), "XDG_DOWNLOAD_DIR=\"$HOME/Ladungen\"\n");
    const QString film = home + QStringLiteral("/Ladungen/film.mkv");
    const QString chrome = home + QStringLiteral("/.cache/google-chrome/Default/Cache/Cache_Data/f_000001");
    const QString bottle = home + QStringLiteral("/.cache/Homebrew/downloads/0a1b--jq--1.7.1.bottle.tar.gz");
    const QString pip = home + QStringLiteral("/.cache/pip/http-v2/a/b/c");
    // The film is larger than the three cache files together (1.5 MB against 1.4 MB), and the
    // checks below rely on downloads being the first source.
    writeFile(film, QByteArray(1'500'000, 'f'));
    writeFile(chrome, QByteArray(900'000, 'c'));
    writeFile(bottle, QByteArray(300'000, 'b'));
    writeFile(pip, QByteArray(200'000, 'p'));
    writeFile(home + QStringLiteral("/Dokumente/brief.txt"), QByteArray(2'000, 'd'));

    LanguageScope de("de");
    StateFixture f;
    f.services = standardAppServices();
    AppState& s = f.make();
    s.startScan(QUrl::fromLocalFile(home));
    // The scan goes on after startScan returns, so nothing may be read before isScanning turns
    // false. A scan that has ended may still have failed, hence the separate check for a result,
    // which prints the last error.
    ASSERT_TRUE(waitUntil([&] { return !s.isScanning(); }, 120000));
    ASSERT_TRUE(s.hasScanResult()) << (s.lastError() ? s.lastError()->errorDescription().toStdString() : std::string());

    const auto& sources = s.storageSources();
    // The four are downloads, chrome-cache, homebrew and system-caches; further sources are
    // allowed. Being an ASSERT, it also guards the access to sources[0].
    ASSERT_GE(sources.size(), 4u);
    EXPECT_EQ(sources[0].id, QStringLiteral("downloads"));
    EXPECT_EQ(sources[0].totalSize(), allocated(film));
    EXPECT_EQ(sources[0].categories[0].riskLevel, RiskLevel::high);
    ASSERT_TRUE(source(sources, "chrome-cache"));
    EXPECT_EQ(source(sources, "chrome-cache")->totalSize(), allocated(chrome));
    const StorageSource* homebrew = source(sources, "homebrew");
    ASSERT_TRUE(homebrew);
    EXPECT_EQ(homebrew->totalSize(), allocated(bottle));
    EXPECT_EQ(homebrew->categories[0].riskLevel, RiskLevel::low);
    ASSERT_TRUE(source(sources, "system-caches"));
    // Only a lower bound, which leaves room for other content of the cache folder counted into the
    // same source.
    EXPECT_GE(source(sources, "system-caches")->totalSize(), allocated(pip));

    // The overview's first card names the largest source.
    const auto dashboard = OverviewModel::make(s);
    ASSERT_FALSE(dashboard.cards.empty());
    EXPECT_EQ(dashboard.cards[0].value, sources[0].displayName);

    // Homebrew's cache, as its category names it, is moved to the Trash of the data folder.
    const SourceCategory& cache = homebrew->categories[0];
    // The trailing slash is part of the comparison, as the category names a folder. An unset
    // rootURL would compare unequal and end the test here, so the dereference in the cleanup call
    // is reached only with a value.
    ASSERT_EQ(cache.rootURL, QUrl::fromLocalFile(home + QStringLiteral("/.cache/Homebrew/")));
    std::optional<CleanupOutcome> outcome;
    // The outcome arrives through the callback, which writes to the local variable; the wait below
    // keeps the test from reading it too early.
    s.performCleanup({CleanupItem(*cache.rootURL, cache.size())}, homebrew->id, cache.id, cache.displayName,
                     [&](const CleanupOutcome& o) { outcome = o; });
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    EXPECT_TRUE(outcome->failed.empty()) << (outcome->failed.empty() ? std::string() : outcome->failed[0].reason.toStdString());
    // One item was handed over, so one is reported, however many files lie below it: the folder
    // moves as a whole.
    EXPECT_EQ(outcome->trashed.size(), 1u);
    EXPECT_FALSE(QFileInfo::exists(bottle));
    // The trashed folder keeps its name, and the tree below it stays intact under Trash/files.
    EXPECT_TRUE(QFileInfo::exists(data + QStringLiteral("/Trash/files/Homebrew/downloads/0a1b--jq--1.7.1.bottle.tar.gz")));
}

// The same kind of home with packages in a Linuxbrew prefix and no application folders: the
// overview names its largest source in the window's language and does not count applications it
// could not look for; the apps overview shows the packages instead of "no apps".
TEST(LinuxHome, TheOverviewsShowPackagesAndNoUncheckedApps)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = QDir(dir.path()).canonicalPath() + QStringLiteral("/home");
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_DATA_HOME", QFile::encodeName(QDir(dir.path()).canonicalPath() + QStringLiteral("/data")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home + QStringLiteral("/.cache")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")));
    // The pip cache is the largest entry by far: 2 MB against 300 KB of downloads and about 500 KB
    // of packages. That makes the cache source the one named on the first card.
    writeFile(home + QStringLiteral("/.cache/pip/http-v2/a/b/c"), QByteArray(2'000'000, 'p'));
    writeFile(home + QStringLiteral("/Downloads/setup.iso"), QByteArray(300'000, 'i'));
    const QString prefix = home + QStringLiteral("/.linuxbrew");
    writeFile(prefix + QStringLiteral("/Homebrew/bin/brew"), "#!/bin/bash\n");
    QDir().mkpath(prefix + QStringLiteral("/bin"));
    // A relative link target counts from the link's own folder, so this leads to Homebrew/bin/brew
    // inside the prefix. symlink creates no parent folders, hence the mkpath before it.
    ASSERT_EQ(::symlink("../Homebrew/bin/brew", QFile::encodeName(prefix + QStringLiteral("/bin/brew")).constData()), 0);
    writeFile(prefix + QStringLiteral("/Cellar/wget/1.24.5/bin/wget"), QByteArray(400'000, 'w'));
    // Only wget gets a receipt; jq has none, and both are still expected in the count of two
    // packages.
    writeFile(prefix + QStringLiteral("/Cellar/wget/1.24.5/INSTALL_RECEIPT.json"), R"({"runtime_dependencies":[]})");
    writeFile(prefix + QStringLiteral("/Cellar/jq/1.7.1/bin/jq"), QByteArray(100'000, 'j'));
    const QString qemuImg = QStandardPaths::findExecutable(QStringLiteral("qemu-img"));
    const QString image = home + QStringLiteral("/.local/share/libvirt/images/vm1.qcow2");
    // The image is made by the real tool, so its format is genuine. Its nominal size of 1G is far
    // more than the file takes on disk, and the last check compares the latter. Without the tool
    // no image exists and the checks on it are left out.
    if (!qemuImg.isEmpty()) {
        QDir().mkpath(QFileInfo(image).path());
        QProcess create;
        create.start(qemuImg, {QStringLiteral("create"), QStringLiteral("-q"), QStringLiteral("-f"), QStringLiteral("qcow2"), image,
                               QStringLiteral("1G")});
        // waitForFinished also returns false when the process never started; the exit code means
        // something only after it has succeeded.
        ASSERT_TRUE(create.waitForFinished(30000));
        ASSERT_EQ(create.exitCode(), 0);
    }

    StateFixture f;
    f.services = standardAppServices();
    AppState& s = f.make();
    LanguageScope en("en"); // after the state, which sets the language it has stored
    s.startScan(QUrl::fromLocalFile(home));
    ASSERT_TRUE(waitUntil([&] { return !s.isScanning(); }, 120000));
    ASSERT_TRUE(s.hasScanResult());
    ASSERT_EQ(s.homebrewPackages().size(), 2u);

    const auto dashboard = OverviewModel::make(s);
    ASSERT_EQ(dashboard.cards.size(), 6u);
    EXPECT_EQ(dashboard.cards[0].value, QStringLiteral("App caches"));
    const auto& apps = dashboard.cards[4];
    ASSERT_EQ(apps.labelKey, QStringLiteral("overview.summary.apps"));
    ASSERT_TRUE(s.installedApps().empty());
    // An empty list alone could mean that no application is installed. The unavailable status says
    // that they could not be looked for, so the card must read a dash and not 0.
    ASSERT_TRUE(s.installedAppsStatus() && !s.installedAppsStatus()->isAvailable());
    EXPECT_EQ(apps.value, QStringLiteral("—"));
    EXPECT_EQ(apps.detail, std::optional<QString>(QStringLiteral("Not available on this system")));

    const auto appsDashboard = AppsDashboardModel::make(s, true, Date::now());
    EXPECT_FALSE(appsDashboard.emptyTitleKey);
    ASSERT_EQ(appsDashboard.groups.size(), 1u);
    const auto& cards = appsDashboard.groups[0].cards;
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0].value, QStringLiteral("—"));
    EXPECT_EQ(cards[1].labelKey, QStringLiteral("apps.dashboard.origin.homebrew"));
    EXPECT_EQ(cards[1].value, QStringLiteral("2"));
    EXPECT_EQ(cards[1].target, AppSection::packageManager);
    // The packages' files come to about 500 KB; the exact digits are left open and only the unit
    // is checked.
    EXPECT_TRUE(cards[1].sublabel.endsWith(QStringLiteral(" KB"))) << cards[1].sublabel.toStdString();

    // The downloads and the disk image are found for their screens.
    ASSERT_EQ(s.downloadEntries().size(), 1u);
    EXPECT_EQ(s.downloadEntries()[0].name, QStringLiteral("setup.iso"));
    // All other checks have run by now, so a machine without the tool passes with a note on
    // stderr.
    if (qemuImg.isEmpty()) {
        std::fprintf(stderr, "qemu-img is not installed (Debian package qemu-utils): the disk image is not checked\n");
        return;
    }
    const auto& disks = s.vmInventory().unassignedDisks;
    ASSERT_EQ(disks.size(), 1u);
    EXPECT_EQ(disks[0].name, QStringLiteral("vm1.qcow2"));
    // Both levels are optional and are checked before the double dereference below.
    ASSERT_TRUE(disks[0].storage && disks[0].storage->allocatedSize);
    EXPECT_EQ(*disks[0].storage->allocatedSize, allocated(image));
}

#include "UiTestSupport.h"
#include "pipeline/AppServicesStandard.h"
#include "state/AppStateTestSupport.h"
#include "ui/overview/OverviewModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

qint64 allocated(const QString& path)
{
    struct stat st{};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? qint64(st.st_blocks) * 512 : -1;
}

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
    const QString home = QDir(dir.path()).canonicalPath() + QStringLiteral("/home");
    const QString data = QDir(dir.path()).canonicalPath() + QStringLiteral("/data");
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home + QStringLiteral("/.cache")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")));
    writeFile(home + QStringLiteral("/.config/user-dirs.dirs"), "XDG_DOWNLOAD_DIR=\"$HOME/Ladungen\"\n");
    const QString film = home + QStringLiteral("/Ladungen/film.mkv");
    const QString chrome = home + QStringLiteral("/.cache/google-chrome/Default/Cache/Cache_Data/f_000001");
    const QString bottle = home + QStringLiteral("/.cache/Homebrew/downloads/0a1b--jq--1.7.1.bottle.tar.gz");
    const QString pip = home + QStringLiteral("/.cache/pip/http-v2/a/b/c");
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
    ASSERT_TRUE(waitUntil([&] { return !s.isScanning(); }, 120000));
    ASSERT_TRUE(s.hasScanResult()) << (s.lastError() ? s.lastError()->errorDescription().toStdString() : std::string());

    const auto& sources = s.storageSources();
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
    EXPECT_GE(source(sources, "system-caches")->totalSize(), allocated(pip));

    // The overview's first card names the largest source.
    const auto dashboard = OverviewModel::make(s);
    ASSERT_FALSE(dashboard.cards.empty());
    EXPECT_EQ(dashboard.cards[0].value, sources[0].displayName);

    // Homebrew's cache, as its category names it, is moved to the Trash of the data folder.
    const SourceCategory& cache = homebrew->categories[0];
    ASSERT_EQ(cache.rootURL, QUrl::fromLocalFile(home + QStringLiteral("/.cache/Homebrew/")));
    std::optional<CleanupOutcome> outcome;
    s.performCleanup({CleanupItem(*cache.rootURL, cache.size())}, homebrew->id, cache.id, cache.displayName,
                     [&](const CleanupOutcome& o) { outcome = o; });
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    EXPECT_TRUE(outcome->failed.empty()) << (outcome->failed.empty() ? std::string() : outcome->failed[0].reason.toStdString());
    EXPECT_EQ(outcome->trashed.size(), 1u);
    EXPECT_FALSE(QFileInfo::exists(bottle));
    EXPECT_TRUE(QFileInfo::exists(data + QStringLiteral("/Trash/files/Homebrew/downloads/0a1b--jq--1.7.1.bottle.tar.gz")));
}

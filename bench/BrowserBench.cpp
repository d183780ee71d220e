// drovenkel-bench browser [FILES]: the browser phase over a fixture home in /tmp with three
// browsers (two Chromium, one Gecko) of five profiles each, every profile holding FILES cache
// files (default 20,000; sparse, so the tree takes almost no disk). Prints one JSON line; the
// fixture is deleted afterwards.

#include "BenchCommand.h"

#include "analysis/cleanup/BrowserScanner.h"
#include "core/JsonCoding.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <string>
#include <unistd.h>

using namespace drovenkel;

namespace {

// `count` sparse files of 1,000 logical bytes in `folder`.
bool fill(const QString& folder, int count)
{
    // Missing parents are created as well, and a folder that already exists counts as success.
    if (!QDir().mkpath(folder))
        return false;
    const QByteArray base = QFile::encodeName(folder) + '/';
    for (int i = 0; i < count; ++i) {
        // Names are the index in hexadecimal, so file 255 is called ff.
        const QByteArray path = base + QByteArray::number(i, 16);
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0)
            return false;
        // Extending an empty file sets its length without writing data, which leaves a hole. The
        // result is kept until the descriptor is closed, so the failure path leaks none.
        const bool ok = ::ftruncate(fd, 1000) == 0;
        ::close(fd);
        if (!ok)
            return false;
    }
    return true;
}

// Builds ten Chromium profiles and five Gecko ones and stops at the first failure. With the
// default of 20,000 that makes 300,000 cache files, plus 30 small files in each Chromium profile
// and 10 in each Gecko one.
bool buildHome(const QString& home, int files)
{
    static const char* const chromium[] = {"Google/Chrome", "BraveSoftware/Brave-Browser"};
    static const char* const profiles[] = {"Default", "Profile 1", "Profile 2", "Profile 3", "Profile 4"};
    for (const char* data : chromium)
        for (const char* profile : profiles) {
            const QString dir = home + QStringLiteral("/Library/Application Support/") + QLatin1String(data) + '/'
                                + QLatin1String(profile);
            if (!fill(dir + QStringLiteral("/Cache/Cache_Data"), files) || !fill(dir + QStringLiteral("/Code Cache/js"), 20)
                || !fill(dir + QStringLiteral("/Local Storage/leveldb"), 10))
                return false;
        }
    for (int p = 0; p < 5; ++p) {
        const QString name = QStringLiteral("p%1.default").arg(p);
        const QString dir = home + QStringLiteral("/Library/Application Support/Firefox/Profiles/") + name;
        // A Gecko profile is split over two trees, cache under Library/Caches and data under
        // Application Support. Both parts must use the same profile name to belong together.
        if (!fill(home + QStringLiteral("/Library/Caches/Firefox/Profiles/") + name + QStringLiteral("/cache2/entries"), files)
            || !fill(dir + QStringLiteral("/storage/default"), 10))
            return false;
    }
    return true;
}

int runBrowser(const std::vector<std::string>& args)
{
    const int files = args.empty() ? 20000 : std::stoi(args[0]);
    // The folder is deleted when this object goes out of scope, so a fixture that was only half
    // built is removed on the early return too.
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/drovenkel-browser-bench-XXXXXX"));
    if (!dir.isValid() || !buildHome(dir.path(), files)) {
        std::fprintf(stderr, "could not build the fixture home\n");
        return 1;
    }
    BrowserScanner::Environment env;
    // The fixture creates no folder at this path; everything it builds lies under home.
    env.root = dir.path() + QStringLiteral("/root");
    env.home = dir.path();
    // Always answers that there is no default browser, so the result does not depend on the
    // desktop's setting.
    env.defaultBrowserBundleID = [] { return std::optional<QString>(); };

    std::vector<double> rounds;
    BrowserScanner::ScanResult result;
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        // Each round uses a new scanner and replaces the result, so the totals below come from the
        // last round while the times come from all five.
        result = BrowserScanner(env).scan();
        rounds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(rounds.begin(), rounds.end());
    qint64 cache = 0;
    size_t profileCount = 0;
    for (const auto& e : result.entries) {
        cache += e.totalCacheSize;
        profileCount += e.profiles.size();
    }
    // Of the five sorted rounds the median is the third and the best the first. The target is only
    // printed and does not affect the exit status.
    const nlohmann::ordered_json line{{"bench", "browser"},
                                      {"browsers", result.entries.size()},
                                      {"profiles", profileCount},
                                      {"cacheFilesPerProfile", files},
                                      {"cacheBytes", cache},
                                      {"seconds", rounds[rounds.size() / 2]},
                                      {"bestSeconds", rounds.front()},
                                      {"targetSeconds", 0.5},
                                      {"peakRssKiB", peakRssKiB()}};
    std::printf("%s\n", line.dump().c_str());
    return 0;
}

const BenchRegistration browserRegistration("browser", "[FILES]", runBrowser);

} // namespace

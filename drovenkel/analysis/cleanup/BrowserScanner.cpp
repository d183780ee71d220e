/*
 * Finds browsers that are installed or have left data behind, measures what they store and sorts
 * it into clean-up categories. scan gives each row of a fixed table to scanBrowser, side by side;
 * that looks for the program, then for data, and passes the row to the method for its engine. Mac
 * and Linux places are built from the folders of the environment, so one table serves both. Paths
 * and sizes are gathered by category index in Candidates, and assembleCategories turns them into
 * the entry's list and total.
 */
#include "analysis/cleanup/BrowserScanner.h"

#include "core/CancellationError.h"
#include "core/SaturatingMath.h"
#include "core/StandardizedPath.h"
#include "platform/AppPaths.h"
#include "platform/BoundedFanOut.h"
#include "platform/DirectoryAccess.h"
#include "platform/DirectorySize.h"
#include "platform/FolderWalker.h"
#include "platform/PathNormalization.h"
#include "platform/PropertyListReader.h"
#include "platform/RunningApplications.h"

#include <QFile>
#include <QSet>
#include <algorithm>
#include <sys/stat.h>

namespace drovenkel {

namespace {

// Null means the row has no such place. An empty text would give a present but empty value, which
// is not the same to the checks on these fields.
std::optional<QString> opt(const char* text)
{
    if (!text)
        return std::nullopt;
    return QString::fromUtf8(text);
}

// Fills the fields by position, so the order here must follow the members of BrowserDef; two
// swapped texts would still compile. The six last values are the Linux fields, which stay empty
// unless withLinux and installedAt set them.
BrowserScanner::BrowserDef def(const char* name, const char* bundleID, const char* vendor, BrowserScanner::Engine engine,
                               QStringList appPaths, const char* chromiumDir, const char* geckoDir,
                               const char* geckoCacheBundleID, const char* cacheBundleID, const char* webkitDataBundleID)
{
    return {QString::fromUtf8(name), QString::fromUtf8(bundleID), QString::fromUtf8(vendor), engine, std::move(appPaths),
            opt(chromiumDir), opt(geckoDir), opt(geckoCacheBundleID), opt(cacheBundleID), opt(webkitDataBundleID),
            std::nullopt, std::nullopt, {}, {}, std::nullopt, std::nullopt};
}

// The row's places on this platform, beside the Mac ones.
BrowserScanner::BrowserDef withLinux(BrowserScanner::BrowserDef row, const char* chromiumDir, const char* geckoDir,
                                     QStringList programs)
{
    row.linuxChromiumDir = opt(chromiumDir);
    row.linuxGeckoDir = opt(geckoDir);
    // These are path endings that isProgramOf compares with running programs, not the install
    // places, which installedAt sets.
    row.linuxPrograms = std::move(programs);
    return row;
}

// Where the row's program is installed here; its flatpak and snap (none: "").
BrowserScanner::BrowserDef installedAt(BrowserScanner::BrowserDef row, QStringList programs, const char* flatpakID,
                                       const char* snapName)
{
    row.linuxAppPaths = std::move(programs);
    // Both texts are dereferenced without a check, so a row without one must pass "" and never
    // null. An empty text leaves the field unset, and herePlaces and programHere then skip that
    // kind of package.
    if (*flatpakID)
        row.flatpakID = QString::fromUtf8(flatpakID);
    if (*snapName)
        row.snapName = QString::fromUtf8(snapName);
    return row;
}

BrowserEntry::EngineType engineType(BrowserScanner::Engine engine)
{
    switch (engine) {
    case BrowserScanner::Engine::webkit: return BrowserEntry::EngineType::webkit;
    case BrowserScanner::Engine::chromium: return BrowserEntry::EngineType::chromium;
    case BrowserScanner::Engine::gecko: return BrowserEntry::EngineType::gecko;
    }
    // Reached only by a value outside the enumerators, since the switch returns for all three.
    return BrowserEntry::EngineType::unknown;
}

} // namespace

// ---------------------------------------------------------------- table and environment

const std::vector<BrowserScanner::BrowserDef>& BrowserScanner::browserTable()
{
    using E = Engine;
    // Built on first use, which the language makes thread-safe, and only read afterwards, so the
    // parallel scans can share it. Row order is the order of the results. Chromium rows set a
    // chromiumDir, Gecko rows a geckoDir and WebKit rows neither; hasAppOrData depends on that.
    // Rows made by def alone are looked for in the Mac places only.
    static const std::vector<BrowserDef> table{
        def("Safari", "com.apple.Safari", "Apple", E::webkit,
            {QStringLiteral("/Applications/Safari.app"), QStringLiteral("/System/Applications/Safari.app")}, nullptr,
            nullptr, nullptr, "com.apple.Safari", "com.apple.Safari"),
        installedAt(withLinux(def("Google Chrome", "com.google.Chrome", "Google", E::chromium,
                                  {QStringLiteral("/Applications/Google Chrome.app")},
                                  "Google/Chrome", nullptr, nullptr, "com.google.Chrome", nullptr),
                              "google-chrome", nullptr, {QStringLiteral("google/chrome/chrome")}),
                    {QStringLiteral("/opt/google/chrome/chrome"), QStringLiteral("/usr/bin/google-chrome-stable")},
                    "com.google.Chrome", ""),
        installedAt(withLinux(def("Google Chrome Beta", "com.google.Chrome.beta", "Google", E::chromium,
                                  {QStringLiteral("/Applications/Google Chrome Beta.app")},
                                  "Google/Chrome Beta", nullptr, nullptr, "com.google.Chrome.beta", nullptr),
                              "google-chrome-beta", nullptr, {QStringLiteral("google/chrome-beta/chrome")}),
                    {QStringLiteral("/opt/google/chrome-beta/chrome"), QStringLiteral("/usr/bin/google-chrome-beta")},
                    "", ""),
        installedAt(withLinux(def("Firefox", "org.mozilla.firefox", "Mozilla", E::gecko,
                                  {QStringLiteral("/Applications/Firefox.app")},
                                  nullptr, "Firefox", nullptr, "org.mozilla.firefox", nullptr),
                              nullptr, ".mozilla/firefox",
                              {QStringLiteral("firefox"), QStringLiteral("firefox-bin"),
                               QStringLiteral("firefox-esr")}),
                    {QStringLiteral("/usr/lib/firefox/firefox"), QStringLiteral("/usr/lib/firefox-esr/firefox-esr"),
                     QStringLiteral("/opt/firefox/firefox"), QStringLiteral("/usr/bin/firefox"),
                     QStringLiteral("/usr/bin/firefox-esr")},
                    "org.mozilla.firefox", "firefox"),
        installedAt(withLinux(def("Microsoft Edge", "com.microsoft.edgemac", "Microsoft", E::chromium,
                                  {QStringLiteral("/Applications/Microsoft Edge.app")},
                                  "Microsoft Edge", nullptr, nullptr, "com.microsoft.edgemac", nullptr),
                              "microsoft-edge", nullptr, {QStringLiteral("microsoft/msedge/msedge")}),
                    {QStringLiteral("/opt/microsoft/msedge/msedge"), QStringLiteral("/usr/bin/microsoft-edge-stable")},
                    "com.microsoft.Edge", ""),
        installedAt(withLinux(def("Brave Browser", "com.brave.Browser", "Brave Software", E::chromium,
                                  {QStringLiteral("/Applications/Brave Browser.app")},
                                  "BraveSoftware/Brave-Browser", nullptr, nullptr, "com.brave.Browser", nullptr),
                              "BraveSoftware/Brave-Browser", nullptr, {QStringLiteral("brave.com/brave/brave")}),
                    {QStringLiteral("/opt/brave.com/brave/brave"), QStringLiteral("/usr/bin/brave-browser")},
                    "com.brave.Browser", ""),
        installedAt(withLinux(def("Opera", "com.operasoftware.Opera", "Opera Software", E::chromium,
                                  {QStringLiteral("/Applications/Opera.app")},
                                  "com.operasoftware.Opera", nullptr, nullptr, "com.operasoftware.Opera", nullptr),
                              "opera", nullptr, {QStringLiteral("opera/opera")}),
                    {QStringLiteral("/usr/lib/x86_64-linux-gnu/opera/opera"),
                     QStringLiteral("/usr/lib/aarch64-linux-gnu/opera/opera"), QStringLiteral("/usr/bin/opera")},
                    "com.opera.Opera", ""),
        def("Opera GX", "com.operasoftware.OperaGX", "Opera Software", E::chromium,
            {QStringLiteral("/Applications/Opera GX.app")}, "com.operasoftware.OperaGX", nullptr, nullptr,
            "com.operasoftware.OperaGX", nullptr),
        installedAt(withLinux(def("Vivaldi", "com.vivaldi.Vivaldi", "Vivaldi Technologies", E::chromium,
                                  {QStringLiteral("/Applications/Vivaldi.app")},
                                  "Vivaldi", nullptr, nullptr, "com.vivaldi.Vivaldi", nullptr),
                              "vivaldi", nullptr, {QStringLiteral("vivaldi/vivaldi-bin")}),
                    {QStringLiteral("/opt/vivaldi/vivaldi-bin"), QStringLiteral("/usr/bin/vivaldi-stable")},
                    "com.vivaldi.Vivaldi", ""),
        def("Arc", "company.thebrowser.browser", "The Browser Company", E::chromium, {QStringLiteral("/Applications/Arc.app")},
            "Arc/User Data", nullptr, nullptr, "company.thebrowser.browser", nullptr),
        installedAt(withLinux(def("Zen Browser", "app.zen-browser.zen", "Zen Browser", E::gecko,
                                  {QStringLiteral("/Applications/Zen Browser.app")},
                                  nullptr, "zen", "app.zen-browser.zen", "app.zen-browser.zen", nullptr),
                              nullptr, ".zen", {QStringLiteral("zen/zen"), QStringLiteral("zen-browser-bin/zen-bin")}),
                    {QStringLiteral("/opt/zen-browser-bin/zen-bin")}, "app.zen_browser.zen", ""),
        installedAt(withLinux(def("LibreWolf", "io.gitlab.librewolf-community", "LibreWolf Community", E::gecko,
                                  {QStringLiteral("/Applications/LibreWolf.app")}, nullptr, "LibreWolf", nullptr,
                                  "io.gitlab.librewolf-community", nullptr),
                              nullptr, ".librewolf", {QStringLiteral("librewolf/librewolf")}),
                    {QStringLiteral("/usr/share/librewolf/librewolf"), QStringLiteral("/usr/lib/librewolf/librewolf"),
                     QStringLiteral("/usr/bin/librewolf")},
                    "io.gitlab.librewolf-community", ""),
        def("Orion", "com.kagi.kagimacOS", "Kagi", E::webkit, {QStringLiteral("/Applications/Orion.app")}, nullptr, nullptr,
            nullptr, "com.kagi.kagimacOS", "com.kagi.kagimacOS"),
        def("DuckDuckGo", "com.duckduckgo.macos.browser.release", "DuckDuckGo", E::webkit,
            {QStringLiteral("/Applications/DuckDuckGo.app")}, nullptr, nullptr, nullptr,
            "com.duckduckgo.macos.browser.release", "com.duckduckgo.macos.browser.release"),
    };
    return table;
}

const std::array<const char*, 9>& BrowserScanner::candidateKeys()
{
    // The position of a key is its category index in Candidates, from httpCache at 0 to
    // websiteData at 8. The indexes used with Candidates::add must follow this order, or paths
    // would be listed under the wrong key.
    static const std::array<const char*, 9> keys{"httpCache",    "codeCache",      "gpuCache", "cookies",    "localStorage",
                                                 "indexedDB",    "serviceWorkers", "sessions", "websiteData"};
    return keys;
}

// Only these two keys are held back while the browser runs. assembleCategories marks them and
// keeps them in the list.
bool BrowserScanner::isHeldWhileRunning(const QString& categoryKey)
{
    return categoryKey == QLatin1String("cookies") || categoryKey == QLatin1String("sessions");
}

BrowserScanner::Environment BrowserScanner::Environment::current()
{
    Environment env;
    env.home = AppPaths::homeDirectory();
    env.configHome = AppPaths::userConfigFolder(env.home);
    env.cacheHome = AppPaths::userCachesFolder(env.home);
    env.dataHome = AppPaths::userDataFolder(env.home);
    // Gives no default browser, so with this environment no entry is marked as the default.
    env.defaultBrowserBundleID = [] { return std::optional<QString>(); };
    env.isRunning = [](const BrowserEntry& entry) {
        const QStringList programs = RunningApplications::programPaths();
        // The first test is by place: the entry's app against the bundles of the running programs,
        // both paths standardized so that two spellings of one path still match.
        if (entry.appURL) {
            const QString app = standardizedPath(entry.appURL->toLocalFile());
            for (const QString& running : RunningApplications::bundlesOf(programs))
                if (standardizedPath(running) == app)
                    return true;
        }
        // The second test needs the program endings, which the entry doesn't carry, so its table
        // row is found again by bundle identifier. A flatpak also counts as running by its
        // application identifier, whatever its program path is.
        for (const BrowserDef& row : browserTable())
            if (row.bundleID == entry.bundleID)
                return std::any_of(programs.begin(), programs.end(),
                                   [&](const QString& program) { return isProgramOf(row, program); })
                       || (row.flatpakID && RunningApplications::flatpakApplications().contains(*row.flatpakID));
        return false;
    };
    return env;
}

bool BrowserScanner::isProgramOf(const BrowserDef& row, const QString& programPath)
{
    // A tail matches whole path components only: "opera/opera" is not "xopera/opera".
    return std::any_of(row.linuxPrograms.begin(), row.linuxPrograms.end(), [&](const QString& tail) {
        // The ending "opera/opera" matches "/usr/lib/opera/opera" because of the slash put before
        // it. The equality covers a path that is nothing but the ending.
        return programPath == tail || programPath.endsWith(QLatin1Char('/') + tail);
    });
}

// Lists the config, cache and home folders where this browser may keep its data: the user's own
// first, then those of its flatpak and its snap.
std::vector<BrowserScanner::HerePlaces> BrowserScanner::herePlaces(const BrowserDef& row) const
{
    std::vector<HerePlaces> places;
    // An empty config folder switches off the Linux places altogether, here and in programHere.
    if (m_env.configHome.isEmpty())
        return places;
    places.push_back({m_env.configHome, m_env.cacheHome, m_env.home});
    if (row.flatpakID) {
        // With home /home/a and the flatpak org.mozilla.firefox, the folders are
        // /home/a/.var/app/org.mozilla.firefox and its "config" and "cache". The snap's folders
        // below have a leading dot instead: ".config" and ".cache".
        const QString app = homePath(QStringLiteral(".var/app/") + *row.flatpakID);
        places.push_back({joinedPath(app, QStringLiteral("config")), joinedPath(app, QStringLiteral("cache")), app});
    }
    if (row.snapName) {
        const QString common = homePath(QStringLiteral("snap/") + *row.snapName + QStringLiteral("/common"));
        places.push_back({joinedPath(common, QStringLiteral(".config")), joinedPath(common, QStringLiteral(".cache")), common});
    }
    return places;
}

std::optional<QUrl> BrowserScanner::programHere(const BrowserDef& row) const
{
    if (m_env.configHome.isEmpty())
        return std::nullopt;
    // The order is the preference, as the first path that exists is returned: the row's own
    // programs, the snap, the system's flatpak, then the user's flatpak.
    QStringList paths;
    for (const QString& path : row.linuxAppPaths)
        paths << appPlace(path);
    if (row.snapName)
        paths << appPlace(QStringLiteral("/snap/bin/") + *row.snapName);
    if (row.flatpakID) {
        paths << appPlace(QStringLiteral("/var/lib/flatpak/exports/bin/") + *row.flatpakID);
        // Joined to the data folder directly, because that is the user's and doesn't move with the
        // environment's root as the system paths do.
        if (!m_env.dataHome.isEmpty())
            paths << joinedPath(m_env.dataHome, QStringLiteral("flatpak/exports/bin/") + *row.flatpakID);
    }
    for (const QString& path : paths)
        if (exists(path))
            return QUrl::fromLocalFile(path);
    return std::nullopt;
}

BrowserScanner::BrowserScanner(Environment environment) : m_env(std::move(environment)) {}

QString BrowserScanner::homePath(const QString& relative) const
{
    return joinedPath(m_env.home, relative);
}

// Puts a system path under the environment's root: with root /mnt/x, "/usr/bin/opera" becomes
// "/mnt/x/usr/bin/opera". An empty root or "/" leaves the path as it is.
QString BrowserScanner::appPlace(const QString& absolute) const
{
    if (m_env.root.isEmpty() || m_env.root == QLatin1String("/"))
        return absolute;
    return standardizedPath(m_env.root + absolute);
}

// Stays empty without a config folder, so no relative path arises by accident; exists answers
// false for an empty path.
QString BrowserScanner::configPlace(const QString& relative) const
{
    return m_env.configHome.isEmpty() ? QString() : joinedPath(m_env.configHome, relative);
}

QString BrowserScanner::cachePlace(const QString& relative) const
{
    return m_env.cacheHome.isEmpty() ? QString() : joinedPath(m_env.cacheHome, relative);
}

DirectoryAccess& BrowserScanner::access() const
{
    return m_env.access ? *m_env.access : DirectoryAccess::system();
}

bool BrowserScanner::running(const BrowserEntry& entry) const
{
    // Without a callback no browser counts as running, and then no category is held back.
    return m_env.isRunning && m_env.isRunning(entry);
}

// ---------------------------------------------------------------- discovery

BrowserScanner::ScanResult BrowserScanner::scan(std::stop_token stop) const
{
    ScanResult result;
    const std::optional<QString> defaultID = defaultBrowserBundleID();
    // The rows share nothing, so they are measured side by side; the list keeps table order.
    const auto& table = browserTable();
    // One slot for each row, made before the work starts. Each task writes only its own slot and
    // the vector never grows, so no lock is needed and the table order is kept.
    std::vector<std::optional<BrowserEntry>> found(table.size());
    BoundedFanOut::forEach(table.size(), [&](size_t i) { found[i] = scanBrowser(table[i], defaultID, stop); }, stop);
    // Must come before the slots are read. A stopped run can leave slots empty, and those would
    // pass for browsers that aren't there.
    throwIfCancelled(stop);
    bool anyPlace = false;
    for (std::optional<BrowserEntry>& entry : found) {
        if (!entry)
            continue;
        // Set before the entry is judged worth keeping. A browser with only an empty data folder
        // is therefore not listed, yet it keeps the source from being reported as not on this
        // system.
        anyPlace = true;
        // An empty profile folder alone lists nothing: a refused clean-up says why its items
        // stayed through its outcome, not through an empty entry.
        const bool keep = entry->isInstalled || entry->storageBreakdown.totalBytes() > 0 || entry->totalCacheSize >= 1;
        if (keep)
            result.entries.push_back(std::move(*entry));
    }
    if (!anyPlace)
        result.status = SourceStatus::notOnThisSystem(QStringLiteral("source.reason.noBrowserData"));
    return result;
}

std::optional<BrowserEntry> BrowserScanner::scanBrowser(const BrowserDef& row, const std::optional<QString>& defaultBundleID,
                                                        std::stop_token stop) const
{
    std::optional<QUrl> appURL;
    // The first Mac place that exists wins, and the Linux places are tried only when none does.
    for (const QString& path : row.appPaths) {
        const QString place = appPlace(path);
        if (exists(place)) {
            appURL = QUrl::fromLocalFile(place);
            break;
        }
    }
    if (!appURL)
        appURL = programHere(row);
    if (!hasAppOrData(appURL, row))
        return std::nullopt;
    const std::optional<QString> version = appURL ? appVersion(*appURL) : std::nullopt;
    // Compared without regard to case. With no known default, no entry is marked.
    const bool isDefault = defaultBundleID && defaultBundleID->toLower() == row.bundleID.toLower();
    switch (row.engine) {
    case Engine::chromium: return scanChromiumProfiles(row, appURL, version, isDefault, stop);
    case Engine::gecko: return scanGeckoProfiles(row, appURL, version, isDefault, stop);
    case Engine::webkit: return scanSafari(row, appURL, version, isDefault, stop);
    }
    return std::nullopt;
}

bool BrowserScanner::hasAppOrData(const std::optional<QUrl>& appURL, const BrowserDef& row) const
{
    if (appURL)
        return true;
    for (const HerePlaces& here : herePlaces(row)) {
        if (row.linuxChromiumDir && exists(joinedPath(here.config, *row.linuxChromiumDir)))
            return true;
        // For Gecko the folder alone isn't enough here; it must hold a profiles.ini.
        if (row.linuxGeckoDir && exists(joinedPath(here.home, *row.linuxGeckoDir + QStringLiteral("/profiles.ini"))))
            return true;
    }
    // From here on each test returns, so a row is judged by the first field it has. The cache
    // folder therefore counts for WebKit rows only; a cache left by a Chromium or Gecko browser is
    // no sign of it by itself.
    if (row.chromiumDir)
        return exists(homePath(QStringLiteral("Library/Application Support/") + *row.chromiumDir));
    if (row.geckoDir)
        return exists(homePath(QStringLiteral("Library/Application Support/") + *row.geckoDir + QStringLiteral("/Profiles")));
    if (row.cacheBundleID)
        return exists(homePath(QStringLiteral("Library/Caches/") + *row.cacheBundleID));
    return false;
}

std::optional<QString> BrowserScanner::appVersion(const QUrl& appURL)
{
    // An app bundle holds this file. For a Linux program such as /usr/bin/opera the joined path
    // doesn't exist, and the version stays empty.
    const auto read = PropertyListReader::readFile(joinedPath(appURL.toLocalFile(), QStringLiteral("Contents/Info.plist")));
    if (!read.ok() || !read.value->isDictionary())
        return std::nullopt;
    return read.value->string(QStringLiteral("CFBundleShortVersionString"));
}

std::optional<QString> BrowserScanner::defaultBrowserBundleID() const
{
    if (!m_env.defaultBrowserBundleID)
        return std::nullopt;
    return m_env.defaultBrowserBundleID();
}

BrowserEntry BrowserScanner::baseEntry(const BrowserDef& row, const std::optional<QUrl>& appURL,
                                       const std::optional<QString>& version, bool isDefault) const
{
    BrowserEntry e;
    e.name = row.name;
    e.bundleID = row.bundleID;
    e.isInstalled = appURL.has_value();
    e.appURL = appURL;
    // A version is kept only beside an app, so an entry made from leftover data never shows one.
    e.version = appURL ? version : std::nullopt;
    e.vendor = row.vendor;
    e.engineType = engineType(row.engine);
    e.isDefaultBrowser = isDefault;
    return e;
}

// ---------------------------------------------------------------- measures

bool BrowserScanner::exists(const QString& path)
{
    // stat follows links, so a link to a missing target counts as absent. So does a path that may
    // not be looked at, since any failure gives false.
    struct stat st;
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

void BrowserScanner::appendIfExists(const QString& path, std::vector<QUrl>& list)
{
    if (exists(path))
        list.push_back(QUrl::fromLocalFile(path));
}

qint64 BrowserScanner::directorySize(const QString& path, std::stop_token stop) const
{
    DirectoryMeasurement::Options options;
    options.access = &access();
    options.stop = std::move(stop);
    // Takes the logical bytes, which is also what fileSize reads, so folders and files can be
    // added up.
    return DirectoryMeasurement::measure(path, options).logicalBytes;
}

qint64 BrowserScanner::fileSize(const QString& path)
{
    struct stat st;
    // A folder gives 0 like a missing file, because its own st_size says nothing about its
    // contents.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || S_ISDIR(st.st_mode))
        return 0;
    return std::max<qint64>(st.st_size, 0);
}

std::vector<BrowserScanner::ListedEntry> BrowserScanner::listFolder(const QString& folder, bool skipHidden) const
{
    std::vector<ListedEntry> entries;
    FolderWalker::listFolder(access(), QFile::encodeName(folder), [&](const DirectoryEntry& e) {
        // Hidden means a name that begins with a dot.
        if (skipHidden && !e.name.empty() && e.name.front() == '.')
            return;
        entries.push_back({QFile::decodeName(QByteArray(e.name.data(), qsizetype(e.name.size()))),
                           e.hasValues && e.type == DirectoryEntry::Type::directory});
    });
    return entries;
}

// A name that wasn't found gives 0, so an absent folder and an empty one look the same to the
// caller. The same holds for file below.
qint64 BrowserScanner::ProfileMeasure::folder(const QString& name) const
{
    for (const auto& [n, bytes] : folders)
        if (n == name)
            return bytes;
    return 0;
}

qint64 BrowserScanner::ProfileMeasure::file(const QString& name) const
{
    for (const auto& [n, bytes] : files)
        if (n == name)
            return bytes;
    return 0;
}

// One walk serves both the parts a profile is split into and its total.
BrowserScanner::ProfileMeasure BrowserScanner::measureProfile(const QString& folder, std::stop_token stop) const
{
    ProfileMeasure m;
    const QByteArray encoded = QFile::encodeName(folder);
    // Subfolders are only noted during the listing and measured once it has ended, so no second
    // walk starts inside the callback.
    std::vector<QByteArray> subfolders;
    FolderWalker::listFolder(access(), encoded, [&](const DirectoryEntry& e) {
        // An entry without values has neither a type nor a size to go by, so it is missing from
        // the parts and from the total.
        if (!e.hasValues)
            return;
        const QByteArray name(e.name.data(), qsizetype(e.name.size()));
        if (e.type == DirectoryEntry::Type::directory) {
            subfolders.push_back(name);
        } else {
            const qint64 bytes = std::max<qint64>(e.fileSize, 0);
            m.files.emplace_back(QFile::decodeName(name), bytes);
            m.total = saturatingAdd(m.total, bytes);
        }
    });
    for (const QByteArray& name : subfolders) {
        // Asked before each subfolder. A stop leaves by an exception, so a half-measured profile
        // is not handed back as a complete one.
        throwIfCancelled(stop);
        DirectoryMeasurement::Options options;
        options.access = &access();
        options.stop = stop;
        const qint64 bytes = DirectoryMeasurement::measure(FolderWalker::childPath(encoded, name.toStdString()), options)
                                 .logicalBytes;
        m.folders.emplace_back(QFile::decodeName(name), bytes);
        // Each subfolder is measured with its whole tree and each direct file once, so nothing
        // counts twice: files of 10 and 20 bytes and a folder of 300 give 330.
        m.total = saturatingAdd(m.total, bytes);
    }
    return m;
}

// Path and size go into the same slot, and a category may take several paths: 100 and then 50
// bytes give two paths and 150. The index isn't checked, so it must be one of the positions in
// candidateKeys.
void BrowserScanner::Candidates::add(size_t index, const QString& path, qint64 bytes)
{
    paths[index].push_back(QUrl::fromLocalFile(path));
    sizes[index] = saturatingAdd(sizes[index], bytes);
}

void BrowserScanner::assembleCategories(const Candidates& candidates, BrowserEntry& entry, bool running)
{
    // Cleared first, so a second call for the same entry replaces the old categories and doesn't
    // add to the total.
    entry.cleanupCategories.clear();
    entry.cachePaths.clear();
    entry.totalCacheSize = 0;
    for (size_t i = 0; i < candidates.paths.size(); ++i) {
        // Goes by the paths and not by the size, so a place of 0 bytes still gets its category.
        if (candidates.paths[i].empty())
            continue;
        const QString key = QString::fromLatin1(candidateKeys()[i]);
        BrowserCleanupCategory c;
        // Still listed, so the screen can say why it is not offered now.
        c.heldWhileRunning = running && isHeldWhileRunning(key);
        c.key = key;
        c.localizationKey = QStringLiteral("browser.cleanup.") + key;
        c.paths = candidates.paths[i];
        // Records what each path is at the time of the scan. The identities are in the order of
        // the paths, so the two lists must be kept in step.
        for (const QUrl& url : c.paths)
            c.identities.push_back(ExpectedFile::capture(nativePathFromFileUrl(url)));
        c.estimatedSize = candidates.sizes[i];
        c.isSafe = isSafeCandidate(i);
        // Only safe categories count towards the entry's cache paths and total; the others are
        // just listed. Safe ones of 300 and 200 bytes beside another of 1000 give a total of 500.
        // Being held back while running makes no difference to this sum.
        if (c.isSafe) {
            entry.cachePaths.insert(entry.cachePaths.end(), c.paths.begin(), c.paths.end());
            entry.totalCacheSize = saturatingAdd(entry.totalCacheSize, c.estimatedSize);
        }
        entry.cleanupCategories.push_back(std::move(c));
    }
}

// Keeps the first extension with each identifier and drops later ones, so the order of the input
// decides which copy stays.
std::vector<BrowserExtension> BrowserScanner::mergeExtensions(std::vector<BrowserExtension> all)
{
    std::vector<BrowserExtension> merged;
    QSet<QString> seen;
    for (auto& e : all)
        if (!seen.contains(e.extensionID)) {
            // Noted before the move, since the identifier can't be relied on once the extension
            // has been moved from.
            seen.insert(e.extensionID);
            merged.push_back(std::move(e));
        }
    return merged;
}

// ---------------------------------------------------------------- WebKit

std::optional<BrowserEntry> BrowserScanner::scanSafari(const BrowserDef& row, const std::optional<QUrl>& appURL,
                                                       const std::optional<QString>& version, bool isDefault,
                                                       std::stop_token stop) const
{
    Candidates candidates;
    BrowserStorageBreakdown breakdown;
    bool found = false;
    if (row.cacheBundleID) {
        const QString base = homePath(QStringLiteral("Library/Caches/") + *row.cacheBundleID);
        // The inner folder is tried before the one that contains it, and the loop ends at the
        // first with any bytes, so the same files aren't counted twice. If fsCachedData is missing
        // or measures 0, the whole cache folder is taken.
        for (const QString& place : {base + QStringLiteral("/fsCachedData"), base}) {
            if (!exists(place))
                continue;
            const qint64 bytes = directorySize(place, stop);
            if (bytes >= 1) {
                candidates.add(httpCache, place, bytes);
                breakdown.httpCache = bytes;
                found = true;
                break;
            }
        }
    }
    if (row.webkitDataBundleID) {
        const QString place = homePath(QStringLiteral("Library/WebKit/") + *row.webkitDataBundleID + QStringLiteral("/WebsiteData"));
        // Being there is enough for this folder, even at 0 bytes, while the cache above needs at
        // least one byte.
        if (exists(place)) {
            breakdown.websiteData = directorySize(place, stop);
            candidates.add(websiteData, place, breakdown.websiteData);
            found = true;
        }
    }
    const bool isSafari = row.bundleID == QLatin1String("com.apple.Safari");
    // History and cookies go into the breakdown only. They are not made candidates, so no clean-up
    // category offers them, and they don't set found.
    if (isSafari) {
        const QString history = homePath(QStringLiteral("Library/Safari/History.db"));
        if (exists(history))
            breakdown.other = fileSize(history);
        const QString cookieFolder = homePath(QStringLiteral("Library/Containers/com.apple.Safari/Data/Library/Cookies"));
        if (exists(cookieFolder))
            breakdown.cookies = directorySize(cookieFolder, stop);
    }
    // A row can pass hasAppOrData because its cache folder exists and still end here: without an
    // app, a cache of 0 bytes and no website data give no entry.
    if (!found && !appURL)
        return std::nullopt;

    BrowserEntry entry = baseEntry(row, appURL, version, isDefault);
    // The profiles folder is Safari's own; the other WebKit browsers keep theirs elsewhere.
    if (isSafari) {
        const QString profiles = homePath(QStringLiteral("Library/Safari/Profiles"));
        // Each visible folder is one profile, and its folder name also serves as the name shown.
        // The sizes stay with the profiles and aren't added to the breakdown.
        for (const ListedEntry& e : listFolder(profiles, true)) {
            if (!e.isDirectory)
                continue;
            BrowserProfile p;
            p.directoryName = e.name;
            p.displayName = e.name;
            const QString dir = joinedPath(profiles, e.name);
            p.profileDir = QUrl::fromLocalFile(dir);
            p.totalSize = directorySize(dir, stop);
            entry.profiles.push_back(std::move(p));
        }
    }
    entry.storageBreakdown = breakdown;
    // Comes after baseEntry, because the running test needs the bundle identifier and app address
    // that baseEntry filled in.
    assembleCategories(candidates, entry, running(entry));
    return entry;
}

} // namespace drovenkel

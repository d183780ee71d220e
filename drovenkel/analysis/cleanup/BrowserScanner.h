#pragma once

#include "core/BrowserEntry.h"
#include "platform/SourceStatus.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <array>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <stop_token>
#include <vector>

namespace drovenkel {

class DirectoryAccess;

// Finds the web browsers of a fixed table in the user's home folder and the fixed application
// places, and measures per browser its profiles, extensions, stored data and the groups of
// paths that can be cleaned. Reads the file system only; removal goes through the clean-up
// engine with the category paths reported here. A new scanner for every use.
class BrowserScanner {
public:
    enum class Engine { webkit, chromium, gecko };

    // One row of the browser table.
    struct BrowserDef {
        QString name;
        QString bundleID;
        QString vendor;
        Engine engine = Engine::webkit;
        QStringList appPaths; // absolute, tried in order
        std::optional<QString> chromiumDir; // below "Library/Application Support/"
        std::optional<QString> geckoDir;    // below "Library/Application Support/", holds "Profiles"
        std::optional<QString> geckoCacheBundleID; // below "Library/Caches/", per-profile caches
        std::optional<QString> cacheBundleID;      // below "Library/Caches/"
        std::optional<QString> webkitDataBundleID; // below "Library/WebKit/"
        // The same browser's places here: its profiles folder below the user's configuration
        // folder with the profiles' caches below the caches folder (Chromium), or its folder
        // below home that holds "profiles.ini" (Gecko, caches below the caches folder without
        // the leading dot).
        std::optional<QString> linuxChromiumDir;
        std::optional<QString> linuxGeckoDir;
        // Ends of the program paths its processes run from ("google/chrome/chrome").
        QStringList linuxPrograms;
        // Where its program is installed here, tried after `appPaths`: package files and
        // launchers (absolute), then the exports of its snap and flatpak.
        QStringList linuxAppPaths;
        // Its flatpak, which keeps the same folders below "~/.var/app/<id>" (configuration in
        // "config", caches in "cache"), and its snap where the snap's places are known.
        std::optional<QString> flatpakID;
        std::optional<QString> snapName;
    };

    struct Environment {
        QString root; // prefixed to the table's absolute application paths; empty: "/"
        QString home; // the user's home folder
        // The user's configuration and caches folders; empty: this platform's places are not looked at.
        QString configHome;
        QString cacheHome;
        // The user's data folder, which holds the flatpaks installed for the user alone.
        QString dataHome;
        // The bundle identifier of the default web browser. This platform has no such
        // identifier, so the current environment's provider says none.
        std::function<std::optional<QString>()> defaultBrowserBundleID;
        // Whether the browser of an entry is running now; none: never. The rows are measured
        // side by side, so it may be called from several threads at once.
        std::function<bool(const BrowserEntry&)> isRunning;
        DirectoryAccess* access = nullptr; // the system's when null

        static Environment current();
    };

    struct ScanResult {
        std::vector<BrowserEntry> entries; // table order
        // `notOnThisSystem` when no application and no data folder of the table exists: the
        // empty list then means nothing.
        SourceStatus status;
    };

    // Sizes of the nine clean-up candidates and their paths, filled by the engine scans.
    struct Candidates {
        std::array<std::vector<QUrl>, 9> paths;
        std::array<qint64, 9> sizes{};
        void add(size_t index, const QString& path, qint64 bytes);
    };

    // Indices of the candidates, in table order.
    enum Candidate : size_t {
        httpCache, codeCache, gpuCache, cookies, localStorage, indexedDB, serviceWorkers, sessions, websiteData
    };

    explicit BrowserScanner(Environment environment = Environment::current());

    static const std::vector<BrowserDef>& browserTable();
    static const std::array<const char*, 9>& candidateKeys();
    static bool isSafeCandidate(size_t index) { return index <= gpuCache; }

    // Lists a browser that is installed or holds at least one byte of data or cache.
    ScanResult scan(std::stop_token stop = {}) const;
    std::optional<BrowserEntry> scanBrowser(const BrowserDef& def, const std::optional<QString>& defaultBundleID,
                                            std::stop_token stop = {}) const;
    bool hasAppOrData(const std::optional<QUrl>& appURL, const BrowserDef& def) const;
    static std::optional<QString> appVersion(const QUrl& appURL);
    std::optional<QString> defaultBrowserBundleID() const;

    // Engine scans; all take the row, the application, its version and the default flag.
    std::optional<BrowserEntry> scanChromiumProfiles(const BrowserDef& def, const std::optional<QUrl>& appURL,
                                                     const std::optional<QString>& version, bool isDefault,
                                                     std::stop_token stop = {}) const;
    std::optional<BrowserEntry> scanGeckoProfiles(const BrowserDef& def, const std::optional<QUrl>& appURL,
                                                  const std::optional<QString>& version, bool isDefault,
                                                  std::stop_token stop = {}) const;
    std::optional<BrowserEntry> geckoProfileBreakdown(const BrowserDef& def, const std::optional<QUrl>& appURL,
                                                      const std::optional<QString>& version, bool isDefault,
                                                      std::stop_token stop = {}) const;
    std::optional<BrowserEntry> scanSafari(const BrowserDef& def, const std::optional<QUrl>& appURL,
                                           const std::optional<QString>& version, bool isDefault,
                                           std::stop_token stop = {}) const;

    // Chromium pieces.
    static bool isChromiumProfileDirectory(const QString& path);
    static bool isChromiumProfileName(const QString& name);
    static std::optional<QString> chromiumProfileName(const QString& profileDir);
    std::vector<BrowserExtension> chromiumExtensions(const QString& profileDir) const;

    // Gecko pieces.
    std::vector<BrowserExtension> geckoExtensions(const QString& profileDir) const;
    std::optional<BrowserExtension> parseGeckoAddon(const nlohmann::json& addon, const QString& profileDir) const;
    static std::optional<QString> geckoProfileName(const QString& profileDir);
    // The display name in the text of a "prefs.js": the first quoted string after the quoted
    // key "profile.name" on the first line that has one, unescaped; none for an empty name.
    static std::optional<QString> geckoProfileNameFromPrefs(const QByteArray& text);
    // Where a Gecko browser keeps its per-profile caches, below the home folder.
    static QString geckoProfileCachesFolder(const BrowserDef& def);
    // The profiles a "profiles.ini" names, in file order; relative paths that leave the
    // folder are passed over.
    struct IniProfile {
        QString name;
        QString path;
        bool isRelative = true;
    };
    static std::vector<IniProfile> geckoProfilesFromIni(const QByteArray& text);
    // Whether a running program (its path) is one of the row's processes.
    static bool isProgramOf(const BrowserDef& def, const QString& programPath);
    // The folders a row's data may sit in here, in order: the user's own, then its flatpak's
    // and its snap's. Empty when this platform's places are not looked at.
    struct HerePlaces {
        QString config; // holds the Chromium data folder
        QString cache;  // holds the caches of the profiles
        QString home;   // holds the Gecko folder with "profiles.ini"
    };
    std::vector<HerePlaces> herePlaces(const BrowserDef& def) const;
    // The row's program here: the first of its program paths that exists.
    std::optional<QUrl> programHere(const BrowserDef& def) const;

    // Logical bytes of the files below a folder (links not followed, a hard-linked file once);
    // 0 for anything that is no folder or does not exist.
    qint64 directorySize(const QString& path, std::stop_token stop = {}) const;
    // The logical size of one file; 0 when it cannot be read.
    static qint64 fileSize(const QString& path);
    static bool exists(const QString& path);
    static void appendIfExists(const QString& path, std::vector<QUrl>& list);

    // Turns the candidates into the entry's categories, cache paths and cache total. A
    // running browser's cookie and session categories are left out: removing them under the
    // browser's hands loses what it writes back.
    static void assembleCategories(const Candidates& candidates, BrowserEntry& entry, bool running);
    // Keeps the first extension of every identifier, in order.
    static std::vector<BrowserExtension> mergeExtensions(std::vector<BrowserExtension> all);
    // The categories of a running browser that must not be removed now.
    static bool isHeldWhileRunning(const QString& categoryKey);

private:
    struct ListedEntry {
        QString name;
        bool isDirectory = false;
    };
    // What one walk over a profile folder found: the total and the size of each entry
    // directly inside it (folders by their contents, files by their length).
    struct ProfileMeasure {
        qint64 total = 0;
        std::vector<std::pair<QString, qint64>> folders;
        std::vector<std::pair<QString, qint64>> files;
        qint64 folder(const QString& name) const;
        qint64 file(const QString& name) const;
    };
    // The entries of a folder in listing order, symbolic links left out; empty when it
    // cannot be listed.
    std::vector<ListedEntry> listFolder(const QString& folder, bool skipHidden) const;
    QString homePath(const QString& relative) const;
    QString appPlace(const QString& absolute) const;
    // A place below the user's configuration or caches folder; empty when that folder is not set.
    QString configPlace(const QString& relative) const;
    QString cachePlace(const QString& relative) const;
    DirectoryAccess& access() const;
    // Measures the folders directly inside `folder` and its own files in one walk.
    ProfileMeasure measureProfile(const QString& folder, std::stop_token stop) const;
    BrowserEntry baseEntry(const BrowserDef& def, const std::optional<QUrl>& appURL,
                           const std::optional<QString>& version, bool isDefault) const;
    bool running(const BrowserEntry& entry) const;

    Environment m_env;
};

} // namespace drovenkel

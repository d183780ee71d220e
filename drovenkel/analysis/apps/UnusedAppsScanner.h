#pragma once

#include "analysis/apps/AppDataLocation.h"
#include "core/AppUsageInfo.h"
#include "platform/DirectoryAccess.h"
#include "platform/SourceStatus.h"

#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

namespace drovenkel {

// The installed applications of the two application folders, with their identities, size,
// last use, origin and update source, and their data in the user's library. Reads only.
//
// Every place it reads is injectable. Where none of the application folders exists, the
// result says so (`notOnThisSystem`) instead of listing no applications.
class UnusedAppsScanner {
public:
    struct ScanResult {
        std::vector<AppUsageInfo> apps; // applications unused for longest first
        bool hadAccessErrors = false;   // an existing folder could not be listed
        SourceStatus status;
    };

    struct Footprint {
        std::vector<AppDataLocation> locations; // largest first, equal sizes by path
        SourceStatus status;                    // `notOnThisSystem` without a library folder
    };

    struct Environment {
        // Default: "/Applications", then "Applications" in the home folder.
        std::optional<std::vector<QString>> searchPaths;
        QString homeDirectory; // default: the user's home folder
        DirectoryAccess* access = nullptr;
        // The desktop's index of when a bundle was last used; there is none on this system.
        std::function<std::optional<Date>(const QString& bundlePath)> indexedLastUse;
    };

    static constexpr const char* kComponent = "UnusedAppsScanner";
    static constexpr std::array<const char*, 5> homebrewPathMarkers{
        "/homebrew/", "/opt/homebrew/", "/usr/local/Cellar/", "/usr/local/Caskroom/", "Homebrew/Cask"};
    static constexpr std::array<const char*, 11> libraryFootprintFolders{
        "Library/Application Support", "Library/Caches",    "Library/Containers", "Library/Group Containers",
        "Library/Preferences",         "Library/Saved Application State", "Library/Logs", "Library/WebKit",
        "Library/HTTPStorages",        "Library/Cookies",   "Library/Autosave Information"};

    UnusedAppsScanner();
    explicit UnusedAppsScanner(Environment environment);

    const std::vector<QString>& searchPaths() const { return m_searchPaths; }

    // Lists and analyses every bundle; bundles are analysed side by side on the shared
    // bounded pool. Throws CancellationError once `stop` is requested.
    ScanResult scanApps(std::stop_token stop = {}) const;
    std::vector<AppUsageInfo> scan(std::stop_token stop = {}) const { return scanApps(std::move(stop)).apps; }

    // The application's entries in the eleven library folders below `homeDirectory`.
    Footprint appDataFootprint(const AppUsageInfo& app, const QString& homeDirectory,
                               std::stop_token stop = {}) const;

    // One bundle; never fails (every value has a fallback).
    AppUsageInfo analyzeApp(const QString& bundlePath) const;

    // Undated first by code-point name, then the oldest last use first.
    static bool compareByLastUse(const AppUsageInfo& a, const AppUsageInfo& b);
    static std::optional<AppDataAssociationQuality> matchAppDataName(const QString& entryName,
                                                                     const std::optional<QString>& bundleID,
                                                                     const QString& appName);
    // Whether a name matched as a leading part of the identifier ("com.example").
    static bool isVendorPrefix(const QString& entryName, const std::optional<QString>& bundleID);
    std::vector<AppDataLocation> searchLibraryFolder(const QString& relativeFolder, const AppUsageInfo& app,
                                                     const QString& homeDirectory) const;
    // One location per id: the surer association wins, then the larger size.
    static std::vector<AppDataLocation> mergeFootprintDuplicates(const std::vector<AppDataLocation>& locations);
    static AppInstallationChannel detectInstallationChannel(const QString& bundlePath);

private:
    DirectoryAccess& access() const;
    std::pair<std::optional<Date>, AppUsageInfo::DateSource> resolveLastUse(const QString& bundlePath) const;

    std::vector<QString> m_searchPaths;
    Environment m_environment;
};

} // namespace drovenkel

#pragma once

#include "core/HomebrewFootprintItem.h"
#include "core/HomebrewPackage.h"
#include "platform/SourceStatus.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <stop_token>
#include <vector>

namespace drovenkel {

class DirectoryAccess;

// Inventories the packages of the Homebrew package manager from its folders ("Cellar" for
// formulae, "Caskroom" for casks), finds what a cask's application left in the user's library,
// and tells whether MacPorts or Nix is present. Only reads the file system; never runs a
// package manager.
class HomebrewScanner {
public:
    struct Environment {
        QString root; // prefixed to the absolute places ("/opt/homebrew", "/nix/store", …); empty: "/"
        QString home; // the user's home folder
        DirectoryAccess* access = nullptr; // the system's when null

        static Environment current();
    };

    struct ScanResult {
        std::vector<HomebrewPackage> packages; // largest first
        // `notOnThisSystem` when no Homebrew prefix exists: an empty list then means nothing.
        SourceStatus status;
    };

    explicit HomebrewScanner(Environment environment = Environment::current());

    ScanResult scan(std::stop_token stop = {}) const;
    // The packages of a "Cellar" or "Caskroom" folder, in the folder's listing order.
    std::vector<HomebrewPackage> readPackages(const QString& folder, HomebrewPackageType type,
                                              std::stop_token stop = {}) const;
    std::optional<HomebrewPackage> readPackage(const QString& folder, HomebrewPackageType type) const;

    // What a cask's application left in the library of `home` (empty for formulae).
    std::vector<HomebrewFootprintItem> footprint(const HomebrewPackage& package, const QString& home) const;
    // Only entries matched by a bundle identifier are offered for removal ready-checked; a
    // match by name alone may be another program's data.
    static bool isPreselected(const HomebrewFootprintItem& item) { return item.trustLevel == TrustLevel::verified; }

    // The first of "/opt/homebrew", "/usr/local", "/home/linuxbrew/.linuxbrew" (as real paths
    // under the environment's root) and ".linuxbrew" in the home folder that holds "bin/brew",
    // else none.
    std::optional<QString> homebrewPrefix() const;
    bool isMacPortsInstalled() const;
    bool isNixInstalled() const;
    // Available, or `notOnThisSystem` naming the package manager.
    SourceStatus macPortsStatus() const;
    SourceStatus nixStatus() const;

    // Logical bytes of the regular files below `path`, hidden files and folders left out,
    // links never followed; 0 for a plain file or a folder that cannot be listed.
    qint64 regularFileBytes(const QString& path) const;
    // The bundle identifiers of the applications in a cask's folder, ascending, each once.
    QStringList caskBundleIdentifiers(const QString& caskFolder) const;

    static std::optional<TrustLevel> footprintTrust(const QString& entryName, const QString& packageName,
                                                    const QStringList& bundleIdentifiers);
    static QString alphanumericsOnly(const QString& text);
    static bool isValidPackageName(const QString& name);
    static bool containsDisallowedCharacters(const QString& name);

private:
    QString place(const char* absolute) const;
    DirectoryAccess& access() const;

    Environment m_env;
};

} // namespace drovenkel

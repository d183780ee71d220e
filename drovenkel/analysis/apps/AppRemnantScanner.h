#pragma once

#include "core/AppRemnant.h"
#include "platform/DirectoryAccess.h"

#include <QSet>
#include <QString>
#include <array>
#include <stop_token>
#include <vector>

namespace drovenkel {

// Data that removed applications left in the user's library: entries named after a
// reverse-DNS identifier that belongs to no installed or running application. Reads only;
// users send what it finds to the Trash, so every doubt keeps an entry out.
class AppRemnantScanner {
public:
    static constexpr const char* kComponent = "AppRemnantScanner";
    static constexpr std::array<const char*, 12> libraryFolders{
        "Library/Application Support", "Library/Caches",          "Library/Preferences",
        "Library/Containers",          "Library/Group Containers", "Library/Saved Application State",
        "Library/Application Scripts", "Library/Logs",            "Library/WebKit",
        "Library/HTTPStorages",        "Library/Cookies",         "Library/Autosave Information"};
    static constexpr std::array<const char*, 9> identifierFirstComponents{"com", "org", "net", "io", "app",
                                                                          "dev", "co",  "de",  "eu"};

    explicit AppRemnantScanner(DirectoryAccess* access = nullptr) : m_access(access) {}

    // Remnants in the library below `homeDirectory`, largest first. Throws CancellationError
    // once `stop` is requested (no partial list).
    std::vector<AppRemnant> scan(const QSet<QString>& installedBundleIDs, const QString& homeDirectory,
                                 std::stop_token stop = {}) const;

    // Whether an entry name may be a remnant. Identifiers compare without regard to case;
    // `installedLowerCase` holds the installed identifiers lower-cased. A name is kept out
    // when it is installed, when it is Apple's, when it shares its vendor (first two
    // components) with an installed identifier, and when an installed identifier extends it
    // ("com.example" while "com.example.app" is installed).
    static bool isCandidateName(const QString& name, const QSet<QString>& installedLowerCase);
    // The identifier an entry name stands for: a property-list file ("com.example.tool.plist")
    // belongs to "com.example.tool"; any other name is the identifier itself.
    static QString bundleIDOf(const QString& name);
    // "com.example.MyTool" gives "My Tool".
    static QString displayName(const QString& name);

private:
    std::vector<FSNodePtr> sizedCandidates(const QString& homeDirectory, const QSet<QString>& installedLowerCase,
                                           const std::stop_token& stop) const;
    DirectoryAccess* m_access;
};

} // namespace drovenkel

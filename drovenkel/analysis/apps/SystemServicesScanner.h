#pragma once

#include "core/AppUsageInfo.h"
#include "core/SystemServicesResult.h"
#include "platform/AppBundle.h"
#include "platform/PropertyListValue.h"

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace drovenkel {

// What starts in the background: launch agents and daemons from their job property lists,
// login items (legacy preferences and helper applications inside installed bundles) and
// installed system extensions. Reads only; asks no service manager.
class SystemServicesScanner {
public:
    struct Roots {
        QString homeDirectory;                           // default: the user's home folder
        QString systemLibrary = QStringLiteral("/Library"); // holds the system launch and extension folders
    };

    SystemServicesScanner();
    explicit SystemServicesScanner(Roots roots);

    // The user's and the system's launch agents, then the system's daemons.
    std::vector<LaunchItem> launchItems() const;
    // The agents inside the installed bundles, in application order.
    std::vector<LaunchItem> bundledLaunchAgents(const std::vector<AppUsageInfo>& apps) const;
    // The "*.plist" files of each folder, by file name, in folder order; a folder that cannot
    // be listed gives nothing.
    std::vector<LaunchItem> readLaunchFolders(const std::vector<std::pair<QString, LaunchItem::Scope>>& folders) const;
    // Absent when the file cannot be read or is no dictionary.
    static std::optional<LaunchItem> parseLaunchItem(const QString& file, LaunchItem::Scope scope);

    std::vector<LoginItem> legacyLoginItems() const;
    static std::optional<LoginItem> legacyLoginItem(const PropertyListValue& entry);
    std::vector<LoginItem> bundledHelperLoginItems(const std::vector<AppUsageInfo>& apps) const;
    // Both sources, each id once (the first wins).
    std::vector<LoginItem> loginItems(const std::vector<AppUsageInfo>& apps) const;

    static SystemExtensionItem::Category extensionCategory(const AppBundle& bundle);
    // By name, digits compared as numbers; equal names by id.
    std::vector<SystemExtensionItem> systemExtensions() const;

    // Launch items, login items and (in the direct build) system extensions. Where neither
    // the user's nor the system's library exists the status says so.
    SystemServicesResult collect(const std::vector<AppUsageInfo>& apps, bool isDirectBuild) const;

private:
    QString m_home;
    QString m_systemLibrary;
};

} // namespace drovenkel

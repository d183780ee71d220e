#pragma once

#include "core/HomebrewPackageType.h"
#include "core/JsonFwd.h"
#include "core/RawEnum.h"
#include "platform/Date.h"

#include <QString>
#include <QUrl>
#include <optional>
#include <vector>

namespace drovenkel {

// One formula or cask installed through the package manager.
struct HomebrewPackage {
    QString name;
    QString version;
    HomebrewPackageType type = HomebrewPackageType::formula;
    QUrl cellarURL;
    qint64 sizeBytes = 0;
    std::vector<QString> dependencies;
    std::optional<Date> installedAt;
    std::vector<QString> bundleIdentifiers;

    // "name/type": a formula and a cask of the same name differ.
    QString id() const;
    // The command line that removes the package, with the name quoted for a POSIX shell.
    // Shown and copied only; never run by the system.
    QString uninstallCommand() const;
};

void to_json(Json& j, const HomebrewPackage& p);
void from_json(const Json& j, HomebrewPackage& p);

} // namespace drovenkel

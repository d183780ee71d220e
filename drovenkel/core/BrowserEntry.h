#pragma once

#include "core/BrowserCleanupCategory.h"
#include "core/BrowserExtension.h"
#include "core/BrowserProfile.h"
#include "core/BrowserStorageBreakdown.h"
#include "core/JsonFwd.h"
#include "core/RawEnum.h"

#include <QString>
#include <QUrl>
#include <optional>
#include <vector>

namespace drovenkel {

// One known web browser, installed or not, identified by its bundle identifier.
// Reading is lenient: keys added after the first format fall back to defaults when absent.
struct BrowserEntry {
    enum class EngineType { webkit, chromium, gecko, unknown };

    QString name;
    QString bundleID;
    std::vector<QUrl> cachePaths;
    qint64 totalCacheSize = 0;
    bool isInstalled = false;
    std::optional<QUrl> appURL;
    std::optional<QString> version;
    QString vendor;
    EngineType engineType = EngineType::unknown;
    std::vector<BrowserProfile> profiles;
    std::vector<BrowserExtension> extensions;
    BrowserStorageBreakdown storageBreakdown;
    std::vector<BrowserCleanupCategory> cleanupCategories;
    bool isDefaultBrowser = false;

    const QString& id() const { return bundleID; }
};

template <> struct EnumTable<BrowserEntry::EngineType> {
    static constexpr std::array<EnumCase<BrowserEntry::EngineType>, 4> cases{{
        {BrowserEntry::EngineType::webkit, "webkit"},
        {BrowserEntry::EngineType::chromium, "chromium"},
        {BrowserEntry::EngineType::gecko, "gecko"},
        {BrowserEntry::EngineType::unknown, "unknown"}}};
};

// The engine's name as shown (not localised); an em dash for an unknown engine.
QString displayName(BrowserEntry::EngineType engine);

void to_json(Json& j, const BrowserEntry& e);
void from_json(const Json& j, BrowserEntry& e);

} // namespace drovenkel

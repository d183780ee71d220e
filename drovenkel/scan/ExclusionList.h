#pragma once

#include "core/AppUsageInfo.h"
#include "core/AppInstallationID.h"
#include "core/JsonFwd.h"
#include "core/RawEnum.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace drovenkel {

class SettingsStore;

// What the user placed out of the program's reach: folders that are never scanned and never
// removed, and applications left out of update checks. Thread-safe: every operation holds
// the list's lock, including the write to the preferences.
class ExclusionList {
public:
    // One update exclusion as the screens see it.
    struct UpdateExclusion {
        std::optional<AppInstallationID> installationID;
        std::optional<QString> bundleID;
        QString appName;

        QString id() const { return installationID ? installationID->rawValue : bundleID ? *bundleID : appName; }
        bool operator==(const UpdateExclusion&) const = default;
    };

    // The stored form of one keyed update exclusion.
    struct PersistedUpdateExclusion {
        QString installationID;
        std::optional<QString> bundleID;
        QString appName;
        bool operator==(const PersistedUpdateExclusion&) const = default;
    };

    const QString pathKey = QStringLiteral("drovenkel.exclusionList");
    const QString updateKey = QStringLiteral("drovenkel.updateExclusionList");
    const QString updateV2Key = QStringLiteral("drovenkel.updateExclusionList.v2");

    // Loads the three lists from `store`; values of the wrong type load as empty lists.
    explicit ExclusionList(SettingsStore& store);
    ExclusionList(const ExclusionList&) = delete;
    ExclusionList& operator=(const ExclusionList&) = delete;

    // The instance over the application's preferences.
    static ExclusionList& shared();

    // ---- folders
    QStringList excludedPaths() const; // sorted by code point
    bool isExcluded(const QUrl& url) const;
    // Whether `path`, already normalised, or one of the folders above it is excluded.
    bool isExcludedOrInsideNormalizedPath(const QString& path) const;
    // Whether an excluded folder lies inside the folder `path` (normalised), as written or as it
    // resolves now: removing that folder would take it along.
    bool holdsExcludedPath(const QString& path) const;
    // Exact test of a path that is already normalised (the walk's paths are).
    bool isExcludedNormalizedPath(const QString& path) const;
    bool hasExcludedPaths() const;
    // False when the list could not be written to the preferences (it holds the path anyway).
    bool add(const QUrl& url);
    void remove(const QUrl& url);
    void removePath(const QString& path); // the stored text, unchanged

    // ---- update exclusions
    std::vector<UpdateExclusion> updateExclusions() const;
    bool isUpdateExcluded(const AppUsageInfo& app) const;
    bool isLegacyUpdateExcluded(const QString& bundleID) const;
    // These two return whether the change was saved; unsaved, it holds for this run only.
    bool excludeFromUpdates(const AppUsageInfo& app);
    bool removeUpdateExclusion(const QString& installationID); // the raw value
    void addLegacyUpdateExclusion(const QString& bundleID, const QString& appName);
    void removeLegacyUpdateExclusion(const QString& bundleID);
    void migrateLegacyUpdateExclusions(const std::vector<AppUsageInfo>& apps);

private:
    bool isUpdateExcludedLocked(const AppUsageInfo& app) const;
    bool saveExcludedPaths();
    bool saveLegacyUpdateExclusions();
    bool saveUpdateExclusions();

    SettingsStore& m_defaults;
    mutable std::mutex m_lock;
    QSet<QString> m_excluded;
    QMap<QString, QString> m_legacyUpdateExcluded;
    std::map<QString, PersistedUpdateExclusion> m_updateExcluded;
};

void to_json(Json& j, const ExclusionList::PersistedUpdateExclusion& e);
void from_json(const Json& j, ExclusionList::PersistedUpdateExclusion& e);

} // namespace drovenkel

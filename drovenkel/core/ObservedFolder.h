#pragma once

#include "core/JsonFwd.h"
#include "core/RawEnum.h"
#include "core/VolumeIdentity.h"
#include "platform/Date.h"

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <optional>
#include <vector>

namespace drovenkel {

class SettingsStore;

// How often an observed folder is due for a scan.
enum class FolderScanInterval { manual, daily, weekly, biweekly };
// The outcome of the last attempt to reach an observed folder.
enum class FolderAccessState { valid, stale, unmounted, denied, unknown };

template <> struct EnumTable<FolderScanInterval> {
    static constexpr std::array<EnumCase<FolderScanInterval>, 4> cases{{
        {FolderScanInterval::manual, "manual"},
        {FolderScanInterval::daily, "daily"},
        {FolderScanInterval::weekly, "weekly"},
        {FolderScanInterval::biweekly, "biweekly"}}};
};
template <> struct EnumTable<FolderAccessState> {
    static constexpr std::array<EnumCase<FolderAccessState>, 5> cases{{
        {FolderAccessState::valid, "valid"},
        {FolderAccessState::stale, "stale"},
        {FolderAccessState::unmounted, "unmounted"},
        {FolderAccessState::denied, "denied"},
        {FolderAccessState::unknown, "unknown"}}};
};

// Seconds of an interval; none for `manual`, which is never due by itself.
std::optional<double> timeInterval(FolderScanInterval interval);
inline QString localizationKey(FolderScanInterval i) { return QStringLiteral("folder.interval.") + rawValue(i); }
inline QString localizationKey(FolderAccessState s) { return QStringLiteral("folder.access.") + rawValue(s); }
constexpr bool isAccessible(FolderAccessState s) { return s == FolderAccessState::valid; }
// The user has to choose the folder again.
constexpr bool needsReauthorization(FolderAccessState s)
{
    return s == FolderAccessState::stale || s == FolderAccessState::denied;
}

// A folder the user keeps an eye on: how to reach it again, how often to scan it, when it
// was last scanned and whether it can still be reached.
struct ObservedFolder {
    QUuid id;
    std::optional<QByteArray> bookmarkData;
    std::optional<QString> lastKnownPath;
    std::optional<VolumeIdentity> volumeIdentity;
    QString displayName;
    FolderScanInterval scanInterval = FolderScanInterval::manual;
    std::optional<Date> lastScanDate;
    FolderAccessState accessState = FolderAccessState::unknown;

    // Due when at least one interval has passed since the last scan (never scanned counts
    // from the distant past); `manual` is never due. The access state is not consulted.
    bool isDue(Date now = Date::now()) const;
    // The volume's key when known, else the fingerprint of the last known path, else "unknown".
    QString scopeID() const;

    bool operator==(const ObservedFolder&) const = default;
};

// The earliest time stamp the platform represents (1 January of year 1).
inline constexpr Date kDistantPast = Date(-63114076800.0);

void to_json(Json& j, const ObservedFolder& f);
void from_json(const Json& j, ObservedFolder& f);

inline constexpr const char* kObservedFoldersKey = "drovenkel.observedFolders";

// The stored list; empty when none is stored or any entry cannot be read.
std::vector<ObservedFolder> loadObservedFolders(const SettingsStore& store);
// Writes the whole list as one compact JSON array; an unreadable stored value is set aside first.
void storeObservedFolders(SettingsStore& store, const std::vector<ObservedFolder>& folders);

} // namespace drovenkel

#pragma once

#include "analysis/backups/BackupEntry.h"
#include "analysis/backups/BackupHint.h"
#include "analysis/backups/BackupScanError.h"
#include "analysis/backups/BackupSourceState.h"
#include "analysis/backups/TMBackupStatus.h"
#include "analysis/backups/TimeMachineDestination.h"
#include "history/StorageSnapshot2.h"
#include "ui/design/DKBadgeTone.h"

#include <QString>
#include <optional>
#include <set>
#include <vector>

namespace drovenkel {

// What the backups screen and its detail report show (no widgets).
namespace BackupsScreenModel {

enum class ScreenState { scanning, notAnalyzed, nothingFound, directOnly, content };
ScreenState screenState(bool isDirectBuild, const std::vector<BackupEntry>& entries, bool inProgress, bool hasCompleted,
                        const std::optional<BackupScanError>& error);

enum class Section { connected, unchecked, offline, none };
Section section(const BackupEntry& entry);
std::vector<BackupEntry> entriesIn(const std::vector<BackupEntry>& entries, Section section);

struct Summary {
    qint64 count = 0;
    qint64 connected = 0;
    qint64 external = 0;
    qint64 totalBytes = 0; // saturating
    std::optional<Date> latest;
};
Summary summary(const std::vector<BackupEntry>& entries);

// The error banner's key pair ("…title", "…subtitle" appended).
QString errorKeyBase(BackupScanError error);
// The running banner: the phase of the first Time Machine status when that one is running.
std::optional<QString> runningPhase(const std::vector<TimeMachineDestination>& destinations);

// Connection badge: follows the section the entry is listed in, so an entry in the offline
// list never reads "connected".
struct Badge {
    QString key;
    DKBadgeTone tone;
};
Badge connectionBadge(const BackupEntry& entry);

struct ChartRow {
    QString labelKey;
    qint64 bytes = 0;
};
// By type and by medium over connected entries only, largest first; equal sums by key.
std::vector<ChartRow> typeChart(const std::vector<BackupEntry>& entries);
std::vector<ChartRow> mediumChart(const std::vector<BackupEntry>& entries);

struct HistoryPoint {
    Date date;
    qint64 bytes = 0;
};
// Only snapshots comparable with the newest count: another folder's scan is another scope.
std::vector<StorageSnapshot2> comparableSnapshots(const std::vector<StorageSnapshot2>& newestFirst);
std::vector<HistoryPoint> history(const std::vector<StorageSnapshot2>& newestFirst);
enum class Trend { growing, stable, shrinking };
std::optional<Trend> trend(const std::vector<HistoryPoint>& history);
std::set<QString> backupTypes(const StorageSnapshot2& snapshot); // raw type values
struct Changes {
    std::vector<QString> appeared; // raw type values, ascending
    std::vector<QString> disappeared;
};
Changes changes(const std::vector<StorageSnapshot2>& newestFirst);

// The detail report's facts: label key and value, in order, only those that hold.
struct Fact {
    QString labelKey;
    QString value;
};
std::vector<Fact> detailFacts(const BackupEntry& entry);

// The card's type symbol and hint symbols (names in the icon table).
QString typeSymbol(BackupType type);
QString hintSymbol(BackupHintPriority priority);

} // namespace BackupsScreenModel
} // namespace drovenkel

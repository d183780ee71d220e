/*
 * Turns backup entries, scan status and storage snapshots into the values the backups screen
 * shows, without touching a widget or keeping state between calls. Everything about reachability
 * rests on section(): the lists, the connected count, the badge and the charts all ask it, so a
 * changed mapping there moves them together. The history side runs from comparableSnapshots() to
 * history() and on to trend(), while changes() compares the two newest comparable snapshots
 * directly. Snapshot lists must arrive newest first; history() turns them round, so trend() reads
 * oldest to newest. Byte sums saturate instead of overflowing.
 */
#include "ui/backups/BackupsScreenModel.h"

#include "core/SaturatingMath.h"
#include "knowledge/BackupKnowledgeTable.h"
#include "ui/design/UiText.h"

#include <QDateTime>
#include <QLocale>
#include <algorithm>
#include <map>

namespace drovenkel::BackupsScreenModel {

namespace {

bool isBackupObject(const QString& id) { return id.startsWith(QLatin1String(BackupKnowledgeTable::prefix)); }

// Sums the sizes of connected entries per key and returns the rows largest first. Connected
// entries of 5 and 7 bytes under one key become a single row of 12; offline and unchecked entries
// add nothing. An entry of size 0 still creates its row.
template <typename Key>
std::vector<ChartRow> chart(const std::vector<BackupEntry>& entries, Key key)
{
    std::map<QString, qint64> sums;
    for (const auto& e : entries)
        if (section(e) == Section::connected) {
            // operator[] starts a new key at 0, so the first entry needs no special case.
            qint64& sum = sums[key(e)];
            sum = saturatingAdd(sum, e.size);
        }
    std::vector<ChartRow> rows;
    for (const auto& [label, bytes] : sums)
        rows.push_back({label, bytes});
    // The map gives the key order, so equal sums stay in a defined order.
    std::stable_sort(rows.begin(), rows.end(), [](const ChartRow& a, const ChartRow& b) { return a.bytes > b.bytes; });
    return rows;
}

QString longDateTime(Date date)
{
    // The date holds seconds as a floating-point number and Qt wants whole milliseconds, so 1.5
    // becomes 1500. The clamp comes before the conversion because casting a double outside the
    // integer's range is undefined.
    const QDateTime dt = QDateTime::fromMSecsSinceEpoch(clampedInt64(date.secondsSince1970() * 1000.0));
    const QLocale locale; // the process locale, as the rest of the window's dates
    return locale.toString(dt.date(), QLocale::LongFormat) + QStringLiteral(", ") + locale.toString(dt.time(), QLocale::ShortFormat);
}

} // namespace

// The order of the tests decides. An error wins even with no entries, since its banner is part of
// the content page. A scan shows the scanning page only while there are no entries, so a repeated
// scan leaves the earlier results visible. After that, an empty list means directOnly outside the
// direct build, and within it nothingFound or notAnalyzed, depending on whether an analysis has
// completed.
ScreenState screenState(bool isDirectBuild, const std::vector<BackupEntry>& entries, bool inProgress, bool hasCompleted,
                        const std::optional<BackupScanError>& error)
{
    if (error)
        return ScreenState::content;
    if (entries.empty() && inProgress)
        return ScreenState::scanning;
    if (isDirectBuild) {
        if (!entries.empty())
            return ScreenState::content;
        return hasCompleted ? ScreenState::nothingFound : ScreenState::notAnalyzed;
    }
    return entries.empty() ? ScreenState::directOnly : ScreenState::content;
}

// The detailed availability decides when it is set, and isConnected is then ignored. Without it
// the flag can only say connected or unchecked, never offline.
Section section(const BackupEntry& e)
{
    using A = BackupAvailability;
    if (!e.availability)
        return e.isConnected ? Section::connected : Section::unchecked;
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // here when one is added.
    switch (*e.availability) {
    case A::available:
    case A::running:
    case A::preparing:
        return Section::connected;
    case A::notChecked:
    case A::incomplete:
        return Section::unchecked;
    case A::offline:
    case A::inaccessible:
        return Section::offline;
    case A::notPresent:
        return Section::none;
    }
    return Section::none;
}

// Keeps the order of the input. As section() gives each entry exactly one section, the lists for
// the four sections together hold each entry once.
std::vector<BackupEntry> entriesIn(const std::vector<BackupEntry>& entries, Section s)
{
    std::vector<BackupEntry> out;
    std::copy_if(entries.begin(), entries.end(), std::back_inserter(out), [s](const BackupEntry& e) { return section(e) == s; });
    return out;
}

// Count, external and total cover all entries, whatever their section; only `connected` looks at
// reachability. The total can therefore be larger than the sum of the chart bars, which leave out
// entries that are not connected.
Summary summary(const std::vector<BackupEntry>& entries)
{
    Summary s;
    s.count = qint64(entries.size());
    for (const auto& e : entries) {
        if (section(e) == Section::connected)
            ++s.connected;
        if (e.medium == BackupMedium::external || e.medium == BackupMedium::network)
            ++s.external;
        s.totalBytes = saturatingAdd(s.totalBytes, e.size);
        // An entry without a date is passed over, and `latest` stays empty if none has one. The
        // comparison is strict, so the first of several equal dates is kept.
        if (e.lastModified && (!s.latest || s.latest->secondsSinceReferenceDate() < e.lastModified->secondsSinceReferenceDate()))
            s.latest = e.lastModified;
    }
    return s;
}

QString errorKeyBase(BackupScanError error)
{
    switch (error) {
    case BackupScanError::accessDenied:
        return QStringLiteral("backup.hint.fdaError");
    case BackupScanError::timeout:
        return QStringLiteral("backup.hint.tmTimeout");
    case BackupScanError::parseFailure:
        // An unreadable answer is not a slow one: it has its own text.
        return QStringLiteral("backup.hint.tmParseFailure");
    }
    return QStringLiteral("backup.hint.tmTimeout");
}

// The first destination that has a status settles the answer, and later ones are not looked at: if
// the first is idle and the second is running, the result is empty. An empty result means no
// banner, while a present but empty phase means running with no phase to name.
std::optional<QString> runningPhase(const std::vector<TimeMachineDestination>& destinations)
{
    for (const auto& d : destinations)
        if (d.backupStatus)
            return d.backupStatus->kind == TMBackupStatus::Kind::running ? std::optional<QString>(d.backupStatus->phase)
                                                                           : std::nullopt;
    return std::nullopt;
}

Badge connectionBadge(const BackupEntry& entry)
{
    switch (section(entry)) {
    case Section::connected:
        return {QStringLiteral("backups.connected.label"), DKBadgeTone::success};
    case Section::offline:
        return {QStringLiteral("backups.offline.label"), DKBadgeTone::warning};
    case Section::none:
        // A configured destination that holds no backup yet (an rsnapshot root before its first run).
        return {QStringLiteral("backups.notpresent.label"), DKBadgeTone::neutral};
    case Section::unchecked:
        break;
    }
    return {QStringLiteral("backups.notconnected.label"), DKBadgeTone::neutral};
}

std::vector<ChartRow> typeChart(const std::vector<BackupEntry>& entries)
{
    return chart(entries, [](const BackupEntry& e) { return localizationKey(e.type); });
}

std::vector<ChartRow> mediumChart(const std::vector<BackupEntry>& entries)
{
    return chart(entries, [](const BackupEntry& e) { return localizationKey(e.medium); });
}

// The first element is the yardstick, so the list must not be sorted otherwise before this call.
// It is recognised by its address and kept without asking isComparable(), which means a non-empty
// input never gives an empty result. The order is preserved.
std::vector<StorageSnapshot2> comparableSnapshots(const std::vector<StorageSnapshot2>& newestFirst)
{
    std::vector<StorageSnapshot2> out;
    if (newestFirst.empty())
        return out;
    const StorageSnapshot2& newest = newestFirst.front();
    for (const auto& s : newestFirst)
        if (&s == &newest || newest.isComparable(s))
            out.push_back(s);
    return out;
}

// Adds up the backup objects of each comparable snapshot and returns the points oldest first.
// Snapshots whose sum is 0 are dropped, so they leave no point on the time line, and trend() can
// divide by the first value.
std::vector<HistoryPoint> history(const std::vector<StorageSnapshot2>& newestFirst)
{
    std::vector<HistoryPoint> points;
    for (const auto& s : comparableSnapshots(newestFirst)) {
        qint64 sum = 0;
        for (const auto& a : s.objectAggregates)
            if (isBackupObject(a.objectID))
                sum = saturatingAdd(sum, a.bytes);
        if (sum > 0)
            points.push_back({s.timestamp, sum});
    }
    std::stable_sort(points.begin(), points.end(), [](const HistoryPoint& a, const HistoryPoint& b) {
        return a.date.secondsSinceReferenceDate() < b.date.secondsSinceReferenceDate();
    });
    return points;
}

// Compares only the first and last points, as a share of the first; what happens between them does
// not count. From 100 to 120 is 0.2 and growing, to 105 is 0.05 and stable, to 80 is -0.2 and
// shrinking. Expects points as history() returns them: ordered by date and above 0.
std::optional<Trend> trend(const std::vector<HistoryPoint>& h)
{
    if (h.size() < 2)
        return std::nullopt;
    const double first = double(h.front().bytes);
    const double change = (double(h.back().bytes) - first) / first;
    if (change > 0.1)
        return Trend::growing;
    if (change < -0.1)
        return Trend::shrinking;
    return Trend::stable;
}

// A type counts only if one of its objects has bytes, and an object without a known type is
// skipped. Several objects of one type give a single value.
std::set<QString> backupTypes(const StorageSnapshot2& snapshot)
{
    std::set<QString> types;
    for (const auto& a : snapshot.objectAggregates)
        if (a.bytes > 0 && isBackupObject(a.objectID))
            if (const auto type = BackupKnowledgeTable::backupType(a.objectID))
                types.insert(*type);
    return types;
}

// Looks at the two newest comparable snapshots, not at the points of history(), so a snapshot
// without any backup still counts. With {a, b} in the newest and {b, c} in the one before, a has
// appeared and c has disappeared. Fewer than two snapshots give no changes.
Changes changes(const std::vector<StorageSnapshot2>& newestFirst)
{
    const auto comparable = comparableSnapshots(newestFirst);
    Changes c;
    if (comparable.size() < 2)
        return c;
    const auto newest = backupTypes(comparable[0]);
    const auto previous = backupTypes(comparable[1]);
    // set_difference needs both ranges sorted the same way, which std::set provides; the results
    // are ascending for the same reason.
    std::set_difference(newest.begin(), newest.end(), previous.begin(), previous.end(), std::back_inserter(c.appeared));
    std::set_difference(previous.begin(), previous.end(), newest.begin(), newest.end(), std::back_inserter(c.disappeared));
    return c;
}

// Type and medium are always listed. The other facts appear only when the entry has them, and a
// size or version count below 1 is treated as not known instead of being shown as 0.
std::vector<Fact> detailFacts(const BackupEntry& e)
{
    std::vector<Fact> facts;
    facts.push_back({QStringLiteral("backups.detail.type"), UiText::t(localizationKey(e.type))});
    facts.push_back({QStringLiteral("backups.detail.medium"), UiText::t(localizationKey(e.medium))});
    if (e.size >= 1)
        facts.push_back({QStringLiteral("backups.detail.size"), UiText::bytes(e.size)});
    if (e.filesystem)
        facts.push_back({QStringLiteral("backups.detail.filesystem"), *e.filesystem});
    if (e.versionCount >= 1)
        facts.push_back({QStringLiteral("backups.detail.versions"), QString::number(e.versionCount)});
    if (e.sourceURL)
        facts.push_back({QStringLiteral("backups.detail.source"), e.sourceURL->toLocalFile()});
    if (e.destinationURL)
        facts.push_back({QStringLiteral("backups.detail.destination"), e.destinationURL->toLocalFile()});
    if (e.lastModified)
        facts.push_back({QStringLiteral("backups.detail.last"), longDateTime(*e.lastModified)});
    if (e.oldestEntry)
        facts.push_back({QStringLiteral("backups.detail.oldest"), longDateTime(*e.oldestEntry)});
    return facts;
}

// The generic type leaves the switch and shares the last return with any value that has no case.
QString typeSymbol(BackupType type)
{
    switch (type) {
    case BackupType::timeMachine:
        return QStringLiteral("clock.arrow.circlepath");
    case BackupType::apfsSnapshot:
        return QStringLiteral("camera.on.rectangle");
    case BackupType::carbonCopyCloner:
        return QStringLiteral("externaldrive");
    case BackupType::superDuper:
        return QStringLiteral("arrow.triangle.2.circlepath");
    case BackupType::rsync:
        return QStringLiteral("terminal");
    case BackupType::arq:
        return QStringLiteral("cloud");
    case BackupType::generic:
        break;
    }
    return QStringLiteral("archivebox");
}

QString hintSymbol(BackupHintPriority priority)
{
    switch (priority) {
    case BackupHintPriority::critical:
        return QStringLiteral("exclamationmark.circle.fill");
    case BackupHintPriority::warning:
        return QStringLiteral("exclamationmark.triangle.fill");
    case BackupHintPriority::recommendation:
        return QStringLiteral("lightbulb");
    case BackupHintPriority::information:
        break;
    }
    return QStringLiteral("info.circle");
}

} // namespace drovenkel::BackupsScreenModel

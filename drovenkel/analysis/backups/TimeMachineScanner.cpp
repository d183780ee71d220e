/*
 * Joins the destinations of the preferences file with the status tool's output and the volumes
 * mounted now. Preferences are read first, and the other sources are asked only if they gave
 * something. The parts are matched by destination identifier in lower case. Helpers return empty
 * values instead of errors, so a failed part leaves a gap in the result. The object holds only its
 * environment and caches nothing between scans.
 */
#include "analysis/backups/TimeMachineScanner.h"

#include "core/SaturatingMath.h"
#include "platform/PropertyListReader.h"
#include "platform/UuidText.h"
#include "platform/VolumeProbe.h"

#include <QDir>
#include <algorithm>
#include <cmath>

namespace drovenkel {

TimeMachineScanner::TimeMachineScanner() : TimeMachineScanner(Environment{}) {}

TimeMachineScanner::TimeMachineScanner(Environment environment) : m_environment(std::move(environment)) {}

TMScanResult TimeMachineScanner::scan(std::stop_token stop) const
{
    const Preferences prefs = readPreferences();
    TMScanResult result;
    // Tests whether the setting is present, not whether it is on: automatic backup switched off
    // with no destinations still goes on to a full scan.
    if (prefs.destinations.empty() && !prefs.autoBackup) {
        result.error = BackupScanError::accessDenied;
        return result;
    }
    const StatusRun run = runStatus(stop);
    const std::optional<TMBackupStatus> status = parseStatus(run.text);
    const QMap<QString, QString> byUUID = mountedVolumesByUUID();
    const QMap<QString, QString> tmMounts = timeMachineMounts();
    const std::optional<QString> last =
        prefs.lastDestinationID ? std::optional<QString>(prefs.lastDestinationID->toLower()) : std::nullopt;

    for (TimeMachineDestination d : prefs.destinations) {
        const QString key = d.id.toLower();
        std::optional<QString> mount;
        // A mounted volume with the destination's UUID wins; the Time Machine mount folder is
        // asked only when there is none.
        if (byUUID.contains(key))
            mount = byUUID.value(key);
        else if (tmMounts.contains(key))
            mount = tmMounts.value(key);
        // The tool reports one status for the whole machine, so a busy status is given to the last
        // used destination alone. That one counts as connected even without a mount; the others
        // are idle when mounted and have no status otherwise.
        const bool current = last && status && status->kind != TMBackupStatus::Kind::idle && key == *last;
        d.isConnected = mount.has_value() || current;
        if (current)
            d.backupStatus = status;
        else if (mount)
            d.backupStatus = TMBackupStatus::idle();
        else
            d.backupStatus.reset();
        if (mount)
            d.mountPoint = QUrl::fromLocalFile(*mount);
        d.autoBackupEnabled = prefs.autoBackup;
        result.destinations.push_back(std::move(d));
    }
    result.backupStatus = status;
    result.autoBackupEnabled = prefs.autoBackup;
    // The destinations are still returned with the error, only without a status.
    if (run.timedOut)
        result.error = BackupScanError::timeout;
    return result;
}

TimeMachineScanner::Preferences TimeMachineScanner::readPreferences() const
{
    Preferences prefs;
    const auto parsed = PropertyListReader::readFile(m_environment.preferencesPath);
    if (!parsed.ok() || !parsed.value->isDictionary())
        return prefs;
    const PropertyListValue& root = *parsed.value;
    // Takes a boolean or a number, where 0 is off and any other number on. Another type leaves the
    // setting empty, which scan tells apart from off.
    if (const PropertyListValue* autoBackup = root.value(QStringLiteral("AutoBackup"))) {
        if (const auto b = autoBackup->toBoolean())
            prefs.autoBackup = *b;
        else if (const auto i = autoBackup->toInteger())
            prefs.autoBackup = *i != 0;
    }
    prefs.lastDestinationID = root.string(QStringLiteral("LastDestinationID"));
    if (const auto* list = root.array(QStringLiteral("Destinations"))) {
        // One element of another type drops the whole list, so a damaged file never gives part of
        // it.
        const bool allDictionaries =
            std::all_of(list->begin(), list->end(), [](const PropertyListValue& v) { return v.isDictionary(); });
        if (allDictionaries)
            for (const auto& element : *list)
                prefs.destinations.push_back(parseDestination(element));
    }
    return prefs;
}

TimeMachineDestination TimeMachineScanner::parseDestination(const PropertyListValue& dictionary)
{
    TimeMachineDestination d;
    // A made-up identifier keeps the destination in the list, though it won't match a mount or the
    // last used one.
    d.id = dictionary.string(QStringLiteral("DestinationID")).value_or(uuidText(newUuid()));
    d.name = dictionary.string(QStringLiteral("Name")).value_or(QStringLiteral("Time Machine"));
    if (const auto text = dictionary.string(QStringLiteral("NetworkURL"))) {
        QUrl url(*text, QUrl::StrictMode);
        if (url.isValid() && !url.isEmpty()) {
            // A password in the address is never kept, so it is never shown or exported.
            url.setPassword(QString());
            d.networkURL = url;
        }
    }
    // Without a Kind key, a usable network address means 2 (network) and none means 1 (local). A
    // Kind in the file overrides this, and one out of range, such as 7, gives unknown.
    qint64 rawKind = d.networkURL ? 2 : 1;
    if (const auto k = dictionary.integer(QStringLiteral("Kind")))
        rawKind = *k;
    d.kind = TimeMachineDestination::kindFromRaw(rawKind).value_or(TimeMachineDestination::DestinationKind::unknown);
    d.diskUsed = int64Value(dictionary.value(QStringLiteral("BytesUsed")));
    // Capacity is used plus available: 300 and 700 give 1000. Neither part is negative, and the
    // sum stops at the largest value instead of overflowing.
    d.diskCapacity = saturatingAdd(d.diskUsed, int64Value(dictionary.value(QStringLiteral("BytesAvailable"))));
    if (const auto* dates = dictionary.array(QStringLiteral("SnapshotDates"))) {
        // One element that isn't a date leaves both dates empty. The list needn't be sorted, since
        // the newest and oldest are searched for.
        std::vector<Date> present;
        bool allDates = true;
        for (const auto& v : *dates) {
            if (v.type() != PropertyListValue::Type::date) {
                allDates = false;
                break;
            }
            if (const auto date = v.toDate())
                present.push_back(*date);
        }
        if (allDates && !present.empty()) {
            d.latestBackupDate = *std::max_element(present.begin(), present.end());
            d.oldestBackupDate = *std::min_element(present.begin(), present.end());
        }
    }
    return d;
}

qint64 TimeMachineScanner::int64Value(const PropertyListValue* value)
{
    if (!value)
        return 0;
    // Tried before the real, so a large whole count isn't rounded by passing through a double.
    if (const auto i = value->toInteger())
        return std::max<qint64>(*i, 0);
    if (const auto r = value->toReal())
        return std::isfinite(*r) ? std::max<qint64>(clampedInt64(*r), 0) : 0;
    return 0;
}

TimeMachineScanner::StatusRun TimeMachineScanner::runStatus(std::stop_token stop) const
{
    ChildProcess::Request request;
    request.program = m_environment.statusProgram;
    request.arguments = {QStringLiteral("status"), QStringLiteral("-X")};
    request.timeout = m_environment.statusTimeout;
    request.killGrace = m_environment.killGrace;
    request.outputCap = kStatusOutputCap;
    const ChildProcess::Outcome outcome = ChildProcess::run(request, std::move(stop));
    StatusRun run;
    run.timedOut = outcome.timedOut;
    // A failed run leaves the text empty and the status unknown; only a time-out is told apart.
    if (outcome.succeeded())
        run.text = QString::fromUtf8(outcome.standardOutput);
    return run;
}

std::optional<TMBackupStatus> TimeMachineScanner::parseStatus(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const auto parsed = PropertyListReader::parse(text->toUtf8());
    if (!parsed.ok() || !parsed.value->isDictionary())
        return std::nullopt;
    const PropertyListValue& root = *parsed.value;
    const auto stopping = root.integer(QStringLiteral("Stopping"));
    // Asked before Running, so a backup that is both running and stopping counts as stopping.
    if (stopping && *stopping != 0)
        return TMBackupStatus::stopping();
    const auto running = root.integer(QStringLiteral("Running"));
    // A readable answer without this key means idle, whereas an unreadable one gave no status at
    // all.
    if (!running || *running == 0)
        return TMBackupStatus::idle();
    std::optional<double> progress;
    if (const PropertyListValue* p = root.dictionary(QStringLiteral("Progress"))) {
        if (const PropertyListValue* percent = p->value(QStringLiteral("Percent"))) {
            if (const auto r = percent->toReal())
                progress = *r;
            else if (const auto i = percent->toInteger())
                progress = static_cast<double>(*i);
        }
    }
    // A NaN would also make a status unequal to itself, as the comparison includes the progress.
    if (progress && std::isnan(*progress)) // passed on as read, but a NaN is no figure
        progress = 0.0;
    return TMBackupStatus::running(root.string(QStringLiteral("BackupPhase")).value_or(QString()), progress);
}

QMap<QString, QString> TimeMachineScanner::mountedVolumesByUUID() const
{
    std::vector<MountedVolume> volumes;
    if (m_environment.mountedVolumes) {
        volumes = m_environment.mountedVolumes();
    } else {
        const VolumeProbe probe = VolumeProbe::system();
        for (const auto& mount : probe.mounts()) {
            const auto values = probe.resourceValues(mount.mountPoint);
            volumes.push_back({mount.mountPoint, values ? values->volumeUUID : std::nullopt});
        }
    }
    // Keys are in lower case, as scan looks them up. Volumes without a UUID are left out, and a
    // later volume with the same UUID replaces an earlier one.
    QMap<QString, QString> map;
    for (const auto& v : volumes)
        if (v.uuid)
            map.insert(v.uuid->toLower(), v.path);
    return map;
}

QMap<QString, QString> TimeMachineScanner::timeMachineMounts() const
{
    QMap<QString, QString> map;
    // The mounts lie two levels down, and the second name is the key: <folder>/host/ABC-1 is
    // entered as "abc-1".
    const QDir root(m_environment.timeMachineMountFolder);
    if (!root.exists())
        return map;
    const auto filters = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System;
    for (const QString& first : root.entryList(filters, QDir::Name)) {
        const QDir inner(root.filePath(first));
        // False for a plain file as well, so only folders are entered.
        if (!inner.exists())
            continue;
        for (const QString& second : inner.entryList(filters, QDir::Name))
            map.insert(second.toLower(), inner.filePath(second));
    }
    return map;
}

} // namespace drovenkel

/*
 * Turns the summary of a scan run and its phases into JSON and keeps the latest one in the
 * settings store under a single key, so a successful store replaces the one before. The start time
 * names its date coding in both directions, which lets storing and loading work without setting
 * one up first.
 */
#include "core/ScanRunMetrics.h"

#include "platform/SettingsStore.h"
#include "core/JsonCoding.h"

namespace drovenkel {

void to_json(Json& j, const ScanPhaseMetric& m)
{
    j = Json::object();
    j["label"] = encode(m.label);
    j["durationMs"] = m.durationMs;
    putOptional(j, "itemCount", m.itemCount);
    putOptional(j, "resultStatus", m.resultStatus);
    putOptional(j, "budgetMs", m.budgetMs);
    putOptional(j, "fallbackReason", m.fallbackReason);
}

void from_json(const Json& j, ScanPhaseMetric& m)
{
    m.label = required<QString>(j, "label");
    m.durationMs = required<qint64>(j, "durationMs");
    // A phase may lack these four values and still decode; label and duration are required.
    m.itemCount = optional<qint64>(j, "itemCount");
    m.resultStatus = optional<ScanPhaseResultStatus>(j, "resultStatus");
    m.budgetMs = optional<qint64>(j, "budgetMs");
    m.fallbackReason = optional<QString>(j, "fallbackReason");
}

void to_json(Json& j, const ScanRunMetrics& m)
{
    j = Json::object();
    j["id"] = encode(m.id);
    j["startedAt"] = encodeDate(m.startedAt, DateCoding::secondsSince2001);
    j["totalDurationMs"] = m.totalDurationMs;
    j["filesScanned"] = m.filesScanned;
    j["bytesScanned"] = m.bytesScanned;
    j["skippedCount"] = m.skippedCount;
    j["phases"] = encode(m.phases);
}

void from_json(const Json& j, ScanRunMetrics& m)
{
    m.id = required<QUuid>(j, "id");
    const auto started = j.find("startedAt");
    // Looking the key up by hand lets the coding be passed to decodeDate(); a null value counts as
    // a missing key.
    if (started == j.end() || started->is_null())
        throw DecodingError("missing key \"startedAt\"");
    m.startedAt = decodeDate(*started, DateCoding::secondsSince2001);
    m.totalDurationMs = required<qint64>(j, "totalDurationMs");
    m.filesScanned = required<qint64>(j, "filesScanned");
    m.bytesScanned = required<qint64>(j, "bytesScanned");
    m.skippedCount = required<qint64>(j, "skippedCount");
    m.phases = required<std::vector<ScanPhaseMetric>>(j, "phases");
}

void storeLastScanMetrics(SettingsStore& store, const ScanRunMetrics& metrics)
{
    std::string text;
    try {
        // The whole text is built before the store is touched, so an exception here cannot replace
        // the entry with a partial one.
        text = encode(metrics).dump();
    } catch (const std::exception&) {
        return; // nothing stored; the previous entry stays
    }
    store.setData(QString::fromLatin1(kLastScanMetricsKey), QByteArray::fromStdString(text));
}

std::optional<ScanRunMetrics> loadLastScanMetrics(const SettingsStore& store)
{
    const auto data = store.dataValue(QString::fromLatin1(kLastScanMetricsKey));
    if (!data)
        return std::nullopt;
    try {
        return decodeDocument<ScanRunMetrics>(*data);
    } catch (const DecodingError&) {
        // To the caller an undecodable entry looks the same as a missing one; the stored value is
        // left as it is.
        return std::nullopt;
    }
}

} // namespace drovenkel

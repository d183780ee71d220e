#pragma once

#include "core/JsonFwd.h"
#include "core/RawEnum.h"
#include "platform/Date.h"

#include <QString>
#include <QUuid>
#include <optional>
#include <vector>

namespace drovenkel {

class SettingsStore;

// How one phase of a scan ended.
enum class ScanPhaseResultStatus { completed, fallback, budgetExceeded, cancelled, skipped };

template <> struct EnumTable<ScanPhaseResultStatus> {
    static constexpr std::array<EnumCase<ScanPhaseResultStatus>, 5> cases{{
        {ScanPhaseResultStatus::completed, "completed"},
        {ScanPhaseResultStatus::fallback, "fallback"},
        {ScanPhaseResultStatus::budgetExceeded, "budgetExceeded"},
        {ScanPhaseResultStatus::cancelled, "cancelled"},
        {ScanPhaseResultStatus::skipped, "skipped"}}};
};

// One phase of one scan run.
struct ScanPhaseMetric {
    QString label;
    qint64 durationMs = 0;
    std::optional<qint64> itemCount;
    std::optional<ScanPhaseResultStatus> resultStatus;
    std::optional<qint64> budgetMs;
    std::optional<QString> fallbackReason;

    // Labels compare as canonical text: "Prüfung" precomposed equals it decomposed.
    bool operator==(const ScanPhaseMetric& other) const
    {
        return label.normalized(QString::NormalizationForm_C) == other.label.normalized(QString::NormalizationForm_C)
            && durationMs == other.durationMs && itemCount == other.itemCount && resultStatus == other.resultStatus
            && budgetMs == other.budgetMs && fallbackReason == other.fallbackReason;
    }
};

// Summary of one scan run; the state keeps the latest under kLastScanMetricsKey.
struct ScanRunMetrics {
    QUuid id;
    Date startedAt;
    qint64 totalDurationMs = 0;
    qint64 filesScanned = 0;
    qint64 bytesScanned = 0;
    qint64 skippedCount = 0;
    std::vector<ScanPhaseMetric> phases;

    bool operator==(const ScanRunMetrics&) const = default;
};

void to_json(Json& j, const ScanPhaseMetric& m);
void from_json(const Json& j, ScanPhaseMetric& m);
// "startedAt" is always seconds since 2001, whatever the thread's date coding.
void to_json(Json& j, const ScanRunMetrics& m);
void from_json(const Json& j, ScanRunMetrics& m);

inline constexpr const char* kLastScanMetricsKey = "drovenkel.lastScanMetrics";

// Writes the summary as compact JSON data; when encoding fails the previous entry stays.
void storeLastScanMetrics(SettingsStore& store, const ScanRunMetrics& metrics);
// The stored summary; none when the entry is missing, not data, or does not decode.
std::optional<ScanRunMetrics> loadLastScanMetrics(const SettingsStore& store);

} // namespace drovenkel

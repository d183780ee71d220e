#pragma once

#include "core/ScanRunMetrics.h"

#include <QLocale>
#include <QString>
#include <vector>

namespace drovenkel {

// What the run metrics panel shows of one scan run.
namespace ScanMetricsModel {

// "850 ms", "1.50 s", "2.5 min": fixed patterns with a decimal point in every language.
QString formatDuration(qint64 ms);
// The bar of a phase: its share of the whole run, 0 … 1; 0 for a run shorter than 1 ms.
double phaseShare(qint64 durationMs, qint64 totalDurationMs);

struct Tile {
    QString captionKey;
    QString value;
};
// Duration, files, bytes, skipped folders; counts grouped in the locale.
std::vector<Tile> tiles(const ScanRunMetrics& metrics, const QLocale& locale);

struct PhaseRow {
    QString label;
    double share = 0;
    QString duration;
    QString items; // an en dash when the phase counted nothing
    bool striped = false; // the second, fourth, … row
};
std::vector<PhaseRow> phaseRows(const ScanRunMetrics& metrics, const QLocale& locale);
// A stored phase label in the language of the locale.
QString phaseTitle(const QString& stored, const QLocale& locale);

// How long ago the run started, in its two largest units ("2 hours, 5 minutes"); a start in
// the future counts as now.
QString elapsedSince(Date startedAt, Date now, const QLocale& locale);
// The start line: the elapsed time and the suffix ("… ago").
QString startedText(Date startedAt, Date now, const QLocale& locale);

} // namespace ScanMetricsModel
} // namespace drovenkel

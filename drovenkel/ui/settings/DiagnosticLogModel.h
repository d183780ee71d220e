#pragma once

#include "core/DiagnosticEvent.h"
#include "core/RawEnum.h"

#include <QLocale>
#include <QString>
#include <optional>
#include <vector>

namespace drovenkel {

// The time range of a diagnostics export; the raw value is its label's key.
enum class DiagnoseExportFilter { all, sinceLastScan, lastHour, lastDay };

template <> struct EnumTable<DiagnoseExportFilter> {
    static constexpr std::array<EnumCase<DiagnoseExportFilter>, 4> cases{{
        {DiagnoseExportFilter::all, "Alle"},
        {DiagnoseExportFilter::sinceLastScan, "Seit letztem Scan"},
        {DiagnoseExportFilter::lastHour, "Letzte Stunde"},
        {DiagnoseExportFilter::lastDay, "Letzte 24 Std."}}};
};

// What the diagnostics log screen shows of the events the state holds.
namespace DiagnosticLogModel {

// The events of one level (all without a level), in the state's order (newest first).
std::vector<DiagnosticEvent> filteredEvents(const std::vector<DiagnosticEvent>& events, std::optional<DiagnosticLevel> level);
// Where an export of `filter` starts, counted back from `now`; nothing for the whole log.
std::optional<Date> exportCutoffDate(DiagnoseExportFilter filter, std::optional<Date> lastScanDate, Date now);
// Each detail as key "=" value, as stored, joined by single spaces.
QString contextText(const QMap<QString, QString>& context);
// The time of day in the locale's format (the window's language); for an event of another day
// the date too, since the log keeps a week.
QString timeText(Date timestamp, Date now, const QLocale& locale);
QString levelWord(DiagnosticLevel level);
// The level word, the message as stored, the component and the time text.
QString accessibilityText(const DiagnosticEvent& event, const QString& timeText);
QString emptySubtitleKey(std::optional<DiagnosticLevel> level);

} // namespace DiagnosticLogModel
} // namespace drovenkel

/*
 * Turns stored diagnostic events into the filtered list, texts and export start that the log
 * screen needs. The functions keep no state. The current time comes in as an argument, so one
 * `now` can serve a whole list.
 */
#include "ui/settings/DiagnosticLogModel.h"

#include "l10n/L10n.h"

#include <QDateTime>

namespace drovenkel::DiagnosticLogModel {

std::vector<DiagnosticEvent> filteredEvents(const std::vector<DiagnosticEvent>& events, std::optional<DiagnosticLevel> level)
{
    if (!level)
        return events;
    std::vector<DiagnosticEvent> out;
    for (const DiagnosticEvent& e : events)
        if (e.level == *level)
            out.push_back(e);
    return out;
}

std::optional<Date> exportCutoffDate(DiagnoseExportFilter filter, std::optional<Date> lastScanDate, Date now)
{
    switch (filter) {
    case DiagnoseExportFilter::all: return std::nullopt;
    // Without an earlier scan this is empty, the same answer as for `all`, so the export then
    // covers the whole log.
    case DiagnoseExportFilter::sinceLastScan: return lastScanDate;
    case DiagnoseExportFilter::lastHour: return now.addingSeconds(-3600);
    case DiagnoseExportFilter::lastDay: return now.addingSeconds(-24 * 3600);
    }
    return std::nullopt;
}

QString contextText(const QMap<QString, QString>& context)
{
    // The details as stored, neither named nor looked up, in the map's own order: by key, as the
    // log's file and its export hold them.
    QStringList parts;
    // A map with b=2 and a=1 gives "a=1 b=2", and an empty map gives an empty string. Values are
    // not quoted, so one with spaces runs on into the next pair.
    for (auto it = context.begin(); it != context.end(); ++it)
        parts << it.key() + QLatin1Char('=') + it.value();
    return parts.join(QLatin1Char(' '));
}

QString timeText(Date timestamp, Date now, const QLocale& locale)
{
    // Seconds become whole milliseconds in local time: 1.5 becomes 1500.
    const auto toLocal = [](Date d) { return QDateTime::fromMSecsSinceEpoch(qint64(d.secondsSince1970() * 1000)); };
    const QDateTime when = toLocal(timestamp);
    // The short time with seconds (the medium style), without the zone of the long one.
    QString format = locale.timeFormat(QLocale::ShortFormat);
    // "HH:mm" becomes "HH:mm:ss" and "h:mm AP" becomes "h:mm:ss AP".
    if (!format.contains(QLatin1String("ss")))
        format.replace(QLatin1String("mm"), QLatin1String("mm:ss"));
    const QString time = locale.toString(when.time(), format);
    // Calendar days are compared, not 24 hours: at 00:01 an event from 23:59 already carries its
    // date.
    if (when.date() == toLocal(now).date())
        return time;
    return locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') + time;
}

QString levelWord(DiagnosticLevel level)
{
    // This follows the application's default locale, not the one given to timeText().
    const L10nBundle b = L10n::bundle(QLocale());
    switch (level) {
    case DiagnosticLevel::info: return L10n::text(QStringLiteral("Info"), b);
    case DiagnosticLevel::warning: return L10n::text(QStringLiteral("Warnung"), b);
    case DiagnosticLevel::error: return L10n::text(QStringLiteral("Fehler"), b);
    }
    return {};
}

QString accessibilityText(const DiagnosticEvent& event, const QString& time)
{
    return levelWord(event.level) + QStringLiteral(": ") + event.message + QStringLiteral(", ") + event.component
           + QStringLiteral(", ") + time;
}

QString emptySubtitleKey(std::optional<DiagnosticLevel> level)
{
    // With a level set, the text speaks of that level even if the whole log is empty.
    return level ? QStringLiteral("Keine Ereignisse dieser Stufe vorhanden.")
                 : QStringLiteral("Nach dem ersten Scan erscheinen hier Diagnose-Ereignisse.");
}

} // namespace drovenkel::DiagnosticLogModel

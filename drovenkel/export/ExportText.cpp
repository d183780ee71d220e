/*
 * Builds the small text pieces the export writers share: escaped or joined lines, localized sizes
 * and dates, file names and JSON layout. Values for people take locale and zone from the context,
 * while file names use UTC. The joining helpers do not escape, so callers prepare each field
 * first.
 */
#include "export/ExportText.h"

#include "l10n/L10n.h"
#include "core/JsonCoding.h"
#include "platform/PathNormalization.h"

#include <QDateTime>
#include <cmath>

namespace drovenkel::ExportText {

// Replaces one character by one space, so the length stays the same and "a\r\nb" becomes "a", two
// spaces, "b".
QString oneLine(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || u == 0x85 || u == 0x2028 || u == 0x2029)
            c = QLatin1Char(' ');
    }
    return out;
}

QString codeSpan(const QString& text)
{
    // For a``b the longest run is 2, so the fence has three backticks and the inner pair cannot
    // close the span.
    qsizetype longest = 0;
    qsizetype run = 0;
    for (const QChar c : text) {
        run = c == QLatin1Char('`') ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    const QString fence(longest + 1, QLatin1Char('`'));
    // A leading or trailing backtick would join the fence; a text wrapped in spaces on both
    // sides would lose one of each. One padding space on each side is stripped by readers.
    const bool pad = !text.isEmpty()
        && (text.front() == QLatin1Char('`') || text.back() == QLatin1Char('`')
            || (text.front() == QLatin1Char(' ') && text.back() == QLatin1Char(' ')
                && text.trimmed().size() > 0));
    const QString inner = pad ? QLatin1Char(' ') + text + QLatin1Char(' ') : text;
    return fence + inner + fence;
}

// Fields are joined as they are; text that may hold commas, quotes or line breaks must pass
// through csvField first.
QString csvLine(const QStringList& fields)
{
    return fields.join(QLatin1Char(',')) + QLatin1Char('\n');
}

QString tableRow(const QStringList& cells)
{
    return QStringLiteral("| ") + cells.join(QStringLiteral(" | ")) + QStringLiteral(" |");
}

QString byteText(qint64 bytes, const ExportContext& context)
{
    return L10n::byteCount(bytes, context.locale);
}

QString dateText(Date date, const ExportContext& context)
{
    return L10n::abbreviatedDate(date, context.locale, context.zone);
}

QString dateTimeText(Date date, const ExportContext& context)
{
    return L10n::formatAbbreviatedDateTime(date, context.locale, context.zone);
}

QString datedFileName(const QString& prefix, Date now, const QString& extension)
{
    // floor matters before 1970: half a second before the epoch becomes -1 and keeps its own day,
    // where truncation would give 0 and the next day. As the date is UTC, an export at 00:30 in a
    // UTC+2 zone carries the previous day's date.
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(
        static_cast<qint64>(std::floor(now.secondsSince1970())) * 1000, QTimeZone::utc());
    return prefix + utc.date().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('.') + extension;
}

QByteArray jsonText(const Json& value)
{
    const std::string text = value.dump(2, ' ', false, Json::error_handler_t::replace);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

QByteArray jsonArrayText(size_t count, const std::function<Json(size_t)>& element, int depth)
{
    if (count == 0)
        return QByteArrayLiteral("[]");
    // At depth 1 elements start at four spaces and the closing bracket at two. The opening bracket
    // is not indented, since it follows the caller's key.
    const QByteArray outer(2 * depth, ' ');
    const QByteArray inner = outer + "  ";
    const QByteArray lineBreak = "\n" + inner;
    QByteArray out = "[";
    for (size_t i = 0; i < count; ++i) {
        // A dump holds no raw line feed inside a string, so every line feed starts a line.
        QByteArray text = jsonText(element(i));
        text.replace('\n', lineBreak);
        out += i == 0 ? QByteArray("\n") : QByteArray(",\n");
        out += inner;
        out += text;
    }
    out += "\n" + outer + "]";
    return out;
}

AppSnapshot appSnapshot(const AppUsageInfo& app, Date now, const QTimeZone& zone)
{
    AppSnapshot s;
    s.name = app.name;
    s.path = storedPathOf(app.url);
    s.bytes = app.size;
    s.lastUsedDate = app.lastUsedDate;
    s.daysSinceLastUse = app.daysSinceLastUse(now, zone);
    s.dateSource = app.dateSource;
    s.version = app.version;
    if (app.installationChannel == AppInstallationChannel::appStore)
        s.origin = QStringLiteral("App Store");
    else if (app.installationChannel == AppInstallationChannel::homebrew)
        s.origin = QStringLiteral("Homebrew");
    s.bundleID = app.bundleID;
    return s;
}

} // namespace drovenkel::ExportText

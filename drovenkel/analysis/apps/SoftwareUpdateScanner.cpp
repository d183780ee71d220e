/*
 * Runs the update tool once as a child process and turns its text listing into SoftwareUpdate
 * records. scan() starts the process, outputText() picks and decodes the stream to read, and
 * parseUpdates() walks the lines, pairing a label line with the title line that follows and
 * leaving the fields to parseUpdateDetails(). The parsing steps are static and keep nothing
 * between calls, so they work on any text without a process. A cancelled run ends in an exception;
 * other outcomes end in a Result whose status tells how the run went.
 */
#include "analysis/apps/SoftwareUpdateScanner.h"

#include "core/CancellationError.h"
#include "core/SaturatingMath.h"

#include <QStringDecoder>
#include <limits>

namespace drovenkel {

namespace {

// Spaces (any width) and tabs; a carriage return is no space here.
bool isSpaceOrTab(QChar c)
{
    // A tab is a control character in Unicode, not a space separator, so the category test alone
    // would miss it.
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QString trimSpacesAndTabs(const QString& s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isSpaceOrTab(s[begin]))
        ++begin;
    while (end > begin && isSpaceOrTab(s[end - 1]))
        --end;
    return s.mid(begin, end - begin);
}

// The value after "<key>: " up to the next comma.
std::optional<QString> valueOf(const QString& line, const QString& key)
{
    // The first match in the line counts. From "Title: Tools, Version: 15.1, Size: 2048KiB" the
    // key Version yields "15.1".
    const QString marker = key + QStringLiteral(": ");
    const qsizetype at = line.indexOf(marker);
    if (at < 0)
        return std::nullopt;
    QString rest = line.mid(at + marker.size());
    const qsizetype comma = rest.indexOf(QLatin1Char(','));
    if (comma >= 0)
        rest.truncate(comma);
    return trimSpacesAndTabs(rest);
}

} // namespace

SoftwareUpdateScanner::SoftwareUpdateScanner() : SoftwareUpdateScanner(Environment{}) {}

SoftwareUpdateScanner::SoftwareUpdateScanner(Environment environment) : m_environment(std::move(environment)) {}

SoftwareUpdateScanner::Result SoftwareUpdateScanner::scan(std::stop_token stop) const
{
    ChildProcess::Request request;
    request.program = m_environment.program;
    request.arguments = {QStringLiteral("--list")};
    request.timeout = m_environment.timeout;
    request.killGrace = m_environment.killGrace;
    request.outputCap = kOutputCap;
    const ChildProcess::Outcome outcome = ChildProcess::run(request, stop);
    // Comes before any parsing, so a stopped run never looks like a short list of updates.
    if (outcome.cancelled)
        throw CancellationError();
    Result result;
    result.status = outcome.sourceStatus(QLatin1String(kToolName));
    if (const auto text = outputText(outcome))
        result.updates = parseUpdates(*text);
    return result;
}

std::optional<QString> SoftwareUpdateScanner::outputText(const ChildProcess::Outcome& outcome)
{
    if (!outcome.launched)
        return std::nullopt;
    const QByteArray& bytes = outcome.standardOutput.isEmpty() ? outcome.standardError : outcome.standardOutput;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder does its work while the QString is built, so hasError() is meaningful only after
    // this line.
    QString text = utf8(bytes);
    // Latin-1 gives every byte a character, so this fallback cannot fail, and the ASCII markers
    // the parser looks for stay intact.
    if (utf8.hasError())
        return QString::fromLatin1(bytes);
    return text;
}

std::vector<SoftwareUpdate> SoftwareUpdateScanner::parseUpdates(const QString& text)
{
    static const QString labelMarker = QStringLiteral("* Label:");
    std::vector<SoftwareUpdate> updates;
    // The label still waiting for its title line. A second label line replaces it, and a title
    // line without one is skipped.
    std::optional<QString> label;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = trimSpacesAndTabs(raw);
        if (line.startsWith(labelMarker)) {
            label = trimSpacesAndTabs(line.mid(labelMarker.size()));
        } else if (label && line.contains(QStringLiteral("Title:"))) {
            if (auto update = parseUpdateDetails(line, *label))
                updates.push_back(std::move(*update));
            // Used up even when the details gave no update, so a later title line cannot inherit
            // this label.
            label.reset();
        }
    }
    return updates;
}

std::optional<SoftwareUpdate> SoftwareUpdateScanner::parseUpdateDetails(const QString& line, const QString& label)
{
    // The title is the one required field; a line without the others still makes an update.
    const auto title = valueOf(line, QStringLiteral("Title"));
    if (!title)
        return std::nullopt;
    SoftwareUpdate u;
    u.id = label;
    u.title = *title;
    u.version = valueOf(line, QStringLiteral("Version")).value_or(QString());
    // "2048KiB" becomes 2048 * 1024 = 2097152 bytes. A size that parseKiB() refuses leaves
    // sizeBytes untouched.
    if (const auto size = valueOf(line, QStringLiteral("Size")))
        if (const auto kib = parseKiB(*size))
            // A byte count cannot be negative; a huge one stops at the largest.
            u.sizeBytes = std::max<qint64>(saturatingMultiply(*kib, 1024), 0);
    if (const auto recommended = valueOf(line, QStringLiteral("Recommended")))
        u.isRecommended = recommended->toUpper() == QLatin1String("YES");
    if (const auto action = valueOf(line, QStringLiteral("Action")))
        u.requiresRestart = action->toLower() == QLatin1String("restart");
    return u;
}

std::optional<qint64> SoftwareUpdateScanner::parseKiB(const QString& text)
{
    const QString number = trimSpacesAndTabs(QString(text).remove(QStringLiteral("KiB")));
    qsizetype i = 0;
    if (i < number.size() && (number[i] == QLatin1Char('+') || number[i] == QLatin1Char('-')))
        ++i;
    // Nothing left, or a sign alone, is no number.
    if (i == number.size())
        return std::nullopt;
    // Only ASCII digits pass, so "12.5" and "1 024" are refused before the conversion.
    for (qsizetype k = i; k < number.size(); ++k)
        if (number[k] < QLatin1Char('0') || number[k] > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    // With the form already checked, this fails only for values outside qint64, such as
    // 9223372036854775808.
    const qint64 value = number.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace drovenkel

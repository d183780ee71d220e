/*
 * Turns key = value text into a sorted map: the text is cut into line views, then each line is
 * split into key and value. A further step regroups numbered keys by their number. The line views
 * point into the caller's text, which must outlive them, while the map holds its own copies. Lines
 * that do not fit the pattern are skipped.
 */
#include "analysis/vm/VMXConfiguration.h"

#include "analysis/vm/VMProviderAdapter.h"

#include <QTextBoundaryFinder>

namespace drovenkel {

namespace {

bool isLineBreak(char16_t c)
{
    return c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r' || c == 0x0085 || c == 0x2028 || c == 0x2029;
}

// A value in double quotes, the quotes whole characters (a quote carrying a combining mark is
// no closing quote).
bool isQuoted(QStringView value)
{
    // The minimum of 2 keeps a lone quote from serving as both the opening and the closing one.
    if (value.size() < 2 || value.front() != QLatin1Char('"') || value.back() != QLatin1Char('"'))
        return false;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, value.data(), static_cast<int>(value.size()));
    const qsizetype firstEnd = graphemes.toNextBoundary();
    graphemes.toEnd();
    const qsizetype lastStart = graphemes.toPreviousBoundary();
    return firstEnd == 1 && lastStart == value.size() - 1 && lastStart >= firstEnd;
}

} // namespace

std::vector<QStringView> configurationLines(QStringView text)
{
    std::vector<QStringView> lines;
    qsizetype start = 0;
    // Running one step past the last character lets the end of the text close the last line just
    // as a break would.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isLineBreak(text[i].unicode()))
            continue;
        if (i > start)
            lines.push_back(text.mid(start, i - start));
        if (i + 1 < text.size() && text[i] == QLatin1Char('\r') && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    return lines;
}

VMXKeyValues parseVMXKeyValues(QStringView text)
{
    VMXKeyValues values;
    for (QStringView line : configurationLines(text)) {
        line = line.trimmed();
        if (line.isEmpty() || line.front() == QLatin1Char('#'))
            continue;
        // The first equals sign splits the line, so a = "b=c" gives the key a and the value b=c.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        QStringView value = line.mid(equals + 1).trimmed();
        if (isQuoted(value))
            value = value.mid(1, value.size() - 2);
        values[line.left(equals).trimmed().toString().toLower()] = value.toString();
    }
    return values;
}

std::vector<VMXIndexedGroup> vmxIndexedGroups(const QString& prefix, const VMXKeyValues& values)
{
    std::map<qint64, std::map<QString, QString>> groups;
    for (const auto& [key, value] : values) {
        if (!key.startsWith(prefix))
            continue;
        // With the prefix "ethernet", the key "ethernet0.address" leaves "0.address": number 0,
        // field "address". The prefix must be lower case to match keys from parseVMXKeyValues.
        const QStringView rest = QStringView(key).mid(prefix.size());
        const qsizetype dot = rest.indexOf(QLatin1Char('.'));
        if (dot < 0)
            continue;
        const auto number = VMProviderAdapter::decimalInteger(rest.left(dot));
        if (!number)
            continue;
        // Keys come in sorted order, so of "0" and "00" the later one decides, every time.
        groups[*number][rest.mid(dot + 1).toString()] = value;
    }
    // Grouping by integer puts 2 before 10, although as text "10" sorts before "2".
    return {groups.begin(), groups.end()};
}

} // namespace drovenkel

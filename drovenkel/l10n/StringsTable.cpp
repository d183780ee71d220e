/*
 * Reads the text of a strings file into a key-to-text table and joins several such tables into
 * one. parse drives a Reader over the decoded text, entry by entry, and goes on after a broken
 * entry, so one bad line costs no more than that line. Faults are collected as problems and not
 * thrown. Only an unterminated block comment ends the reading early, with the entries before it
 * kept.
 */
#include "l10n/StringsTable.h"

namespace drovenkel {

namespace {

// Cursor over the text with a line count for the problem messages. Only skipSpace steps over line
// breaks and counts them; the other methods stop in front of one, which keeps the count right and
// holds an entry to a single line.
class Reader {
public:
    explicit Reader(const QString& text) : m_s(text) {}

    bool atEnd() const { return m_i >= m_s.size(); }
    int line() const { return m_line; }

    // Skips blanks and comments; false on an unterminated block comment.
    bool skipSpace()
    {
        while (!atEnd()) {
            const QChar c = m_s[m_i];
            if (c == QLatin1Char('\n')) {
                ++m_line;
                ++m_i;
            } else if (c.isSpace()) {
                ++m_i;
            } else if (c == QLatin1Char('/') && peek(1) == QLatin1Char('*')) {
                const qsizetype end = m_s.indexOf(QLatin1String("*/"), m_i + 2);
                if (end < 0) {
                    // The line count stays at the line where the comment opens, which is the one
                    // reported.
                    m_i = m_s.size();
                    return false;
                }
                m_line += static_cast<int>(QStringView(m_s).mid(m_i, end - m_i).count(QLatin1Char('\n')));
                m_i = end + 2;
            } else if (c == QLatin1Char('/') && peek(1) == QLatin1Char('/')) {
                // The line break is left for the next round of the loop, which counts it.
                while (!atEnd() && m_s[m_i] != QLatin1Char('\n'))
                    ++m_i;
            } else {
                break;
            }
        }
        return true;
    }

    // Blanks and block comments inside one entry; never past the end of the line.
    void skipInlineSpace()
    {
        while (!atEnd()) {
            const QChar c = m_s[m_i];
            if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r')) {
                ++m_i;
            } else if (c == QLatin1Char('/') && peek(1) == QLatin1Char('*')) {
                const qsizetype end = m_s.indexOf(QLatin1String("*/"), m_i + 2);
                // The comment is left in place, so the caller finds no "=", quote or ";" there and
                // the entry counts as broken.
                if (end < 0 || QStringView(m_s).mid(m_i, end - m_i).contains(QLatin1Char('\n')))
                    return;
                m_i = end + 2;
            } else {
                return;
            }
        }
    }

    // Moves on only when the character matches; otherwise the cursor stays where it is.
    bool consume(QChar c)
    {
        if (!atEnd() && m_s[m_i] == c) {
            ++m_i;
            return true;
        }
        return false;
    }

    // A quoted text on one line; nothing when it is not one.
    std::optional<QString> quoted()
    {
        if (!consume(QLatin1Char('"')))
            return std::nullopt;
        QString out;
        while (!atEnd()) {
            if (m_s[m_i] == QLatin1Char('\n'))
                break;
            const QChar c = m_s[m_i++];
            if (c == QLatin1Char('"'))
                return out;
            if (c != QLatin1Char('\\')) {
                out.append(c);
                continue;
            }
            // A backslash cannot carry the text over to the next line.
            if (atEnd() || m_s[m_i] == QLatin1Char('\n'))
                break;
            const QChar e = m_s[m_i++];
            if (e == QLatin1Char('n'))
                out.append(QLatin1Char('\n'));
            else if (e == QLatin1Char('t'))
                out.append(QLatin1Char('\t'));
            else
                out.append(e); // \" and \\ and anything else stand for the character itself
        }
        return std::nullopt;
    }

    // Moves past the rest of a broken entry: to the end of its line.
    void skipLine()
    {
        while (!atEnd() && m_s[m_i] != QLatin1Char('\n'))
            ++m_i;
    }

private:
    // Past the end it gives a null character, so callers can compare without a bounds check.
    QChar peek(qsizetype offset) const
    {
        return m_i + offset < m_s.size() ? m_s[m_i + offset] : QChar();
    }

    // Only a reference: the text must outlive the reader and stay unchanged while it is read.
    const QString& m_s;
    qsizetype m_i = 0;
    int m_line = 1;
};

} // namespace

StringsTable StringsTable::parse(const QByteArray& utf8)
{
    StringsTable table;
    QString text = QString::fromUtf8(utf8);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    Reader r(text);
    while (true) {
        if (!r.skipSpace()) {
            table.m_problems << QStringLiteral("line %1: unterminated comment").arg(r.line());
            break;
        }
        if (r.atEnd())
            break;
        // Taken before the key is read, so both messages below name the line the entry starts on.
        const int line = r.line();
        auto key = r.quoted();
        // From here on each step runs only if the one before it succeeded, and a single check
        // handles every failure.
        bool ok = key.has_value();
        std::optional<QString> value;
        if (ok) {
            r.skipInlineSpace();
            ok = r.consume(QLatin1Char('='));
        }
        if (ok) {
            r.skipInlineSpace();
            value = r.quoted();
            ok = value.has_value();
        }
        if (ok) {
            r.skipInlineSpace();
            ok = r.consume(QLatin1Char(';'));
        }
        if (!ok) {
            table.m_problems << QStringLiteral("line %1: not an entry of the form \"key\" = \"text\";").arg(line);
            // The cursor is still on the entry's own line, so the next line is read normally.
            // Further entries on the same line are dropped with the broken one.
            r.skipLine();
            continue;
        }
        if (table.m_entries.contains(*key)) {
            table.m_duplicates << *key;
            table.m_problems << QStringLiteral("line %1: duplicate key \"%2\"").arg(line).arg(*key);
            // The entry was read to its semicolon, so nothing needs skipping and another entry may
            // follow on the same line.
            continue;
        }
        table.m_entries.insert(*key, *value);
    }
    return table;
}

std::optional<QString> StringsTable::text(const QString& key) const
{
    const auto it = m_entries.constFind(key);
    if (it == m_entries.constEnd())
        return std::nullopt;
    return *it;
}

void StringsTable::merge(const StringsTable& other, const QString& source)
{
    for (const QString& p : other.m_problems)
        m_problems << source + QStringLiteral(", ") + p;
    m_duplicates << other.m_duplicates;
    // The hash has no fixed order, so several clashes may be reported in any order; which text
    // wins depends only on the order of the merge calls.
    for (auto it = other.m_entries.begin(); it != other.m_entries.end(); ++it) {
        if (m_entries.contains(it.key())) {
            m_duplicates << it.key();
            // Names the file without a line, since entries do not keep the line they came from.
            m_problems << QStringLiteral("%1: duplicate key \"%2\"").arg(source, it.key());
        } else {
            m_entries.insert(it.key(), it.value());
        }
    }
}

} // namespace drovenkel

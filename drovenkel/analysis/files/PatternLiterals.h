#pragma once

#include <QStringView>
#include <string>
#include <string_view>
#include <vector>

namespace drovenkel {

// A piece of plain ASCII text looked for in a name's bytes or characters, with or without
// regard to case. The subject must be plain ASCII too: only then does a byte comparison say the
// same as the matching of text (a non-ASCII letter may fold to an ASCII one).
class AsciiNeedle {
public:
    // `ascii` holds only characters below 0x80.
    AsciiNeedle(std::string ascii, bool ignoreCase);

    bool foundIn(std::string_view subject) const;
    bool foundIn(QStringView subject) const;

    const std::string& text() const { return m_text; }
    bool ignoresCase() const { return m_ignoreCase; }

    static bool isAscii(std::string_view s);
    static bool isAscii(QStringView s);

private:
    std::string m_text; // lower case when case is ignored
    bool m_ignoreCase;
};

// The texts that every match of a regular expression contains, proved from the pattern alone,
// so that a name without one of them is known not to match without running the expression.
// Only plain ASCII pieces are taken. A construct the reading does not know for certain (back
// references, \Q…\E, extended syntax, verbs, code points written as numbers, …) gives no texts
// at all: a wrong text would hide real matches, a missing one only costs time.
// Case is ignored for all of them when the query ignores it or the pattern turns it off anywhere.
struct PatternLiterals {
    std::vector<AsciiNeedle> needles;

    // Whether a subject may match: false only for a plain ASCII subject that lacks a needle.
    bool mayMatch(std::string_view subject) const;
    bool mayMatch(QStringView subject) const;
};

// The literals of `pattern` as QRegularExpression reads it (without extended syntax).
PatternLiterals requiredLiterals(QStringView pattern, bool caseSensitive);

} // namespace drovenkel

/*
 * Reads a regular expression once to collect plain ASCII texts it requires, then uses them to rule
 * out subjects by simple searching. `requiredLiterals` runs a `Reader`, whose methods call each
 * other by descent: alternatives read sequences, sequences read atoms with their quantifiers, and
 * a group atom reads alternatives again. They share one position and one failure flag, and a
 * failure anywhere discards the whole result. The texts become `AsciiNeedle`s, and `mayMatch`
 * answers true when there are none, so an unread pattern filters nothing out.
 */
#include "analysis/files/PatternLiterals.h"

#include <algorithm>
#include <optional>

namespace drovenkel {

namespace {

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; }

template <typename Char> bool asciiOnly(const Char* begin, const Char* end)
{
    // The cast matters where `char` is signed: a byte such as 0xC3 would be negative there and
    // pass as below 0x80.
    return std::all_of(begin, end, [](Char c) { return static_cast<std::make_unsigned_t<Char>>(c) < 0x80; });
}

template <typename Char> bool holds(const Char* begin, const Char* end, const std::string& text, bool ignoreCase)
{
    // Folds the subject alone, so `text` must already be lower case; the `AsciiNeedle` constructor
    // sees to that.
    if (ignoreCase)
        return std::search(begin, end, text.begin(), text.end(),
                           [](Char a, char b) { return a < 0x80 && asciiLower(char(a)) == b; })
               != end;
    return std::search(begin, end, text.begin(), text.end(), [](Char a, char b) { return a == Char(b); }) != end;
}

bool isAsciiAlnum(char16_t c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The longest piece two texts share; empty when they share none.
std::string longestShared(const std::string& a, const std::string& b)
{
    // Tries each pair of starting points and counts how far the texts agree from there. For "abcd"
    // and "xbcy" the best is two characters from index 1 of `a`, giving "bc".
    size_t bestAt = 0;
    size_t bestLength = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = 0; j < b.size(); ++j) {
            size_t n = 0;
            while (i + n < a.size() && j + n < b.size() && a[i + n] == b[j + n])
                ++n;
            // Strictly longer, so among pieces of equal length the first one found stays.
            if (n > bestLength) {
                bestAt = i;
                bestLength = n;
            }
        }
    return a.substr(bestAt, bestLength);
}

// Reads a pattern the way PCRE2 does, as far as needed to know which plain texts every match
// contains. Each alternative yields the texts it requires; a group or alternation requires
// what all its alternatives share. On anything it does not know, it gives up (`failed`).
class Reader {
public:
    explicit Reader(QStringView pattern) : m_p(pattern) {}

    std::optional<std::vector<std::string>> read()
    {
        // The position has to be checked as well as the flag: an unmatched ")" ends the outermost
        // sequence early without a failure, as in "a)b", where reading stops at index 1 of 3.
        std::vector<std::string> texts = alternatives();
        if (m_failed || m_i != m_p.size())
            return std::nullopt;
        return texts;
    }

    // Meaningful only after `read()`, which sets the flag while it passes over option letters.
    bool turnsCaseOff() const { return m_caseOff; }

private:
    // One unit of the pattern. `letter` is a known ASCII character that can extend a run, `group`
    // brings texts of its own, and `other` matches something whose text is unknown, so it merely
    // breaks the run.
    struct Atom {
        enum Kind { letter, group, other } kind = other;
        char character = 0;
        std::vector<std::string> texts; // of a group
    };

    bool atEnd() const { return m_i >= m_p.size(); }
    // Gives NUL past the end, so a test for a particular character needs no bounds check, but a
    // test that a character is absent needs `atEnd()` too.
    char16_t peek(qsizetype ahead = 0) const
    {
        return m_i + ahead < m_p.size() ? m_p[m_i + ahead].unicode() : u'\0';
    }
    // Moving to the end makes the reading loops stop by themselves; the flag is not reset, so
    // callers up the descent see it.
    void fail() { m_failed = true; m_i = m_p.size(); }

    std::vector<std::string> alternatives()
    {
        // Starts with the texts of the first alternative and cuts each down to its longest piece
        // found in the next one. "jpeg|jpg" leaves "jp", and a further "|png" leaves "p". An empty
        // alternative requires nothing, so it empties the list.
        std::vector<std::string> shared = sequence();
        while (!m_failed && peek() == u'|' && !atEnd()) {
            ++m_i;
            const std::vector<std::string> next = sequence();
            std::vector<std::string> kept;
            for (const std::string& a : shared) {
                std::string best;
                for (const std::string& b : next) {
                    std::string piece = longestShared(a, b);
                    if (piece.size() > best.size())
                        best = std::move(piece);
                }
                if (!best.empty())
                    kept.push_back(std::move(best));
            }
            shared = std::move(kept);
        }
        return shared;
    }

    // One alternative: up to "|", ")" or the end.
    std::vector<std::string> sequence()
    {
        std::vector<std::string> texts;
        // Neighbouring letters gather in `run`; whatever may put unknown text between them must
        // end it, or the needle would claim an adjacency that a match need not have.
        std::string run;
        const auto endRun = [&] {
            if (!run.empty())
                texts.push_back(run);
            run.clear();
        };
        while (!m_failed && !atEnd() && peek() != u'|' && peek() != u')') {
            Atom a = atom();
            const std::optional<int> least = quantifier();
            if (m_failed)
                return {};
            if (a.kind == Atom::letter) {
                // The least count decides: without a quantifier the letter extends the run, and
                // with a least count of 0 it may be missing, so "ab?c" gives "a" and "c".
                if (!least) {
                    run += a.character;
                } else if (*least == 0) {
                    endRun();
                } else {
                    // "ab+c" holds "ab" and "bc", but not "abc".
                    run += a.character;
                    endRun();
                    run = a.character;
                }
                continue;
            }
            endRun();
            // A group's texts are added as separate pieces and not glued to the run: "x(ab)y"
            // gives "x", "ab" and "y". A group that may occur zero times adds none.
            if (a.kind == Atom::group && (!least || *least > 0))
                texts.insert(texts.end(), a.texts.begin(), a.texts.end());
        }
        endRun();
        return texts;
    }

    // A quantifier after an atom and its least count, or none.
    std::optional<int> quantifier()
    {
        std::optional<int> least;
        const char16_t c = peek();
        if (atEnd())
            return least;
        if (c == u'?' || c == u'*') {
            least = 0;
            ++m_i;
        } else if (c == u'+') {
            least = 1;
            ++m_i;
        } else if (c == u'{') {
            // Only the forms every PCRE2 version reads alike: {n}, {n,} and {n,m}.
            qsizetype j = m_i + 1;
            // At most six digits are read, which keeps `n` within an `int`; a seventh digit is
            // neither "," nor "}" and so fails.
            int n = 0;
            const qsizetype digits = j;
            while (j < m_p.size() && m_p[j] >= u'0' && m_p[j] <= u'9' && j - digits < 6)
                n = n * 10 + (m_p[j++].unicode() - u'0');
            if (j == digits || j >= m_p.size()) {
                fail();
                return least;
            }
            // The upper count is skipped without being evaluated, since only the least count
            // affects what a match must contain.
            if (m_p[j] == u',') {
                ++j;
                while (j < m_p.size() && m_p[j] >= u'0' && m_p[j] <= u'9')
                    ++j;
            }
            if (j >= m_p.size() || m_p[j] != u'}') {
                fail();
                return least;
            }
            m_i = j + 1;
            least = n;
        } else {
            return least;
        }
        if (peek() == u'?' || peek() == u'+')
            ++m_i; // lazy or possessive
        // A second quantifier directly after the first is not interpreted; the whole reading is
        // given up.
        if (!atEnd() && (peek() == u'?' || peek() == u'*' || peek() == u'+' || peek() == u'{'))
            fail();
        return least;
    }

    Atom atom()
    {
        const char16_t c = peek();
        switch (c) {
        case u'(': return group();
        case u'[': skipClass(); return {};
        case u'\\': return escape();
        case u'.':
        case u'^':
        case u'$': ++m_i; return {};
        // A quantifier character where an atom should begin has nothing to repeat, or is a brace
        // whose meaning is not settled here.
        case u'*':
        case u'+':
        case u'?':
        case u'{': fail(); return {};
        default: break;
        }
        ++m_i;
        // Advances by one UTF-16 unit, so a surrogate pair passes as two unknown atoms, each of
        // which ends the run.
        if (c >= 0x80)
            return {};
        return {Atom::letter, char(c), {}};
    }

    Atom escape()
    {
        ++m_i; // the backslash
        if (atEnd()) {
            fail();
            return {};
        }
        const char16_t c = peek();
        ++m_i;
        if (c >= 0x80)
            return {};
        // Escaped ASCII punctuation stands for itself: "\." adds a plain "." to the run.
        if (!isAsciiAlnum(c))
            return {Atom::letter, char(c), {}};
        // Classes, assertions and single control characters; all other letters (numbers,
        // properties, back references, quoting, …) are not read here.
        static constexpr std::u16string_view known = u"dDwWsShHvVRXbBAzZGKntrfea";
        if (known.find(c) != std::u16string_view::npos)
            return {};
        // A bare "\N" matches one unknown character, while "\N{" begins a form not read here.
        if (c == u'N' && peek() != u'{')
            return {};
        fail();
        return {};
    }

    // A class yields no text, but its end must be found, or its contents would be read as
    // literals.
    void skipClass()
    {
        ++m_i; // "["
        if (peek() == u'^')
            ++m_i;
        if (peek() == u']')
            ++m_i; // a leading "]" stands for itself
        while (!atEnd()) {
            const char16_t c = peek();
            if (c == u'\\') {
                // Quoting inside a class could change which "]" closes it, so it is not followed.
                if (peek(1) == u'Q' || peek(1) == u'E' || m_i + 1 >= m_p.size()) {
                    fail();
                    return;
                }
                // Takes the escaped character along, so that "\]" does not close the class.
                m_i += 2;
            } else if (c == u'[' && (peek(1) == u':' || peek(1) == u'.' || peek(1) == u'=')) {
                const char16_t mark[] = {peek(1), u']'};
                const qsizetype end = m_p.indexOf(QStringView(mark, 2), m_i + 2);
                if (end < 0) {
                    fail();
                    return;
                }
                m_i = end + 2;
            } else if (c == u']') {
                ++m_i;
                return;
            } else {
                ++m_i;
            }
        }
        fail();
    }

    Atom group()
    {
        ++m_i; // "("
        bool counts = true; // false for lookarounds and option settings
        if (peek() == u'*') {
            fail(); // verbs such as (*ACCEPT) change what a match must hold
            return {};
        }
        if (peek() == u'?') {
            ++m_i;
            const char16_t c = peek();
            if (c == u':' || c == u'>' || c == u'|') {
                ++m_i;
            } else if (c == u'=' || c == u'!') {
                ++m_i;
                counts = false;
            } else if (c == u'<' && (peek(1) == u'=' || peek(1) == u'!')) {
                m_i += 2;
                counts = false;
            } else if (c == u'#') {
                const qsizetype end = m_p.indexOf(u')', m_i);
                if (end < 0) {
                    fail();
                    return {};
                }
                m_i = end + 1;
                return {};
            } else if (c == u'<' || c == u'\'' || (c == u'P' && peek(1) == u'<')) {
                if (!skipGroupName(c == u'P' ? 2 : 1, c == u'\'' ? u'\'' : u'>'))
                    return {};
            } else if (!options()) {
                return {};
            } else if (peek() == u')') {
                ++m_i; // options for the rest of the enclosing group
                return {};
            } else {
                ++m_i; // ":" of an option group
            }
        }
        // The contents of a lookaround are read too, to reach its closing parenthesis, and their
        // texts are then thrown away: a negative one names what must not be there.
        std::vector<std::string> texts = alternatives();
        if (m_failed || peek() != u')' || atEnd()) {
            fail();
            return {};
        }
        ++m_i;
        if (!counts)
            return {};
        return {Atom::group, 0, std::move(texts)};
    }

    // `skip` is the length of what precedes the name: 1 for "<" or a quote, 2 for "P<". An empty
    // name, or one with other characters than ASCII letters, digits and "_", fails the reading.
    bool skipGroupName(qsizetype skip, char16_t close)
    {
        m_i += skip;
        const qsizetype start = m_i;
        while (!atEnd() && (isAsciiAlnum(peek()) || peek() == u'_'))
            ++m_i;
        if (m_i == start || peek() != close || atEnd()) {
            fail();
            return false;
        }
        ++m_i;
        return true;
    }

    // The letters of "(?imsx-imsx)" or "(?imsx-imsx:"; stops at ")" or ":".
    bool options()
    {
        static constexpr std::u16string_view known = u"imnsJU-^";
        while (!atEnd() && peek() != u')' && peek() != u':') {
            const char16_t c = peek();
            if (known.find(c) == std::u16string_view::npos) {
                fail(); // "x" (blanks and comments), recursion, conditions, newer options
                return false;
            }
            // Set even for "(?-i)" and for options inside one group. That errs on the harmless
            // side, as ignoring case can only let more subjects through.
            if (c == u'i')
                m_caseOff = true;
            ++m_i;
        }
        if (atEnd()) {
            fail();
            return false;
        }
        return true;
    }

    // A view, so the pattern's characters must outlive the reader.
    QStringView m_p;
    qsizetype m_i = 0;
    bool m_failed = false;
    bool m_caseOff = false;
};

} // namespace

AsciiNeedle::AsciiNeedle(std::string ascii, bool ignoreCase) : m_text(std::move(ascii)), m_ignoreCase(ignoreCase)
{
    if (ignoreCase)
        for (char& c : m_text)
            c = asciiLower(c);
}

bool AsciiNeedle::foundIn(std::string_view subject) const
{
    if (!m_ignoreCase)
        return subject.find(m_text) != std::string_view::npos;
    return holds(subject.data(), subject.data() + subject.size(), m_text, true);
}

bool AsciiNeedle::foundIn(QStringView subject) const
{
    const char16_t* begin = subject.utf16();
    return holds(begin, begin + subject.size(), m_text, m_ignoreCase);
}

bool AsciiNeedle::isAscii(std::string_view s) { return asciiOnly(s.data(), s.data() + s.size()); }

bool AsciiNeedle::isAscii(QStringView s) { return asciiOnly(s.utf16(), s.utf16() + s.size()); }

namespace {

// All needles must occur, but neither their order nor any overlap is checked, so true means only
// that the expression still has to be run.
template <typename Subject> bool mayHold(const std::vector<AsciiNeedle>& needles, Subject subject)
{
    if (needles.empty() || !AsciiNeedle::isAscii(subject))
        return true;
    return std::all_of(needles.begin(), needles.end(), [subject](const AsciiNeedle& n) { return n.foundIn(subject); });
}

} // namespace

bool PatternLiterals::mayMatch(std::string_view subject) const { return mayHold(needles, subject); }

bool PatternLiterals::mayMatch(QStringView subject) const { return mayHold(needles, subject); }

// For `IMG_\d+\.(jpe?g|png)` the needles are "IMG_", ".", "p" and "g": the first alternative
// requires "jp" and "g", of which "png" shares "p" and "g". The name "photo.txt" lacks "IMG_" and
// is ruled out.
PatternLiterals requiredLiterals(QStringView pattern, bool caseSensitive)
{
    Reader reader(pattern);
    const std::optional<std::vector<std::string>> texts = reader.read();
    PatternLiterals out;
    if (!texts)
        return out;
    const bool ignoreCase = !caseSensitive || reader.turnsCaseOff();
    for (const std::string& text : *texts) {
        AsciiNeedle needle(text, ignoreCase);
        // Compared after folding, so "Ab" and "aB" become one needle when case is ignored.
        if (std::none_of(out.needles.begin(), out.needles.end(),
                         [&](const AsciiNeedle& n) { return n.text() == needle.text(); }))
            out.needles.push_back(std::move(needle));
    }
    return out;
}

} // namespace drovenkel

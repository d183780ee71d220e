/*
 * Compares version strings by cutting them into runs of digits and letters. compare tokenizes both
 * sides, lets compareTokens decide at the first position that differs, and asks tailOrder about
 * the surplus when one side is longer. Numbers stay strings throughout, so their length is not
 * limited by an integer type.
 */
#include "analysis/apps/VersionComparator.h"

#include <QList>
#include <algorithm>

namespace drovenkel::VersionComparator {

namespace {

int sign(int v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// Order by Unicode scalar values.
int compareScalars(const QString& a, const QString& b)
{
    // QString compares UTF-16 units, which would put characters beyond U+FFFF before some below
    // it; whole scalars avoid that.
    const QList<uint> x = a.toUcs4();
    const QList<uint> y = b.toUcs4();
    const qsizetype n = std::min(x.size(), y.size());
    for (qsizetype i = 0; i < n; ++i)
        if (x[i] != y[i])
            return x[i] < y[i] ? -1 : 1;
    return sign(static_cast<int>(x.size() - y.size()));
}

QString withoutLeadingZeros(const QString& digits)
{
    // A run of zeros alone becomes empty, which makes "0" and "000" equal.
    qsizetype i = 0;
    while (i < digits.size() && digits[i] == QLatin1Char('0'))
        ++i;
    return digits.mid(i);
}

} // namespace

std::optional<QString> normalized(const std::optional<QString>& version)
{
    if (!version)
        return std::nullopt;
    const QString trimmed = version->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QList<uint> scalars = trimmed.toUcs4();
    const bool numeric = std::any_of(scalars.begin(), scalars.end(), [](uint c) { return QChar::isNumber(char32_t(c)); });
    return numeric ? std::optional<QString>(trimmed) : std::nullopt;
}

std::vector<Token> tokens(const QString& version)
{
    QString text = version.trimmed().toLower();
    qsizetype start = 0;
    while (start < text.size() && text[start] == QLatin1Char('v'))
        ++start;
    text = text.mid(start);

    std::vector<Token> out;
    QString buffer;
    enum class Run { none, number, text } run = Run::none;
    const auto emit = [&] {
        if (!buffer.isEmpty() && run != Run::none)
            out.push_back({run == Run::number ? Token::Kind::number : Token::Kind::text, buffer});
        buffer.clear();
    };
    for (const uint scalar : text.toUcs4()) {
        const auto c = char32_t(scalar);
        const bool number = QChar::isNumber(c);
        if (number || QChar::isLetter(c)) {
            const Run r = number ? Run::number : Run::text;
            // A change of kind ends a run without any separator: "2.0b3" gives 2, 0, b, 3.
            if (!buffer.isEmpty() && run != r)
                emit();
            buffer.append(QString::fromUcs4(&c, 1));
            run = r;
        } else {
            emit();
            run = Run::none;
        }
    }
    // The last run has no separator after it and would be lost without this call.
    emit();
    return out;
}

int compareTokens(const Token& a, const Token& b)
{
    if (a.kind == Token::Kind::text && b.kind == Token::Kind::text)
        return compareScalars(a.value, b.value);
    if (a.kind == Token::Kind::text)
        return -1;
    if (b.kind == Token::Kind::text)
        return 1;
    const QString x = withoutLeadingZeros(a.value);
    const QString y = withoutLeadingZeros(b.value);
    // With leading zeros gone, the longer number is the larger: "10" beats "9" by length. Only
    // equal lengths need a digit comparison.
    if (x.size() != y.size())
        return x.size() < y.size() ? -1 : 1;
    return compareScalars(x, y);
}

int tailOrder(const std::vector<Token>& tail)
{
    for (const Token& t : tail) {
        if (t.kind == Token::Kind::text)
            return -1;
        // Zeros do not decide, so "1.0.0" equals "1", while "1.0.2" is newer.
        if (!withoutLeadingZeros(t.value).isEmpty())
            return 1;
    }
    return 0;
}

int compare(const QString& lhs, const QString& rhs)
{
    const std::vector<Token> a = tokens(lhs);
    const std::vector<Token> b = tokens(rhs);
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (const int r = compareTokens(a[i], b[i]))
            return r;
    if (a.size() == b.size())
        return 0;
    // For "1.0-rc1" against "1.0" the tail starts with "rc" and gives −1. When the right side is
    // longer, its tail's result is negated below, so swapping the arguments flips the sign.
    if (a.size() > b.size())
        return tailOrder(std::vector<Token>(a.begin() + static_cast<std::ptrdiff_t>(n), a.end()));
    return -tailOrder(std::vector<Token>(b.begin() + static_cast<std::ptrdiff_t>(n), b.end()));
}

} // namespace drovenkel::VersionComparator

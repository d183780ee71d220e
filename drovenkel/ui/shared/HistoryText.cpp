#include "ui/shared/HistoryText.h"

#include "core/SaturatingMath.h"
#include "l10n/L10n.h"
#include "ui/design/UiText.h"

#include <cmath>

namespace drovenkel::HistoryText {

qint64 saturatingMagnitude(qint64 value)
{
    return value < 0 ? saturatingNegate(value) : value;
}

QString magnitudeBytes(qint64 bytes, const QLocale& locale)
{
    return L10n::byteCount(saturatingMagnitude(bytes), locale);
}

QString signedBytes(qint64 bytes, const QLocale& locale)
{
    return (bytes < 0 ? kMinus : kPlus) + magnitudeBytes(bytes, locale);
}

QString relativeChange(double fraction)
{
    // Whole percent as printf's "%.0f" gives it: a half goes to the even neighbour.
    const double percent = std::nearbyint(fraction * 100.0);
    if (!std::isfinite(percent))
        return kNoValue;
    // A change that rounds to nothing reads "+0 %", never "−0 %".
    const bool loss = percent < 0;
    return (loss ? kMinus : kPlus) + QString::number(std::abs(percent), 'f', 0) + QStringLiteral(" %");
}

QString text(const QString& key, const std::vector<L10nArg>& args)
{
    return L10n::format(UiText::t(key), args);
}

QString plural(const QString& key, qint64 count, const std::vector<L10nArg>& args)
{
    return L10n::format(UiText::t(L10n::pluralKey(key, count)), args.empty() ? std::vector<L10nArg>{count} : args);
}

} // namespace drovenkel::HistoryText

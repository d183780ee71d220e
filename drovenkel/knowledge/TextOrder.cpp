#include "knowledge/TextOrder.h"

#include <QList>

namespace drovenkel {

int compareTexts(const QString& a, const QString& b)
{
    if (a == b)
        return 0;
    // UTF-16 order differs from scalar order only around surrogates, so compare scalars.
    const QList<uint> x = a.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> y = b.normalized(QString::NormalizationForm_C).toUcs4();
    const qsizetype n = std::min(x.size(), y.size());
    for (qsizetype i = 0; i < n; ++i)
        if (x[i] != y[i])
            return x[i] < y[i] ? -1 : 1;
    if (x.size() == y.size())
        return 0;
    return x.size() < y.size() ? -1 : 1;
}

} // namespace drovenkel

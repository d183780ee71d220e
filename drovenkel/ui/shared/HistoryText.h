#pragma once

#include "l10n/L10n.h"

#include <QLocale>
#include <QString>
#include <vector>

namespace drovenkel {

// Signed figures of the history cards. A sign is chosen by what a figure stands for ("+" for
// growth, "−" U+2212 for loss) and put before the byte count of the magnitude; the value's own
// sign is never printed, and the smallest 64-bit value does not overflow into a negative
// magnitude.
namespace HistoryText {

inline const QString kMinus = QStringLiteral("\u2212");
inline const QString kPlus = QStringLiteral("+");
// What stands in for a figure that has no meaningful value (a growth from nothing).
inline const QString kNoValue = QStringLiteral("\u2014");

// |value|, held at the largest value for the smallest.
qint64 saturatingMagnitude(qint64 value);
// The byte count of |bytes| in file style, in the locale.
QString magnitudeBytes(qint64 bytes, const QLocale& locale = QLocale());
// "+" or "−" by the value's sign (0 counts as growth), then the magnitude's byte count.
QString signedBytes(qint64 bytes, const QLocale& locale = QLocale());
// A relative change given as a fraction (0.034 is 3.4 %), rounded to whole percent, halves to even:
// "+3 %", "−3 %", "+0 %"; "—" when there is no finite value (a growth from nothing).
QString relativeChange(double fraction);

// A key's text in the window's language with its placeholders filled.
QString text(const QString& key, const std::vector<L10nArg>& args = {});
// The count form of a key ("key#one", "key#other") filled with `args`, or with the count alone.
QString plural(const QString& key, qint64 count, const std::vector<L10nArg>& args = {});

} // namespace HistoryText
} // namespace drovenkel

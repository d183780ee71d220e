#pragma once

#include <QtGlobal>
#include <cmath>
#include <limits>

namespace drovenkel {

// Byte arithmetic that clamps at the limits of qint64 instead of overflowing.
constexpr qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 r = 0;
    if (__builtin_add_overflow(a, b, &r))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return r;
}

constexpr qint64 saturatingSubtract(qint64 a, qint64 b)
{
    qint64 r = 0;
    if (__builtin_sub_overflow(a, b, &r))
        return b < 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return r;
}

constexpr qint64 saturatingMultiply(qint64 a, qint64 b)
{
    qint64 r = 0;
    if (__builtin_mul_overflow(a, b, &r))
        return (a < 0) != (b < 0) ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    return r;
}

constexpr qint64 saturatingNegate(qint64 a)
{
    return a == std::numeric_limits<qint64>::min() ? std::numeric_limits<qint64>::max() : -a;
}

// |a| without overflow: the magnitude of the smallest value does not fit in qint64.
constexpr quint64 unsignedMagnitude(qint64 a)
{
    return a < 0 ? quint64(0) - static_cast<quint64>(a) : static_cast<quint64>(a);
}

// Floating-point results turned into byte counts: truncated toward zero, clamped to the ends
// of the qint64 range, and 0 for a value that is not a number.
inline qint64 clampedInt64(double value)
{
    constexpr double kLimit = 9223372036854775808.0; // 2^63, exactly representable
    if (std::isnan(value))
        return 0;
    if (value >= kLimit)
        return std::numeric_limits<qint64>::max();
    if (value < -kLimit)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(value);
}

} // namespace drovenkel

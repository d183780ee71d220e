#pragma once

#include <QString>
#include <compare>
#include <optional>

namespace drovenkel {

// An absolute point in time: seconds since 2001-01-01 00:00:00 UTC (the reference date).
// Converted at the edges to what each persisted format uses.
class Date {
public:
    static constexpr double kSecondsFrom1970To2001 = 978307200.0;

    constexpr Date() = default;
    constexpr explicit Date(double secondsSinceReferenceDate) : m_seconds(secondsSinceReferenceDate) {}

    static Date now();
    static constexpr Date fromSecondsSince1970(double s) { return Date(s - kSecondsFrom1970To2001); }
    static constexpr Date fromSecondsSinceReference(double s) { return Date(s); }

    constexpr double secondsSinceReferenceDate() const { return m_seconds; }
    constexpr double secondsSince1970() const { return m_seconds + kSecondsFrom1970To2001; }

    constexpr Date addingSeconds(double s) const { return Date(m_seconds + s); }
    // Seconds from `other` to this date (positive when this date is later).
    constexpr double secondsSince(Date other) const { return m_seconds - other.m_seconds; }

    // ISO 8601 in UTC with whole seconds and the zone letter Z, e.g. "2026-12-12T03:35:13Z".
    // Fractions of a second are cut off, as the persisted form has none.
    QString toIso8601() const;
    // Accepts "YYYY-MM-DDTHH:MM:SSZ" and numeric offsets ("+01:00"); no fractions.
    static std::optional<Date> fromIso8601(const QString& text);

    // The date rounded down to whole seconds: what survives an ISO 8601 round trip.
    Date truncatedToWholeSeconds() const;

    constexpr auto operator<=>(const Date&) const = default;
    constexpr bool operator==(const Date&) const = default;

private:
    double m_seconds = 0;
};

} // namespace drovenkel

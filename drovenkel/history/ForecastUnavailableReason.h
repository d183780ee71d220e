/*
 * Pairs a kind with four number slots that all kinds share. The constructor is private, so new
 * reasons come from the static factories, which set the slots their kind does not use to zero.
 * Readers should look at kind() first and then ask only the accessors that belong to it.
 */
#pragma once

#include <QtGlobal>

namespace drovenkel {

// Why the history supports no forecast. Equal when the case and its payload are equal.
class ForecastUnavailableReason {
public:
    enum class Kind {
        tooFewSnapshots,      // available, required
        periodTooShort,       // days, requiredDays
        tooFewDistinctDays,   // available, required
        lowQuality,           // rSquared
        incompatibleScope,
        missingCoverage,
        irregularSampling,
        inconsistentCapacity,
    };

    static ForecastUnavailableReason tooFewSnapshots(qint64 available, qint64 required) { return {Kind::tooFewSnapshots, available, required, 0, 0}; }
    static ForecastUnavailableReason periodTooShort(double days, double required) { return {Kind::periodTooShort, 0, 0, days, required}; }
    static ForecastUnavailableReason tooFewDistinctDays(qint64 available, qint64 required) { return {Kind::tooFewDistinctDays, available, required, 0, 0}; }
    static ForecastUnavailableReason lowQuality(double rSquared) { return {Kind::lowQuality, 0, 0, rSquared, 0}; }
    static ForecastUnavailableReason incompatibleScope() { return {Kind::incompatibleScope, 0, 0, 0, 0}; }
    static ForecastUnavailableReason missingCoverage() { return {Kind::missingCoverage, 0, 0, 0, 0}; }
    static ForecastUnavailableReason irregularSampling() { return {Kind::irregularSampling, 0, 0, 0, 0}; }
    static ForecastUnavailableReason inconsistentCapacity() { return {Kind::inconsistentCapacity, 0, 0, 0, 0}; }

    Kind kind() const { return m_kind; }
    qint64 available() const { return m_available; }
    qint64 required() const { return m_required; }
    double days() const { return m_value; }
    double requiredDays() const { return m_requiredValue; }
    double rSquared() const { return m_value; }

    // Compares the kind and all four slots. This works because unused slots are zero: two
    // missingCoverage reasons are equal. A NaN payload makes a reason unequal even to itself.
    bool operator==(const ForecastUnavailableReason&) const = default;

private:
    ForecastUnavailableReason(Kind kind, qint64 available, qint64 required, double value, double requiredValue)
        : m_kind(kind), m_available(available), m_required(required), m_value(value), m_requiredValue(requiredValue) {}

    Kind m_kind;
    qint64 m_available;
    qint64 m_required;
    // Holds the days for periodTooShort and the fit for lowQuality, so days() on a lowQuality
    // reason returns its rSquared.
    double m_value;
    double m_requiredValue;
};

} // namespace drovenkel

/*
 * Holds either a forecast or a reason, so that exactly one of the two pointer accessors is
 * non-null.
 */
#pragma once

#include "history/ForecastUnavailableReason.h"
#include "history/StorageForecast.h"

#include <variant>

namespace drovenkel {

// A forecast, or the reason there is none.
class StorageForecastResult {
public:
    // Both constructors are implicit, so that a function can return a forecast or a reason
    // directly.
    StorageForecastResult(StorageForecast forecast) : m_value(std::move(forecast)) {}          // NOLINT
    StorageForecastResult(ForecastUnavailableReason reason) : m_value(std::move(reason)) {}    // NOLINT

    bool isForecast() const { return std::holds_alternative<StorageForecast>(m_value); }
    // Points into this object, so it must not outlive it.
    const StorageForecast* forecast() const { return std::get_if<StorageForecast>(&m_value); }
    const ForecastUnavailableReason* unavailableReason() const { return std::get_if<ForecastUnavailableReason>(&m_value); }

private:
    std::variant<StorageForecast, ForecastUnavailableReason> m_value;
};

} // namespace drovenkel

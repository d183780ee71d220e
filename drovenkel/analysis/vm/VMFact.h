#pragma once

#include "analysis/vm/VMEnums.h"
#include "core/JsonFwd.h"
#include "core/RawEnum.h"

#include <optional>
#include <utility>

namespace drovenkel {

// One fact about a machine: a value with how it was obtained and where it was read, or the
// reason no value is known. Immutable; a changed fact is a new fact.
template <typename T>
class VMFact {
public:
    // A fact nobody provided; the state every fact starts in.
    VMFact() = default;

    static VMFact authoritative(T value, VMFactSource source) { return {VMFactQuality::authoritative, std::move(value), source}; }
    static VMFact structural(T value, VMFactSource source) { return {VMFactQuality::structural, std::move(value), source}; }
    static VMFact derived(T value, VMFactSource source) { return {VMFactQuality::derived, std::move(value), source}; }
    static VMFact unavailable(VMAvailabilityReason reason)
    {
        VMFact f;
        f.m_reason = reason;
        return f;
    }
    // `derived` from a value when there is one, else unavailable(notProvided).
    static VMFact derivedOrNotProvided(const std::optional<T>& value, VMFactSource source)
    {
        return value ? derived(*value, source) : VMFact();
    }

    VMFactQuality quality() const { return m_quality; }
    const std::optional<T>& value() const { return m_value; }
    std::optional<VMFactSource> source() const
    {
        return m_value ? std::optional<VMFactSource>(m_source) : std::nullopt;
    }
    std::optional<VMAvailabilityReason> unavailableReason() const
    {
        return m_value ? std::nullopt : std::optional<VMAvailabilityReason>(m_reason);
    }

    bool operator==(const VMFact& o) const
    {
        if (m_quality != o.m_quality)
            return false;
        if (m_quality == VMFactQuality::unavailable)
            return m_reason == o.m_reason;
        return m_value == o.m_value && m_source == o.m_source;
    }

private:
    VMFact(VMFactQuality quality, T value, VMFactSource source)
        : m_quality(quality), m_value(std::move(value)), m_source(source)
    {
    }

    VMFactQuality m_quality = VMFactQuality::unavailable;
    std::optional<T> m_value;
    VMFactSource m_source = VMFactSource::providerConfiguration;
    VMAvailabilityReason m_reason = VMAvailabilityReason::notProvided;
};

namespace detail {
inline constexpr const char* kFactCaseCountError = "Invalid number of keys found, expected one.";
}


} // namespace drovenkel

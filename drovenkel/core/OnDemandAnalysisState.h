#pragma once

#include "core/OnDemandAnalysisError.h"

#include <optional>

namespace drovenkel {

// Progress of an analysis that runs only on request: idle → running → complete or failed.
class OnDemandAnalysisState {
public:
    enum class Kind { idle, running, complete, failed };

    OnDemandAnalysisState() = default;
    OnDemandAnalysisState(Kind kind) : m_kind(kind) {} // NOLINT: cases read like the enumeration
    static OnDemandAnalysisState failed(OnDemandAnalysisError error)
    {
        OnDemandAnalysisState s(Kind::failed);
        s.m_error = error;
        return s;
    }

    Kind kind() const { return m_kind; }
    // The error of a failed analysis; absent otherwise.
    const std::optional<OnDemandAnalysisError>& error() const { return m_error; }

    friend bool operator==(const OnDemandAnalysisState& a, const OnDemandAnalysisState& b)
    {
        return a.m_kind == b.m_kind && a.m_error == b.m_error;
    }

private:
    Kind m_kind = Kind::idle;
    std::optional<OnDemandAnalysisError> m_error;
};

} // namespace drovenkel

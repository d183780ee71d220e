#pragma once

#include "core/OnDemandAnalysisError.h"
#include "platform/SourceStatus.h"

#include <QString>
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

// What a screen of an on-demand analysis shows, whatever it analyses. `Content` has the stages
// storeBuild, results, neverAnalyzed, running and failed; `nothingFound` and `unavailable` are
// its names for a completed analysis that found nothing where the places exist, and where they
// do not (or could not be read). `status` is that of the last analysis that completed;
// `hasCompletedBefore` whether one did, so a cancelled repeat (back to idle) still shows what
// that one found rather than "never analysed".
template <typename Content>
Content onDemandContent(bool isDirectBuild, bool hasResults, const OnDemandAnalysisState& state,
                        const std::optional<SourceStatus>& status, bool hasCompletedBefore, Content nothingFound,
                        Content unavailable)
{
    using K = OnDemandAnalysisState::Kind;
    if (!isDirectBuild)
        return Content::storeBuild;
    if (hasResults)
        return Content::results;
    switch (state.kind()) {
    case K::running: return Content::running;
    case K::failed: return Content::failed;
    case K::idle:
        if (!hasCompletedBefore)
            return Content::neverAnalyzed;
        break;
    case K::complete: break;
    }
    return status && !status->isAvailable() ? unavailable : nothingFound;
}

// A failed repeat over earlier results: the results stay, with the failure above them.
inline bool showsFailureOverResults(bool hasResults, const OnDemandAnalysisState& state)
{
    return hasResults && state.kind() == OnDemandAnalysisState::Kind::failed;
}

// The start button's key: `firstRunKey` before there are results, "analysis.refresh" after;
// none while the analysis runs (then progress and cancel show).
inline std::optional<QString> onDemandStartKey(bool hasResults, const OnDemandAnalysisState& state, const QString& firstRunKey)
{
    if (state.kind() == OnDemandAnalysisState::Kind::running)
        return std::nullopt;
    return hasResults ? QStringLiteral("analysis.refresh") : firstRunKey;
}

} // namespace drovenkel

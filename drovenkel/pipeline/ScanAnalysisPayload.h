#pragma once

#include "core/FSNode.h"

#include <type_traits>
#include <variant>
#include <vector>

namespace drovenkel {

// The result of one analysis phase: one case per kind of analysis.
class ScanAnalysisPayload {
public:
    struct LargeFiles { std::vector<FSNodePtr> value; };
    struct ForgottenFiles { std::vector<FSNodePtr> value; };

    using Value = std::variant<LargeFiles, ForgottenFiles>;

    // Any case converts to a payload.
    template <typename Case>
        requires std::is_constructible_v<Value, Case&&>
    ScanAnalysisPayload(Case&& c) : m_value(std::forward<Case>(c)) {} // NOLINT

    static ScanAnalysisPayload largeFiles(std::vector<FSNodePtr> v = {}) { return LargeFiles{std::move(v)}; }
    static ScanAnalysisPayload forgottenFiles(std::vector<FSNodePtr> v = {}) { return ForgottenFiles{std::move(v)}; }

    const Value& value() const { return m_value; }
    Value& value() { return m_value; }

    // What the phase metric and the log report as the phase's number of items.
    qint64 itemCount() const;

private:
    Value m_value;
};

} // namespace drovenkel

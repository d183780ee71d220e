#pragma once

#include <array>

namespace drovenkel {

// Localisation keys of the explanation questions; the explanation pairs hold these keys
// and the screens look their texts up in the string tables.
struct ExplainQuestionKeys {
    static constexpr const char* what = "explain.question.what";
    static constexpr const char* why = "explain.question.why";
    static constexpr const char* growth = "explain.question.growth";
    static constexpr const char* normal = "explain.question.normal";
    static constexpr const char* action = "explain.question.action";
    static constexpr const char* impact = "explain.question.impact";
    static constexpr const char* confidence = "explain.question.confidence";

    // The keys in declaration order.
    static constexpr std::array<const char*, 7> all{what, why, growth, normal, action, impact, confidence};
};

} // namespace drovenkel

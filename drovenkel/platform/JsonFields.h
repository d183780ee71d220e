#pragma once

#include <QString>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace drovenkel {

// Typed reads of members of JSON from outside: a member that is missing, null or of another
// type reads as absent, never as a converted value; numbers are range-checked before they
// become sizes, counts or dates. `object` need not be an object (then everything is absent).
namespace JsonFields {

const nlohmann::json* member(const nlohmann::json& object, std::string_view key);

std::optional<QString> string(const nlohmann::json& object, std::string_view key);
std::optional<bool> boolean(const nlohmann::json& object, std::string_view key);
// Whole numbers only (a fraction or an exponent that leaves one is absent), within [min, max].
std::optional<int64_t> integer(const nlohmann::json& object, std::string_view key,
                               int64_t min = std::numeric_limits<int64_t>::min(),
                               int64_t max = std::numeric_limits<int64_t>::max());
// Any finite number within [min, max].
std::optional<double> number(const nlohmann::json& object, std::string_view key,
                             double min = -std::numeric_limits<double>::max(),
                             double max = std::numeric_limits<double>::max());
// The member when it is an object (`object`) or an array (`array`); null otherwise.
const nlohmann::json* object(const nlohmann::json& object, std::string_view key);
const nlohmann::json* array(const nlohmann::json& object, std::string_view key);

// The same checks for a value that is not a member (an array element).
std::optional<QString> asString(const nlohmann::json& value);
std::optional<int64_t> asInteger(const nlohmann::json& value, int64_t min = std::numeric_limits<int64_t>::min(),
                                 int64_t max = std::numeric_limits<int64_t>::max());

} // namespace JsonFields
} // namespace drovenkel

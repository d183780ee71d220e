/*
 * Reads typed values out of parsed JSON without converting between types or throwing on a
 * mismatch. The keyed readers all go through one lookup that folds "not an object", "missing" and
 * "null" into a null pointer, then check the type and, for numbers, the range. Returned pointers
 * refer into the caller's JSON, so they last no longer than it does.
 */
#include "platform/JsonFields.h"

#include <cmath>

namespace drovenkel::JsonFields {

const nlohmann::json* member(const nlohmann::json& object, std::string_view key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

std::optional<QString> asString(const nlohmann::json& value)
{
    if (!value.is_string())
        return std::nullopt;
    const std::string& s = value.get_ref<const std::string&>();
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

std::optional<int64_t> asInteger(const nlohmann::json& value, int64_t min, int64_t max)
{
    // This test must come first, because is_number_integer() is also true for unsigned values, and
    // one above the int64 range would turn negative there.
    if (value.is_number_unsigned()) {
        const uint64_t u = value.get<uint64_t>();
        // A negative max is ruled out before the cast, which would make it a huge unsigned limit.
        if (max < 0 || u > static_cast<uint64_t>(max))
            return std::nullopt;
        const auto v = static_cast<int64_t>(u);
        return v < min ? std::nullopt : std::optional<int64_t>(v);
    }
    if (value.is_number_integer()) {
        const int64_t v = value.get<int64_t>();
        return v < min || v > max ? std::nullopt : std::optional<int64_t>(v);
    }
    if (value.is_number_float()) {
        // A whole number written as a float is accepted: 1e3 reads as 1000, while 1.5 is absent.
        // The range test precedes the cast, which is undefined for a double that does not fit.
        const double d = value.get<double>();
        // 2^63 is the first double past the int64 range.
        if (!std::isfinite(d) || d != std::trunc(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
            return std::nullopt;
        const auto v = static_cast<int64_t>(d);
        return v < min || v > max ? std::nullopt : std::optional<int64_t>(v);
    }
    return std::nullopt;
}

std::optional<QString> string(const nlohmann::json& object, std::string_view key)
{
    const nlohmann::json* m = member(object, key);
    return m ? asString(*m) : std::nullopt;
}

std::optional<bool> boolean(const nlohmann::json& object, std::string_view key)
{
    const nlohmann::json* m = member(object, key);
    if (!m || !m->is_boolean())
        return std::nullopt;
    return m->get<bool>();
}

std::optional<int64_t> integer(const nlohmann::json& object, std::string_view key, int64_t min, int64_t max)
{
    const nlohmann::json* m = member(object, key);
    return m ? asInteger(*m, min, max) : std::nullopt;
}

std::optional<double> number(const nlohmann::json& object, std::string_view key, double min, double max)
{
    const nlohmann::json* m = member(object, key);
    if (!m || !m->is_number())
        return std::nullopt;
    const double d = m->get<double>();
    // NaN has to be caught by isfinite, since both comparisons are false for it.
    if (!std::isfinite(d) || d < min || d > max)
        return std::nullopt;
    return d;
}

const nlohmann::json* object(const nlohmann::json& object, std::string_view key)
{
    const nlohmann::json* m = member(object, key);
    return m && m->is_object() ? m : nullptr;
}

const nlohmann::json* array(const nlohmann::json& object, std::string_view key)
{
    const nlohmann::json* m = member(object, key);
    return m && m->is_array() ? m : nullptr;
}

} // namespace drovenkel::JsonFields

#pragma once

// The persisted JSON form of records: strict reads, raw-value enumerations, and the
// coding of texts, UUIDs, URLs and dates.
//
// Rules every record follows:
// - one object per record, keys equal to field names;
// - an optional field is written only when it has a value and reads as absent when its
//   key is missing or null;
// - every other key is required; a missing required key, a value of the wrong type or an
//   enumeration text that is not a raw value throws DecodingError, which makes the whole
//   document unreadable; unknown keys are ignored.

#include "core/JsonFwd.h"
#include "core/RawEnum.h"
#include "platform/Date.h"
#include "platform/UuidText.h"

#include <QMap>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <array>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace drovenkel {

template <RawEnum E>
void to_json(Json& j, E e)
{
    j = rawValue(e).toStdString();
}

template <RawEnum E>
void from_json(const Json& j, E& e)
{
    if (!j.is_string())
        throw DecodingError("expected an enumeration text");
    const auto v = enumFromRaw<E>(std::string_view(j.get_ref<const std::string&>()));
    if (!v)
        throw DecodingError("unknown enumeration value \"" + j.get<std::string>() + "\"");
    e = *v;
}

// ---------------------------------------------------------------- dates

// How dates are written: documents and the log use ISO 8601 (whole seconds, UTC, "Z"),
// the preference records seconds since 2001, the hash cache seconds since 1970.
enum class DateCoding { iso8601, secondsSince2001, secondsSince1970 };

DateCoding currentDateCoding();

// Sets the date coding of this thread for the lifetime of the guard.
class ScopedDateCoding {
public:
    explicit ScopedDateCoding(DateCoding coding);
    ~ScopedDateCoding();
    ScopedDateCoding(const ScopedDateCoding&) = delete;
    ScopedDateCoding& operator=(const ScopedDateCoding&) = delete;

private:
    DateCoding m_previous;
};

Json encodeDate(Date d, DateCoding coding);
Date decodeDate(const Json& j, DateCoding coding);

// ---------------------------------------------------------------- URLs

// File URLs are written as absolute URL strings ("file:///home/a/My%20File").
QString urlText(const QUrl& url);
// Reads an absolute URL; a relative or malformed text throws DecodingError.
QUrl urlFromText(const QString& text);

// ---------------------------------------------------------------- strict decoding

template <typename T>
struct IsVector : std::false_type {};
template <typename U>
struct IsVector<std::vector<U>> : std::true_type {};
template <typename T>
struct IsOptional : std::false_type {};
template <typename U>
struct IsOptional<std::optional<U>> : std::true_type {};
template <typename T>
struct IsStringMap : std::false_type {};
template <typename U>
struct IsStringMap<QMap<QString, U>> : std::true_type {};
template <typename U>
struct IsStringMap<std::map<QString, U>> : std::true_type {};

template <typename T>
T decode(const Json& j);

template <typename T>
Json encode(const T& v);

namespace detail {
[[noreturn]] void typeMismatch(const char* expected);
}

template <typename T>
T decode(const Json& j)
{
    if constexpr (std::is_same_v<T, bool>) {
        if (!j.is_boolean()) detail::typeMismatch("a Boolean");
        return j.get<bool>();
    } else if constexpr (std::is_enum_v<T>) {
        T e{};
        from_json(j, e);
        return e;
    } else if constexpr (std::is_integral_v<T>) {
        if (j.is_number_unsigned()) {
            const auto v = j.get<uint64_t>();
            if (v > static_cast<uint64_t>(std::numeric_limits<T>::max())) detail::typeMismatch("an integer in range");
            return static_cast<T>(v);
        }
        if (!j.is_number_integer()) detail::typeMismatch("an integer");
        const auto v = j.get<int64_t>();
        if (v < static_cast<int64_t>(std::numeric_limits<T>::min())
            || (v > 0 && static_cast<uint64_t>(v) > static_cast<uint64_t>(std::numeric_limits<T>::max())))
            detail::typeMismatch("an integer in range");
        return static_cast<T>(v);
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!j.is_number()) detail::typeMismatch("a number");
        return j.get<T>();
    } else if constexpr (std::is_same_v<T, QString>) {
        if (!j.is_string()) detail::typeMismatch("a string");
        return QString::fromStdString(j.get_ref<const std::string&>());
    } else if constexpr (std::is_same_v<T, QUuid>) {
        if (!j.is_string()) detail::typeMismatch("a UUID string");
        const auto id = uuidFromText(QString::fromStdString(j.get_ref<const std::string&>()));
        if (!id) detail::typeMismatch("a UUID string");
        return *id;
    } else if constexpr (std::is_same_v<T, QUrl>) {
        if (!j.is_string()) detail::typeMismatch("a URL string");
        return urlFromText(QString::fromStdString(j.get_ref<const std::string&>()));
    } else if constexpr (std::is_same_v<T, Date>) {
        return decodeDate(j, currentDateCoding());
    } else if constexpr (IsOptional<T>::value) {
        if (j.is_null()) return std::nullopt;
        return decode<typename T::value_type>(j);
    } else if constexpr (IsVector<T>::value) {
        if (!j.is_array()) detail::typeMismatch("an array");
        T out;
        out.reserve(j.size());
        for (const auto& e : j)
            out.push_back(decode<typename T::value_type>(e));
        return out;
    } else if constexpr (IsStringMap<T>::value) {
        if (!j.is_object()) detail::typeMismatch("an object");
        T out;
        for (auto it = j.begin(); it != j.end(); ++it)
            out[QString::fromStdString(it.key())] = decode<typename T::mapped_type>(it.value());
        return out;
    } else {
        if (!j.is_object()) detail::typeMismatch("an object");
        T v{};
        from_json(j, v); // the record's own strict reader, found by ADL
        return v;
    }
}

template <typename T>
Json encode(const T& v)
{
    if constexpr (std::is_same_v<T, QString>) {
        return v.toStdString();
    } else if constexpr (std::is_same_v<T, QUuid>) {
        return uuidText(v).toStdString();
    } else if constexpr (std::is_same_v<T, QUrl>) {
        return urlText(v).toStdString();
    } else if constexpr (std::is_same_v<T, Date>) {
        return encodeDate(v, currentDateCoding());
    } else if constexpr (IsOptional<T>::value) {
        return v ? encode(*v) : Json(nullptr);
    } else if constexpr (IsVector<T>::value) {
        Json arr = Json::array();
        for (const auto& e : v)
            arr.push_back(encode(e));
        return arr;
    } else if constexpr (IsStringMap<T>::value) {
        Json obj = Json::object();
        for (auto it = v.begin(); it != v.end(); ++it) {
            if constexpr (std::is_same_v<T, QMap<QString, typename T::mapped_type>>)
                obj[it.key().toStdString()] = encode(it.value());
            else
                obj[it->first.toStdString()] = encode(it->second);
        }
        return obj;
    } else if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>) {
        Json j;
        if constexpr (std::is_enum_v<T>) to_json(j, v); else j = v;
        return j;
    } else {
        Json j = Json::object();
        to_json(j, v); // the record's own writer, found by ADL
        return j;
    }
}

// A required key: missing or null throws.
template <typename T>
T required(const Json& obj, const char* key)
{
    const auto it = obj.find(key);
    if (it == obj.end() || it->is_null())
        throw DecodingError(std::string("missing key \"") + key + "\"");
    try {
        return decode<T>(*it);
    } catch (const DecodingError& e) {
        throw DecodingError(std::string("key \"") + key + "\": " + e.what());
    }
}

// An optional key: missing or null reads as absent; a present value must decode.
template <typename T>
std::optional<T> optional(const Json& obj, const char* key)
{
    const auto it = obj.find(key);
    if (it == obj.end() || it->is_null())
        return std::nullopt;
    try {
        return decode<T>(*it);
    } catch (const DecodingError& e) {
        throw DecodingError(std::string("key \"") + key + "\": " + e.what());
    }
}

// A key with a default for when it is missing (only where a record names one).
template <typename T>
T valueOr(const Json& obj, const char* key, T fallback)
{
    auto v = optional<T>(obj, key);
    return v ? std::move(*v) : std::move(fallback);
}

// Writes an optional field only when it has a value.
template <typename T>
void putOptional(Json& obj, const char* key, const std::optional<T>& v)
{
    if (v)
        obj[key] = encode(*v);
}

// Parses a whole document and decodes it; malformed JSON throws DecodingError as well.
template <typename T>
T decodeDocument(const QByteArray& data)
{
    Json j = Json::parse(data.constData(), data.constData() + data.size(), nullptr, false);
    if (j.is_discarded())
        throw DecodingError("the data is not valid JSON");
    try {
        return decode<T>(j);
    } catch (const nlohmann::json::exception& e) {
        throw DecodingError(e.what());
    }
}

} // namespace drovenkel

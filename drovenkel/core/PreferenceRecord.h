#pragma once

#include "core/JsonCoding.h"
#include "platform/SettingsStore.h"

#include <QString>
#include <functional>
#include <optional>

namespace drovenkel {

// Records kept as JSON data values in the user preferences: compact JSON, dates as seconds
// since 2001. A value that cannot be read is never overwritten silently: before a new value
// is written over it, it is kept under "<key>.unreadable-<time>".
namespace PreferenceRecord {

// Logs an unreadable value under `component`; nothing when the key is absent.
std::optional<QByteArray> readData(const SettingsStore& store, const QString& key);
void logUnreadable(const QString& key, const QString& component);
void write(SettingsStore& store, const QString& key, const QByteArray& data,
           const std::function<bool(const QByteArray&)>& isReadable, const QString& component);

// The stored record; none when the key is missing or the value does not decode.
template <typename T>
std::optional<T> read(const SettingsStore& store, const QString& key, const QString& component)
{
    const auto data = readData(store, key);
    if (!data)
        return std::nullopt;
    ScopedDateCoding coding(DateCoding::secondsSince2001);
    try {
        return decodeDocument<T>(*data);
    } catch (const DecodingError&) {
    } catch (const nlohmann::json::exception&) {
    }
    logUnreadable(key, component);
    return std::nullopt;
}

template <typename T>
void store(SettingsStore& settings, const QString& key, const T& value, const QString& component)
{
    QByteArray data;
    {
        ScopedDateCoding coding(DateCoding::secondsSince2001);
        data = QByteArray::fromStdString(encode(value).dump());
    }
    write(settings, key, data, [](const QByteArray& old) {
        ScopedDateCoding coding(DateCoding::secondsSince2001);
        try {
            decodeDocument<T>(old);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }, component);
}

} // namespace PreferenceRecord
} // namespace drovenkel

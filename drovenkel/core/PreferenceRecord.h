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

// The stored bytes; nothing when the key is absent, empty bytes when the value is not data.
std::optional<QByteArray> readData(const SettingsStore& store, const QString& key);
// Logs an unreadable value under `component`, with the reason.
void logUnreadable(const QString& key, const QString& component, const QString& reason);
// Why the stored bytes cannot be read as a record; nothing when they can.
using Problem = std::function<std::optional<QString>(const QByteArray&)>;
void write(SettingsStore& store, const QString& key, const QByteArray& data, const Problem& problemOf,
           const QString& component);

// Why `data` does not decode as a T; nothing when it does.
template <typename T>
std::optional<QString> problemOf(const QByteArray& data)
{
    if (data.isEmpty())
        return QStringLiteral("the stored value is empty or not data");
    ScopedDateCoding coding(DateCoding::secondsSince2001);
    try {
        decodeDocument<T>(data);
        return std::nullopt;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

// The stored record; none when the key is missing or the value does not decode.
template <typename T>
std::optional<T> read(const SettingsStore& store, const QString& key, const QString& component)
{
    const auto data = readData(store, key);
    if (!data)
        return std::nullopt;
    if (const auto problem = problemOf<T>(*data)) {
        logUnreadable(key, component, *problem);
        return std::nullopt;
    }
    ScopedDateCoding coding(DateCoding::secondsSince2001);
    return decodeDocument<T>(*data);
}

template <typename T>
void store(SettingsStore& settings, const QString& key, const T& value, const QString& component)
{
    QByteArray data;
    {
        ScopedDateCoding coding(DateCoding::secondsSince2001);
        data = QByteArray::fromStdString(encode(value).dump());
    }
    write(settings, key, data, &problemOf<T>, component);
}

} // namespace PreferenceRecord
} // namespace drovenkel

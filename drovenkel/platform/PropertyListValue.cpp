/*
 * Gives typed, read-only access to one property list value held in a variant. The plain getters
 * ask the variant for one exact alternative and convert nothing, so a mismatch comes back as
 * nullopt or nullptr. The getters that take a key first find the entry through value() and then
 * apply the matching plain getter, so a missing key and an entry of another type look the same to
 * the caller.
 */
#include "platform/PropertyListValue.h"

namespace drovenkel {

PropertyListValue::Type PropertyListValue::type() const
{
    // Indexed by the variant's alternative number, so this order must match the order of the
    // alternatives in m_value: index 3, for instance, reports integer. Adding or moving an
    // alternative means changing both.
    static constexpr Type kTypes[] = {Type::dictionary, Type::array, Type::string, Type::integer, Type::real,
                                      Type::boolean,    Type::date,  Type::data,   Type::uid};
    return kTypes[m_value.index()];
}

std::optional<QString> PropertyListValue::toString() const
{
    if (const auto* v = std::get_if<QString>(&m_value))
        return *v;
    return std::nullopt;
}

std::optional<qint64> PropertyListValue::toInteger() const
{
    if (const auto* v = std::get_if<qint64>(&m_value))
        return *v;
    return std::nullopt;
}

std::optional<double> PropertyListValue::toReal() const
{
    if (const auto* v = std::get_if<double>(&m_value))
        return *v;
    return std::nullopt;
}

std::optional<bool> PropertyListValue::toBoolean() const
{
    if (const auto* v = std::get_if<bool>(&m_value))
        return *v;
    return std::nullopt;
}

std::optional<Date> PropertyListValue::toDate() const
{
    // Empty for a date that could not be read as well as for a value that is no date; type() tells
    // the two apart.
    if (const auto* v = std::get_if<DateValue>(&m_value))
        return v->value;
    return std::nullopt;
}

std::optional<QByteArray> PropertyListValue::toData() const
{
    if (const auto* v = std::get_if<QByteArray>(&m_value))
        return *v;
    return std::nullopt;
}

const PropertyListValue::Array* PropertyListValue::toArray() const
{
    // Points into this value, so it must not outlive it.
    return std::get_if<Array>(&m_value);
}

const PropertyListValue::Dictionary* PropertyListValue::toDictionary() const
{
    return std::get_if<Dictionary>(&m_value);
}

// Searches linearly, and gives nullptr when this value is not a dictionary.
const PropertyListValue* PropertyListValue::value(const QString& key) const
{
    const Dictionary* d = toDictionary();
    if (!d)
        return nullptr;
    // The last of equal keys wins, as when the file is read into a map.
    for (auto it = d->rbegin(); it != d->rend(); ++it)
        if (it->first == key)
            return &it->second;
    return nullptr;
}

std::optional<QString> PropertyListValue::string(const QString& key) const
{
    const PropertyListValue* v = value(key);
    return v ? v->toString() : std::nullopt;
}

std::optional<qint64> PropertyListValue::integer(const QString& key) const
{
    const PropertyListValue* v = value(key);
    return v ? v->toInteger() : std::nullopt;
}

std::optional<bool> PropertyListValue::boolean(const QString& key) const
{
    const PropertyListValue* v = value(key);
    return v ? v->toBoolean() : std::nullopt;
}

std::optional<Date> PropertyListValue::date(const QString& key) const
{
    const PropertyListValue* v = value(key);
    return v ? v->toDate() : std::nullopt;
}

const PropertyListValue::Array* PropertyListValue::array(const QString& key) const
{
    const PropertyListValue* v = value(key);
    return v ? v->toArray() : nullptr;
}

const PropertyListValue* PropertyListValue::dictionary(const QString& key) const
{
    const PropertyListValue* v = value(key);
    // Hands back the value, not its entry list, so that further lookups by key can be made on it.
    return v && v->isDictionary() ? v : nullptr;
}

} // namespace drovenkel

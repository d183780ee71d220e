#pragma once

#include "platform/Date.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace drovenkel {

// One value of a property list, copied out of the parser into plain values. Typed reads give
// absent for a value of another type, never a converted one.
class PropertyListValue {
public:
    enum class Type { dictionary, array, string, integer, real, boolean, date, data, uid };

    using Array = std::vector<PropertyListValue>;
    // Members in the order of the file; a key given twice keeps its last value.
    using Dictionary = std::vector<std::pair<QString, PropertyListValue>>;

    // A date outside what the reader can represent is kept as a date without a value.
    struct DateValue {
        std::optional<Date> value;
        bool operator==(const DateValue&) const = default;
    };
    struct Uid {
        qint64 value = 0;
        bool operator==(const Uid&) const = default;
    };

    PropertyListValue() : m_value(Dictionary{}) {}
    static PropertyListValue fromString(QString v) { return PropertyListValue(std::move(v)); }
    static PropertyListValue fromInteger(qint64 v) { return PropertyListValue(v); }
    static PropertyListValue fromReal(double v) { return PropertyListValue(v); }
    static PropertyListValue fromBoolean(bool v) { return PropertyListValue(v); }
    static PropertyListValue fromDate(std::optional<Date> v) { return PropertyListValue(DateValue{v}); }
    static PropertyListValue fromData(QByteArray v) { return PropertyListValue(std::move(v)); }
    static PropertyListValue fromUid(qint64 v) { return PropertyListValue(Uid{v}); }
    static PropertyListValue fromArray(Array v) { return PropertyListValue(std::move(v)); }
    static PropertyListValue fromDictionary(Dictionary v) { return PropertyListValue(std::move(v)); }

    Type type() const;
    bool isDictionary() const { return type() == Type::dictionary; }

    std::optional<QString> toString() const;
    // Integers are read as signed 64-bit values (a stored 2^64 − 1 reads as −1).
    std::optional<qint64> toInteger() const;
    std::optional<double> toReal() const;
    std::optional<bool> toBoolean() const;
    // Absent also for a date outside the representable range.
    std::optional<Date> toDate() const;
    std::optional<QByteArray> toData() const;
    const Array* toArray() const;
    const Dictionary* toDictionary() const;

    // Members of a dictionary; all absent when this is no dictionary or the key is missing.
    const PropertyListValue* value(const QString& key) const;
    bool contains(const QString& key) const { return value(key) != nullptr; }
    std::optional<QString> string(const QString& key) const;
    std::optional<qint64> integer(const QString& key) const;
    std::optional<bool> boolean(const QString& key) const;
    std::optional<Date> date(const QString& key) const;
    const Array* array(const QString& key) const;
    const PropertyListValue* dictionary(const QString& key) const;

    bool operator==(const PropertyListValue&) const = default;

private:
    using Value = std::variant<Dictionary, Array, QString, qint64, double, bool, DateValue, QByteArray, Uid>;
    template <typename T>
    explicit PropertyListValue(T v) : m_value(std::move(v)) {}

    Value m_value;
};

} // namespace drovenkel

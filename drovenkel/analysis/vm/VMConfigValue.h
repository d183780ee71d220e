#pragma once

#include "core/JsonFwd.h"
#include "core/RawEnum.h"
#include "platform/PropertyListValue.h"

#include <QString>
#include <utility>
#include <vector>

namespace drovenkel {

// One value of a parsed configuration (JSON document or property list): what the dictionary
// readers look keys up in. Dictionaries keep their entries in document order.
class VMConfigValue {
public:
    enum class Type { null, boolean, integer, real, text, date, data, list, dictionary };

    VMConfigValue() = default;
    static VMConfigValue boolean(bool v);
    static VMConfigValue integer(qint64 v);
    static VMConfigValue real(double v);
    static VMConfigValue text(QString v);
    static VMConfigValue opaque(Type type); // a date or data: present, but no text and no number
    static VMConfigValue list(std::vector<VMConfigValue> elements);
    static VMConfigValue dictionary(std::vector<std::pair<QString, VMConfigValue>> entries);

    // A JSON value as it is; integers beyond the signed 64-bit range become reals.
    static VMConfigValue fromJson(const Json& json);
    // A property-list value as it is; keys keep the file's order.
    static VMConfigValue fromPropertyList(const PropertyListValue& value);

    Type type() const { return m_type; }
    bool isList() const { return m_type == Type::list; }
    bool isDictionary() const { return m_type == Type::dictionary; }
    bool booleanValue() const { return m_boolean; }
    qint64 integerValue() const { return m_integer; }
    double realValue() const { return m_real; }
    const QString& textValue() const { return m_text; }
    const std::vector<VMConfigValue>& elements() const { return m_elements; }
    const std::vector<std::pair<QString, VMConfigValue>>& entries() const { return m_entries; }

    // The value under `key` (exact), or null.
    const VMConfigValue* member(const QString& key) const;
    // The value of the first entry whose key equals `key` when letter case is ignored.
    const VMConfigValue* memberIgnoringCase(const QString& key) const;

private:
    Type m_type = Type::null;
    bool m_boolean = false;
    qint64 m_integer = 0;
    double m_real = 0;
    QString m_text;
    std::vector<VMConfigValue> m_elements;
    std::vector<std::pair<QString, VMConfigValue>> m_entries;
};

} // namespace drovenkel

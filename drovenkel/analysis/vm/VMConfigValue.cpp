/*
 * Gives JSON documents and property lists one common tree, so configuration readers need not know
 * which format a file had. The two converters walk their source recursively and build each node
 * through the factories, which set the type tag and the one field that belongs to it. Lookups then
 * scan a dictionary's entries in their stored order and return pointers into the tree.
 */
#include "analysis/vm/VMConfigValue.h"
#include "core/JsonCoding.h"

#include <limits>

namespace drovenkel {

// As in the other factories, the remaining fields keep their defaults, so reading the wrong
// accessor gives false, zero or empty instead of failing. Callers have to check type() first.
VMConfigValue VMConfigValue::boolean(bool v)
{
    VMConfigValue out;
    out.m_type = Type::boolean;
    out.m_boolean = v;
    return out;
}

VMConfigValue VMConfigValue::integer(qint64 v)
{
    VMConfigValue out;
    out.m_type = Type::integer;
    out.m_integer = v;
    return out;
}

VMConfigValue VMConfigValue::real(double v)
{
    VMConfigValue out;
    out.m_type = Type::real;
    out.m_real = v;
    return out;
}

VMConfigValue VMConfigValue::text(QString v)
{
    VMConfigValue out;
    out.m_type = Type::text;
    out.m_text = std::move(v);
    return out;
}

VMConfigValue VMConfigValue::opaque(Type type)
{
    VMConfigValue out;
    out.m_type = type;
    return out;
}

VMConfigValue VMConfigValue::list(std::vector<VMConfigValue> elements)
{
    VMConfigValue out;
    out.m_type = Type::list;
    out.m_elements = std::move(elements);
    return out;
}

// Entries are taken as given: repeated keys are kept, and the lookups settle on the first.
VMConfigValue VMConfigValue::dictionary(std::vector<std::pair<QString, VMConfigValue>> entries)
{
    VMConfigValue out;
    out.m_type = Type::dictionary;
    out.m_entries = std::move(entries);
    return out;
}

// Depth is bounded by the JSON reader's nesting cap.
VMConfigValue VMConfigValue::fromJson(const Json& json)
{
    switch (json.type()) {
    case Json::value_t::boolean: return boolean(json.get<bool>());
    case Json::value_t::number_integer: return integer(json.get<int64_t>());
    case Json::value_t::number_unsigned: {
        const auto v = json.get<uint64_t>();
        // Compared as unsigned before the cast: 9223372036854775807 still fits and stays an
        // integer, while 9223372036854775808 goes on as a real.
        if (v <= static_cast<uint64_t>(std::numeric_limits<qint64>::max()))
            return integer(static_cast<qint64>(v));
        // A double holds 53 significant bits, so the lowest digits of such a number may be lost.
        return real(static_cast<double>(v));
    }
    case Json::value_t::number_float: return real(json.get<double>());
    case Json::value_t::string: return text(QString::fromStdString(json.get_ref<const std::string&>()));
    case Json::value_t::binary: return opaque(Type::data);
    case Json::value_t::array: {
        std::vector<VMConfigValue> elements;
        elements.reserve(json.size());
        for (const auto& e : json)
            elements.push_back(fromJson(e));
        return list(std::move(elements));
    }
    case Json::value_t::object: {
        std::vector<std::pair<QString, VMConfigValue>> entries;
        entries.reserve(json.size());
        for (auto it = json.begin(); it != json.end(); ++it)
            entries.emplace_back(QString::fromStdString(it.key()), fromJson(it.value()));
        return dictionary(std::move(entries));
    }
    // JSON null ends up here and becomes a value of type null, so a member that is present but
    // null differs from an absent one.
    default: return {};
    }
}

// Depth is bounded by the property-list reader's nesting cap.
VMConfigValue VMConfigValue::fromPropertyList(const PropertyListValue& value)
{
    using T = PropertyListValue::Type;
    // Each case has settled the type, which is why the accessors are dereferenced without a check.
    switch (value.type()) {
    case T::string: return text(*value.toString());
    case T::integer: return integer(*value.toInteger());
    case T::real: return real(*value.toReal());
    case T::boolean: return boolean(*value.toBoolean());
    case T::date: return opaque(Type::date);
    case T::data:
    case T::uid: return opaque(Type::data);
    case T::array: {
        std::vector<VMConfigValue> elements;
        for (const auto& e : *value.toArray())
            elements.push_back(fromPropertyList(e));
        return list(std::move(elements));
    }
    case T::dictionary: {
        std::vector<std::pair<QString, VMConfigValue>> entries;
        for (const auto& [k, v] : *value.toDictionary())
            entries.emplace_back(k, fromPropertyList(v));
        return dictionary(std::move(entries));
    }
    }
    return {};
}

// The pointer leads into m_entries and is valid only while this value lives unchanged. A value
// that is not a dictionary has no entries and gives null.
const VMConfigValue* VMConfigValue::member(const QString& key) const
{
    for (const auto& [k, v] : m_entries)
        if (k == key)
            return &v;
    return nullptr;
}

// Order decides, not the closeness of the match: with "name" stored before "Name", asking for
// "Name" returns the value of "name".
const VMConfigValue* VMConfigValue::memberIgnoringCase(const QString& key) const
{
    for (const auto& [k, v] : m_entries)
        if (k.compare(key, Qt::CaseInsensitive) == 0)
            return &v;
    return nullptr;
}

} // namespace drovenkel

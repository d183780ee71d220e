#pragma once

// Enumerations with their persisted raw texts, without the JSON library: a record header that
// declares its enumerations includes this, and only sources that read or write JSON pull in
// the coding.

#include <QString>
#include <array>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

namespace drovenkel {

// ---------------------------------------------------------------- raw-value enumerations

template <typename E>
struct EnumCase {
    E value;
    const char* raw; // UTF-8
};

// Specialise with `static constexpr std::array<EnumCase<E>, N> cases{{...}};` in
// declaration order. Everything below then works for E.
template <typename E>
struct EnumTable;

template <typename E>
concept RawEnum = std::is_enum_v<E> && requires { EnumTable<E>::cases; };

template <RawEnum E>
QString rawValue(E e)
{
    for (const auto& c : EnumTable<E>::cases)
        if (c.value == e)
            return QString::fromUtf8(c.raw);
    return {};
}

template <RawEnum E>
std::optional<E> enumFromRaw(std::string_view raw)
{
    for (const auto& c : EnumTable<E>::cases)
        if (raw == c.raw)
            return c.value;
    return std::nullopt;
}

template <RawEnum E>
std::optional<E> enumFromRaw(const QString& raw)
{
    const QByteArray utf8 = raw.toUtf8();
    return enumFromRaw<E>(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

template <RawEnum E>
std::vector<E> allCases()
{
    std::vector<E> out;
    for (const auto& c : EnumTable<E>::cases)
        out.push_back(c.value);
    return out;
}

// Position in declaration order; the ordered grades compare by it.
template <RawEnum E>
int declarationIndex(E e)
{
    int i = 0;
    for (const auto& c : EnumTable<E>::cases) {
        if (c.value == e)
            return i;
        ++i;
    }
    return -1;
}

} // namespace drovenkel

#pragma once

// The JSON form of a fact, for the sources that read or write records holding facts.

#include "analysis/vm/VMFact.h"
#include "core/JsonCoding.h"

namespace drovenkel {

// One key named after the case, holding "_0" (value or reason) and, for valued cases, "source".
template <typename T>
void to_json(Json& j, const VMFact<T>& fact)
{
    Json inner = Json::object();
    if (fact.value()) {
        inner["_0"] = encode(*fact.value());
        inner["source"] = encode(*fact.source());
    } else {
        inner["_0"] = encode(*fact.unavailableReason());
    }
    j = Json::object();
    j[rawValue(fact.quality()).toStdString()] = std::move(inner);
}

template <typename T>
void from_json(const Json& j, VMFact<T>& fact)
{
    if (!j.is_object())
        throw DecodingError("expected an object");
    std::optional<VMFactQuality> found;
    int count = 0;
    for (const auto& c : EnumTable<VMFactQuality>::cases) {
        if (j.contains(c.raw)) {
            ++count;
            found = c.value;
        }
    }
    if (count != 1)
        throw DecodingError(detail::kFactCaseCountError);
    const Json& inner = j.at(rawValue(*found).toStdString());
    if (!inner.is_object())
        throw DecodingError("expected an object");
    if (*found == VMFactQuality::unavailable) {
        fact = VMFact<T>::unavailable(required<VMAvailabilityReason>(inner, "_0"));
        return;
    }
    T value = required<T>(inner, "_0");
    const auto source = required<VMFactSource>(inner, "source");
    switch (*found) {
    case VMFactQuality::authoritative: fact = VMFact<T>::authoritative(std::move(value), source); break;
    case VMFactQuality::structural: fact = VMFact<T>::structural(std::move(value), source); break;
    default: fact = VMFact<T>::derived(std::move(value), source); break;
    }
}

} // namespace drovenkel

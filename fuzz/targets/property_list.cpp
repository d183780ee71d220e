// Property lists of other programs, XML and binary, and a walk over what they hold.
#include "FuzzTarget.h"
#include "platform/PropertyListReader.h"

using namespace drovenkel;

namespace {
void walk(const PropertyListValue& value, int depth)
{
    (void)value.toString();
    (void)value.toInteger();
    (void)value.toReal();
    (void)value.toDate();
    (void)value.toData();
    if (depth > 200)
        std::abort(); // the reader's nesting cap did not hold
    if (const auto* array = value.toArray())
        for (const auto& v : *array)
            walk(v, depth + 1);
    if (const auto* dictionary = value.toDictionary())
        for (const auto& [key, v] : *dictionary)
            walk(v, depth + 1);
}
} // namespace

DROVENKEL_FUZZ_TARGET(property_list)
{
    fuzz::scratchFolder();
    const auto result = PropertyListReader::parse(fuzz::bytes(data, size));
    if (result.ok())
        walk(*result.value, 0);
    return 0;
}

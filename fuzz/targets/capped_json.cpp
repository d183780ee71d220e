// JSON of other programs through the capped reader, and the typed member reads on top of it.
#include "FuzzTarget.h"
#include "platform/CappedJsonReader.h"
#include "platform/JsonFields.h"

using namespace drovenkel;

DROVENKEL_FUZZ_TARGET(capped_json)
{
    fuzz::scratchFolder();
    CappedJsonReader::Limits limits;
    limits.maxBytes = 1 << 20;
    const auto result = CappedJsonReader::parse(fuzz::bytes(data, size), limits);
    if (result.ok() && result.value->is_object()) {
        for (auto it = result.value->begin(); it != result.value->end(); ++it) {
            (void)JsonFields::string(*result.value, it.key().c_str());
            (void)JsonFields::integer(*result.value, it.key().c_str());
            (void)JsonFields::array(*result.value, it.key().c_str());
        }
    }
    return 0;
}

#pragma once

#include "analysis/vm/VMFact.h"
#include "platform/Date.h"

#include <QString>

namespace drovenkel {

// The basic facts of one machine; every fact starts as unavailable(notProvided).
struct VMFacts {
    VMFact<QString> displayName;
    VMFact<QString> operatingSystem;
    VMFact<QString> operatingSystemVersion;
    VMFact<QString> architecture;
    VMFact<Date> createdAt;
    VMFact<Date> lastModified;
    VMFact<Date> lastStarted;
    VMFact<Date> lastUsed;
    VMFact<VMState> state;

    bool operator==(const VMFacts&) const = default;
};

void to_json(Json& j, const VMFacts& v);
void from_json(const Json& j, VMFacts& v);

} // namespace drovenkel

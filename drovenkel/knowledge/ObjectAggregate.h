#pragma once

#include "core/JsonFwd.h"
#include "core/RawEnum.h"
#include "knowledge/KnowledgeEnumerations.h"

#include <QString>

namespace drovenkel {

// The bytes one scan attributed to one knowledge object.
struct ObjectAggregate {
    QString objectID;
    qint64 bytes = 0;
    // The object's recoverability; unknown when the knowledge base has no such object.
    KnowledgeRecoverability recoverability = KnowledgeRecoverability::unknown;

    bool operator==(const ObjectAggregate&) const = default;
};

void to_json(Json& j, const ObjectAggregate& a);
void from_json(const Json& j, ObjectAggregate& a);

} // namespace drovenkel

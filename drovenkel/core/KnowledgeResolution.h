#pragma once

#include "core/JsonFwd.h"
#include "core/RawEnum.h"

#include <QString>
#include <QUuid>

namespace drovenkel {

// How a knowledge object stands to observed bytes.
enum class ResolutionRole { accountingOwner, topic, producedBy };

template <> struct EnumTable<ResolutionRole> {
    static constexpr std::array<EnumCase<ResolutionRole>, 3> cases{{
        {ResolutionRole::accountingOwner, "accountingOwner"},
        {ResolutionRole::topic, "topic"},
        {ResolutionRole::producedBy, "producedBy"}}};
};

// Links one observation to one knowledge object.
struct KnowledgeResolution {
    QUuid observationID;
    QString objectID;
    ResolutionRole role = ResolutionRole::accountingOwner;
    double confidence = 1.0; // 0 to 1; 1.0 for a direct match
    QString matcherID;       // "direct" when the observation named the object itself
};

void to_json(Json& j, const KnowledgeResolution& r);
void from_json(const Json& j, KnowledgeResolution& r);

} // namespace drovenkel

#pragma once

#include "core/JsonFwd.h"
#include "core/RawEnum.h"

#include <QString>
#include <QUuid>
#include <optional>

namespace drovenkel {

// A plain statement about how the user's own storage behaved over the stored history.
struct PersonalInsight {
    enum class Kind { consistentGrowth, largestReduction, currentDominant, growthAccelerating, growthDecelerating };

    QUuid id;
    Kind kind = Kind::currentDominant;
    std::optional<QString> objectID;        // absent for the two trend kinds
    QString objectDisplayName;              // empty for the two trend kinds
    qint64 bytes = 0;
    std::optional<qint64> deltaBytes;
    std::optional<qint64> dailyRateBytes;
    qint64 evidenceSnapshots = 0;
    double evidencePeriod = 0;              // seconds
    int profileRelevance = 1;               // 0 when an active profile cares about the object

    friend bool operator==(const PersonalInsight&, const PersonalInsight&) = default;
};

template <> struct EnumTable<PersonalInsight::Kind> {
    static constexpr std::array<EnumCase<PersonalInsight::Kind>, 5> cases{{
        {PersonalInsight::Kind::consistentGrowth, "consistentGrowth"},
        {PersonalInsight::Kind::largestReduction, "largestReduction"},
        {PersonalInsight::Kind::currentDominant, "currentDominant"},
        {PersonalInsight::Kind::growthAccelerating, "growthAccelerating"},
        {PersonalInsight::Kind::growthDecelerating, "growthDecelerating"}}};
};

} // namespace drovenkel

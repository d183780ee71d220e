#pragma once

#include "core/Grades.h"

#include <QHash>
#include <QString>
#include <QUrl>
#include <vector>

namespace drovenkel {

// Identifiers of developer projects, the tools they belong to and pieces of storage. Three
// distinct types over one string, so that one cannot be passed for another.
template <typename Tag> struct TaggedID {
    QString rawValue;
    bool operator==(const TaggedID&) const = default;
    bool operator<(const TaggedID& other) const { return rawValue < other.rawValue; }
};
template <typename Tag> size_t qHash(const TaggedID<Tag>& id, size_t seed = 0) { return qHash(id.rawValue, seed); }

using ProjectID = TaggedID<struct ProjectIDTag>;
using ToolID = TaggedID<struct ToolIDTag>;
using ExtentID = TaggedID<struct ExtentIDTag>;

// One row of the project table: a marker file and the rebuildable folder beside it.
struct ProjectPattern {
    QString markerName;
    QString targetName;
    QString sourceID;
    QString categoryID;
    QString displayName; // shown through L10n (the German text is the key)
    RiskLevel riskLevel = RiskLevel::medium;
    TrustLevel trustLevel = TrustLevel::verified;
    BenefitLevel benefitLevel = BenefitLevel::medium;

    bool operator==(const ProjectPattern&) const = default;
};

// One artifact folder of a developer project, measured by its physical extents.
struct ProjectFind {
    ExtentID id;         // of the artifact folder, by its path
    ProjectID projectID; // of the folder holding the marker
    ToolID toolID;       // the pattern's source id
    QUrl projectURL;
    ProjectPattern pattern;
    QUrl targetURL;
    qint64 size = 0; // the extents' bytes, hard links and repeated files once
    std::vector<ExtentID> physicalExtents; // each once, in the order the walk met them

    bool operator==(const ProjectFind&) const = default;
};

} // namespace drovenkel

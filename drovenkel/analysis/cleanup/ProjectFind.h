#pragma once

#include "core/Grades.h"
#include "platform/Sha256.h"
#include "platform/ExpectedFile.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>
#include <vector>
#include <optional>

namespace drovenkel {

// Identifiers of developer projects, the tools they belong to and pieces of storage. Three
// distinct types, so that one cannot be passed for another.
template <typename Tag, typename Raw = QString> struct TaggedID {
    Raw rawValue;
    bool operator==(const TaggedID&) const = default;
    bool operator<(const TaggedID& other) const { return rawValue < other.rawValue; }
};
template <typename Tag, typename Raw> size_t qHash(const TaggedID<Tag, Raw>& id, size_t seed = 0)
{
    return qHash(id.rawValue, seed);
}

using ProjectID = TaggedID<struct ProjectIDTag>;
using ToolID = TaggedID<struct ToolIDTag>;
// A piece of storage is named by the SHA-256 digest of its identity, held as its 32 bytes:
// artifact folders hold most files of a developer's home, and one text of 64 hex digits per
// file cost more memory than the rest of the find. `rawValue.toHex()` is the text form.
using ExtentID = TaggedID<struct ExtentIDTag, Sha256Digest>;
// The extents of a find, shared by every copy of the find (the state's, the accounting's).
using ExtentIDList = QList<ExtentID>;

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
    ExtentIDList physicalExtents; // each once, in the order the walk met them
    // What the analysis saw at the target; a removal goes only while the target still names it.
    std::optional<ExpectedFile> identity = std::nullopt;
    // Restored from saved results: removed only with the identity they kept.
    bool fromSavedResults = false;

    bool operator==(const ProjectFind&) const = default;
};

} // namespace drovenkel

#pragma once

#include "analysis/cleanup/ProjectFind.h"
#include "core/JsonFwd.h"
#include "core/RawEnum.h"
#include "core/StorageSource.h"

#include <QString>
#include <QUrl>
#include <vector>

namespace drovenkel {

// Who a piece of storage is charged to: one project, or a developer tool as a whole.
struct PhysicalAccountingOwner {
    enum class Kind { project, shared };
    Kind kind = Kind::project;
    QString identifier; // the project id or the tool id

    static PhysicalAccountingOwner project(const ProjectID& id) { return {Kind::project, id.rawValue}; }
    static PhysicalAccountingOwner shared(const ToolID& id) { return {Kind::shared, id.rawValue}; }
    bool operator==(const PhysicalAccountingOwner&) const = default;
};
size_t qHash(const PhysicalAccountingOwner& owner, size_t seed = 0);
// {"project":{"_0":id}} or {"shared":{"_0":id}}; anything else with not exactly one of the two
// keys throws DecodingError "Invalid number of keys found, expected one.".
void to_json(Json& j, const PhysicalAccountingOwner& owner);
void from_json(const Json& j, PhysicalAccountingOwner& owner);

// One rebuildable artifact of a project and the command that recreates it.
struct ProjectArtifactReference {
    ExtentID id;
    ProjectID projectID;
    ToolID toolID;
    QUrl url;
    qint64 size = 0;
    ExtentIDList physicalExtents;
    PhysicalAccountingOwner accountingOwner;
    QString manifestName;
    QString recoveryInstruction; // empty for a tool without one

    explicit ProjectArtifactReference(const ProjectFind& find);
    bool operator==(const ProjectArtifactReference&) const = default;
};

struct DeveloperProject {
    ProjectID id;
    QUrl rootURL;
    std::vector<ProjectArtifactReference> artifacts; // largest first

    qint64 artifactBytes() const;
};

// A storage category of a developer tool that belongs to no single project.
struct SharedDeveloperResource {
    ExtentID id;
    ToolID toolID;
    QString sourceID;
    qint64 size = 0;
    PhysicalAccountingOwner accountingOwner;
};

// Project finds grouped into projects, and the developer tools' own caches beside them.
// Computed on demand from the state's finds and sources, never stored.
struct DeveloperAccounting {
    std::vector<DeveloperProject> projects;               // largest total first
    std::vector<SharedDeveloperResource> sharedResources; // source order, each root once

    static DeveloperAccounting build(const std::vector<ProjectFind>& finds, const std::vector<StorageSource>& sources);
    static qint64 projectArtifactBytes(const std::vector<DeveloperProject>& projects);
    qint64 sharedResourceBytes() const;

    // The command that recreates an artifact of the tool; empty for tools not in the table.
    static QString recoveryInstruction(const ToolID& tool);
};

} // namespace drovenkel

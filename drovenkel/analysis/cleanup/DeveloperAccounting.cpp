/*
 * Works out how much space developer tools take, split into what belongs to single projects and
 * what projects share. build() first groups the finds by project and orders projects and their
 * artifacts by size, then turns the categories of developer sources into shared resources,
 * counting a repeated root once. The byte totals are summed anew from those lists on each call.
 * The JSON functions store an owner under a key that names its kind.
 */
#include "analysis/cleanup/DeveloperAccounting.h"

#include "analysis/cleanup/ProjectScanner.h"
#include "core/SaturatingMath.h"
#include "platform/PathNormalization.h"
#include "core/JsonCoding.h"

#include <QSet>
#include <algorithm>

namespace drovenkel {

// The kind goes into the hash along with the identifier, so a project and a shared owner with
// equal identifiers are hashed from different input.
size_t qHash(const PhysicalAccountingOwner& owner, size_t seed)
{
    return qHashMulti(seed, owner.kind == PhysicalAccountingOwner::Kind::shared, owner.identifier);
}

void to_json(Json& j, const PhysicalAccountingOwner& owner)
{
    // The key carries the kind: a project owner "abc" becomes {"project":{"_0":"abc"}}, the shape
    // from_json() expects.
    const char* key = owner.kind == PhysicalAccountingOwner::Kind::project ? "project" : "shared";
    j = Json::object({{key, Json::object({{"_0", owner.identifier.toStdString()}})}});
}

void from_json(const Json& j, PhysicalAccountingOwner& owner)
{
    if (!j.is_object())
        throw DecodingError("expected an object");
    const bool project = j.contains("project");
    const bool shared = j.contains("shared");
    // Equal flags mean that neither key or both are present, and either way the kind would be
    // undecided. Other keys are ignored.
    if (project == shared)
        throw DecodingError("Invalid number of keys found, expected one.");
    const Json& inner = j.at(project ? "project" : "shared");
    if (!inner.is_object() || !inner.contains("_0"))
        throw DecodingError("expected an object with the key \"_0\"");
    owner.kind = project ? PhysicalAccountingOwner::Kind::project : PhysicalAccountingOwner::Kind::shared;
    owner.identifier = decode<QString>(inner.at("_0"));
}

ProjectArtifactReference::ProjectArtifactReference(const ProjectFind& find)
    : id(find.id),
      projectID(find.projectID),
      toolID(find.toolID),
      url(find.targetURL),
      size(find.size),
      physicalExtents(find.physicalExtents),
      accountingOwner(PhysicalAccountingOwner::project(find.projectID)),
      manifestName(find.pattern.markerName),
      recoveryInstruction(DeveloperAccounting::recoveryInstruction(find.toolID))
{
}

qint64 DeveloperProject::artifactBytes() const
{
    qint64 total = 0;
    for (const auto& a : artifacts)
        total = saturatingAdd(total, a.size);
    return total;
}

QString DeveloperAccounting::recoveryInstruction(const ToolID& tool)
{
    // Built once, on the first call. IDs must match exactly; an unlisted tool yields a null
    // QString, so an empty result means that no command is known.
    static const QHash<QString, QString> table{
        {QStringLiteral("npm"), QStringLiteral("npm install")},
        {QStringLiteral("python-venvs"), QStringLiteral("python3 -m venv .venv")},
        {QStringLiteral("ruby"), QStringLiteral("bundle install")},
        {QStringLiteral("swift-pm"), QStringLiteral("swift package resolve")},
        {QStringLiteral("rust"), QStringLiteral("cargo build")},
        {QStringLiteral("golang"), QStringLiteral("go mod download")},
        {QStringLiteral("cocoapods"), QStringLiteral("pod install")},
        {QStringLiteral("terraform"), QStringLiteral("terraform init")},
    };
    return table.value(tool.rawValue);
}

DeveloperAccounting DeveloperAccounting::build(const std::vector<ProjectFind>& finds, const std::vector<StorageSource>& sources)
{
    DeveloperAccounting out;

    // Projects in the order their first find appears, so equal totals keep a stable order.
    QHash<ProjectID, size_t> projectIndex;
    for (const ProjectFind& find : finds) {
        // The map holds positions, not pointers, because push_back may move the projects in
        // memory. size() is read before the push and so is the new project's index; the project's
        // URL comes from its first find.
        auto it = projectIndex.find(find.projectID);
        if (it == projectIndex.end()) {
            it = projectIndex.insert(find.projectID, out.projects.size());
            out.projects.push_back({find.projectID, find.projectURL, {}});
        }
        out.projects[*it].artifacts.emplace_back(find);
    }
    const auto bySize = [](const ProjectArtifactReference& a, const ProjectArtifactReference& b) { return a.size > b.size; };
    std::vector<qint64> totals;
    totals.reserve(out.projects.size());
    for (auto& project : out.projects) {
        std::stable_sort(project.artifacts.begin(), project.artifacts.end(), bySize);
        totals.push_back(project.artifactBytes());
    }
    // Indices are sorted instead of projects, so each total is computed once and not in every
    // comparison. Totals of 5, 9 and 5 give the order 1, 0, 2: the stable sort keeps the two equal
    // ones as they were.
    std::vector<size_t> order(out.projects.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return totals[a] > totals[b]; });
    std::vector<DeveloperProject> sorted;
    sorted.reserve(order.size());
    // Each index occurs once in the order, so no project is moved from twice.
    for (const size_t i : order)
        sorted.push_back(std::move(out.projects[i]));
    out.projects = std::move(sorted);

    // Shared by all sources: the first category with a given key is kept and later ones are
    // dropped, even from another source.
    QSet<ExtentID> taken;
    for (const StorageSource& source : sources) {
        if (!isDeveloperSourceID(source.id))
            continue;
        for (const SourceCategory& category : source.categories) {
            const qint64 size = category.size();
            // Skipped before its key is taken, so an empty category cannot shut out a later one
            // with the same root.
            if (size < 1)
                continue;
            // The standardized path makes different spellings of one root meet in one key; without
            // a root, source and category ID together stand in.
            const QString key = category.rootURL ? standardizedPath(filePathOf(*category.rootURL))
                                                 : source.id + QLatin1Char(':') + category.id;
            const ExtentID id{Sha256Digest::of(QStringLiteral("shared:") + key)};
            if (taken.contains(id))
                continue;
            taken.insert(id);
            out.sharedResources.push_back(
                {id, ToolID{source.id}, source.id, size, PhysicalAccountingOwner::shared(ToolID{source.id})});
        }
    }
    return out;
}

qint64 DeveloperAccounting::projectArtifactBytes(const std::vector<DeveloperProject>& projects)
{
    qint64 total = 0;
    for (const auto& p : projects)
        total = saturatingAdd(total, p.artifactBytes());
    return total;
}

// Sums what build() let through, where each ID is unique and each size at least 1; saturatingAdd
// keeps a huge sum from overflowing.
qint64 DeveloperAccounting::sharedResourceBytes() const
{
    qint64 total = 0;
    for (const auto& r : sharedResources)
        total = saturatingAdd(total, r.size);
    return total;
}

} // namespace drovenkel

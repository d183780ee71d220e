#include "analysis/cleanup/ProjectScanner.h"

#include "core/SaturatingMath.h"
#include "core/StablePathFingerprint.h"
#include "platform/PathNormalization.h"
#include "platform/Sha256.h"

#include <QSet>
#include <algorithm>
#include <string_view>

namespace drovenkel {

namespace {

ProjectPattern pattern(const char* marker, const char* target, const char* source, const char* category,
                       const char* display, RiskLevel risk, BenefitLevel benefit)
{
    return {QString::fromUtf8(marker), QString::fromUtf8(target),  QString::fromUtf8(source),
            QString::fromUtf8(category), QString::fromUtf8(display), risk, TrustLevel::verified, benefit};
}

constexpr std::string_view kIgnoredAncestors[] = {"node_modules", ".venv", "venv", "target", ".build", ".bundle",
                                                  "vendor", ".git", "DerivedData", ".Trash", "Pods", ".terraform"};

// The marker names as the file system spells them, for a lookup without text conversion.
const std::vector<std::string>& markerNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const auto& p : ProjectScanner::patterns()) {
            const std::string name = p.markerName.toStdString();
            if (std::find(out.begin(), out.end(), name) == out.end())
                out.push_back(name);
        }
        return out;
    }();
    return names;
}

bool isMarker(std::string_view name)
{
    for (const auto& m : markerNames())
        if (name == m)
            return true;
    return false;
}

// Whether a folder of the marker's path (above the scanned root too) is one of the ignored.
bool underIgnoredFolder(const FSNode& marker)
{
    const QByteArray path = marker.nativePath();
    const qsizetype end = path.lastIndexOf('/');
    qsizetype start = 0;
    while (start < end) {
        qsizetype slash = path.indexOf('/', start);
        if (slash < 0 || slash > end)
            slash = end;
        const std::string_view component(path.constData() + start, size_t(slash - start));
        for (const auto& ignored : kIgnoredAncestors)
            if (component == ignored)
                return true;
        start = slash + 1;
    }
    return false;
}

QString pathOf(const FSNode& node)
{
    return standardizedPath(node.path());
}

QUrl urlOf(const FSNode& node)
{
    QByteArray path = node.nativePath();
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return fileUrlFromNativePath(path);
}

void sortBySizeAndCut(std::vector<ProjectFind>& finds, size_t limit)
{
    std::stable_sort(finds.begin(), finds.end(), [](const ProjectFind& a, const ProjectFind& b) { return a.size > b.size; });
    if (finds.size() > limit)
        finds.resize(limit);
}

} // namespace

const std::vector<ProjectPattern>& ProjectScanner::patterns()
{
    using R = RiskLevel;
    using B = BenefitLevel;
    static const std::vector<ProjectPattern> table{
        pattern("package.json", "node_modules", "npm", "npm.node-modules", "node_modules", R::medium, B::high),
        pattern("requirements.txt", ".venv", "python-venvs", "python-venvs.venv", "Python venv (.venv)", R::medium, B::medium),
        pattern("Pipfile", ".venv", "python-venvs", "python-venvs.venv", "Python venv (.venv)", R::medium, B::medium),
        pattern("pyproject.toml", ".venv", "python-venvs", "python-venvs.venv", "Python venv (.venv)", R::medium, B::medium),
        pattern("Gemfile", ".bundle", "ruby", "ruby.bundle", "Ruby Gems (.bundle)", R::medium, B::medium),
        pattern("Package.swift", ".build", "swift-pm", "swift-pm.build", "Swift PM Build-Ordner", R::low, B::high),
        pattern("Cargo.toml", "target", "rust", "rust.target", "Rust target/", R::low, B::high),
        pattern("go.mod", "vendor", "golang", "golang.vendor", "Go vendor/", R::medium, B::medium),
        pattern("Podfile", "Pods", "cocoapods", "cocoapods.pods", "CocoaPods Pods/", R::low, B::high),
        pattern(".terraform.lock.hcl", ".terraform", "terraform", "terraform.dir", "Terraform .terraform/", R::low, B::high),
    };
    return table;
}

bool ProjectScanner::isIgnoredAncestorName(const QString& name)
{
    const QByteArray utf8 = name.toUtf8();
    const std::string_view n(utf8.constData(), size_t(utf8.size()));
    return std::find(std::begin(kIgnoredAncestors), std::end(kIgnoredAncestors), n) != std::end(kIgnoredAncestors);
}

QString ProjectScanner::sha256Hex(const QString& text)
{
    return Sha256::hexDigest(text);
}

QHash<ExtentID, qint64> ProjectScanner::physicalExtents(const FSNode& folder, const QString& scopeKey)
{
    QHash<ExtentID, qint64> extents;
    std::vector<const FSNode*> stack{&folder};
    while (!stack.empty()) {
        const FSNode* node = stack.back();
        stack.pop_back();
        if (!node->children().empty()) {
            for (const auto& child : node->children())
                stack.push_back(child.get());
            continue;
        }
        if (node->size() <= 0 || node->isHardlinkDuplicate())
            continue;
        const auto document = node->documentIdentifier();
        const QString text = document ? scopeKey + QStringLiteral(":document:") + QString::number(*document)
                                      : scopeKey + QStringLiteral(":path:") + pathOf(*node);
        extents.insert(ExtentID{sha256Hex(text)}, node->size());
    }
    if (extents.isEmpty() && folder.size() > 0)
        extents.insert(ExtentID{sha256Hex(scopeKey + QStringLiteral(":path:") + pathOf(folder))}, folder.size());
    return extents;
}

std::vector<ProjectFind> ProjectScanner::scan(const FSNodePtr& root, const std::optional<QString>& volumeID, int limit,
                                              std::stop_token stop) const
{
    std::vector<ProjectFind> finds;
    if (limit < 1 || !root)
        return finds;
    const size_t cap = size_t(limit);
    const QString rootFingerprint = stablePathFingerprint(root->url());
    const QString scopeKey = volumeID.value_or(rootFingerprint);

    QSet<QString> seenTargets;
    std::vector<const FSNode*> stack{root.get()};
    size_t visited = 0;
    while (!stack.empty()) {
        if ((++visited & 1023) == 0 && stop.stop_requested())
            return {};
        const FSNode* node = stack.back();
        stack.pop_back();
        if (node->isDirectory()) {
            for (const auto& child : node->children())
                stack.push_back(child.get());
            continue;
        }
        if (!isMarker(node->nativeName()))
            continue;
        const FSNode* parent = node->parentNode();
        if (!parent || underIgnoredFolder(*node))
            continue;
        const QString markerName = node->name();
        for (const ProjectPattern& row : patterns()) {
            if (row.markerName != markerName)
                continue;
            const QByteArray targetName = row.targetName.toUtf8();
            const FSNode* target = nullptr;
            for (const auto& sibling : parent->children()) {
                if (sibling->isDirectory() && sibling->nativeName() == std::string_view(targetName.constData(), size_t(targetName.size()))) {
                    target = sibling.get();
                    break;
                }
            }
            if (!target)
                continue;
            const QString targetPath = pathOf(*target);
            if (seenTargets.contains(targetPath))
                continue;
            seenTargets.insert(targetPath);

            const QHash<ExtentID, qint64> extents = physicalExtents(*target, scopeKey);
            ProjectFind find;
            find.id = ExtentID{sha256Hex(QStringLiteral("artifact:") + targetPath)};
            find.projectID = ProjectID{sha256Hex(scopeKey + QLatin1Char(':') + rootFingerprint + QLatin1Char(':') + pathOf(*parent))};
            find.toolID = ToolID{row.sourceID};
            find.projectURL = urlOf(*parent);
            find.pattern = row;
            find.targetURL = urlOf(*target);
            for (auto it = extents.cbegin(); it != extents.cend(); ++it) {
                find.size = saturatingAdd(find.size, it.value());
                find.physicalExtents.push_back(it.key());
            }
            std::sort(find.physicalExtents.begin(), find.physicalExtents.end());
            finds.push_back(std::move(find));
            if (finds.size() >= 2 * cap)
                sortBySizeAndCut(finds, cap);
        }
    }
    if (stop.stop_requested())
        return {};
    sortBySizeAndCut(finds, cap);
    return finds;
}

} // namespace drovenkel

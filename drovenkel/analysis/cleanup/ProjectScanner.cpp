/*
 * Searches an already built file tree for project marker files and turns the matching folder
 * beside each into a sized find with hashed identifiers. `scan` walks the tree with its own stack,
 * queues matches as raw node pointers and measures them in parallel batches, sorting and cutting
 * the list after each batch. The sizes come from `extentsOf`, which gives every counted piece of
 * storage one SHA-256 identifier; `physicalExtents` offers the same data as a map. The tree must
 * stay alive and unchanged until `scan` returns. Only the static tables outlive a call.
 */
#include "analysis/cleanup/ProjectScanner.h"

#include "core/SaturatingMath.h"
#include "core/StablePathFingerprint.h"
#include "platform/BoundedFanOut.h"
#include "platform/trash/TrashPlaces.h"
#include "platform/PathNormalization.h"
#include "platform/Sha256.h"

#include <QSet>
#include <algorithm>
#include <string_view>
#include <charconv>

namespace drovenkel {

namespace {

// Fills one table row; each row made here gets `TrustLevel::verified`.
ProjectPattern pattern(const char* marker, const char* target, const char* source, const char* category,
                       const char* display, RiskLevel risk, BenefitLevel benefit)
{
    return {QString::fromUtf8(marker), QString::fromUtf8(target),  QString::fromUtf8(source),
            QString::fromUtf8(category), QString::fromUtf8(display), risk, TrustLevel::verified, benefit};
}

// One list behind three tests: pruning during the walk, the check of a marker's full path, and the
// public `isIgnoredAncestorName`. Names are compared exactly, so "Target" is not "target". Several
// entries are also target folders of the table; these are still found, because `scan` looks for
// them among the marker's siblings instead of visiting them.
constexpr std::string_view kIgnoredAncestors[] = {"node_modules", ".venv", "venv", "target", ".build", ".bundle",
                                                  "vendor", ".git", "DerivedData", ".Trash", "Pods", ".terraform"};

// The marker names as the file system spells them, for a lookup without text conversion.
const std::vector<std::string>& markerNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const auto& p : ProjectScanner::patterns()) {
            const std::string name = p.markerName.toStdString();
            // Keeps a name once should several rows share a marker; `scan` tries all rows for it
            // anyway.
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

bool isIgnoredName(std::string_view name)
{
    for (const auto& ignored : kIgnoredAncestors)
        if (name == ignored)
            return true;
    return false;
}

// Whether a folder of the marker's path (above the scanned root too) is one of the ignored.
bool underIgnoredFolder(const FSNode& marker)
{
    const QByteArray path = marker.nativePath();
    // The path is cut at its last slash, so the marker's own file name is not tested. For
    // "/p/vendor/go.mod" the loop compares "", "p" and "vendor", and the last one matches.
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
    // Any Trash counts as ".Trash": the home trash and the trash folders of other drives.
    return TrashPlaces::isInTrash(path);
}

QString pathOf(const FSNode& node)
{
    return standardizedPath(node.path());
}

QUrl urlOf(const FSNode& node)
{
    QByteArray path = node.nativePath();
    // Trailing slashes go, so that a folder has one URL form; the size test keeps "/" itself
    // intact.
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return fileUrlFromNativePath(path);
}

void sortBySizeAndCut(std::vector<ProjectFind>& finds, size_t limit)
{
    // The stable sort keeps finds of equal size in the order found, which also decides which of
    // them survive the cut.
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

namespace {

// The extents of one artifact folder in the order first seen, each once with the size seen
// last. Artifact folders hold most files of a developer's home, so the identifiers are
// hashed with one reused hasher and each piece of storage only once.
struct Extents {
    ExtentIDList ids;
    std::vector<qint64> sizes; // of each id
};

Extents extentsOf(const FSNode& folder, const QString& scopeKey)
{
    // One piece of storage: by inode, or by the path of `node` (`document` < 0) for the rare
    // leaf without one.
    struct Piece {
        qint64 document;
        qint64 size;
        const FSNode* node;
    };
    // The pieces stay in the order first seen; the two maps only hold each key's position in this
    // list.
    std::vector<Piece> pieces;
    QHash<qint64, quint32> byDocument;
    QHash<QByteArray, quint32> byPath;
    // A key seen again overwrites the size but keeps its place: inode 7 met with 100 and then 120
    // bytes stays one piece of 120. Adding instead would count the same storage twice.
    const auto note = [&pieces](auto& index, const auto& key, qint64 document, const FSNode* node, qint64 size) {
        const auto it = index.constFind(key);
        if (it == index.cend()) {
            index.insert(key, quint32(pieces.size()));
            pieces.push_back({document, size, node});
        } else {
            pieces[*it].size = size;
        }
    };
    // The last child pushed is taken first, so of children a and b, b's leaves come before a's. An
    // explicit stack also keeps deep trees from exhausting the call stack.
    std::vector<const FSNode*> stack{&folder};
    while (!stack.empty()) {
        const FSNode* node = stack.back();
        stack.pop_back();
        // A node without children counts as a leaf, even if it is a folder.
        if (!node->children().empty()) {
            for (const auto& child : node->children())
                stack.push_back(child.get());
            continue;
        }
        if (node->size() <= 0 || node->isHardlinkDuplicate())
            continue;
        // Negative inode numbers go by path as well, because a negative `document` is the mark for
        // "by path" in `Piece`.
        if (const auto document = node->documentIdentifier(); document && *document >= 0)
            note(byDocument, *document, *document, node, node->size());
        else
            note(byPath, pathOf(*node).toUtf8(), -1, node, node->size());
    }
    // If every leaf was skipped but the folder still carries a size, the folder stands for itself
    // as one piece, identified by its path.
    if (pieces.empty() && folder.size() > 0)
        pieces.push_back({-1, folder.size(), &folder});

    const QByteArray scope = scopeKey.toUtf8();
    // "<scope>:document:<inode>" is hashed from one buffer, in one piece.
    QByteArray byDocumentText = scope + ":document:";
    const qsizetype documentPrefix = byDocumentText.size();
    // The largest qint64 has 19 digits, so 24 bytes are enough; `to_chars` adds no terminating
    // zero.
    byDocumentText.resize(documentPrefix + 24);
    Sha256 hasher;
    Extents out;
    out.ids.reserve(qsizetype(pieces.size()));
    out.sizes.reserve(pieces.size());
    for (const Piece& piece : pieces) {
        hasher.reset();
        if (piece.document >= 0) {
            char* digits = byDocumentText.data() + documentPrefix;
            // Only the bytes up to `end` are hashed. After 12345, writing 67 leaves "67345" in the
            // buffer, and just "67" belongs to the new identifier.
            const auto end = std::to_chars(digits, digits + 24, piece.document).ptr;
            hasher.update(byDocumentText.constData(), size_t(end - byDocumentText.constData()));
        } else {
            hasher.update(scope);
            // The differing middle part keeps path identifiers apart from inode identifiers within
            // the same scope.
            hasher.update(":path:", 6);
            hasher.update(pathOf(*piece.node).toUtf8());
        }
        out.ids.push_back(ExtentID{hasher.finishDigest()});
        out.sizes.push_back(piece.size);
    }
    return out;
}

} // namespace

// Same pieces as in a find, but as a map, so the order of the walk is lost.
QHash<ExtentID, qint64> ProjectScanner::physicalExtents(const FSNode& folder, const QString& scopeKey)
{
    QHash<ExtentID, qint64> extents;
    const Extents found = extentsOf(folder, scopeKey);
    for (qsizetype i = 0; i < found.ids.size(); ++i)
        extents.insert(found.ids[i], found.sizes[size_t(i)]);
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
    // Inode numbers are unique only within one volume, so the volume's identifier goes into each
    // extent hash. Without one, the fingerprint of the root path takes its place.
    const QString scopeKey = volumeID.value_or(rootFingerprint);

    // Finds wait here without their extents; those are measured side by side on the shared
    // pool, a batch at a time, so that the list never holds more than twice the limit.
    struct Pending {
        // The pointers are borrowed: rows from the static table, nodes from the tree that the
        // caller's `root` keeps alive.
        const ProjectPattern* row;
        const FSNode* project;
        const FSNode* target;
        QString targetPath;
    };
    std::vector<Pending> pending;
    const auto measurePending = [&] {
        // Sized beforehand so that each task writes only its own slot and needs no lock; the slot
        // order also keeps the order found.
        std::vector<ProjectFind> measured(pending.size());
        BoundedFanOut::forEach(
            pending.size(),
            [&](size_t i) {
                const Pending& p = pending[i];
                ProjectFind& find = measured[i];
                // Hashed from the path alone, so the find's identifier does not depend on the
                // volume or the scanned root. The project's identifier below includes both the
                // scope and the root.
                find.id = ExtentID{Sha256Digest::of(QStringLiteral("artifact:") + p.targetPath)};
                find.projectID = ProjectID{sha256Hex(scopeKey + QLatin1Char(':') + rootFingerprint + QLatin1Char(':') + pathOf(*p.project))};
                find.toolID = ToolID{p.row->sourceID};
                find.projectURL = urlOf(*p.project);
                find.pattern = *p.row;
                find.targetURL = urlOf(*p.target);
                find.identity = p.target->expectedFile();
                Extents extents = extentsOf(*p.target, scopeKey);
                for (const qint64 size : extents.sizes)
                    find.size = saturatingAdd(find.size, size);
                find.physicalExtents = std::move(extents.ids);
            },
            stop);
        pending.clear();
        // New finds go behind the earlier ones before sorting, so equal sizes keep the order found
        // across batches too.
        std::move(measured.begin(), measured.end(), std::back_inserter(finds));
        sortBySizeAndCut(finds, cap);
    };

    QSet<QString> seenTargets;
    std::vector<const FSNode*> stack{root.get()};
    size_t visited = 0;
    while (!stack.empty()) {
        // True for every 1024th node, which keeps the token check cheap. A stop gives an empty
        // list, not a partial one.
        if ((++visited & 1023) == 0 && stop.stop_requested())
            return {};
        const FSNode* node = stack.back();
        stack.pop_back();
        if (node->isDirectory()) {
            // A marker below an ignored folder is no project: such folders (dependency trees
            // that hold a manifest per package) need no visit.
            if (node != root.get() && isIgnoredName(node->nativeName()))
                continue;
            for (const auto& child : node->children())
                stack.push_back(child.get());
            continue;
        }
        // Compares native names first, so that only real markers pay for the conversion to QString
        // below.
        if (!isMarker(node->nativeName()))
            continue;
        const FSNode* parent = node->parentNode();
        // The walk prunes ignored folders below the root; this check covers the root's own name,
        // the folders above it and the trash.
        if (!parent || underIgnoredFolder(*node))
            continue;
        const QString markerName = node->name();
        for (const ProjectPattern& row : patterns()) {
            if (row.markerName != markerName)
                continue;
            const QByteArray targetName = row.targetName.toUtf8();
            const std::string_view wanted(targetName.constData(), size_t(targetName.size()));
            const FSNode* target = nullptr;
            for (const auto& sibling : parent->children()) {
                // A plain file with the target's name does not count, and the name must match
                // exactly.
                if (sibling->isDirectory() && sibling->nativeName() == wanted) {
                    target = sibling.get();
                    break;
                }
            }
            if (!target)
                continue;
            QString targetPath = pathOf(*target);
            // Several markers can point at one folder: "Pipfile" and "pyproject.toml" side by side
            // both lead to ".venv". The first one visited supplies the pattern, and the folder is
            // measured once.
            if (seenTargets.contains(targetPath))
                continue;
            seenTargets.insert(targetPath);
            pending.push_back({&row, parent, target, std::move(targetPath)});
            // With a limit of 50 the first batch runs at 100 pending finds and is cut to 50; after
            // that, each 50 new ones trigger the next.
            if (finds.size() + pending.size() >= 2 * cap)
                measurePending();
        }
    }
    // Measures what is left of the last batch.
    measurePending();
    // A stop during measuring may leave slots unfilled, so the whole list is dropped.
    if (stop.stop_requested())
        return {};
    return finds;
}

} // namespace drovenkel

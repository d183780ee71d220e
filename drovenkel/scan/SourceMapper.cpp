/*
 * Assigns nodes of a scanned tree to known storage sources such as package manager caches, and
 * builds a list of sources and their categories from them. Two constant tables supply the folder
 * rows and the look of each source; further rows can be added at run time. mapSources resolves the
 * rows to absolute paths, sorts them longest first, finds each folder in the tree and tags its
 * subtree, then groups the tagged nodes by source and category. The tags live on the nodes
 * themselves, so the mapping expects a tree that carries none yet. One mutex guards the row list
 * and is held for a whole mapping.
 */
#include "scan/SourceMapper.h"

#include "core/Capabilities.h"
#include "platform/AppPaths.h"
#include "platform/PathNormalization.h"
#include "platform/ExpectedFile.h"

#include <QFile>
#include <algorithm>
#include <map>

namespace drovenkel {

namespace {

using R = RiskLevel;
using T = TrustLevel;
using B = BenefitLevel;

using F = SourceMapper::UserFolder;

// One folder of one category. A source may have several rows, and the pair of sourceID and
// categoryID is the key nodes are collected under: "browser.cache" occurs for two sources and
// stays two categories.
struct Row {
    const char* sourceID;
    const char* categoryID;
    // Relative to the home folder, without a leading slash, as mapSources joins it to a base that
    // ends in one.
    const char* relativePath;
    R risk;
    T trust;
    B benefit;
    const char* displayName;
    // The base of the second place; with none, the row is looked for at relativePath alone.
    F linuxFolder = F::none;
    // Below linuxFolder; empty means that folder itself, as in the "system-caches" row.
    const char* linuxRelativePath = "";
};

// The last two columns: where the same program keeps the same data here, when not at the
// row's own path. Rows without them have no counterpart here or need none.
constexpr Row kRows[] = {
    {"xcode", "xcode.deriveddata", "Library/Developer/Xcode/DerivedData", R::low, T::verified, B::high, "DerivedData"},
    {"xcode", "xcode.simulators", "Library/Developer/CoreSimulator/Devices", R::medium, T::verified, B::high, "Simulatoren"},
    {"xcode", "xcode.simulator-caches", "Library/Developer/CoreSimulator/Caches", R::low, T::verified, B::medium, "Simulator-Caches"},
    {"xcode", "xcode.archives", "Library/Developer/Xcode/Archives", R::high, T::review, B::medium, "Archives"},
    {"xcode", "xcode.device-support", "Library/Developer/Xcode/iOS DeviceSupport", R::low, T::verified, B::medium, "Device Support"},
    {"docker", "docker.images", "Library/Containers/com.docker.docker", R::low, T::safe, B::high, "Images & Volumes", F::home, ".docker/desktop"},
    {"npm", "npm.cache", ".npm/_cacache", R::low, T::verified, B::high, "npm Cache"},
    {"pnpm", "pnpm.store", ".local/share/pnpm/store", R::medium, T::safe, B::medium, "pnpm Store", F::data, "pnpm/store"},
    {"homebrew", "homebrew.cache", "Library/Caches/Homebrew", R::low, T::verified, B::medium, "Homebrew Cache", F::caches, "Homebrew"},
    {"gradle", "gradle.cache", ".gradle/caches", R::low, T::verified, B::medium, "Gradle Cache"},
    {"maven", "maven.repository", ".m2/repository", R::low, T::verified, B::medium, "Maven Repository"},
    {"python-venvs", "python-venvs.venv", ".venv", R::medium, T::review, B::medium, "Python venvs"},
    {"vscode", "vscode.extensions", ".vscode/extensions", R::medium, T::safe, B::low, "VS Code Erweiterungen"},
    {"cursor", "cursor.extensions", ".cursor/extensions", R::medium, T::safe, B::low, "Cursor Erweiterungen"},
    {"yarn", "yarn.cache", "Library/Caches/Yarn", R::low, T::verified, B::high, "Yarn Cache", F::caches, "yarn"},
    {"rust", "rust.cargo", ".cargo/registry", R::low, T::verified, B::medium, "Cargo Registry"},
    {"rust", "rust.cargo-git", ".cargo/git", R::low, T::verified, B::medium, "Cargo Git Sources"},
    {"golang", "golang.pkg", "go/pkg/mod", R::low, T::verified, B::medium, "Go Module Cache"},
    {"golang", "golang.build-cache", "Library/Caches/go-build", R::low, T::verified, B::medium, "Go Build Cache", F::caches, "go-build"},
    {"swift-pm", "swift-pm.cache", "Library/Caches/org.swift.swiftpm", R::low, T::verified, B::medium, "Swift Package Cache", F::caches, "org.swift.swiftpm"},
    {"cocoapods", "cocoapods.cache", "Library/Caches/CocoaPods", R::low, T::verified, B::medium, "CocoaPods Cache"},
    {"cocoapods", "cocoapods.repos", ".cocoapods/repos", R::low, T::verified, B::medium, "CocoaPods Spec Repos"},
    {"terraform", "terraform.plugins", ".terraform.d/plugins", R::low, T::verified, B::medium, "Terraform Provider Plugins"},
    {"safari-cache", "browser.cache", "Library/Caches/com.apple.Safari", R::low, T::verified, B::medium, "Safari Cache"},
    {"chrome-cache", "browser.cache", "Library/Caches/Google/Chrome", R::low, T::verified, B::medium, "Chrome Cache", F::caches, "google-chrome"},
    {"iphone-backup", "iphone-backup.backup", "Library/Application Support/MobileSync/Backup", R::high, T::caution, B::high, "iOS Backups"},
    {"bazel", "bazel.cache", ".cache/bazel", R::low, T::verified, B::high, "Bazel Cache"},
    {"android-sdk", "android-sdk.sdk", "Library/Android/sdk", R::medium, T::review, B::medium, "Android SDK", F::home, "Android/Sdk"},
    {"system-caches", "system.user-caches", "Library/Caches", R::low, T::verified, B::medium, "App-Caches", F::caches, ""},
    {"system-logs", "system.logs", "Library/Logs", R::low, T::verified, B::low, "App-Logs"},
    {"downloads", "downloads.folder", "Downloads", R::high, T::caution, B::medium, "Downloads", F::downloads, ""},
};

// Name and icon belong to the source rather than to a row, so the five "xcode" rows share one
// entry here.
struct SourceLook {
    const char* id;
    const char* displayName;
    const char* icon;
};

// Looked up by id, so the order does not matter. A source without an entry still works: it gets
// its capitalized id as name and the "folder" icon.
constexpr SourceLook kSources[] = {
    {"xcode", "Xcode", "hammer"},
    {"docker", "Docker", "shippingbox"},
    {"npm", "npm", "square.stack.3d.up"},
    {"pnpm", "pnpm", "square.stack.3d.up"},
    {"homebrew", "Homebrew", "mug"},
    {"gradle", "Gradle", "wrench.and.screwdriver"},
    {"maven", "Maven", "wrench.and.screwdriver"},
    {"python-venvs", "Python", "chevron.left.forwardslash.chevron.right"},
    {"vscode", "VS Code", "curlybraces"},
    {"cursor", "Cursor", "curlybraces"},
    {"yarn", "Yarn", "square.stack.3d.up"},
    {"rust", "Rust / Cargo", "gearshape.2"},
    {"golang", "Go", "shippingbox"},
    {"swift-pm", "Swift Packages", "swift"},
    {"cocoapods", "CocoaPods", "cube.box"},
    {"safari-cache", "Safari", "globe"},
    {"chrome-cache", "Chrome", "globe"},
    {"iphone-backup", "iOS Backups", "iphone"},
    {"bazel", "Bazel", "bolt.square"},
    {"terraform", "Terraform", "cloud"},
    {"android-sdk", "Android SDK", "ant"},
    {"system-caches", "App-Caches", "internaldrive"},
    {"system-logs", "Logs", "doc.text"},
    {"downloads", "Downloads", "arrow.down.circle"},
};

// The comparison is exact, including case. The result points into the constant table, so it stays
// valid and must not be freed; an id that is not listed gives null, which both callers answer with
// a fallback.
const SourceLook* lookUp(const QString& id)
{
    for (const auto& s : kSources)
        if (id == QLatin1String(s.id))
            return &s;
    return nullptr;
}

// First letter of each blank-separated word upper case, the rest lower case.
QString capitalized(const QString& text)
{
    // Lowering everything first leaves only the word starts to change. Only white space separates
    // words, so "my TOOL" becomes "My Tool" but "my-tool" becomes "My-tool".
    QString out = text.toLower();
    bool atWordStart = true;
    for (auto& ch : out) {
        if (ch.isSpace()) {
            atWordStart = true;
        } else if (atWordStart) {
            ch = ch.toUpper();
            atWordStart = false;
        }
    }
    return out;
}

using NodeMap = std::map<QString, std::map<QString, std::vector<FSNodePtr>>>;

// Gives the start node and what lies below it to one category, walking with its own stack so that
// a deep tree cannot exhaust the call stack. Folders are listed as well as files. If the start
// node is already tagged nothing is added, which the caller notices by the unchanged list size.
void tagSubtree(FSNode* start, const QString& sourceID, const QString& categoryID, NodeMap& map)
{
    // Creates the entry even if no node follows, so an entry in the map does not prove that
    // something was found.
    auto& list = map[sourceID][categoryID];
    std::vector<FSNode*> stack{start};
    while (!stack.empty()) {
        FSNode* n = stack.back();
        stack.pop_back();
        if (n->sourceID())
            continue; // an earlier (deeper) row owns it and everything below
        n->setSourceID(sourceID);
        n->setCategoryID(categoryID);
        list.emplace_back(n);
        for (const auto& c : n->children())
            stack.push_back(c.get());
    }
}

// A mapping together with one absolute path for it. A mapping with a second place yields two of
// these, which share source, category and ratings.
struct ResolvedRow {
    QString path;
    SourceMapper::PathMapping row;
    bool isHere = false; // the row's place on this platform
};

} // namespace

// Converts the constant table once, on the first call; the local static makes that first call safe
// from several threads. The reference stays valid until the program ends.
const std::vector<SourceMapper::PathMapping>& SourceMapper::defaultMappings()
{
    static const std::vector<PathMapping> rows = [] {
        std::vector<PathMapping> v;
        for (const auto& r : kRows)
            v.push_back({QString::fromUtf8(r.sourceID), QString::fromUtf8(r.categoryID), QString::fromUtf8(r.relativePath),
                         r.risk, r.trust, r.benefit, QString::fromUtf8(r.displayName), false, r.linuxFolder,
                         QString::fromUtf8(r.linuxRelativePath)});
        return v;
    }();
    return rows;
}

SourceMapper::UserFolders SourceMapper::UserFolders::forHome(const QString& home)
{
    return {home, AppPaths::userCachesFolder(home), AppPaths::userDataFolder(home), AppPaths::userDownloadFolder(home)};
}

// For none the result is empty, which mapSources reads as "no second place".
QString SourceMapper::UserFolders::path(UserFolder folder) const
{
    switch (folder) {
    case UserFolder::none: return {};
    case UserFolder::home: return home;
    case UserFolder::caches: return caches;
    case UserFolder::data: return data;
    case UserFolder::downloads: return downloads;
    }
    return {};
}

// Created on first use with the home folder as it is then; a later change of the home folder does
// not reach it.
SourceMapper& SourceMapper::shared()
{
    static SourceMapper mapper(AppPaths::homeDirectory());
    return mapper;
}

SourceMapper::SourceMapper(const QString& homePath)
    : m_mappings(defaultMappings())
    , m_homePath(normalizedPath(homePath))
{
}

// The row is appended, and the sort in mapSources is stable: an added row that resolves to the
// same path as an earlier one comes after it and finds the nodes already owned. To take nodes from
// an existing row it has to name a folder deeper inside.
void SourceMapper::addMapping(PathMapping mapping)
{
    std::lock_guard lock(m_mutex);
    m_mappings.push_back(std::move(mapping));
}

// Returns a copy, so the caller can go through the rows without the lock while others add to them.
std::vector<SourceMapper::PathMapping> SourceMapper::mappings() const
{
    std::lock_guard lock(m_mutex);
    return m_mappings;
}

QString SourceMapper::sourceDisplayName(const QString& id)
{
    const auto* s = lookUp(id);
    return s ? QString::fromUtf8(s->displayName) : capitalized(id);
}

QString SourceMapper::sourceIcon(const QString& id)
{
    const auto* s = lookUp(id);
    return s ? QString::fromUtf8(s->icon) : QStringLiteral("folder");
}

// Walks down from the root one path component at a time instead of searching the tree. The target
// must be the root or lie below it; a scan that starts inside a row's folder therefore does not
// match that row. Null also when a component is missing or is not a directory node.
FSNode* SourceMapper::findNode(FSNode* root, const QString& rootPath, const QString& target)
{
    if (!root)
        return nullptr;
    if (rootPath == target)
        return root->isDirectory() ? root : nullptr;
    // The closing slash keeps "/home/u2/x" from passing as a path below "/home/u". A root of "/"
    // has its slash already.
    const QString prefix = rootPath.endsWith(QLatin1Char('/')) ? rootPath : rootPath + QLatin1Char('/');
    if (!target.startsWith(prefix))
        return nullptr;
    FSNode* node = root;
    for (const QString& component : target.mid(prefix.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // Nodes hold names as the file system's bytes, so the component is encoded to the same
        // form before comparing.
        const QByteArray name = QFile::encodeName(component);
        const std::string_view wanted(name.constData(), static_cast<size_t>(name.size()));
        FSNode* next = nullptr;
        for (const auto& child : node->children()) {
            if (child->isDirectory() && child->nativeName() == wanted) {
                next = child.get();
                break;
            }
        }
        if (!next)
            return nullptr;
        node = next;
    }
    return node;
}

std::vector<StorageSource> SourceMapper::mapSources(const FSNodePtr& root)
{
    std::lock_guard lock(m_mutex);
    if (!root)
        return {};

    // Rows of this build, resolved below the home folder and, where a row has one, at its
    // place here too; longest path first (stable).
    const bool direct = Capabilities::isDirectBuild();
    // A home of "/" must not get a second slash.
    const QString base = m_homePath.endsWith(QLatin1Char('/')) ? m_homePath : m_homePath + QLatin1Char('/');
    const UserFolders folders = UserFolders::forHome(m_homePath);
    std::vector<ResolvedRow> rows;
    for (const auto& m : m_mappings) {
        if (m.requiresDirectVariant && !direct)
            continue;
        const QString path = standardizedPath(base + m.relativePath);
        // The row's own path is tried on this platform too, even when a second place follows. With
        // home "/home/u" and caches in "/home/u/.cache", the Homebrew row gives
        // "/home/u/Library/Caches/Homebrew" and "/home/u/.cache/Homebrew".
        rows.push_back({path, m});
        const QString folder = folders.path(m.linuxFolder);
        if (folder.isEmpty())
            continue;
        const QString here = normalizedPath(m.linuxRelativePath.isEmpty() ? folder
                                                                          : folder + QLatin1Char('/') + m.linuxRelativePath);
        // An XDG variable that names the home folder or one above it would make the whole home
        // a cache or a download folder.
        if (here == path || here.isEmpty() || pathIsWithin(m_homePath, here))
            continue;
        rows.push_back({here, m, true});
    }
    // A folder's path is longer than that of any folder around it, so the inner row tags first:
    // "/home/u/.cache/Homebrew" (23 characters) goes before "/home/u/.cache" (14), and the general
    // cache row gets only what is left.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ResolvedRow& a, const ResolvedRow& b) { return a.path.size() > b.path.size(); });

    // The tree's paths follow no links below its root, so resolving the root once lets a
    // scan through a linked home folder find its folders.
    const QString rootPath = normalizedPath(root->path());
    NodeMap map;
    // (source, category) → the folder the category is shown at: its place here when that gave
    // nodes, else the first folder that did.
    std::map<std::pair<QString, QString>, QString> foundAt;
    for (const auto& r : rows) {
        FSNode* node = findNode(root.get(), rootPath, r.path);
        if (!node)
            continue;
        // References into a std::map survive later insertions, so this one sees what tagSubtree
        // appends to the same list.
        const auto& list = map[r.row.sourceID][r.row.categoryID];
        const size_t before = list.size();
        tagSubtree(node, r.row.sourceID, r.row.categoryID, map);
        if (list.size() == before)
            continue;
        // The own path is often the longer one and thus recorded first, so the place here has to
        // overwrite it, while try_emplace leaves an earlier entry alone.
        if (r.isHere)
            foundAt.insert_or_assign({r.row.sourceID, r.row.categoryID}, r.path);
        else
            foundAt.try_emplace({r.row.sourceID, r.row.categoryID}, r.path);
    }

    // Drop the lists that stayed empty (rows whose folder was already owned); a category
    // found at both of its places is one category.
    std::vector<StorageSource> sources;
    std::vector<QString> seen;
    // The first row of a source builds the whole source; its remaining rows are skipped through
    // `seen`.
    for (const auto& r : rows) {
        const QString& sourceID = r.row.sourceID;
        if (std::find(seen.begin(), seen.end(), sourceID) != seen.end())
            continue;
        seen.push_back(sourceID);
        const auto src = map.find(sourceID);
        if (src == map.end())
            continue;
        StorageSource source;
        std::vector<QString> categories;
        // Gathers the source's categories in row order, longest path first. Name and ratings come
        // from the first row of a category, even if a later row found the nodes.
        for (const auto& pair : rows) {
            if (pair.row.sourceID != sourceID
                || std::find(categories.begin(), categories.end(), pair.row.categoryID) != categories.end())
                continue;
            const auto cat = src->second.find(pair.row.categoryID);
            if (cat == src->second.end() || cat->second.empty())
                continue;
            categories.push_back(pair.row.categoryID);
            // Cannot throw: a list grows only in the loop above, which records a folder each time
            // it does.
            const QString& folder = foundAt.at({sourceID, pair.row.categoryID});
            // The nodes may come from both places, while the URL names just the one folder chosen
            // in foundAt.
            source.categories.emplace_back(pair.row.categoryID, pair.row.displayName, pair.row.riskLevel,
                                           pair.row.trustLevel, pair.row.benefitLevel, cat->second,
                                           QUrl::fromLocalFile(folder + QLatin1Char('/')));
            source.categories.back().rootIdentity = ExpectedFile::capture(QFile::encodeName(folder));
        }
        if (source.categories.empty())
            continue;
        source.id = sourceID;
        source.displayName = sourceDisplayName(sourceID);
        source.icon = sourceIcon(sourceID);
        source.knowledgeID = sourceID;
        sources.push_back(std::move(source));
    }
    // Largest total first; sources of equal size keep the row order.
    std::stable_sort(sources.begin(), sources.end(), [](const StorageSource& a, const StorageSource& b) {
        return a.totalSize() > b.totalSize();
    });
    return sources;
}

} // namespace drovenkel

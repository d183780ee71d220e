// The two directory readers of the scan engine and the bundle size enumerator.

#include "scan/ScanEngine.h"

#include "scan/CloudPlaceholderDetector.h"
#include "core/SaturatingMath.h"
#include "platform/PackageExtensions.h"
#include "platform/PathNormalization.h"
#include "scan/ExclusionList.h"

#include <QFile>
#include <algorithm>
#include <cerrno>

namespace drovenkel {

namespace {

std::string_view lastComponent(const QByteArray& path)
{
    std::string_view p(path.constData(), static_cast<size_t>(path.size()));
    while (p.size() > 1 && p.back() == '/')
        p.remove_suffix(1);
    const size_t slash = p.rfind('/');
    return slash == std::string_view::npos ? p : p.substr(slash + 1);
}

QByteArray childPath(const QByteArray& dirPath, std::string_view name)
{
    QByteArray out;
    out.reserve(dirPath.size() + static_cast<qsizetype>(name.size()) + 1);
    out.append(dirPath);
    if (!out.endsWith('/'))
        out.append('/');
    out.append(name.data(), static_cast<qsizetype>(name.size()));
    return out;
}

bool isPackageName(std::string_view name)
{
    return PackageExtensions::isPackageName(name);
}

// Which subdirectories a walk enters: not those on another mount, not the system's volume
// and snapshot mount folders, not what the caller or the user excluded.
bool admitSubdirectory(const QByteArray& dirPath, std::string_view name, const DirectoryEntry& entry,
                       const QByteArray& path, const ScanEngine::ReadContext& ctx)
{
    if (entry.hasMount && ctx.rootMount && !entry.mount.sameMountAs(*ctx.rootMount))
        return false;
    const std::string_view parentName = lastComponent(dirPath);
    if ((parentName == "System" && name == "Volumes") || (parentName == "Volumes" && name == ".timemachine"))
        return false;
    const bool callerExcludes = ctx.excludedPaths && !ctx.excludedPaths->isEmpty();
    const bool userExcludes = ctx.exclusions && ctx.exclusions->hasExcludedPaths();
    if (!callerExcludes && !userExcludes)
        return true;
    if (ctx.longestExcludedPath >= 0 && path.size() > ctx.longestExcludedPath)
        return true;
    // The walk follows no links, so below the resolved root every path is already resolved.
    const QString plain = QFile::decodeName(path);
    QString resolved = plain;
    if (pathIsWithin(plain, ctx.rootPath)) {
        const QString relative = ctx.rootPath == QLatin1String("/") ? plain : plain.mid(ctx.rootPath.size());
        resolved = (ctx.resolvedRootPath == QLatin1String("/") ? QString() : ctx.resolvedRootPath) + relative;
    }
    if (callerExcludes && ctx.excludedPaths->contains(resolved))
        return false;
    return !userExcludes || !ctx.exclusions->isExcludedNormalizedPath(resolved);
}

// Identities inserted by one read, taken out again when the read fails so that the re-read
// counts those files afresh.
struct InsertJournal {
    ScanEngine::LockedFileIDs* set;
    std::vector<FileIdentity> inserted;

    bool insert(const FileIdentity& id)
    {
        if (!set->insert(id))
            return false;
        inserted.push_back(id);
        return true;
    }
};

// What the files inside a package hold: their blocks, and their lengths.
struct PackageTotals {
    qint64 allocated = 0;
    qint64 lengths = 0;
};

PackageTotals packageSize(const QByteArray& path, const ScanEngine::ReadContext& ctx, InsertJournal& journal)
{
    PackageTotals total;
    std::vector<QByteArray> stack{path};
    while (!stack.empty()) {
        const QByteArray dir = std::move(stack.back());
        stack.pop_back();
        ctx.access->readFallback(dir.constData(), [&](const DirectoryEntry& e) {
            if (!e.hasValues || e.type == DirectoryEntry::Type::symbolicLink)
                return true;
            if (e.type == DirectoryEntry::Type::directory) {
                // Another mount inside a bundle is not ours to count (and could lead back up).
                if (!ctx.rootMount || e.mount.sameMountAs(*ctx.rootMount))
                    stack.push_back(childPath(dir, e.name));
                return true;
            }
            if (e.linkCount > 1 && !journal.insert(e.identity))
                return true;
            total.allocated = saturatingAdd(total.allocated, e.hasAllocatedSize ? e.allocatedSize : 0);
            total.lengths = saturatingAdd(total.lengths, std::max<qint64>(e.fileSize, 0));
            return true;
        });
    }
    return total;
}

// Whether to give up the read now; asked every so many entries, as asking costs a little.
bool abandonNow(const ScanEngine::ReadContext& ctx, size_t& seen)
{
    return (++seen % 128) == 0 && ctx.shouldAbandon && ctx.shouldAbandon();
}

// The file's identifier on its volume: the inode number, which stays with the file across
// renames and moves within the volume. The digest cache is keyed by it.
// Inode numbers are unique only per device: a file on another device than the root (a btrfs
// subvolume, say) gets none, so that it is never taken for another file of the root's device.
std::optional<qint64> documentIdentifier(const DirectoryEntry& e, const ScanEngine::ReadContext& ctx)
{
    if (e.identity.inode == 0)
        return std::nullopt;
    if (ctx.rootMount && e.identity.device != ctx.rootMount->device)
        return std::nullopt;
    return static_cast<qint64>(e.identity.inode);
}

// A folder's inode as the listing gives it; a folder read without a look of its own (device 0)
// is taken to be on the root's device until its entries tell otherwise.
std::optional<qint64> folderIdentifier(const DirectoryEntry& e, const ScanEngine::ReadContext& ctx)
{
    if (e.identity.inode == 0)
        return std::nullopt;
    if (e.identity.device != 0 && ctx.rootMount && e.identity.device != ctx.rootMount->device)
        return std::nullopt;
    return static_cast<qint64>(e.identity.inode);
}

// Entries on another device than the root's (a subvolume) tell that their folder is there too.
bool onOtherDevice(const DirectoryEntry& e, const ScanEngine::ReadContext& ctx)
{
    return e.hasMount && ctx.rootMount && e.identity.device != 0 && e.identity.device != ctx.rootMount->device;
}

// The nodes of one read, attached to the directory only once the read has succeeded.
std::vector<FSNodePtr>& scratchNodes()
{
    thread_local std::vector<FSNodePtr> nodes;
    return nodes;
}

void attach(FSNode* directory, std::vector<FSNodePtr>& nodes)
{
    directory->adoptChildren(nodes);
}

} // namespace

const std::vector<std::string_view>& ScanEngine::packageExtensions()
{
    return PackageExtensions::all();
}

bool ScanEngine::LockedFileIDs::insert(const FileIdentity& id)
{
    Shard& shard = shardOf(id);
    std::lock_guard lock(shard.lock);
    return shard.seen.insert(id).second;
}

void ScanEngine::LockedFileIDs::erase(const FileIdentity& id)
{
    Shard& shard = shardOf(id);
    std::lock_guard lock(shard.lock);
    shard.seen.erase(id);
}

bool ScanEngine::LockedFileIDs::contains(const FileIdentity& id) const
{
    Shard& shard = shardOf(id);
    std::lock_guard lock(shard.lock);
    return shard.seen.count(id) != 0;
}

std::optional<ScanEngine::DirResult> ScanEngine::readDirectoryBulk(FSNode* directory, const QByteArray& path,
                                                                   const ReadContext& ctx, int parentFd, bool keep)
{
    DirResult result;
    result.directory = directory;
    const std::string_view dirName = lastComponent(path);
    result.dirName = QFile::decodeName(QByteArray(dirName.data(), static_cast<qsizetype>(dirName.size())));
    auto& nodes = scratchNodes();
    nodes.clear();
    InsertJournal journal{ctx.fileIDs, {}};

    // Folders need a look of their own only to tell bundles (their dates) and mount points.
    std::string mountProbe;
    const DirectoryFilter statDirectory = [&](std::string_view name) {
        if (isPackageName(name))
            return true;
        if (ctx.mountPoints->empty())
            return false;
        mountProbe.assign(path.constData(), static_cast<size_t>(path.size()));
        if (mountProbe.empty() || mountProbe.back() != '/')
            mountProbe.push_back('/');
        mountProbe.append(name);
        return ctx.mountPoints->count(mountProbe) != 0;
    };
    size_t seen = 0;
    bool gaveUp = false;
    bool elsewhere = false;
    // The folder's entries that are not nodes: links, and whether a folder was left out.
    uint32_t links = 0;
    bool complete = true;
    const FolderLocation at{path.constData(), parentFd, dirName, keep ? &result.keptFd : nullptr};
    const int rc = ctx.access->readBulkAt(at, [&](const DirectoryEntry& e) {
        if (abandonNow(ctx, seen)) {
            gaveUp = true;
            return false;
        }
        if (e.type == DirectoryEntry::Type::symbolicLink && !e.name.empty())
            ++links;
        if (e.type == DirectoryEntry::Type::symbolicLink || e.name.empty())
            return true;
        elsewhere = elsewhere || onOtherDevice(e, ctx);
        FSNodePtr node;
        if (e.type == DirectoryEntry::Type::directory) {
            const QByteArray child = childPath(path, e.name);
            if (!admitSubdirectory(path, e.name, e, child, ctx)) {
                complete = false;
                return true;
            }
            if (isPackageName(e.name)) {
                const PackageTotals inside = packageSize(child, ctx, journal);
                node = FSNode::createChild(nullptr, e.name, false, inside.allocated, e.lastAccessed, e.lastModified);
                node->setFolderOnDisk(true);
                node->setLastChanged(e.lastChanged);
                node->setByteSize(inside.lengths);
                result.filesScanned += 1;
                result.bytesScanned = saturatingAdd(result.bytesScanned, inside.allocated);
                result.lengthsScanned = saturatingAdd(result.lengthsScanned, inside.lengths);
            } else {
                node = FSNode::createChild(nullptr, e.name, true, 0, std::nullopt, std::nullopt);
                node->setDocumentIdentifier(folderIdentifier(e, ctx));
                node->setLastChanged(e.lastChanged);
                result.nextDirParents.push_back(node.get());
                result.nextDirPaths.push_back(child);
            }
        } else {
            const qint64 allocated = e.hasAllocatedSize ? e.allocatedSize : 0;
            // A file with a single link cannot turn up again: only multiply linked files
            // need to be remembered.
            const bool isNew = e.linkCount <= 1 || journal.insert(e.identity);
            const qint64 size = isNew ? allocated : 0;
            node = FSNode::createChild(nullptr, e.name, false, size, e.lastAccessed, e.lastModified);
            node->setLastChanged(e.lastChanged);
            node->setByteSize(e.fileSize);
            if (!isNew)
                node->setHardlinkDuplicate(true);
            node->setDocumentIdentifier(documentIdentifier(e, ctx));
            // A file with a length but no blocks may be a cloud file whose data are elsewhere.
            if (size == 0 && isNew && e.fileSize > 0) {
                const QUrl url = fileUrlFromNativePath(childPath(path, e.name));
                node->setCloudInfo(CloudPlaceholderDetector::detect(
                    CloudPlaceholderDetector::ResourceValues{std::nullopt, std::nullopt, e.fileSize}, url, allocated));
            }
            result.filesScanned += 1;
            result.bytesScanned = saturatingAdd(result.bytesScanned, size);
            if (isNew)
                result.lengthsScanned = saturatingAdd(result.lengthsScanned, std::max<qint64>(e.fileSize, 0));
        }
        nodes.push_back(std::move(node));
        return true;
    }, ctx.mountPoints ? &statDirectory : nullptr);

    if (rc != 0) {
        nodes.clear();
        for (const auto& id : journal.inserted)
            ctx.fileIDs->erase(id);
        if (gaveUp) {
            ScanEngine::DirResult given;
            given.directory = directory;
            given.abandoned = true;
            return given;
        }
        return std::nullopt;
    }
    if (elsewhere)
        directory->setDocumentIdentifier(std::nullopt);
    if (complete)
        directory->setListed(links);
    attach(directory, nodes);
    return result;
}

ScanEngine::DirResult ScanEngine::readDirectoryFallback(FSNode* directory, const QByteArray& path,
                                                        const ReadContext& ctx, int parentFd, bool keep)
{
    DirResult result;
    result.directory = directory;
    const std::string_view dirName = lastComponent(path);
    result.dirName = QFile::decodeName(QByteArray(dirName.data(), static_cast<qsizetype>(dirName.size())));
    auto& nodes = scratchNodes();
    nodes.clear();
    InsertJournal journal{ctx.fileIDs, {}};

    size_t seen = 0;
    bool gaveUp = false;
    bool elsewhere = false;
    int valuesError = 0; // the first entry whose size could not be read, other than one gone meanwhile
    uint32_t links = 0;
    bool complete = true;
    const FolderLocation at{path.constData(), parentFd, dirName, keep ? &result.keptFd : nullptr};
    const int rc = ctx.access->readFallbackAt(at, [&](const DirectoryEntry& e) {
        if (abandonNow(ctx, seen)) {
            gaveUp = true;
            return false;
        }
        if (!e.hasValues && e.valuesError != 0 && e.valuesError != ENOENT && valuesError == 0)
            valuesError = e.valuesError;
        if (!e.name.empty() && e.hasValues && e.type == DirectoryEntry::Type::symbolicLink)
            ++links;
        if (e.name.empty() || (e.hasValues && e.type == DirectoryEntry::Type::symbolicLink))
            return true;
        const bool isDir = e.hasValues && e.type == DirectoryEntry::Type::directory;
        const bool isPackage = isDir && isPackageName(e.name);
        FSNodePtr node;
        elsewhere = elsewhere || (e.hasValues && onOtherDevice(e, ctx));
        if (isDir && !isPackage) {
            const QByteArray child = childPath(path, e.name);
            if (!admitSubdirectory(path, e.name, e, child, ctx)) {
                complete = false;
                return true;
            }
            node = FSNode::createChild(nullptr, e.name, true, 0, std::nullopt, std::nullopt);
            node->setDocumentIdentifier(folderIdentifier(e, ctx));
            node->setLastChanged(e.lastChanged);
            result.nextDirParents.push_back(node.get());
            result.nextDirPaths.push_back(child);
        } else {
            const qint64 raw = e.hasValues && e.hasAllocatedSize ? e.allocatedSize : 0;
            bool isNew = true;
            if (e.hasValues && !isPackage && e.linkCount > 1)
                isNew = journal.insert(e.identity);
            const PackageTotals inside = isPackage ? packageSize(childPath(path, e.name), ctx, journal) : PackageTotals{};
            const qint64 size = isPackage ? inside.allocated : (isNew ? raw : 0);
            const qint64 lengths = isPackage ? inside.lengths : (isNew && e.hasValues ? std::max<qint64>(e.fileSize, 0) : 0);
            node = FSNode::createChild(nullptr, e.name, false, size, e.hasValues ? e.lastAccessed : std::nullopt,
                                       e.hasValues ? e.lastModified : std::nullopt);
            if (e.hasValues)
                node->setLastChanged(e.lastChanged);
            if (isPackage)
                node->setByteSize(inside.lengths);
            else if (e.hasValues)
                node->setByteSize(e.fileSize);
            if (!isNew)
                node->setHardlinkDuplicate(true);
            node->setFolderOnDisk(isPackage);
            if (e.hasValues && !isPackage)
                node->setDocumentIdentifier(documentIdentifier(e, ctx));
            if (size == 0 && isNew) {
                std::optional<CloudPlaceholderDetector::ResourceValues> values;
                if (e.hasValues)
                    values = CloudPlaceholderDetector::ResourceValues{std::nullopt, std::nullopt, e.fileSize};
                const QUrl url = fileUrlFromNativePath(childPath(path, e.name));
                node->setCloudInfo(CloudPlaceholderDetector::detect(values, url, raw));
            }
            result.filesScanned += 1;
            result.bytesScanned = saturatingAdd(result.bytesScanned, size);
            result.lengthsScanned = saturatingAdd(result.lengthsScanned, lengths);
        }
        nodes.push_back(std::move(node));
        return true;
    });

    if (rc != 0) {
        nodes.clear();
        for (const auto& id : journal.inserted)
            ctx.fileIDs->erase(id);
        result.nextDirParents.clear();
        result.nextDirPaths.clear();
        result.filesScanned = 0;
        result.bytesScanned = 0;
        result.lengthsScanned = 0;
        if (gaveUp) {
            result.abandoned = true;
            return result;
        }
        const QUrl url = fileUrlFromNativePath(path);
        result.skippedDirectory = SkippedDirectory::make(url, SystemError::posix(rc), Date::now(), ctx.homePath);
        return result;
    }
    // A folder that can be listed but not entered (no search permission) gives its entries no
    // sizes: it is a skipped folder as well, not one of files of zero bytes.
    if (valuesError != 0)
        result.skippedDirectory = SkippedDirectory::make(fileUrlFromNativePath(path),
                                                         SystemError::posix(valuesError), Date::now(), ctx.homePath);
    if (elsewhere)
        directory->setDocumentIdentifier(std::nullopt);
    if (complete && valuesError == 0)
        directory->setListed(links);
    attach(directory, nodes);
    return result;
}

qint64 ScanEngine::packageAllocatedSize(const QByteArray& path, const ReadContext& ctx)
{
    InsertJournal journal{ctx.fileIDs, {}};
    return packageSize(path, ctx, journal).allocated;
}

} // namespace drovenkel

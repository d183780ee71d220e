/*
 * Sums the disk use, length, file count and newest change of a folder tree by feeding listed
 * entries into running totals. A serial measurement walks the whole tree on the calling thread. A
 * parallel one lists the top folder first, adds its files directly and gives each folder found
 * there a walk with totals of its own. The set of hard links already seen is shared by these walks
 * and has a lock. The separate totals are merged after the fan-out returns, so they need none.
 */
#include "platform/DirectorySize.h"

#include "platform/BoundedFanOut.h"
#include "platform/FolderWalker.h"

#include <QFile>
#include <limits>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace drovenkel {

namespace {

// The operands here are never negative, so a sum can only overflow upwards and the maximum is the
// right bound.
qint64 saturatedSum(qint64 a, qint64 b)
{
    qint64 r = 0;
    if (__builtin_add_overflow(a, b, &r))
        return std::numeric_limits<qint64>::max();
    return r;
}

// Files with more than one link seen so far in this measurement; shared by its walks.
class SeenLinks {
public:
    // True for the first caller with this identity, false for later ones. Lookup and insertion
    // happen under one lock, so two walks that meet the same file at once cannot both count it.
    bool firstSighting(const FileIdentity& id)
    {
        std::lock_guard guard(m_lock);
        return m_seen.insert(id).second;
    }

private:
    std::mutex m_lock;
    std::unordered_set<FileIdentity, FileIdentityHash> m_seen;
};

struct Totals {
    qint64 allocated = 0;
    qint64 logical = 0;
    qint64 files = 0;
    qint64 linked = 0;
    qint64 linkedLogical = 0;
    qint64 entries = 0;
    std::optional<Date> newest;

    void sawChange(const std::optional<Date>& changed)
    {
        if (changed && (!newest || *newest < *changed))
            newest = changed;
    }
    void add(const DirectoryEntry& e, SeenLinks& links)
    {
        // Taken before the hard-link check, so a name that adds no bytes still has its change date
        // looked at.
        if (e.type != DirectoryEntry::Type::symbolicLink)
            sawChange(e.lastChanged);
        // A file with one link never enters the set, which keeps it small and spares the lock. Of
        // three names of a 4096-byte file, the first adds 4096 bytes and one file, the other two
        // nothing.
        if (e.linkCount > 1 && !links.firstSighting(e.identity))
            return;
        // Without a known allocated size the file adds 0 bytes here but still counts as a file and
        // with its length.
        const qint64 bytes = e.hasAllocatedSize ? std::max<qint64>(e.allocatedSize, 0) : 0;
        allocated = saturatedSum(allocated, bytes);
        const qint64 length = std::max<qint64>(e.fileSize, 0);
        if (e.linkCount > 1) {
            linked = saturatedSum(linked, bytes);
            linkedLogical = saturatedSum(linkedLogical, length);
        }
        logical = saturatedSum(logical, length);
        files = saturatedSum(files, 1);
    }
    // Adds up plainly, with no look at links: the parts were filled through one shared SeenLinks,
    // so no file is in two of them.
    void add(const Totals& other)
    {
        allocated = saturatedSum(allocated, other.allocated);
        logical = saturatedSum(logical, other.logical);
        files = saturatedSum(files, other.files);
        linked = saturatedSum(linked, other.linked);
        linkedLogical = saturatedSum(linkedLogical, other.linkedLogical);
        entries = saturatedSum(entries, other.entries);
        sawChange(other.newest);
    }
};

// Folders do not count with their own blocks, and an entry without values has no size to add.
// Symbolic links pass this test, so the callers exclude them themselves.
bool isFileWithValues(const DirectoryEntry& e)
{
    return e.hasValues && e.type != DirectoryEntry::Type::directory;
}

FolderWalker::Outcome walkInto(const QByteArray& folder, Totals& totals, SeenLinks& links, DirectoryAccess& access,
                               std::stop_token stop, bool countEntries)
{
    FolderWalker::Options options;
    options.access = &access;
    options.stop = std::move(stop);
    // Links are asked for only to be counted as entries; the visitor below keeps them out of the
    // sizes.
    if (countEntries)
        options.links = FolderWalker::Links::include;
    return FolderWalker::walk(
        folder,
        [&](const QByteArray&, const DirectoryEntry& e) {
            // Counted before the filter, so folders, links and further names of a hard-linked file
            // are included.
            ++totals.entries;
            if (isFileWithValues(e) && e.type != DirectoryEntry::Type::symbolicLink)
                totals.add(e, links);
            return true;
        },
        options);
}

} // namespace

DirectoryMeasurement DirectoryMeasurement::measure(const QString& path, const Options& options)
{
    return measure(QFile::encodeName(path), options);
}

DirectoryMeasurement DirectoryMeasurement::measure(const QByteArray& path, const Options& options)
{
    DirectoryAccess& access = options.access ? *options.access : DirectoryAccess::system();
    DirectoryMeasurement m;
    SeenLinks links;
    Totals totals;
    if (!options.parallel) {
        const FolderWalker::Outcome o = walkInto(path, totals, links, access, options.stop, options.countEntries);
        m.rootListed = o.rootListed;
        m.unreadableFolders = o.unreadableFolders;
        m.cancelled = o.cancelled;
    } else {
        std::vector<QByteArray> folders;
        const int rc = FolderWalker::listFolder(
            access, path,
            [&](const DirectoryEntry& e) {
                ++totals.entries;
                if (e.hasValues && e.type == DirectoryEntry::Type::directory)
                    folders.push_back(FolderWalker::childPath(path, e.name));
                else if (isFileWithValues(e) && e.type != DirectoryEntry::Type::symbolicLink)
                    totals.add(e, links);
            },
            options.countEntries ? FolderWalker::Links::include : FolderWalker::Links::leaveOut);
        // Whatever the visitor had already added is dropped: the result stays all zero with
        // rootListed false.
        if (rc != 0)
            return m;
        m.rootListed = true;
        // Both vectors get their full size before the fan-out, so each task writes to its own
        // element and nothing is reallocated under it.
        std::vector<Totals> parts(folders.size());
        std::vector<FolderWalker::Outcome> outcomes(folders.size());
        BoundedFanOut::forEach(
            folders.size(),
            [&](size_t i) { outcomes[i] = walkInto(folders[i], parts[i], links, access, options.stop, options.countEntries); },
            options.stop);
        for (size_t i = 0; i < folders.size(); ++i) {
            totals.add(parts[i]);
            // A folder that could not be listed itself is counted here, those further down come
            // from its outcome. One such folder and another with two unreadable ones inside give
            // 3.
            if (!outcomes[i].rootListed && !outcomes[i].cancelled)
                m.unreadableFolders = saturatedSum(m.unreadableFolders, 1);
            m.unreadableFolders = saturatedSum(m.unreadableFolders, outcomes[i].unreadableFolders);
            m.cancelled = m.cancelled || outcomes[i].cancelled;
        }
        // Folders never handed out because of a stop were not measured either.
        m.cancelled = m.cancelled || options.stop.stop_requested();
    }
    m.allocatedBytes = totals.allocated;
    m.logicalBytes = totals.logical;
    m.fileCount = totals.files;
    m.linkedBytes = totals.linked;
    m.linkedLogicalBytes = totals.linkedLogical;
    m.entryCount = totals.entries;
    m.newestChange = totals.newest;
    return m;
}

// After a stop this is the sum reached so far; a caller who must tell that from a full result
// needs DirectoryMeasurement::measure and its cancelled flag.
qint64 allocatedDirectorySize(const QString& path, std::stop_token stop, DirectoryAccess* access)
{
    DirectoryMeasurement::Options options;
    options.access = access;
    options.parallel = false;
    options.stop = std::move(stop);
    return DirectoryMeasurement::measure(path, options).allocatedBytes;
}

qint64 measureDirectory(const QString& path, std::stop_token stop, DirectoryAccess* access)
{
    DirectoryMeasurement::Options options;
    options.access = access;
    options.parallel = true;
    options.stop = std::move(stop);
    return DirectoryMeasurement::measure(path, options).allocatedBytes;
}

} // namespace drovenkel

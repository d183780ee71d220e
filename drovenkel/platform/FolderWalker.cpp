/*
 * Walks a folder tree with a stack of pending paths instead of recursion. walk pops a folder,
 * listFolder reads it to the end, and then each entry goes to the visitor, whose answer helps
 * decide whether a child folder is pushed. The stop token is checked between folders, so a folder
 * once begun is finished.
 */
#include "platform/FolderWalker.h"

#include "platform/PackageExtensions.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

namespace drovenkel {

namespace {

// Keeps an entry beyond the reader's callback: the name inside the values is only a view, so its
// characters are copied here.
struct OwnedEntry {
    std::string name;
    DirectoryEntry values;
};

// Errors of opening the folder itself: the fallback reader would fail the same way.
bool isOpenError(int rc)
{
    return rc == ENOENT || rc == ENOTDIR || rc == EACCES || rc == EPERM || rc == ENAMETOOLONG || rc == ELOOP;
}

} // namespace

QByteArray FolderWalker::childPath(const QByteArray& directory, std::string_view name)
{
    QByteArray out;
    out.reserve(directory.size() + 1 + static_cast<qsizetype>(name.size()));
    out.append(directory);
    if (!out.endsWith('/'))
        out.append('/');
    out.append(name.data(), static_cast<qsizetype>(name.size()));
    return out;
}

int FolderWalker::listFolder(DirectoryAccess& access, const QByteArray& path,
                             const std::function<void(const DirectoryEntry&)>& visit, Links links)
{
    std::vector<OwnedEntry> entries;
    const auto collect = [&](const DirectoryEntry& e) {
        if (e.name.empty() || (links == Links::leaveOut && e.type == DirectoryEntry::Type::symbolicLink))
            return true;
        OwnedEntry owned{std::string(e.name), e};
        entries.push_back(std::move(owned));
        return true;
    };
    // The bulk reader passes links over: a listing that wants them reads entry by entry.
    const bool bulk = links == Links::leaveOut;
    int rc = bulk ? access.readBulk(path.constData(), collect) : access.readFallback(path.constData(), collect);
    if (bulk && rc != 0 && !isOpenError(rc)) {
        entries.clear();
        rc = access.readFallback(path.constData(), collect);
    }
    if (rc != 0)
        return rc;
    for (OwnedEntry& e : entries) {
        // The view is set only now that the vector has stopped growing; a reallocation moves short
        // strings and would leave earlier views dangling.
        e.values.name = std::string_view(e.name);
        visit(e.values);
    }
    return 0;
}

FolderWalker::Outcome FolderWalker::walk(const QByteArray& root, const Visitor& visit, const Options& options)
{
    DirectoryAccess& access = options.access ? *options.access : DirectoryAccess::system();
    Outcome outcome;
    std::vector<QByteArray> pending{root};
    bool first = true;
    while (!pending.empty()) {
        if (options.stop.stop_requested()) {
            outcome.cancelled = true;
            break;
        }
        const QByteArray folder = std::move(pending.back());
        pending.pop_back();
        // Marks where this folder's children start on the stack, so that only they are reversed.
        // Children a, b become b, a; a is popped next and its whole subtree is done before b.
        const size_t before = pending.size();
        const int rc = listFolder(access, folder, [&](const DirectoryEntry& e) {
            // The visitor is asked first, so it also sees entries that the tests below keep the
            // walk out of.
            const bool enter = visit(folder, e);
            if (enter && e.hasValues && e.type == DirectoryEntry::Type::directory
                && (options.descendIntoPackages || !PackageExtensions::isPackageName(e.name)))
                pending.push_back(childPath(folder, e.name));
        }, options.links);
        if (rc != 0) {
            // A failed root ends the walk with rootListed false and is not counted as unreadable.
            if (first)
                return outcome;
            ++outcome.unreadableFolders;
        }
        if (first) {
            outcome.rootListed = true;
            first = false;
        }
        // Depth first in listing order: the folders found last were pushed last.
        std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(before), pending.end());
    }
    return outcome;
}

} // namespace drovenkel

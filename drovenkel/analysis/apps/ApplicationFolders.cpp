/*
 * Lists an application folder and searches the ordinary folders below it for application bundles.
 * One helper reads a single folder and classifies its entries; the listing uses it first for the
 * folder itself, then for a growing queue of subfolders. A failure at the top ends the listing
 * with its error number, while a failure further down is only counted, so a caller has to look at
 * both to know whether the result is complete.
 */
#include "analysis/apps/ApplicationFolders.h"

#include "platform/FolderWalker.h"
#include "platform/PackageExtensions.h"
#include "platform/SystemError.h"

#include <QFile>
#include <sys/stat.h>

namespace drovenkel {

namespace {

struct Entry {
    QByteArray path;
    QString name;
    bool isRealFolder = false;
    bool isDanglingLink = false;
};

// The entry-by-entry reader reports links as links, which the inventory must see (a link
// into a package manager's folder is how such applications are installed).
int listEntries(DirectoryAccess& access, const QByteArray& folder, std::vector<Entry>& out)
{
    return access.readFallback(folder.constData(), [&](const DirectoryEntry& e) {
        if (e.name.empty() || e.name.front() == '.')
            return true;
        Entry entry;
        entry.path = FolderWalker::childPath(folder, e.name);
        entry.name = QFile::decodeName(QByteArray(e.name.data(), static_cast<qsizetype>(e.name.size())));
        // A link whose target is gone installs nothing.
        struct stat target {};
        // stat follows the link, so a failure means that the target cannot be reached. An entry
        // without values gets neither flag: it can still count as an application by its name, but
        // it is not entered as a subfolder.
        entry.isDanglingLink = e.hasValues && e.type == DirectoryEntry::Type::symbolicLink
                               && ::stat(entry.path.constData(), &target) != 0;
        entry.isRealFolder = e.hasValues && e.type == DirectoryEntry::Type::directory
                             && !PackageExtensions::isPackageName(e.name);
        out.push_back(std::move(entry));
        return true;
    });
}

} // namespace

QString ApplicationFolderListing::errorText() const
{
    if (errorNumber == 0)
        return QStringLiteral("\u2014");
    return SystemError::posix(errorNumber).localizedDescription;
}

bool ApplicationFolderListing::isApplicationName(const QString& name)
{
    return !name.startsWith(QLatin1Char('.')) && name.endsWith(QLatin1String(".app"))
           && name.size() > 4;
}

ApplicationFolderListing ApplicationFolderListing::read(const QString& folder, DirectoryAccess& access)
{
    ApplicationFolderListing listing;
    listing.folder = folder;
    const QByteArray encoded = QFile::encodeName(folder);
    struct stat st {};
    listing.exists = !encoded.isEmpty() && ::stat(encoded.constData(), &st) == 0;
    // A missing folder is not a listing error: errorNumber stays 0, and only exists tells the two
    // apart.
    if (!listing.exists)
        return listing;

    std::vector<Entry> top;
    const int rc = listEntries(access, encoded, top);
    if (rc != 0) {
        listing.errorNumber = rc;
        return listing;
    }
    listing.listed = true;

    struct Pending {
        QByteArray path;
        int depth;
    };
    std::vector<Pending> subfolders;
    for (const Entry& e : top) {
        listing.entries << QFile::decodeName(e.path);
        // A dangling link named like an application stays in entries but is kept out of bundles.
        if (isApplicationName(e.name) && !e.isDanglingLink)
            listing.bundles << QFile::decodeName(e.path);
        else if (e.isRealFolder)
            subfolders.push_back({e.path, 1});
    }
    // Breadth by listing order, so that the result does not depend on timing.
    for (size_t i = 0; i < subfolders.size(); ++i) {
        // A copy, because push_back below may move the vector's elements while this one is still
        // in use.
        const Pending current = subfolders[i];
        std::vector<Entry> inner;
        if (listEntries(access, current.path, inner) != 0) {
            ++listing.unreadableSubfolders;
            continue;
        }
        // Folders at depth 3 are read but add no further ones: below the listed folder,
        // a/b/c/X.app is found and a/b/c/d/X.app is not.
        for (const Entry& e : inner) {
            if (isApplicationName(e.name) && !e.isDanglingLink)
                listing.bundles << QFile::decodeName(e.path);
            else if (e.isRealFolder && current.depth < kMaxSubfolderDepth)
                subfolders.push_back({e.path, current.depth + 1});
        }
    }
    return listing;
}

} // namespace drovenkel

/*
 * Finds out whether protected folders are readable by trying to list them, not by asking the
 * system about a permission. The check function hands each existing candidate to the lister,
 * listDirectory by default, and stops at the first success.
 */
#include "core/FullDiskAccessChecker.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <dirent.h>

namespace drovenkel::FullDiskAccessChecker {

bool listDirectory(const QString& path)
{
    DIR* dir = ::opendir(QFile::encodeName(path).constData());
    if (!dir)
        return false;
    // At the end of the folder readdir returns null and leaves errno alone; on an error it returns
    // null and sets it. Without this reset an older error would look like a failed listing.
    errno = 0;
    while (::readdir(dir) != nullptr) {
    }
    // Read before closedir, which may change errno.
    const bool ok = errno == 0;
    ::closedir(dir);
    return ok;
}

FullDiskAccessStatus check(const QString& home, const DirectoryLister& lister)
{
    static const char* const candidates[] = {"Library/Mail", "Library/Safari", "Library/Messages"};
    bool anyExists = false;
    for (const char* relative : candidates) {
        const QString path = home + QLatin1Char('/') + QLatin1String(relative);
        // Whatever exists there counts, a plain file too: its listing fails, which says denied.
        if (!QFileInfo::exists(path))
            continue;
        anyExists = true;
        try {
            if (lister && lister(path + QLatin1Char('/')))
                return FullDiskAccessStatus::granted;
        } catch (...) {
            // A failing listing counts as refused.
        }
    }
    return anyExists ? FullDiskAccessStatus::denied : FullDiskAccessStatus::unknown;
}

} // namespace drovenkel::FullDiskAccessChecker

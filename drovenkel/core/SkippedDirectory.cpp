#include "core/SkippedDirectory.h"

#include "core/StandardizedPath.h"
#include "platform/AppPaths.h"
#include "platform/trash/TrashPlaces.h"
#include "platform/UuidText.h"

#include <cerrno>

namespace drovenkel {

namespace {

QString filePath(const QUrl& url)
{
    return withoutTrailingSlash(url.isLocalFile() ? url.toLocalFile() : url.path());
}

// A folder the walk could not open is one the user has to hear of, wherever it lies (a
// folder of the chosen tree outside the home is as missing from the total as one inside it);
// only the system's own folders are expected to be closed.
SkipReason homeRule(const QString& lowerPath, const QString& homePath)
{
    const QString home = withoutTrailingSlash(homePath.toLower());
    if (!home.isEmpty() && (lowerPath == home || lowerPath.startsWith(home + QLatin1Char('/'))))
        return SkipReason::permissionDenied;
    for (const char* system : {"/system", "/library", "/private", "/proc", "/sys"})
        if (lowerPath == QLatin1String(system) || lowerPath.startsWith(QLatin1String(system) + QLatin1Char('/')))
            return SkipReason::systemProtected;
    return SkipReason::permissionDenied;
}

} // namespace

SkipReason classifySkippedDirectory(const QUrl& directory, const SystemError& error)
{
    return classifySkippedDirectory(directory, error, AppPaths::homeDirectory());
}

SkipReason classifySkippedDirectory(const QUrl& directory, const SystemError& error, const QString& homePath)
{
    const std::optional<qint32> posix = error.posixCode();
    // The file layer's own code; -1 when the error is not from that layer.
    const qint64 fileCode = error.isFile() ? error.code : -1;
    const QString original = filePath(directory);
    const QString path = original.toLower();

    if (posix == ENOENT)
        return SkipReason::missing;
    if (fileCode == SystemError::kFileNoSuchFile)
        return SkipReason::missing;
    if (path.contains(QLatin1String("/library/saved application state/")))
        return SkipReason::systemProtected;
    for (const char* marker : {".file-revisions-by-id", "/.tmp", "/fileprovider/", "/.fileprovider/", "/.trash/"})
        if (path.contains(QLatin1String(marker)))
            return SkipReason::cloudProvider;
    // The freedesktop Trash counts as that Trash.
    if (TrashPlaces::isInTrash(original))
        return SkipReason::cloudProvider;
    if (posix == EACCES)
        return homeRule(path, homePath);
    if (posix == EPERM)
        return SkipReason::systemProtected;
    if (fileCode == SystemError::kFileReadNoPermission)
        return homeRule(path, homePath);
    // Input/output failure, no such device, busy, try again, timed out.
    if (posix && (*posix == EIO || *posix == ENXIO || *posix == EBUSY || *posix == EAGAIN || *posix == ETIMEDOUT))
        return SkipReason::fileUnavailable;
    if (path.startsWith(QLatin1String("/system/")) || path.startsWith(QLatin1String("/private/")))
        return SkipReason::systemProtected;
    if (path.startsWith(QLatin1String("/library/")))
        return SkipReason::systemProtected;
    return SkipReason::unknown;
}

SkippedDirectory SkippedDirectory::make(const QUrl& directory, const SystemError& error, Date timestamp)
{
    return make(directory, error, timestamp, AppPaths::homeDirectory());
}

SkippedDirectory SkippedDirectory::make(const QUrl& directory, const SystemError& error, Date timestamp,
                                        const QString& homePath)
{
    SkippedDirectory s;
    s.id = newUuid();
    s.url = directory;
    s.errorDomain = error.domain;
    s.errorCode = error.code;
    s.posixCode = error.posixCode();
    s.localizedDescription = error.localizedDescription;
    s.reason = classifySkippedDirectory(directory, error, homePath);
    s.timestamp = timestamp;
    return s;
}

} // namespace drovenkel

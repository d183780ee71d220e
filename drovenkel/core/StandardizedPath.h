#pragma once

#include <QString>
#include <QUrl>

namespace drovenkel {

// A folder's path names the same folder with or without a trailing "/": ids and
// classifications take it without, so the two spellings never part. The root stays "/".
inline QString withoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// The path of an entry in a folder, with one "/" between them.
inline QString joinedPath(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// The path of a URL with "." and ".." segments resolved and no trailing "/", not
// percent-encoded. Symbolic links are not followed: the result names the same place through
// the same links.
inline QString standardizedPath(const QUrl& url)
{
    return withoutTrailingSlash(url.adjusted(QUrl::NormalizePathSegments).path(QUrl::FullyDecoded));
}

} // namespace drovenkel

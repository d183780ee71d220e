#pragma once

#include <QString>
#include <QUrl>

namespace drovenkel {

// The path of a URL with "." and ".." segments resolved, not percent-encoded. Symbolic links
// are not followed: the result names the same place through the same links.
inline QString standardizedPath(const QUrl& url)
{
    return url.adjusted(QUrl::NormalizePathSegments).path(QUrl::FullyDecoded);
}

} // namespace drovenkel

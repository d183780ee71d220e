#pragma once

#include <QString>
#include <QUrl>

namespace drovenkel {

// Paths are compared in one normalised form: standardised (no "." or ".." components, no
// repeated or trailing slash), then with symbolic links resolved. Parts of the path that do
// not exist are kept as written, so a missing file below a real folder still normalises.
QString standardizedPath(const QString& path);
QString normalizedPath(const QString& path);
QString normalizedPath(const QUrl& fileUrl);

// The plain path of a file URL (or of any URL, its path part).
QString filePathOf(const QUrl& url);

// A file URL for a path as the file system spells it, byte for byte: bytes that are not UTF-8
// stay percent escapes, so nativePathFromFileUrl gives them back exactly.
QUrl fileUrlFromNativePath(const QByteArray& path);
// The file-system path a local file URL names, byte for byte; empty for any other URL.
QByteArray nativePathFromFileUrl(const QUrl& url);

// True when `path` equals `area` or lies below it ("/a/b" is within "/a", "/ab" is not).
bool pathIsWithin(const QString& path, const QString& area);

} // namespace drovenkel

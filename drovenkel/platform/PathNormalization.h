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

// Where an open descriptor (O_PATH too) is now, as the kernel names it; empty without /proc or
// when what it names can no longer be reached (removed).
QByteArray realPathOfDescriptor(int fd);
// The real path of an existing path (links resolved, the last one too); empty where it does not
// exist or cannot be resolved.
QByteArray realPathOf(const QByteArray& path);

// The plain path of a file URL (or of any URL, its path part).
QString filePathOf(const QUrl& url);

// A file URL for a path as the file system spells it, byte for byte: bytes that are not UTF-8
// stay percent escapes, so nativePathFromFileUrl gives them back exactly. A path that is valid
// UTF-8 gives the same URL as QUrl::fromLocalFile.
QUrl fileUrlFromNativePath(const QByteArray& path);
// The file-system path a local file URL names, byte for byte; empty for any other URL.
QByteArray nativePathFromFileUrl(const QUrl& url);

// An absolute path, or a single name, as our own files store it: the text itself when it is
// valid UTF-8, else "file://" and the bytes with percent escapes. Neither an absolute path nor
// a name can begin with "file://" (the escaped form is also used for any text that does), so
// `nativePathFromStored` reads either form back exactly.
QString storedPath(const QByteArray& nativePath);
QByteArray nativePathFromStored(const QString& stored);
// The path of a file URL, or of a node's bytes, in the stored form: how reports and printed
// lines name a file so that the name still leads to it.
QString storedPathOf(const QUrl& url);
// The file URL of a stored path, byte for byte.
QUrl storedFileUrl(const QString& stored);
// `path` made absolute against `workingDirectory` and standardised, byte for byte: a folder
// named with bytes that are not UTF-8 (from the command line, say) stays that folder.
QByteArray absoluteNativePath(const QByteArray& path, const QByteArray& workingDirectory);
// The path on the file system that `path` was decoded from, where names that are not UTF-8
// lost their bytes in the decoding (as in a file dialog's answer): a component that does not
// exist as written is looked up among its folder's entries by its decoded form. A component
// that matches no entry, or more than one, stays as written.
QByteArray nativePathOfDecoded(const QString& path);
// True when the bytes are valid UTF-8.
bool isValidUtf8(QByteArrayView bytes);

// True when `path` equals `area` or lies below it ("/a/b" is within "/a", "/ab" is not).
bool pathIsWithin(const QString& path, const QString& area);

// How a walk of the folder `root` (as the file system spells it), which follows the links on the
// way to its root and none below it, names `folder`: `root` itself where the folder holds it,
// the folder's path below `root` where it lies inside, empty where the walk never meets it.
// Links are resolved on both sides to place it.
QByteArray pathInWalk(const QString& folder, const QByteArray& root);

} // namespace drovenkel

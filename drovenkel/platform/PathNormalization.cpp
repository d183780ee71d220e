/*
 * Converts paths between the forms the program needs: raw file-system bytes, decoded text, file
 * URLs, the stored text form and the normalised form used for comparing. Normalising cleans the
 * text first and then resolves links, asking the kernel before falling back to realpath(). The
 * byte-exact conversions percent-escape what is not valid UTF-8, while the normalised form goes
 * through Qt's file name decoding. Placing a folder in a walk builds on normalising both sides and
 * then testing containment.
 */
#include "platform/PathNormalization.h"

#include "platform/UserFileOpen.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <climits>
#include <dirent.h>
#include <sys/stat.h>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <optional>

namespace drovenkel {

QString filePathOf(const QUrl& url)
{
    return url.isLocalFile() ? url.toLocalFile() : url.path();
}

QString standardizedPath(const QString& path)
{
    if (path.isEmpty())
        return path;
    return QDir::cleanPath(path);
}

QByteArray realPathOfDescriptor(int fd)
{
    char buffer[PATH_MAX];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    // readlink() adds no terminator and cuts a long name silently, so a result that fills the
    // buffer is treated as no answer.
    const ssize_t n = ::readlink(link.constData(), buffer, sizeof buffer);
    // The kernel marks a name that is no longer reachable.
    if (n > 0 && n < qsizetype(sizeof buffer) && buffer[0] == '/' && !QByteArrayView(buffer, n).endsWith(" (deleted)"))
        return QByteArray(buffer, n);
    return {};
}

namespace {

// realpath() of an existing path, or nothing. The kernel names an opened path in two calls,
// where realpath() reads every component as a possible link.
std::optional<QByteArray> realPath(const QByteArray& path)
{
    // O_PATH needs no read permission on the file itself and does not open its contents, so a pipe
    // or device is not disturbed.
    const int fd = ::open(path.constData(), O_PATH | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    // A file whose own name ends in " (deleted)" also comes back empty here and is resolved by
    // realpath() below.
    QByteArray named = realPathOfDescriptor(fd);
    ::close(fd);
    if (!named.isEmpty())
        return named;
    // Without /proc, or for a path no longer reachable, the long way.
    char* resolved = ::realpath(path.constData(), nullptr);
    if (!resolved)
        return std::nullopt;
    QByteArray out(resolved);
    std::free(resolved);
    return out;
}

} // namespace

QByteArray realPathOf(const QByteArray& path)
{
    return realPath(path).value_or(QByteArray());
}

QString normalizedPath(const QString& path)
{
    const QString standard = standardizedPath(path);
    if (standard.isEmpty() || !standard.startsWith(QLatin1Char('/')))
        return standard;
    QByteArray native = QFile::encodeName(standard);
    if (auto whole = realPath(native))
        return QFile::decodeName(*whole);

    // Resolve the longest existing prefix and keep the rest as written.
    QByteArray rest;
    // Moves one component at a time from the path to the rest. If "/home/a" links to "/data/a" and
    // "new" does not exist, "/home/a/new/x" gives up "/x", then "/new", and becomes
    // "/data/a/new/x".
    while (native.size() > 1) {
        const qsizetype slash = native.lastIndexOf('/');
        rest.prepend(native.mid(slash));
        // When the only slash left is the first, "/" itself is kept as the last prefix to try.
        native.truncate(slash > 0 ? slash : 1);
        if (auto prefix = realPath(native)) {
            QByteArray joined = *prefix;
            // A prefix of "/" would otherwise double the slash that the rest begins with.
            if (joined.endsWith('/'))
                joined.chop(1);
            return QFile::decodeName(joined + rest);
        }
    }
    return standard;
}

QString normalizedPath(const QUrl& fileUrl)
{
    return normalizedPath(filePathOf(fileUrl));
}

bool isValidUtf8(QByteArrayView bytes)
{
    // Stateless makes a sequence cut off at the end an error instead of leaving it pending for
    // more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() does its work when its result becomes a QString, so the error flag means something
    // only after this line.
    [[maybe_unused]] const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

namespace {

constexpr QLatin1StringView kStoredEscape("file://");

} // namespace

QString storedPath(const QByteArray& nativePath)
{
    // Valid text that begins with the marker is escaped too, or reading it back would take it for
    // the escaped form.
    if (isValidUtf8(nativePath) && !nativePath.startsWith(kStoredEscape.data()))
        return QString::fromUtf8(nativePath);
    return kStoredEscape + QString::fromLatin1(nativePath.toPercentEncoding("/"));
}

QByteArray nativePathFromStored(const QString& stored)
{
    if (stored.startsWith(kStoredEscape))
        return QByteArray::fromPercentEncoding(QStringView(stored).mid(kStoredEscape.size()).toLatin1());
    return stored.toUtf8();
}

QString storedPathOf(const QUrl& url)
{
    return url.isLocalFile() && url.host().isEmpty() ? storedPath(nativePathFromFileUrl(url)) : url.path();
}

QUrl storedFileUrl(const QString& stored)
{
    return fileUrlFromNativePath(nativePathFromStored(stored));
}

QUrl fileUrlFromNativePath(const QByteArray& path)
{
    if (isValidUtf8(path))
        return QUrl::fromLocalFile(QString::fromUtf8(path));
    return QUrl(QStringLiteral("file://") + QString::fromLatin1(path.toPercentEncoding("/")), QUrl::StrictMode);
}

QByteArray nativePathFromFileUrl(const QUrl& url)
{
    if (!url.isLocalFile() || !url.host().isEmpty())
        return {};
    // The fully encoded form keeps bytes that are not UTF-8 as escapes.
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
}

QByteArray absoluteNativePath(const QByteArray& path, const QByteArray& workingDirectory)
{
    // Latin-1 maps every byte to one character and back, and cleaning only looks at '/' and
    // '.', so the bytes of the names pass through untouched.
    const QString raw = QString::fromLatin1(path);
    const QString absolute = QDir::isAbsolutePath(raw) ? raw : QString::fromLatin1(workingDirectory) + QLatin1Char('/') + raw;
    return QDir::cleanPath(absolute).toLatin1();
}

QByteArray nativePathOfDecoded(const QString& path)
{
    // Tries the path as written first, and searches folders only when that does not exist. A
    // relative path is returned as encoded.
    QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (!path.startsWith(QLatin1Char('/')) || ::lstat(native.constData(), &st) == 0)
        return native;
    QByteArray resolved;
    const QStringList components = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& component : components) {
        const QByteArray folder = resolved.isEmpty() ? QByteArray("/") : resolved;
        QByteArray name = QFile::encodeName(component);
        // lstat() counts a dangling link as present, so its name is kept. Each lookup uses the
        // components already matched, so an undecodable folder name higher up is corrected before
        // its children are sought.
        if (::lstat((resolved + '/' + name).constData(), &st) != 0) {
            std::optional<QByteArray> match;
            bool ambiguous = false;
            if (DIR* dir = UserFileOpen::openDirectoryStream(folder.constData())) {
                while (const dirent* entry = ::readdir(dir)) {
                    const QByteArray candidate(entry->d_name);
                    if (candidate == "." || candidate == ".." || QFile::decodeName(candidate) != component)
                        continue;
                    // Two different byte names can decode to the same text; choosing either could
                    // lead to the wrong file.
                    ambiguous = ambiguous || match.has_value();
                    match = candidate;
                }
                ::closedir(dir);
            }
            if (match && !ambiguous)
                name = *match;
        }
        resolved += '/' + name;
    }
    return resolved.isEmpty() ? QByteArray("/") : resolved;
}

bool pathIsWithin(const QString& path, const QString& area)
{
    if (path == area)
        return true;
    if (area.endsWith(QLatin1Char('/')))
        return path.startsWith(area);
    // The slash after the area is what separates "/a/b" from "/ab" when the area is "/a".
    return path.size() > area.size() && path.startsWith(area) && path.at(area.size()) == QLatin1Char('/');
}

QByteArray pathInWalk(const QString& folder, const QByteArray& root)
{
    if (folder.isEmpty() || root.isEmpty())
        return {};
    const QString resolvedRoot = normalizedPath(QFile::decodeName(root));
    const QString resolvedFolder = normalizedPath(folder);
    // The folder holds the whole walk, or is its root, so the walk's starting point stands for it.
    if (pathIsWithin(resolvedRoot, resolvedFolder))
        return root;
    if (!pathIsWithin(resolvedFolder, resolvedRoot))
        return {};
    // Skips the root and its slash: with root "/data/pics", "/data/pics/2020/may" leaves
    // "2020/may". For "/" the slash is the root itself, so one character is skipped. The remainder
    // is joined to the root as given, not as resolved, to match the names the walk produces.
    const QByteArray below = QFile::encodeName(resolvedFolder.mid(resolvedRoot == QLatin1String("/") ? 1 : resolvedRoot.size() + 1));
    return (root.endsWith('/') ? root : root + '/') + below;
}

} // namespace drovenkel

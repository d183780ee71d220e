/*
 * Tells whether a file or folder is gone after a move, by itself or along with a folder above it,
 * and how many moved bytes lay below a folder that stayed. The constructor first records every
 * moved path, then adds sizes to the folders above; lookups by URL or node meet in one path test.
 */
#include "state/MovedItems.h"

#include "core/SaturatingMath.h"
#include "platform/PathNormalization.h"

#include <algorithm>

namespace drovenkel {

namespace {

// One canonical form, so that a folder named with or without its trailing slash is one entry.
QUrl canonicalMovedUrl(const QUrl& url)
{
    return url.adjusted(QUrl::StripTrailingSlash);
}

// A URL that is no local file gives an empty path, which add() records by URL alone. The root
// keeps its single slash.
QByteArray movedPathOf(const QUrl& url)
{
    QByteArray path = url.isLocalFile() ? nativePathFromFileUrl(url) : QByteArray();
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

} // namespace

MovedItems::MovedItems(const std::vector<QUrl>& trashed, const std::vector<CleanupItem>& items)
{
    QHash<QUrl, qint64> sizes;
    for (const auto& item : items)
        sizes.insert(canonicalMovedUrl(item.url), std::max<qint64>(item.size, 0));
    // All paths go in before any size is counted, since a parent may be listed after its child.
    for (const auto& url : trashed)
        add(movedPathOf(url), url);
    // Each moved item once: one that went along inside another is in that one's size.
    QSet<QByteArray> counted;
    for (const auto& url : trashed) {
        const QByteArray path = movedPathOf(url);
        if (path.size() <= 1 || liesInside(path) || counted.contains(path))
            continue;
        counted.insert(path);
        const qint64 size = sizes.value(canonicalMovedUrl(url), 0);
        // Credits every folder above the item, but neither the item nor the root: 10 bytes at
        // /a/b/c add 10 to /a and to /a/b.
        for (qsizetype end = path.indexOf('/', 1); end > 0; end = path.indexOf('/', end + 1)) {
            qint64& below = m_movedBelow[path.left(end)];
            below = saturatingAdd(below, size);
        }
    }
}

// No sizes are known here, so nothing is counted as moved below any folder.
MovedItems MovedItems::ofPaths(const std::vector<QByteArray>& paths)
{
    MovedItems moved;
    for (const auto& path : paths)
        moved.add(path, fileUrlFromNativePath(path));
    return moved;
}

void MovedItems::add(QByteArray path, const QUrl& url)
{
    m_urls.insert(canonicalMovedUrl(url));
    if (path.size() <= 1)
        return;
    if (!m_paths.contains(path))
        m_order.push_back(path);
    // The length is read before the path is moved into the set.
    m_lengths.insert(path.size());
    m_paths.insert(std::move(path));
}

// Tests each parent, not the path itself. With /a/b moved, /a/b/c is inside but /a/bc is not,
// because cuts fall only at slashes. The stored lengths spare a slice and lookup where no moved
// path is that long.
bool MovedItems::liesInside(const QByteArray& path) const
{
    for (qsizetype end = path.indexOf('/', 1); end > 0; end = path.indexOf('/', end + 1))
        if (m_lengths.contains(end) && m_paths.contains(path.left(end)))
            return true;
    return false;
}

bool MovedItems::isMoved(const QUrl& url) const
{
    return m_urls.contains(canonicalMovedUrl(url));
}

bool MovedItems::isMovedOrInside(const QUrl& url) const
{
    return placeOf(url).gone;
}

bool MovedItems::isMovedOrInside(const FSNode& node) const
{
    return placeOf(node).gone;
}

MovedItems::Place MovedItems::placeOfPath(QByteArray path) const
{
    Place place;
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    place.gone = m_paths.contains(path) || liesInside(path);
    if (!place.gone)
        place.movedBelow = m_movedBelow.value(path, 0);
    return place;
}

MovedItems::Place MovedItems::placeOf(const QUrl& url) const
{
    // What has no path of the file system is told by its URL alone.
    if (!url.isLocalFile())
        return Place{m_urls.contains(canonicalMovedUrl(url)), 0};
    return placeOfPath(nativePathFromFileUrl(url));
}

MovedItems::Place MovedItems::placeOf(const FSNode& node) const
{
    return placeOfPath(node.nativePath());
}

// A size of 100 with 30 moved below leaves 70, and 20 with 30 leaves 0. With nothing moved below,
// the size is returned unchanged.
qint64 MovedItems::whatIsLeft(qint64 size, const Place& place)
{
    return place.movedBelow > 0 ? std::max<qint64>(saturatingSubtract(size, place.movedBelow), 0) : size;
}

} // namespace drovenkel

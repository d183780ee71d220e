#pragma once

#include "analysis/cleanup/CleanupOutcome.h"
#include "core/FSNode.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QUrl>
#include <vector>

namespace drovenkel {

// What clean-ups moved to the Trash, for the lists that still name it. A moved folder takes
// what lies below it along, told by whole path components ("/a/b" lies in "/a", "/ab" does not);
// a folder above a moved item holds what is left of it.
class MovedItems {
public:
    MovedItems() = default;
    // What one clean-up moved (`trashed`), each item at the size its request (`items`) gave.
    MovedItems(const std::vector<QUrl>& trashed, const std::vector<CleanupItem>& items);
    // Moved paths (the file system's bytes) whose sizes are not known.
    static MovedItems ofPaths(const std::vector<QByteArray>& paths);

    // The moved paths, the file system's bytes, in the order they were given.
    const std::vector<QByteArray>& paths() const { return m_order; }

    // Exactly a moved item.
    bool isMoved(const QUrl& url) const;
    // A moved item or something inside one.
    bool isMovedOrInside(const QUrl& url) const;
    bool isMovedOrInside(const FSNode& node) const;

    // Where a row of a list stands: gone with a moved item, or a folder that held moved items
    // and now holds `movedBelow` bytes less (each moved item counted once, also where a folder
    // inside it moved too).
    struct Place {
        bool gone = false;
        qint64 movedBelow = 0;
    };
    Place placeOf(const QUrl& url) const;
    Place placeOf(const FSNode& node) const;
    // `size` lowered by what moved from below `place`; never below 0.
    static qint64 whatIsLeft(qint64 size, const Place& place);

private:
    void add(QByteArray path, const QUrl& url);
    Place placeOfPath(QByteArray path) const;
    bool liesInside(const QByteArray& path) const;

    QSet<QUrl> m_urls;
    QSet<QByteArray> m_paths;
    QSet<qsizetype> m_lengths; // of the moved paths: only component ends of these lengths are looked up
    std::vector<QByteArray> m_order;
    QHash<QByteArray, qint64> m_movedBelow; // by folder above a moved item
};

} // namespace drovenkel

#pragma once

#include "analysis/files/FileSearchError.h"
#include "analysis/files/FileSearchQuery.h"
#include "core/FSNode.h"

#include <QStringView>
#include <chrono>
#include <functional>
#include <stop_token>
#include <vector>

namespace drovenkel {

// Finds the files of the last scan that match a query, in the scanned tree or in the entries
// of the stored search index, and returns the largest `limit` of them (equal sizes in the
// order met). Every match is found before the cut. Pure functions on the caller's thread.
//
// Both searches throw FileSearchError when a rule's pattern does not compile (before any
// file is tested) and CancellationError once `stop` is requested (checked for every file, so
// a search replaced by a newer one ends at once even with a slow pattern).
namespace FileSearchEngine {

std::vector<FSNodePtr> search(const FSNodePtr& root, const FileSearchQuery& query, int limit,
                              const std::stop_token& stop = {});

// How the tree search shares its walk among threads: the calling thread walks alone for
// `aloneFor`, then up to `threads - 1` more join it. The answer never depends on it.
struct WalkSharing {
    unsigned threads = 1;
    std::chrono::microseconds aloneFor{0};

    // Up to four threads (fewer cores, fewer threads), joining after a millisecond, so that a
    // small tree costs no thread.
    static WalkSharing standard();
};

std::vector<FSNodePtr> search(const FSNodePtr& root, const FileSearchQuery& query, int limit,
                              const std::stop_token& stop, const WalkSharing& sharing);

// One entry of a stored index as the search reads it.
struct IndexedFile {
    QStringView path;
    qint64 size = 0;
};

// The entries `entryAt(0)` … `entryAt(count - 1)` in stored order; matches become new leaf
// nodes built from their path and size.
std::vector<FSNodePtr> searchIndexed(size_t count, const std::function<IndexedFile(size_t)>& entryAt,
                                     const FileSearchQuery& query, int limit, const std::stop_token& stop = {});

// Any list of entries with a text `path` and a byte count `size`.
template <typename Entries>
std::vector<FSNodePtr> searchIndex(const Entries& entries, const FileSearchQuery& query, int limit,
                                   const std::stop_token& stop = {})
{
    return searchIndexed(
        entries.size(), [&entries](size_t i) { return IndexedFile{entries[i].path, entries[i].size}; }, query, limit,
        stop);
}

// One line that describes the query as regular expressions, e.g.
// name|path: /report/i  AND  name: /^Q1/i  OR  extension: /^pdf$/i
// Empty for an empty query. It is never compiled.
QString regexDescription(const FileSearchQuery& query);

} // namespace FileSearchEngine
} // namespace drovenkel

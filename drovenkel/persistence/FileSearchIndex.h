#pragma once

#include "platform/Date.h"

#include <QString>
#include <QByteArray>
#include <QUrl>
#include <functional>
#include <vector>

namespace drovenkel {

class FSNode;

// The file-system path of a URL as stored files keep it: without a trailing slash (except for
// "/" itself), plain text with an escape only for bytes that are not UTF-8 (see `storedPath`).
QString plainPath(const QUrl& url);

// One file of the index: its stored path (`storedPath`) and its size when the index was built.
struct FileSearchIndexEntry {
    QString path;
    qint64 size = 0;

    friend bool operator==(const FileSearchIndexEntry&, const FileSearchIndexEntry&) = default;
};

// A flat list of the files of one scanned tree, so that the file search works after a
// restart without the tree in memory.
struct FileSearchIndex {
    static constexpr qint64 currentVersion = 1;

    qint64 version = currentVersion;
    Date scanDate;
    QString rootPath;
    std::vector<FileSearchIndexEntry> entries;

    // Every leaf of the tree that is not a folder, in the order of the tree's leaf list.
    static FileSearchIndex build(const FSNode& root, Date scanDate);

    // The files `build` lists, in its order, each with its path as the file system's bytes.
    static void forEachFile(const FSNode& root, const std::function<void(const QByteArray& path, qint64 size)>& visit);

    friend bool operator==(const FileSearchIndex&, const FileSearchIndex&) = default;
};

} // namespace drovenkel

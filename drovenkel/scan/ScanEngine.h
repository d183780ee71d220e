#pragma once

#include "core/FSNode.h"
#include "core/ScanProgress.h"
#include "core/SkippedDirectory.h"
#include "platform/DirectoryAccess.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QUrl>
#include <array>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <unordered_set>
#include <vector>

namespace drovenkel {

class DiagnosticLog;
class ExclusionList;

// Walks one folder into a tree of FSNodes with allocated sizes: breadth-first, up to four
// directories read at a time, every hard-linked file counted once, application bundles as
// single leaves, unreadable directories recorded, progress reported while it runs. One walk
// at a time per engine.
class ScanEngine {
public:
    // What the engine reads besides the folder; every field has a default from the system.
    struct Environment {
        DirectoryAccess* access = nullptr;        // the kernel
        const ExclusionList* exclusions = nullptr; // the shared list
        DiagnosticLog* logger = nullptr;       // the shared log
        std::function<double()> clock;            // monotonic seconds, for the progress throttle
        int activeProcessorCount = 0;             // 0: ask the system
        QString homePath;                         // for classifying skipped directories
        QString trashPath;                        // the user's Trash
    };

    struct ScanResult {
        FSNodePtr root;
        std::vector<SkippedDirectory> skippedDirectories;
        qint64 trashSize = 0;
    };

    // Called with a copy of the progress, at most every progressInterval seconds and once at
    // the end. It runs on one of the walk's threads (never two at once) while the walk waits,
    // so it must return quickly and hop to the main thread itself for anything on screen.
    using ProgressCallback = std::function<void(const ScanProgress&)>;

    // The hard-link set of one walk: (device, inode) of every multiply linked file seen.
    // Split into shards with a lock each, so that parallel readers seldom wait for one another.
    class LockedFileIDs {
    public:
        // True when the identity was not in the set yet.
        bool insert(const FileIdentity& id);
        bool contains(const FileIdentity& id) const;
        void erase(const FileIdentity& id);

    private:
        struct Shard {
            mutable std::mutex lock;
            std::unordered_set<FileIdentity, FileIdentityHash> seen;
        };
        static constexpr size_t kShards = 16;
        Shard& shardOf(const FileIdentity& id) const
        {
            return m_shards[(id.inode ^ (id.inode >> 17) ^ id.device) % kShards];
        }
        mutable std::array<Shard, kShards> m_shards;
    };

    // What one directory read needs of its walk.
    struct ReadContext {
        DirectoryAccess* access = nullptr;
        LockedFileIDs* fileIDs = nullptr;
        const QSet<QString>* excludedPaths = nullptr; // from the caller, links resolved
        std::optional<MountIdentity> rootMount;       // unknown: every subdirectory is entered
        // Paths below the root where something is mounted; only these need their mount
        // looked at. Unknown: every subdirectory's mount is looked at.
        std::optional<std::unordered_set<std::string>> mountPoints;
        const ExclusionList* exclusions = nullptr;
        QString rootPath;         // standardised path of the walk's root
        QString resolvedRootPath; // the same with links resolved, for exclusion tests
        QString homePath;
        // Walk paths longer than this many bytes can match no exclusion, so they are not
        // compared (a deep walk would otherwise compare ever longer paths); -1: compare all.
        qsizetype longestExcludedPath = -1;
        // Asked now and then during a read: true when the read may be given up because the
        // walk is being cancelled anyway.
        std::function<bool()> shouldAbandon;
    };

    // What reading one directory hands back to the walk. The directory's nodes are already
    // in its children; the subdirectories among them still have to be read.
    struct DirResult {
        FSNode* directory = nullptr;
        std::vector<QByteArray> nextDirPaths; // the subdirectories to read, as paths
        std::vector<FSNode*> nextDirParents;  // their nodes, in the same order
        qint64 filesScanned = 0;
        qint64 bytesScanned = 0;   // allocated
        qint64 lengthsScanned = 0; // the files' lengths, each file counted once
        std::optional<SkippedDirectory> skippedDirectory;
        QString dirName;
        bool abandoned = false; // given up for a cancellation: nothing was attached
        // The directory still open, when the read was asked to keep it for the reads of its
        // subdirectories; -1 otherwise. Whoever takes the result closes it.
        int keptFd = -1;
    };

    static constexpr double progressInterval = 0.1;

    // Bundle extensions that make a directory a single leaf.
    static const std::vector<std::string_view>& packageExtensions();

    ScanEngine();
    explicit ScanEngine(Environment environment);

    // Walks `root`. The folders of `excludedPaths` (named with or without links) are not
    // entered; where one of them holds the root, the tree is the root alone. Throws
    // CancellationError when `stop` is requested while directories are still to be started,
    // DrovenkelError::unknown for any other failure; no partial tree is returned either way.
    ScanResult scan(const QUrl& root, const QSet<QString>& excludedPaths, const ProgressCallback& progress,
                    std::stop_token stop = {});

    // The largest files of a finished tree (filled up with directories when there are fewer
    // files than `limit`), largest first. The root is never listed.
    static std::vector<FSNodePtr> largeFiles(const FSNodePtr& root, int limit);
    // Files of at least `minimumSize` bytes last used more than `days` calendar days ago,
    // largest first. Empty when `stop` is requested meanwhile.
    static std::vector<FSNodePtr> forgottenFiles(const FSNodePtr& root, int days, qint64 minimumSize, int limit,
                                                 std::stop_token stop = {});

    // The two readers of one directory. The bulk reader gives nothing when the directory
    // cannot be read that way (and leaves the directory's children untouched); the fallback
    // reader always gives a result, with a skipped record when it cannot list the directory.
    // With an open parent folder, the directory is opened inside it (a deep directory is then
    // one lookup); with `keep`, the directory stays open in the result's keptFd.
    static std::optional<DirResult> readDirectoryBulk(FSNode* directory, const QByteArray& path,
                                                      const ReadContext& context, int parentFd = -1,
                                                      bool keep = false);
    static DirResult readDirectoryFallback(FSNode* directory, const QByteArray& path, const ReadContext& context,
                                           int parentFd = -1, bool keep = false);
    // Allocated bytes of everything inside a bundle, hard links counted once.
    static qint64 packageAllocatedSize(const QByteArray& path, const ReadContext& context);

private:
    struct Walk;

    Environment m_env;
    std::mutex m_serial;
};

} // namespace drovenkel

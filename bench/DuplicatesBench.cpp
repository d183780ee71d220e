// drovenkel-bench duplicates DIR [--list] [--cache FILE]
// Walks DIR, picks the candidates as a scan does and runs the duplicate search (with the
// hash cache loaded from and saved to FILE when given). Prints one JSON line; with --list
// first one line per group with the member paths separated by tabs.

#include "BenchCommand.h"

#include "pipeline/DuplicateStage.h"
#include "platform/AtomicFile.h"
#include "core/JsonCoding.h"

#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

using namespace drovenkel;

namespace {

// A plain recursive lister: allocated sizes, modification and change dates, inode numbers as
// document identifiers, further hard links with size 0, the root's drive. Symbolic links are not
// followed.
FSNodePtr listTree(const QString& rootPath, qint64& files)
{
    // An inode number is unique only within its file system, so the device is part of the
    // identity.
    struct Identity {
        dev_t dev;
        ino_t ino;
        bool operator==(const Identity&) const = default;
    };
    struct IdentityHash {
        // Multiplication binds tighter than the exclusive or, so the inode is spread first and the
        // device mixed in after. Collisions are harmless because equality compares both fields.
        size_t operator()(const Identity& i) const noexcept { return std::hash<uint64_t>()(i.ino * 0x9E3779B97F4A7C15ull ^ i.dev); }
    };
    std::unordered_set<Identity, IdentityHash> linked;

    FSNodePtr root = FSNode::create(QUrl::fromLocalFile(rootPath), QFileInfo(rootPath).fileName(), true, 0, std::nullopt, std::nullopt);
    // The drive, as a walk notes it with its root: on FUSE a digest goes with a path rather than an
    // inode, and where the change time tells no edit none is kept.
    root->setIdentity(ExpectedFile::capture(QFile::encodeName(rootPath)));
    // An explicit stack takes the place of recursion, so deep trees do not use up the call stack.
    // The node pointers do not own anything; the tree under root has to keep the nodes alive.
    std::vector<std::pair<FSNode*, int>> pending; // directory node, open descriptor
    const int rootFd = ::open(QFile::encodeName(rootPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A root that cannot be opened gives a tree without children and leaves the file count at
    // zero.
    if (rootFd < 0)
        return root;
    pending.emplace_back(root.get(), rootFd);
    while (!pending.empty()) {
        // The pair is copied before it is popped, so both values outlive the stack entry.
        auto [dirNode, fd] = pending.back();
        pending.pop_back();
        // On success the stream owns the descriptor and closedir closes it; on failure it is still
        // ours to close.
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            continue;
        }
        while (const dirent* e = ::readdir(dir)) {
            const std::string_view name(e->d_name);
            if (name == "." || name == "..")
                continue;
            struct stat st {};
            // Looked up relative to the open folder and without following links, so a symbolic
            // link is seen as itself and dropped by the regular-file test below. Entries that
            // vanish in between are skipped.
            if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            if (S_ISDIR(st.st_mode)) {
                FSNodePtr child = FSNode::createChild(dirNode, name, true, 0, std::nullopt, std::nullopt);
                // The tree takes the child here because the local pointer ends with this block,
                // while the stack keeps only a raw one. A folder that then fails to open stays in
                // the tree as an empty folder.
                dirNode->addChild(child);
                // O_NOFOLLOW covers the moment between the status call and this one: a folder
                // replaced by a link is not entered.
                const int childFd = ::openat(fd, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (childFd >= 0)
                    pending.emplace_back(child.get(), childFd);
                continue;
            }
            if (!S_ISREG(st.st_mode))
                continue;
            const Date modified = Date::fromSecondsSince1970(static_cast<double>(st.st_mtim.tv_sec)
                                                             + static_cast<double>(st.st_mtim.tv_nsec) / 1e9);
            bool further = false;
            // Only files with several links enter the set. The first name met keeps the blocks and
            // later ones get size 0, so shared blocks count once; which name comes first depends
            // on the order of the listing.
            if (st.st_nlink > 1)
                further = !linked.insert({st.st_dev, st.st_ino}).second;
            // st_blocks counts units of 512 bytes whatever the file system's own block size: 8
            // blocks are 4096 bytes.
            const qint64 size = further ? 0 : static_cast<qint64>(st.st_blocks) * 512;
            FSNodePtr child = FSNode::createChild(dirNode, name, false, size, std::nullopt, modified);
            child->setLastChanged(Date::fromSecondsSince1970(static_cast<double>(st.st_ctim.tv_sec)
                                                             + static_cast<double>(st.st_ctim.tv_nsec) / 1e9));
            child->setHardlinkDuplicate(further);
            child->setDocumentIdentifier(static_cast<qint64>(st.st_ino));
            dirNode->addChild(child);
            // Further hard links are counted here too; folders, symbolic links and special files
            // are not.
            ++files;
        }
        ::closedir(dir);
    }
    return root;
}

// Counts the files the search opens.
class CountingReader final : public FileContentReader {
public:
    // Mutable because open is const, and atomic so that opens from several threads are all
    // counted.
    mutable std::atomic<qint64> opens{0};
    std::unique_ptr<Handle> open(const QByteArray& path, Access access) const override
    {
        // Counted before the attempt, so a file that fails to open is included.
        ++opens;
        return FileContentReader::system()->open(path, access);
    }
};

int runDuplicates(const std::vector<std::string>& args)
{
    QString dir;
    QString cacheFile;
    bool list = false;
    // The first argument without leading dashes is the folder. A second one, an unknown option, or
    // --cache as the last word without a file after it ends in the usage text.
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--list")
            list = true;
        else if (args[i] == "--cache" && i + 1 < args.size())
            cacheFile = QString::fromStdString(args[++i]);
        else if (dir.isEmpty() && args[i].rfind("--", 0) != 0)
            dir = QString::fromStdString(args[i]);
        else {
            std::fprintf(stderr, "usage: drovenkel-bench duplicates DIR [--list] [--cache FILE]\n");
            return 2;
        }
    }
    if (dir.isEmpty() || !QFileInfo(dir).isDir()) {
        std::fprintf(stderr, "drovenkel-bench duplicates: not a folder: %s\n", qPrintable(dir));
        return 2;
    }

    // This start serves both times: scanSeconds covers the listing alone, seconds the listing and
    // the search together.
    const auto start = std::chrono::steady_clock::now();
    qint64 files = 0;
    const FSNodePtr root = listTree(QFileInfo(dir).absoluteFilePath(), files);
    const double scanSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // Held here as well as in the dependencies, so the number of opens can be read after the
    // search.
    auto reader = std::make_shared<CountingReader>();
    DuplicateStage::Dependencies deps;
    deps.reader = reader;
    bool saveFailed = false;
    if (!cacheFile.isEmpty()) {
        // A cache file that is missing, unreadable or does not decode gives an empty cache, so the
        // search still runs.
        deps.loadHashCache = [&] {
            QFile f(cacheFile);
            if (!f.open(QIODevice::ReadOnly))
                return HashCache::empty();
            try {
                return decodeDocument<HashCache>(f.readAll());
            } catch (const DecodingError&) {
                return HashCache::empty();
            }
        };
        deps.saveHashCache = [&](const HashCache& cache) {
            const std::string text = encode(cache).dump(2);
            // A failed write is only noted. The groups and the JSON line are still printed, and
            // the exit status becomes 1 at the end.
            if (!AtomicFile::write(cacheFile, QByteArray(text.data(), static_cast<qsizetype>(text.size()))))
                saveFailed = true;
        };
    }
    const DuplicateStage::Result result = DuplicateStage::run(root, deps);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    qint64 duplicateFiles = 0;
    qint64 wasted = 0;
    for (const DuplicateGroup& g : result.groups) {
        duplicateFiles += static_cast<qint64>(g.members().size());
        wasted += g.wastedBytes();
        if (list) {
            // Paths are joined as native bytes, so names that are not valid UTF-8 come out
            // unchanged.
            QByteArray line;
            for (const FSNodePtr& m : g.members()) {
                if (!line.isEmpty())
                    line += '\t';
                line += m->nativePath();
            }
            std::printf("%s\n", line.constData());
        }
    }
    if (saveFailed)
        std::fprintf(stderr, "drovenkel-bench duplicates: could not write %s\n", qPrintable(cacheFile));
    // Printed after any group lines, so the JSON is always the last line on standard output; the
    // message about a failed save goes to standard error.
    std::printf("{\"candidates\":%zu,\"groups\":%zu,\"duplicateFiles\":%lld,\"wastedBytes\":%lld,\"seconds\":%.3f,"
                "\"peakRssKiB\":%ld,\"files\":%lld,\"filesRead\":%lld,\"scanSeconds\":%.3f}\n",
                result.candidates.size(), result.groups.size(), static_cast<long long>(duplicateFiles),
                static_cast<long long>(wasted), seconds, peakRssKiB(), static_cast<long long>(files),
                static_cast<long long>(reader->opens.load()), scanSeconds);
    return saveFailed ? 1 : 0;
}

const BenchRegistration duplicatesRegistration("duplicates", "DIR [--list] [--cache FILE]", runDuplicates);

} // namespace

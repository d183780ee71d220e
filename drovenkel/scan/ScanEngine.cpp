#include "scan/ScanEngine.h"

#include "core/CancellationError.h"
#include "core/DrovenkelError.h"
#include "core/SaturatingMath.h"
#include "platform/DiagnosticLog.h"
#include "platform/AppPaths.h"
#include "platform/PathNormalization.h"
#include "platform/ThreadStart.h"
#include "scan/ExclusionList.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <limits>
#include <map>
#include <thread>
#include <unistd.h>

namespace drovenkel {

namespace {

const QString kScanEngineComponent = QStringLiteral("ScanEngine");

double steadySeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Nobody will see a partial tree; freeing millions of nodes takes a while, so a stopped walk
// hands them to a thread of their own and returns at once.
void releaseInBackground(FSNodePtr root)
{
    // With no thread to spare, the tree goes when `root` does.
    if (auto thread = ThreadStart::tryStart([tree = std::move(root)]() mutable { tree.reset(); }))
        thread->detach();
}

// An open directory the reads of its subdirectories start from: a directory deep down is then
// opened with one lookup instead of one per component of its path, which would make a walk of
// deep nesting take the square of its depth. Only deep directories are kept open, and only so
// many at once.
constexpr qsizetype kAnchorFromPathBytes = 512;
constexpr int kMostAnchors = 256;

struct Anchor {
    int fd;
    std::atomic<int>& alive;
    Anchor(int descriptor, std::atomic<int>& count) : fd(descriptor), alive(count) { alive.fetch_add(1); }
    ~Anchor()
    {
        ::close(fd);
        alive.fetch_sub(1);
    }
    Anchor(const Anchor&) = delete;
    Anchor& operator=(const Anchor&) = delete;
};

} // namespace

// The state of one walk. Everything below the mutex is the walk's own context: it is only
// touched with the mutex held, by whichever reader thread merges a result or starts the
// next directory.
struct ScanEngine::Walk {
    const ProgressCallback& progressCallback;
    std::stop_token stop;
    std::function<double()> clock;
    ReadContext context;
    int workerLimit = 1;

    std::mutex mutex;
    std::condition_variable wake;
    ScanProgress progress;
    double lastReport = -std::numeric_limits<double>::infinity();
    std::vector<FSNode*> directories; // every directory node, each after its parent
    std::vector<SkippedDirectory> skipped;
    struct Queued {
        FSNode* directory;
        QByteArray path;
        std::shared_ptr<Anchor> parent; // the parent, still open; null: opened by path
    };
    std::deque<Queued> queue;
    std::atomic<int> anchors{0}; // directories kept open
    std::atomic<size_t> queued{0};                    // the queue's length, for readers to peek at
    int inFlight = 0;
    bool stopped = false;
    bool cancelled = false;
    std::exception_ptr error;

    Walk(const ProgressCallback& callback, std::stop_token token) : progressCallback(callback), stop(std::move(token)) {}

    void report()
    {
        if (progressCallback)
            progressCallback(progress);
    }

    DirResult read(const Queued& item)
    {
        const int parentFd = item.parent ? item.parent->fd : -1;
        const bool keep = item.path.size() >= kAnchorFromPathBytes && anchors.load(std::memory_order_relaxed) < kMostAnchors;
        if (auto bulk = readDirectoryBulk(item.directory, item.path, context, parentFd, keep))
            return std::move(*bulk);
        return readDirectoryFallback(item.directory, item.path, context, parentFd, keep);
    }

    // A stop gives up the reads under way, also the last one: a cancel must be seen inside
    // one folder of a great many entries.
    bool shouldAbandon() const
    {
        return stop.stop_requested();
    }

    void merge(DirResult& r)
    {
        const size_t n = std::min(r.nextDirParents.size(), r.nextDirPaths.size());
        std::shared_ptr<Anchor> anchor;
        if (r.keptFd >= 0) {
            if (n > 0)
                anchor = std::make_shared<Anchor>(std::exchange(r.keptFd, -1), anchors);
            else
                ::close(std::exchange(r.keptFd, -1));
        }
        for (size_t i = 0; i < n; ++i) {
            directories.push_back(r.nextDirParents[i]);
            queue.push_back({r.nextDirParents[i], std::move(r.nextDirPaths[i]), anchor});
        }
        queued.store(queue.size(), std::memory_order_relaxed);
        // A directory's own size starts as the sum of its leaves; the roll-up adds its
        // subdirectories later.
        r.directory->setSize(r.bytesScanned);
        r.directory->setByteSize(r.lengthsScanned);
        progress.filesScanned = saturatingAdd(progress.filesScanned, r.filesScanned);
        progress.bytesScanned = saturatingAdd(progress.bytesScanned, r.bytesScanned);
        if (!r.dirName.isEmpty())
            progress.currentPath = r.dirName;
        if (r.skippedDirectory) {
            if (requiresAttention(r.skippedDirectory->reason))
                progress.skipped += 1;
            skipped.push_back(std::move(*r.skippedDirectory));
        }
        const double now = clock();
        if (now - lastReport >= progressInterval) {
            lastReport = now;
            report();
        }
    }

    // One reader: merges what it read, then starts the next directory in queue order.
    void work()
    {
        std::unique_lock lock(mutex);
        std::optional<DirResult> pending;
        for (;;) {
            if (pending) {
                --inFlight;
                if (pending->abandoned) {
                    cancelled = true;
                    stopped = true;
                }
                if (!stopped)
                    merge(*pending);
                if (pending->keptFd >= 0)
                    ::close(pending->keptFd);
                pending.reset();
                if (!queue.empty() || inFlight == 0 || stopped)
                    wake.notify_all();
            }
            while (queue.empty() && inFlight > 0 && !stopped)
                wake.wait(lock);
            if (stopped || queue.empty())
                return;
            if (stop.stop_requested()) {
                cancelled = true;
                stopped = true;
                wake.notify_all();
                return;
            }
            Queued item = std::move(queue.front());
            queue.pop_front();
            queued.store(queue.size(), std::memory_order_relaxed);
            ++inFlight;
            lock.unlock();
            try {
                DirResult r = read(item);
                item.parent.reset(); // outside the lock: it may close the parent
                lock.lock();
                pending = std::move(r);
            } catch (...) {
                lock.lock();
                --inFlight;
                if (!error)
                    error = std::current_exception();
                stopped = true;
                wake.notify_all();
                return;
            }
        }
    }
};

ScanEngine::ScanEngine() : ScanEngine(Environment()) {}

ScanEngine::ScanEngine(Environment environment) : m_env(std::move(environment)) {}

ScanEngine::ScanResult ScanEngine::scan(const QUrl& rootURL, const QSet<QString>& excludedPaths,
                                        const ProgressCallback& progressCallback, std::stop_token stop)
{
    std::lock_guard serial(m_serial);
    DiagnosticLog& log = m_env.logger ? *m_env.logger : DiagnosticLog::shared();
    // The log names no folder of the user's (its promise: no file names).
    log.info(QStringLiteral("Scan gestartet"), kScanEngineComponent);

    Walk walk(progressCallback, stop);
    walk.clock = m_env.clock ? m_env.clock : steadySeconds;
    walk.progress.phase = ScanPhase::Kind::scanning;

    // The root's own bytes: a folder whose name is not UTF-8 is walked as itself, not as a
    // look-alike with replacement characters that does not exist.
    const QByteArray nativeRoot = absoluteNativePath(
        rootURL.isLocalFile() ? nativePathFromFileUrl(rootURL) : QFile::encodeName(filePathOf(rootURL)),
        QFile::encodeName(QDir::currentPath()));
    const QString rootPath = QFile::decodeName(nativeRoot);
    ReadContext& ctx = walk.context;
    LockedFileIDs fileIDs;
    ctx.access = m_env.access ? m_env.access : &DirectoryAccess::system();
    ctx.fileIDs = &fileIDs;
    ctx.exclusions = m_env.exclusions ? m_env.exclusions : &ExclusionList::shared();
    ctx.rootPath = rootPath;
    ctx.resolvedRootPath = normalizedPath(rootPath);
    // The caller's folders are compared as the user's are: with their links resolved.
    QSet<QString> callerExcluded;
    bool rootExcluded = false;
    for (const QString& p : excludedPaths) {
        if (p.isEmpty())
            continue;
        const QString resolved = normalizedPath(p);
        callerExcluded.insert(resolved);
        rootExcluded = rootExcluded || pathIsWithin(ctx.resolvedRootPath, resolved);
    }
    ctx.excludedPaths = &callerExcluded;
    ctx.homePath = m_env.homePath.isEmpty() ? AppPaths::homeDirectory() : m_env.homePath;
    // Exclusions match whole paths: a walk path longer than every one of them matches none.
    {
        qsizetype longest = 0;
        const qsizetype rootShift = QFile::encodeName(rootPath).size() - QFile::encodeName(ctx.resolvedRootPath).size();
        for (const QString& p : callerExcluded)
            longest = std::max(longest, QFile::encodeName(p).size() + std::max<qsizetype>(rootShift, 0));
        for (const QString& p : ctx.exclusions->excludedPaths())
            longest = std::max(longest, QFile::encodeName(p).size() + std::max<qsizetype>(rootShift, 0));
        ctx.longestExcludedPath = longest;
    }
    // The folder the user chose counts even when it is reached through a link.
    ctx.rootMount = ctx.access->mountOf(nativeRoot.constData(), true);
    // Mount points below the root, written the way the walk writes paths.
    if (auto points = ctx.access->mountPoints()) {
        const QByteArray resolved = QFile::encodeName(ctx.resolvedRootPath);
        const QByteArray& walkRoot = nativeRoot;
        const QByteArray prefix = resolved.endsWith('/') ? resolved : resolved + '/';
        ctx.mountPoints.emplace();
        for (const QByteArray& point : *points) {
            if (!point.startsWith(prefix))
                continue;
            const QByteArray inWalk = (walkRoot.endsWith('/') ? walkRoot : walkRoot + '/') + point.mid(prefix.size());
            ctx.mountPoints->insert(inWalk.toStdString());
        }
    }

    const int cores = m_env.activeProcessorCount > 0 ? m_env.activeProcessorCount : QThread::idealThreadCount();
    walk.workerLimit = std::clamp(cores, 1, 4);

    FSNodePtr root = FSNode::create(fileUrlFromNativePath(nativeRoot), lastPathComponent(rootURL), true, 0,
                                    std::nullopt, std::nullopt);
    // What every node's identity builds on: the device, file system and real place of the root.
    root->setIdentity(ExpectedFile::capture(QFile::encodeName(ctx.resolvedRootPath)));
    walk.directories.push_back(root.get());
    if (!rootExcluded) {
        walk.queue.push_back({root.get(), nativeRoot, nullptr});
        walk.queued = 1;
    }
    ctx.shouldAbandon = [&walk] { return walk.shouldAbandon(); };

    try {
        std::vector<std::jthread> helpers;
        for (int i = 1; i < walk.workerLimit; ++i) {
            auto helper = ThreadStart::tryStart([&walk] { walk.work(); });
            if (!helper)
                break; // fewer readers, same walk
            helpers.push_back(std::move(*helper));
        }
        walk.work();
        for (auto& t : helpers)
            t.join();
        if (walk.error)
            std::rethrow_exception(walk.error);
    } catch (const std::exception& e) {
        releaseInBackground(std::move(root));
        const ErrorInfo info = errorInfoOf(e);
        walk.progress.phase = ScanPhase::failed(DrovenkelError::unknown(info));
        walk.report();
        log.error(info, kScanEngineComponent);
        throw DrovenkelError::unknown(info);
    }

    if (walk.cancelled) {
        walk.progress.phase = ScanPhase::failed(DrovenkelError::scanCancelled());
        walk.report();
        releaseInBackground(std::move(root));
        throw CancellationError();
    }

    // A folder that cannot be listed at all is no result of zero bytes: the scan fails.
    for (const auto& s : walk.skipped) {
        if (s.url != root->url())
            continue;
        const DrovenkelError failure = s.posixCode == ENOENT || s.reason == SkipReason::missing
            ? DrovenkelError::pathNotFound(rootURL)
            : DrovenkelError::accessDenied(rootURL);
        walk.progress.phase = ScanPhase::failed(failure);
        walk.report();
        log.warning(QStringLiteral("Scan-Ordner nicht lesbar"), kScanEngineComponent,
                    {{QStringLiteral("errorCode"), QString::number(s.errorCode)}});
        releaseInBackground(std::move(root));
        throw failure;
    }

    // Roll-up: children stand after their parents, so one backwards pass sums every subtree.
    for (size_t i = walk.directories.size(); i-- > 1;) {
        FSNode* d = walk.directories[i];
        if (FSNode* parent = d->parentNode()) {
            parent->setSize(saturatingAdd(parent->size(), d->size()));
            parent->setByteSize(saturatingAdd(parent->byteSize().value_or(0), d->byteSize().value_or(0)));
        }
    }

    // The Trash, when it lies inside the scanned folder.
    qint64 trashSize = 0;
    const QString trashPath = standardizedPath(m_env.trashPath.isEmpty() ? AppPaths::trashDirectory() : m_env.trashPath);
    if (pathIsWithin(trashPath, rootPath)) {
        const QString relative = rootPath == QLatin1String("/") ? trashPath : trashPath.mid(rootPath.size());
        FSNode* node = root.get();
        for (const QString& component : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            const QByteArray name = QFile::encodeName(component);
            const std::string_view wanted(name.constData(), static_cast<size_t>(name.size()));
            FSNode* next = nullptr;
            for (const auto& child : node->children())
                if (child->isDirectory() && child->nativeName() == wanted) {
                    next = child.get();
                    break;
                }
            node = next;
            if (!node)
                break;
        }
        if (node)
            trashSize = node->size();
    }

    walk.progress.phase = ScanPhase::Kind::complete;
    walk.lastReport = walk.clock();
    walk.report();

    // Skipped directories the user may need to look at.
    std::map<QString, int> byReason;
    int reviewCount = 0;
    bool needsReview = false;
    for (const auto& s : walk.skipped) {
        if (!requiresAttention(s.reason))
            continue;
        ++reviewCount;
        ++byReason[rawValue(s.reason)];
        if (s.reason == SkipReason::permissionDenied || s.reason == SkipReason::unknown)
            needsReview = true;
    }
    if (reviewCount > 0) {
        QStringList categories;
        for (const auto& [reason, count] : byReason) // std::map: ascending by raw value
            categories << reason + QLatin1Char('=') + QString::number(count);
        const LogContext context{{QStringLiteral("count"), QString::number(reviewCount)},
                                 {QStringLiteral("categories"), categories.join(QLatin1Char(','))}};
        if (needsReview)
            log.warning(QStringLiteral("Scan-Bereiche benötigen Prüfung"), kScanEngineComponent, context);
        else
            log.info(QStringLiteral("Erwartete Scan-Einschränkungen erkannt"), kScanEngineComponent, context);
    }

    log.info(QStringLiteral("Scan abgeschlossen"), kScanEngineComponent,
             {{QStringLiteral("files"), QString::number(walk.progress.filesScanned)},
              {QStringLiteral("bytes"), QString::number(walk.progress.bytesScanned)},
              {QStringLiteral("skipped"), QString::number(walk.progress.skipped)},
              {QStringLiteral("trash_bytes"), QString::number(trashSize)}});

    return {std::move(root), std::move(walk.skipped), trashSize};
}

} // namespace drovenkel

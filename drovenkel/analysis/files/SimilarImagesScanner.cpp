#include "analysis/files/SimilarImagesScanner.h"
#include "core/DrovenkelError.h"

#include "analysis/files/SimilarImagesClusterer.h"
#include "platform/UuidText.h"
#include "platform/FolderWalker.h"
#include "platform/ExpectedFile.h"
#include "platform/ThreadStart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace drovenkel {

namespace {

using Phase = SimilarImagesScanProgress::Phase;

// 0001-01-01T00:00:00Z: the date of a picture that has none.
constexpr Date kDistantPast(-63114076800.0);

bool isImageName(std::string_view name)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot + 1 >= name.size())
        return false;
    const QString ext = QString::fromUtf8(name.substr(dot + 1)).toLower();
    return SimilarImagesScanner::imageExtensions().contains(ext);
}

SimilarImagesScanProgress record(Phase phase, qint64 completed, qint64 total, qint64 qualified)
{
    SimilarImagesScanProgress p;
    p.phase = std::move(phase);
    p.completed = completed;
    p.total = total;
    p.qualified = qualified;
    return p;
}

std::optional<ImagePrint> printOne(const FSNode& node, const FeaturePrintCache& cache, ImagePrinter::Worker& worker)
{
    const QByteArray path = node.nativePath();
    // Stamped before decoding: a file that changes meanwhile is printed again next time.
    const std::optional<ImageSourceStamp> stamp = ImageSourceStamp::of(path);
    if (!stamp)
        return std::nullopt;
    const QString key = FeaturePrintCache::cacheKey(path, node.lastModified());
    if (auto cached = cache.load(key, *stamp))
        return cached;
    std::optional<ImagePrint> print = worker.print(path);
    if (print)
        cache.store(*print, key, *stamp); // a failed store only costs the next scan a decode
    return print;
}

} // namespace

const QSet<QString>& SimilarImagesScanner::imageExtensions()
{
    static const QSet<QString> set{QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),
                                   QStringLiteral("heic"), QStringLiteral("heif"), QStringLiteral("tiff"),
                                   QStringLiteral("tif"),  QStringLiteral("webp"), QStringLiteral("gif")};
    return set;
}

SimilarImagesScanner::SimilarImagesScanner(std::optional<QString> cacheDirectory)
    : SimilarImagesScanner(Dependencies{FeaturePrintCache(cacheDirectory.value_or(FeaturePrintCache::defaultDirectory())),
                                        ImagePrinter::standard(), {}})
{
}

SimilarImagesScanner::SimilarImagesScanner(Dependencies dependencies) : m_deps(std::move(dependencies))
{
    if (!m_deps.printer)
        m_deps.printer = ImagePrinter::standard();
    if (!m_deps.now)
        m_deps.now = [] { return std::chrono::steady_clock::now(); };
}

SimilarImagesScanner::~SimilarImagesScanner()
{
    std::lock_guard lock(m_mutex);
    for (RunThread& r : m_runs)
        r.stop.request_stop();
    m_runs.clear(); // joins
}

void SimilarImagesScanner::Run::cancel() const
{
    std::stop_source source = m_stop;
    source.request_stop();
}

bool SimilarImagesScanner::Run::isCancelled() const { return m_stop.stop_requested(); }

void SimilarImagesScanner::cancel()
{
    std::lock_guard lock(m_mutex);
    for (RunThread& r : m_runs)
        r.stop.request_stop();
}

QString SimilarImagesScanner::printerUnavailableMessage()
{
    return QStringLiteral("Die Bilder konnten nicht analysiert werden, weil das Hilfsprogramm für Bilder nicht startet.");
}

std::vector<FSNodePtr> SimilarImagesScanner::collectFolderEntries(const QString& folder, const std::stop_token& stop)
{
    // A folder that is gone or cannot be read is a failure, never "no similar pictures".
    const QFileInfo info(folder);
    if (!info.exists() || !info.isDir())
        throw DrovenkelError::pathNotFound(QUrl::fromLocalFile(folder));
    if (!QDir(folder).isReadable())
        throw DrovenkelError::accessDenied(QUrl::fromLocalFile(folder));
    std::vector<FSNodePtr> out;
    const QByteArray root = QFile::encodeName(folder);
    const FSNodePtr rootNode = FSNode::create(QUrl::fromLocalFile(folder), QString(), true, 0, std::nullopt, std::nullopt);
    // Nodes are built below their folder's node, so that their paths keep the file system's
    // bytes; they remember them when the root goes.
    std::unordered_map<QByteArray, FSNode*> folders{{root, rootNode.get()}};
    // The walk ends on the caller's stop or once one picture more than a scan compares was seen.
    std::stop_source walkStop;
    const std::stop_callback forward(stop, [&walkStop] { walkStop.request_stop(); });
    FolderWalker::Options options;
    options.descendIntoPackages = false;
    options.stop = walkStop.get_token();
    qsizetype found = 0;
    FolderWalker::walk(
        root,
        [&](const QByteArray& parentPath, const DirectoryEntry& entry) {
            if (entry.name.empty() || entry.name.front() == '.' || !entry.hasValues || walkStop.stop_requested())
                return false;
            FSNode* parent = folders.at(parentPath);
            const bool isDirectory = entry.type == DirectoryEntry::Type::directory;
            if (isDirectory) {
                FSNodePtr node = FSNode::createChild(parent, entry.name, true, 0, std::nullopt, entry.lastModified);
                parent->addChild(node);
                folders.emplace(FolderWalker::childPath(parentPath, entry.name), node.get());
                return true;
            }
            // Only pictures a scan would compare are kept: a folder of millions of other files
            // costs a walk, not millions of nodes.
            if (entry.fileSize < 1 || !isImageName(entry.name))
                return false;
            FSNodePtr node = FSNode::createChild(parent, entry.name, false, entry.fileSize, std::nullopt, entry.lastModified);
            node->setLastChanged(entry.lastChanged);
            parent->addChild(node);
            out.push_back(std::move(node));
            // The one beyond the cap stays in the list, so the scan can tell that pictures were left out.
            if (++found > kCandidateCap)
                walkStop.request_stop();
            return true;
        },
        options);
    if (stop.stop_requested())
        return {};
    return out;
}

std::vector<FSNodePtr> SimilarImagesScanner::candidates(const std::vector<FSNodePtr>& images, qint64* qualified)
{
    std::vector<FSNodePtr> out;
    std::unordered_set<std::string> seen;
    qint64 count = 0;
    for (const FSNodePtr& node : images) {
        if (!node || node->isDirectory() || node->size() < 1)
            continue;
        const std::optional<QString> ext = node->fileExtension();
        if (!ext || !imageExtensions().contains(ext->toLower()))
            continue;
        // A file named twice is one picture; grouping it with itself would claim space twice.
        if (!seen.insert(node->nativePath().toStdString()).second)
            continue;
        ++count;
        if (static_cast<qsizetype>(out.size()) < kCandidateCap)
            out.push_back(node);
    }
    if (qualified)
        *qualified = count;
    return out;
}

SimilarImagesScanner::Run SimilarImagesScanner::scan(std::vector<FSNodePtr> images, float threshold, QObject* receiver,
                                                     Receiver receive)
{
    Run handle;
    const std::stop_source stop = handle.m_stop;
    // Records travel through the event loop of the main thread and reach the receiver only
    // while it exists; when it goes, the run stops.
    const QPointer<QObject> guard(receiver);
    auto connection = std::make_shared<QMetaObject::Connection>(
        QObject::connect(receiver, &QObject::destroyed, [stop]() mutable { stop.request_stop(); }));
    auto deliver = [guard, receive = std::move(receive)](SimilarImagesScanProgress p) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, receive, p = std::move(p)] {
                if (guard)
                    receive(p);
            },
            Qt::QueuedConnection);
    };

    auto finished = std::make_shared<std::atomic<bool>>(false);
    auto input = std::make_shared<std::vector<FSNodePtr>>(std::move(images));
    const auto body = [this, input, threshold, stop, connection, deliver, finished] {
        run(std::move(*input), threshold, stop.get_token(), deliver);
        QObject::disconnect(*connection);
        *finished = true;
    };
    std::unique_lock lock(m_mutex);
    // Runs that ended are joined here, at once since they are over.
    std::erase_if(m_runs, [](const RunThread& r) { return r.finished->load(); });
    if (auto thread = ThreadStart::tryStart(body)) {
        m_runs.push_back({stop, finished, std::make_unique<std::jthread>(std::move(*thread))});
        return handle;
    }
    lock.unlock();
    // No thread to be had (a limit of processes): the run is made here, and its records still
    // arrive through the event loop.
    body();
    return handle;
}

void SimilarImagesScanner::run(std::vector<FSNodePtr> images, float threshold, std::stop_token stop,
                               std::function<void(SimilarImagesScanProgress)> deliver)
{
    deliver(record(Phase::Kind::collecting, 0, 0, 0));
    qint64 qualified = 0;
    const std::vector<FSNodePtr> nodes = candidates(images, &qualified);
    images.clear();
    const auto n = static_cast<qint64>(nodes.size());
    if (n == 0) {
        deliver(record(Phase::Kind::done, 0, 0, qualified));
        return;
    }
    deliver(record(Phase::Kind::analyzingImages, 0, n, qualified));

    const auto deadline = m_deps.now() + kTimeBudget;
    std::vector<std::optional<ImagePrint>> prints(nodes.size());
    std::mutex mutex;
    size_t next = 0;
    qint64 finished = 0, printed = 0;
    bool expired = false;
    bool systemError = false;

    // The print window: each worker starts the next picture in list order when it is free.
    const auto work = [&] {
        std::unique_ptr<ImagePrinter::Worker> worker;
        for (;;) {
            size_t i;
            {
                std::lock_guard lock(mutex);
                if (stop.stop_requested() || systemError || next >= nodes.size())
                    return;
                if (m_deps.now() > deadline) {
                    expired = true;
                    return;
                }
                i = next++;
            }
            std::optional<ImagePrint> print;
            try {
                if (!worker)
                    worker = m_deps.printer->makeWorker();
                print = printOne(*nodes[i], m_deps.cache, *worker);
            } catch (const ImagePrinter::Unavailable&) {
                std::lock_guard lock(mutex);
                systemError = true;
                return;
            } catch (const std::exception&) {
                // Whatever one picture throws, it only costs that picture its print.
            }
            std::lock_guard lock(mutex);
            ++finished;
            if (print) {
                prints[i] = std::move(print);
                ++printed;
            }
            deliver(record(Phase::Kind::analyzingImages, printed, n, qualified));
        }
    };
    {
        std::vector<std::jthread> workers;
        for (int w = 1; w < std::min<qint64>(kPrintWindow, n); ++w) {
            auto worker = ThreadStart::tryStart(work);
            if (!worker)
                break; // fewer pictures at a time, the same prints
            workers.push_back(std::move(*worker));
        }
        work();
    }

    if (systemError) {
        deliver(record(Phase::failed(printerUnavailableMessage()), 0, 0, qualified));
        return;
    }
    if (stop.stop_requested()) {
        deliver(record(Phase::Kind::cancelled, 0, n, qualified));
        return;
    }
    m_deps.cache.prune();

    // With the budget spent, the record says how many pictures were looked at, not all of them.
    const qint64 examined = expired ? finished : n;
    SimilarImagesScanProgress clustering = record(Phase::Kind::clustering, examined, n, qualified);
    clustering.timeBudgetExpired = expired;
    deliver(clustering);

    const auto sets = SimilarImagesClusterer::cluster(prints, threshold, stop);
    if (!sets) {
        deliver(record(Phase::Kind::cancelled, printed, n, qualified));
        return;
    }
    std::vector<SimilarImageGroup> groups;
    for (const std::vector<size_t>& set : *sets) {
        std::vector<SimilarImageEntry> members;
        for (size_t i : set) {
            const FSNode& node = *nodes[i];
            // The file as the walk saw it, the picture that was compared. The walk's size is
            // the picture's length, not its blocks: the blocks are taken as they are now. The
            // walk's change time tells a picture rewritten since, even with its date put back.
            auto seen = ExpectedFile::capture(node.nativePath());
            if (seen && seen->type == ExpectedFile::Type::file) {
                seen->modified = node.lastModified();
                seen->changed = node.lastChanged();
            }
            members.push_back({newUuid(), node.url(), node.size(), node.lastModified().value_or(kDistantPast),
                               std::nullopt, std::nullopt, std::nullopt, std::move(seen)});
        }
        if (auto group = SimilarImageGroup::make(newUuid(), std::move(members)))
            groups.push_back(std::move(*group));
    }
    std::stable_sort(groups.begin(), groups.end(),
                     [](const SimilarImageGroup& a, const SimilarImageGroup& b) { return a.totalBytes() > b.totalBytes(); });

    SimilarImagesScanProgress done = record(Phase::Kind::done, examined, n, qualified);
    done.timeBudgetExpired = expired;
    done.unreadable = finished - printed;
    done.groups = std::move(groups);
    deliver(std::move(done));
}

} // namespace drovenkel

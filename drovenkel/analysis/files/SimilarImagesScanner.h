#pragma once

#include "analysis/files/FeaturePrintCache.h"
#include "core/FSNode.h"
#include "core/SimilarImagesScanProgress.h"
#include "platform/ImagePrinter.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

namespace drovenkel {

// Finds groups of pictures that look alike among image files handed in: prints every picture
// (reusing prints of unchanged files from the cache), then groups pictures whose prints lie
// closer than a threshold. Each scan is a run of its own that reports its progress as a stream
// of records on the thread of a receiver object and ends with exactly one terminal record.
class SimilarImagesScanner {
public:
    static constexpr float kDefaultThreshold = 0.2f;
    static constexpr qsizetype kCandidateCap = 5000;
    static constexpr std::chrono::seconds kTimeBudget{120};
    static constexpr int kPrintWindow = 4;
    // "jpg", "jpeg", "png", "heic", "heif", "tiff", "tif", "webp", "gif".
    static const QSet<QString>& imageExtensions();

    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    struct Dependencies {
        FeaturePrintCache cache{FeaturePrintCache::defaultDirectory()};
        std::shared_ptr<const ImagePrinter> printer;
        Clock now;
    };

    // Over the given cache folder (the default one when none), printing with the standard printer.
    explicit SimilarImagesScanner(std::optional<QString> cacheDirectory = std::nullopt);
    explicit SimilarImagesScanner(Dependencies dependencies);
    // Stops the runs still going and waits for them.
    ~SimilarImagesScanner();
    SimilarImagesScanner(const SimilarImagesScanner&) = delete;
    SimilarImagesScanner& operator=(const SimilarImagesScanner&) = delete;

    using Receiver = std::function<void(const SimilarImagesScanProgress&)>;

    // One scan's handle: cancels that scan only.
    class Run {
    public:
        void cancel() const;
        bool isCancelled() const;

    private:
        friend class SimilarImagesScanner;
        std::stop_source m_stop;
    };

    // Starts a scan of `images` (any nodes; the images among them are picked) and returns at
    // once. Records reach `receive` in order on `receiver`'s thread; when the receiver goes
    // away, the run stops as if cancelled.
    Run scan(std::vector<FSNodePtr> images, float threshold, QObject* receiver, Receiver receive);
    // Cancels every scan started before this call.
    void cancel();

    // The message of a scan that failed because pictures cannot be printed at all (German;
    // it is also the key of its translations).
    static QString printerUnavailableMessage();

    // The pictures below `folder` a scan would compare: files of at least one byte with an image
    // extension, depth first, hidden entries skipped, packages not entered, links not followed,
    // with their logical size and modification date. Unreadable folders are passed over. The
    // walk ends after `kCandidateCap` + 1 pictures (the last one tells that more were left
    // out). Empty once `stop` is requested.
    static std::vector<FSNodePtr> collectFolderEntries(const QString& folder, const std::stop_token& stop = {});

    // The nodes that take part: files of at least one byte with an image extension, in
    // order, each path once, at most `kCandidateCap`; `qualified` counts all that qualified.
    static std::vector<FSNodePtr> candidates(const std::vector<FSNodePtr>& images, qint64* qualified = nullptr);

private:
    struct State;
    void run(std::vector<FSNodePtr> images, float threshold, std::stop_token stop,
             std::function<void(SimilarImagesScanProgress)> deliver);

    Dependencies m_deps;
    std::mutex m_mutex;
    struct RunThread {
        std::stop_source stop;
        std::shared_ptr<std::atomic<bool>> finished;
        std::unique_ptr<std::jthread> thread;
    };
    std::vector<RunThread> m_runs;
};

} // namespace drovenkel

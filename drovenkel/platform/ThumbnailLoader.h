#pragma once

#include "platform/WorkerPool.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace drovenkel {

// Small pictures of image files for lists and grids. At most four decodes run at once on a
// pool of their own, so scrolling through thousands of rows never floods the machine; a row
// that goes away cancels its request; finished thumbnails are kept in a cache bounded by
// bytes. Decoding goes through ImageDecoding (formats by content, size and allocation
// limits), so a hostile file gives no picture rather than a crash or a huge allocation.
// Used from the thread the loader lives on (the main thread).
class ThumbnailLoader : public QObject {
    Q_OBJECT
public:
    using Ticket = quint64;
    using Decoder = std::function<QImage(const QString& path, QSize size)>;
    static constexpr int kMaxConcurrentDecodes = 4;

    explicit ThumbnailLoader(qint64 cacheBytes = 64 * 1024 * 1024, QObject* parent = nullptr);
    // The loader the screens share, owned by the application object. Main thread.
    static ThumbnailLoader& shared();
    ~ThumbnailLoader() override;

    // Asks for the picture of `path` fitted into `size`. `done` gets it on the loader's thread,
    // always later through the event loop: a null image when the file cannot be decoded. It
    // never runs after cancel(ticket) or once `receiver` is gone.
    Ticket request(const QString& path, QSize size, QObject* receiver, std::function<void(const QImage&)> done);
    void cancel(Ticket ticket);

    // The picture, when it is in the cache.
    std::optional<QImage> cached(const QString& path, QSize size) const;
    int pendingCount() const { return int(m_waiters.size()); }

    // Tests replace the decoding.
    void setDecoder(Decoder decoder) { m_decode = std::move(decoder); }
    static QImage decodeThumbnail(const QString& path, QSize size);

private:
    struct Job {
        std::atomic<bool> cancelled{false};
        std::vector<Ticket> tickets;
    };
    struct Waiter {
        QString key;
        const QObject* owner = nullptr; // the receiver given, if any
        QPointer<QObject> receiver;
        std::function<void(const QImage&)> done;

        bool wanted() const { return (!owner || receiver) && done; }
    };

    static QString keyFor(const QString& path, QSize size);
    void finish(const QString& key, const QImage& image);

    WorkerPool m_pool{kMaxConcurrentDecodes};
    QCache<QString, QImage> m_cache;
    QHash<QString, std::shared_ptr<Job>> m_jobs;
    QHash<Ticket, Waiter> m_waiters;
    QSet<const QObject*> m_watched; // receivers whose end cancels their requests
    Decoder m_decode;
    Ticket m_next = 1;
};

} // namespace drovenkel

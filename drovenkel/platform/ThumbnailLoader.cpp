/*
 * Decodes thumbnails on a thread pool and delivers them through callbacks on the loader's own
 * thread. A request becomes a waiter under its ticket, then is served from the cache, joins a
 * running job for the same key or starts a new one. Pool work only decodes and posts its image
 * back to finish, which fills the cache and calls the waiters. The waiters, jobs and cache are
 * therefore to be used from the loader's thread alone.
 */
#include "platform/ThumbnailLoader.h"

#include "platform/ImageDecoding.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>
#include <algorithm>

namespace drovenkel {

ThumbnailLoader::ThumbnailLoader(qint64 cacheBytes, QObject* parent)
    : QObject(parent), m_decode(&ThumbnailLoader::decodeThumbnail)
{
    m_cache.setMaxCost(std::max<qint64>(cacheBytes / 1024, 1)); // cost in KiB
}

ThumbnailLoader& ThumbnailLoader::shared()
{
    // Becomes null when the application deletes the loader as its child; a later call then makes a
    // new one.
    static QPointer<ThumbnailLoader> loader;
    if (!loader)
        loader = new ThumbnailLoader(64 * 1024 * 1024, QCoreApplication::instance());
    return *loader;
}

ThumbnailLoader::~ThumbnailLoader()
{
    // Marked first, so that jobs already running post nothing; the wait is needed because they use
    // `this`.
    for (const auto& job : m_jobs)
        job->cancelled = true;
    m_pool.clear();
    m_pool.waitForDone();
}

QImage ThumbnailLoader::decodeThumbnail(const QString& path, QSize size)
{
    if (size.isEmpty())
        return {};
    const auto image = ImageDecoding::decodeForPrint(QFile::encodeName(path), std::min(size.width(), size.height()));
    if (!image)
        return {};
    if (image->width() <= size.width() && image->height() <= size.height())
        return *image;
    // Only larger pictures are scaled: 400x200 asked for at 100x100 becomes 100x50.
    return image->scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QString ThumbnailLoader::keyFor(const QString& path, QSize size)
{
    // A changed file is a new picture.
    const QFileInfo info(path);
    // The size asked for is in the key, so each size is decoded and cached on its own.
    return QStringLiteral("%1|%2x%3|%4|%5")
        .arg(path)
        .arg(size.width())
        .arg(size.height())
        .arg(info.lastModified().toMSecsSinceEpoch())
        .arg(info.size());
}

std::optional<QImage> ThumbnailLoader::cached(const QString& path, QSize size) const
{
    if (const QImage* image = m_cache.object(keyFor(path, size)))
        return *image;
    return std::nullopt;
}

ThumbnailLoader::Ticket ThumbnailLoader::request(const QString& path, QSize size, QObject* receiver,
                                                 std::function<void(const QImage&)> done)
{
    const Ticket ticket = m_next++;
    const QString key = keyFor(path, size);
    // Stored before anything else, so that cancel works on each path below. The plain pointer
    // serves for comparison, since a QPointer is already null when `destroyed` is emitted.
    m_waiters.insert(ticket, {key, receiver, QPointer<QObject>(receiver), std::move(done)});
    if (receiver && !m_watched.contains(receiver)) {
        m_watched.insert(receiver);
        connect(receiver, &QObject::destroyed, this, [this, receiver] {
            // A later object at the same address can then be watched anew.
            m_watched.remove(receiver);
            // Collected first, because cancel erases from the map being walked.
            std::vector<Ticket> gone;
            for (auto it = m_waiters.cbegin(); it != m_waiters.cend(); ++it)
                if (it->owner == receiver)
                    gone.push_back(it.key());
            for (Ticket t : gone)
                cancel(t);
        });
    }

    if (const QImage* image = m_cache.object(key)) {
        const QImage copy = *image;
        // Even a cached picture is delivered from the event loop, so the caller has its ticket
        // before `done` runs and can still cancel.
        QTimer::singleShot(0, this, [this, ticket, copy] {
            const auto it = m_waiters.find(ticket);
            if (it == m_waiters.end())
                return;
            const Waiter w = it.value();
            m_waiters.erase(it);
            if (w.wanted())
                w.done(copy);
        });
        return ticket;
    }
    // The same picture asked for twice is decoded once.
    if (auto it = m_jobs.find(key); it != m_jobs.end()) {
        (*it)->tickets.push_back(ticket);
        return ticket;
    }
    auto job = std::make_shared<Job>();
    job->tickets.push_back(ticket);
    m_jobs.insert(key, job);
    const Decoder decode = m_decode;
    QThread* const home = thread();
    m_pool.start([this, job, decode, path, size, key, home] {
        if (job->cancelled)
            return;
        // Run here, where no thread can be had (a limit of processes), it decodes nothing: Qt's
        // own scaling of large pictures waits for threads as well, and the window would hang.
        const QImage image = QThread::currentThread() == home ? QImage() : decode(path, size);
        if (job->cancelled)
            return;
        // Queued to the loader's thread, because finish touches the cache and the maps.
        QMetaObject::invokeMethod(this, [this, key, image] { finish(key, image); }, Qt::QueuedConnection);
    });
    return ticket;
}

void ThumbnailLoader::cancel(Ticket ticket)
{
    const auto it = m_waiters.find(ticket);
    if (it == m_waiters.end())
        return;
    const QString key = it->key;
    m_waiters.erase(it);
    const auto jobIt = m_jobs.find(key);
    // No job is left to trim when the picture came from the cache or finish has already taken the
    // job.
    if (jobIt == m_jobs.end())
        return;
    auto& tickets = (*jobIt)->tickets;
    tickets.erase(std::remove(tickets.begin(), tickets.end(), ticket), tickets.end());
    if (tickets.empty()) {
        // Nobody waits for it any more: a decode not begun never begins.
        (*jobIt)->cancelled = true;
        m_jobs.erase(jobIt);
    }
}

void ThumbnailLoader::finish(const QString& key, const QImage& image)
{
    const auto jobIt = m_jobs.find(key);
    // The last waiter left while the result was queued. If the key was requested again meanwhile,
    // this result serves the new job, and that job's own result ends here.
    if (jobIt == m_jobs.end())
        return;
    const std::vector<Ticket> tickets = (*jobIt)->tickets;
    m_jobs.erase(jobIt);
    // A failed decode is not cached, so the next request tries again. Waiters still get the null
    // image.
    if (!image.isNull())
        m_cache.insert(key, new QImage(image), std::max<qsizetype>(image.sizeInBytes() / 1024, 1));
    for (Ticket t : tickets) {
        const auto it = m_waiters.find(t);
        // A callback earlier in this loop may have cancelled this ticket.
        if (it == m_waiters.end())
            continue;
        // Copied and erased before the call, because the callback may request or cancel and so
        // change the map.
        const Waiter w = it.value();
        m_waiters.erase(it);
        if (w.wanted())
            w.done(image);
    }
}

} // namespace drovenkel

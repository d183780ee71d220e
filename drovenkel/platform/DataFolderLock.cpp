#include "platform/DataFolderLock.h"

#include "platform/StorageNotices.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace drovenkel {

namespace {

// The locks each thread holds, one descriptor per folder and thread. flock() locks belong to an
// open file description, so a second descriptor of the same thread would wait for the first.
// One list for the process, never destroyed: stores and the log still take locks while the
// program's static objects are destroyed, after the threads' own storage is gone.
struct HeldLock {
    std::thread::id thread;
    QString folder;
    int fd = -1;
    int depth = 0;
};

struct HeldLocks {
    std::mutex mutex;
    std::vector<HeldLock> held;
};

HeldLocks& heldLocks()
{
    static auto* locks = new HeldLocks;
    return *locks;
}

// Caller holds the list's mutex.
HeldLock* findHeld(HeldLocks& locks, const QString& folder)
{
    const auto self = std::this_thread::get_id();
    for (auto& h : locks.held)
        if (h.thread == self && h.folder == folder)
            return &h;
    return nullptr;
}

} // namespace

DataFolderLock::DataFolderLock(const QString& folder) : m_folder(QDir::cleanPath(folder))
{
    HeldLocks& locks = heldLocks();
    {
        std::lock_guard guard(locks.mutex);
        if (HeldLock* held = findHeld(locks, m_folder)) {
            ++held->depth;
            m_held = true;
            return;
        }
    }
    const QByteArray path = QFile::encodeName(m_folder + QLatin1Char('/') + QLatin1String(fileName));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        // A folder that does not exist is not ours to report; anything else keeps two runs from
        // being kept apart.
        if (errno != ENOENT)
            StorageNotices::post({StorageNotice::Kind::notWritable, QFile::decodeName(path),
                                  QString::fromLocal8Bit(std::strerror(errno))});
        return;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        return;
    }
    {
        std::lock_guard guard(locks.mutex);
        locks.held.push_back({std::this_thread::get_id(), m_folder, fd, 1});
    }
    m_held = true;
}

DataFolderLock::~DataFolderLock()
{
    if (!m_held)
        return;
    HeldLocks& locks = heldLocks();
    std::lock_guard guard(locks.mutex);
    HeldLock* held = findHeld(locks, m_folder);
    if (!held || --held->depth > 0)
        return;
    ::close(held->fd); // releases the lock
    locks.held.erase(locks.held.begin() + (held - locks.held.data()));
}

} // namespace drovenkel

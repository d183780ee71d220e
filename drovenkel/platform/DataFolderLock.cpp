#include "platform/DataFolderLock.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace drovenkel {

namespace {

// The locks this thread holds, one descriptor per folder. flock() locks belong to an open file
// description, so a second descriptor of the same thread would wait for the first.
struct HeldLock {
    QString folder;
    int fd = -1;
    int depth = 0;
};

std::vector<HeldLock>& heldByThisThread()
{
    thread_local std::vector<HeldLock> held;
    return held;
}

HeldLock* find(const QString& folder)
{
    for (auto& h : heldByThisThread())
        if (h.folder == folder)
            return &h;
    return nullptr;
}

} // namespace

DataFolderLock::DataFolderLock(const QString& folder) : m_folder(QDir::cleanPath(folder))
{
    if (HeldLock* held = find(m_folder)) {
        ++held->depth;
        m_held = true;
        return;
    }
    const QByteArray path = QFile::encodeName(m_folder + QLatin1Char('/') + QLatin1String(fileName));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        return;
    }
    heldByThisThread().push_back({m_folder, fd, 1});
    m_held = true;
}

DataFolderLock::~DataFolderLock()
{
    if (!m_held)
        return;
    auto& held = heldByThisThread();
    for (auto it = held.begin(); it != held.end(); ++it) {
        if (it->folder != m_folder)
            continue;
        if (--it->depth == 0) {
            ::close(it->fd); // releases the lock
            held.erase(it);
        }
        return;
    }
}

} // namespace drovenkel

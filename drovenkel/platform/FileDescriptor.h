#pragma once

#include <QByteArray>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <unistd.h>
#include <utility>

namespace drovenkel {

// An open file descriptor, closed when it goes.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { reset(); }

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release() { return std::exchange(m_fd, -1); }
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

// Writes all of `data` to `fd`, going on after an interrupted or short write; false on an error.
inline bool writeAll(int fd, const QByteArray& data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, static_cast<size_t>(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Up to `size` bytes of `fd` from its start (fewer where it ends before), going on after an
// interrupted or short read; none on an error.
inline std::optional<QByteArray> readFrom(int fd, qint64 size)
{
    QByteArray data(static_cast<qsizetype>(size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::pread(fd, data.data() + done, static_cast<size_t>(data.size() - done), done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        done += n;
    }
    data.truncate(done);
    return data;
}

// `data`, read from the start of `fd`, with the rest of the file read on to its end: none on an
// error or once it would hold more than `cap` bytes.
inline std::optional<QByteArray> readOnToEnd(int fd, QByteArray data, qint64 cap)
{
    char buffer[65536];
    while (data.size() <= cap) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, data.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return data;
        data.append(buffer, n);
    }
    return std::nullopt;
}

// Links the unnamed file `fd` (made with O_TMPFILE) as `name` in `dirFd`, never replacing an
// entry (EEXIST then). Newer kernels let the file's own maker do that through the descriptor
// itself, which spares a walk through /proc; older ones ask for a privilege, and the link goes
// through /proc from then on. False with errno set.
inline bool linkUnnamed(int fd, int dirFd, const char* name)
{
    static std::atomic<bool> throughDescriptor{true};
    if (throughDescriptor.load(std::memory_order_relaxed)) {
        if (::linkat(fd, "", dirFd, name, AT_EMPTY_PATH) == 0)
            return true;
        if (errno != ENOENT && errno != EPERM && errno != EINVAL)
            return false;
        throughDescriptor.store(false, std::memory_order_relaxed);
    }
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    return ::linkat(AT_FDCWD, self.constData(), dirFd, name, AT_SYMLINK_FOLLOW) == 0;
}

} // namespace drovenkel

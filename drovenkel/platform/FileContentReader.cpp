#include "platform/FileContentReader.h"

#include "platform/UserFileOpen.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace drovenkel {

namespace {

class PosixHandle final : public FileContentReader::Handle {
public:
    PosixHandle(int fd, qint64 length) : m_fd(fd), m_length(length) {}
    ~PosixHandle() override { ::close(m_fd); }
    PosixHandle(const PosixHandle&) = delete;
    PosixHandle& operator=(const PosixHandle&) = delete;

    std::optional<qint64> length() override { return m_length; }

    qint64 readAt(char* buffer, qint64 size, qint64 offset) override
    {
        for (;;) {
            const ssize_t n = ::pread(m_fd, buffer, static_cast<size_t>(size), static_cast<off_t>(offset));
            if (n >= 0)
                return static_cast<qint64>(n);
            if (errno != EINTR)
                return -1;
        }
    }

private:
    int m_fd;
    qint64 m_length;
};

class PosixReader final : public FileContentReader {
public:
    std::unique_ptr<Handle> open(const QByteArray& path, Access access) const override
    {
        // O_NONBLOCK: a path that became a FIFO or device since the scan must not hang
        // the search; it is refused below as not being a regular file.
        const int fd = UserFileOpen::open(path.constData(), O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            return nullptr;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return nullptr;
        }
        if (access == Access::sequential)
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        return std::make_unique<PosixHandle>(fd, static_cast<qint64>(st.st_size));
    }
};

} // namespace

qint64 FileContentReader::readFully(Handle& handle, char* buffer, qint64 size, qint64 offset)
{
    qint64 done = 0;
    while (done < size) {
        const qint64 n = handle.readAt(buffer + done, size - done, offset + done);
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

std::shared_ptr<const FileContentReader> FileContentReader::system()
{
    static const auto reader = std::make_shared<const PosixReader>();
    return reader;
}

} // namespace drovenkel

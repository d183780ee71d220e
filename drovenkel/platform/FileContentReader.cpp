#include "platform/FileContentReader.h"

#include "platform/UserFileOpen.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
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

    FileContentReader::DataRun dataAt(qint64 offset) override
    {
        if (offset >= m_run.asked && offset < m_run.end)
            return {std::max(offset, m_run.begin), m_run.end};
        FileContentReader::DataRun run{offset, FileContentReader::kToTheEnd};
        const off_t data = ::lseek(m_fd, static_cast<off_t>(offset), SEEK_DATA);
        if (data < 0) {
            // ENXIO: nothing but a hole up to the end. Any other error (a file system that
            // cannot tell) leaves everything data, to be read as before.
            if (errno == ENXIO)
                run.begin = FileContentReader::kToTheEnd;
        } else if (static_cast<qint64>(data) >= offset) {
            run.begin = static_cast<qint64>(data);
            const off_t hole = ::lseek(m_fd, data, SEEK_HOLE);
            // A hole that does not lie past the data is not believed: the rest is read.
            if (hole > data && static_cast<qint64>(hole) < m_length)
                run.end = static_cast<qint64>(hole);
        }
        m_run = {offset, run.begin, run.end};
        return run;
    }

private:
    int m_fd;
    qint64 m_length;
    // The last answer of dataAt, good for offsets from `asked` up to `end`.
    struct {
        qint64 asked = 0;
        qint64 begin = 0;
        qint64 end = 0;
    } m_run;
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
    const qint64 length = handle.length().value_or(kToTheEnd);
    qint64 done = 0;
    while (done < size) {
        const qint64 at = offset + done;
        const DataRun run = handle.dataAt(at);
        if (run.begin > at) {
            const qint64 holeEnd = std::min(run.begin, length);
            if (holeEnd <= at || holeEnd == kToTheEnd)
                break;
            const qint64 zeros = std::min(size - done, holeEnd - at);
            std::memset(buffer + done, 0, static_cast<size_t>(zeros));
            done += zeros;
            continue;
        }
        const qint64 want = run.end > at ? std::min(size - done, run.end - at) : size - done;
        const qint64 n = handle.readAt(buffer + done, want, at);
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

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

using HoleLookup = FileContentReader::HoleLookup;

// A region is taken as a hole only where the file has fewer allocated blocks than its length:
// a file system that answers wrongly about holes (or a file written meanwhile) must not turn a
// dense file's data into zeros. st_blocks counts units of 512 bytes.
bool mayHaveHoles(const struct stat& st)
{
    const auto lengthInUnits = st.st_size / 512 + (st.st_size % 512 != 0 ? 1 : 0);
    return st.st_blocks < lengthInUnits;
}

class PosixHandle final : public FileContentReader::Handle {
public:
    // `sparse`: whether holes are asked for at all; else everything is data.
    PosixHandle(int fd, qint64 length, bool sparse, std::shared_ptr<const HoleLookup> lookup)
        : m_fd(fd), m_length(length), m_sparse(sparse), m_lookup(std::move(lookup))
    {
    }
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
        if (!m_sparse)
            return Handle::dataAt(offset);
        if (offset >= m_run.asked && offset < m_run.end)
            return {std::max(offset, m_run.begin), m_run.end};
        FileContentReader::DataRun run{offset, FileContentReader::kToTheEnd};
        const qint64 data = seek(offset, SEEK_DATA);
        if (data < 0) {
            // ENXIO: nothing but a hole up to the end. Any other error (a file system that
            // cannot tell) leaves everything data, to be read as before.
            if (errno == ENXIO)
                run.begin = FileContentReader::kToTheEnd;
        } else if (data >= offset) {
            run.begin = data;
            const qint64 hole = seek(data, SEEK_HOLE);
            // A hole that does not lie past the data is not believed: the rest is read.
            if (hole > data && hole < m_length)
                run.end = hole;
        }
        m_run = {offset, run.begin, run.end};
        return run;
    }

private:
    qint64 seek(qint64 offset, int whence) const
    {
        return m_lookup ? (*m_lookup)(m_fd, offset, whence)
                        : static_cast<qint64>(::lseek(m_fd, static_cast<off_t>(offset), whence));
    }

    int m_fd;
    qint64 m_length;
    bool m_sparse;
    std::shared_ptr<const HoleLookup> m_lookup;
    // The last answer of dataAt, good for offsets from `asked` up to `end`.
    struct {
        qint64 asked = 0;
        qint64 begin = 0;
        qint64 end = 0;
    } m_run;
};

class PosixReader final : public FileContentReader {
public:
    explicit PosixReader(std::shared_ptr<const HoleLookup> lookup = {}) : m_lookup(std::move(lookup)) {}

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
        return std::make_unique<PosixHandle>(fd, static_cast<qint64>(st.st_size), mayHaveHoles(st), m_lookup);
    }

private:
    std::shared_ptr<const HoleLookup> m_lookup;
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

std::shared_ptr<const FileContentReader> FileContentReader::system(HoleLookup lookup)
{
    return std::make_shared<const PosixReader>(lookup ? std::make_shared<const HoleLookup>(std::move(lookup)) : nullptr);
}

} // namespace drovenkel

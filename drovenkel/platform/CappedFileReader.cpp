/*
 * Opens a file, checks on the descriptor that it is a regular file within the cap, then reads to
 * the end into a growing buffer. The cap is held against both the size fstat reports and the bytes
 * really read, since the two may differ. Failures come back as a result with empty data and, where
 * a system call failed, its errno.
 */
#include "platform/CappedFileReader.h"

#include "platform/UserFileOpen.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace drovenkel {

namespace {

FileReadResult readFailure(FileReadError error, int errorNumber = 0)
{
    FileReadResult r;
    r.error = error;
    r.errorNumber = errorNumber;
    return r;
}

} // namespace

FileReadError CappedFileReader::errorForErrno(int errorNumber)
{
    switch (errorNumber) {
    case ENOENT:
    case ENOTDIR:
        return FileReadError::notFound;
    case EACCES:
    case EPERM:
        return FileReadError::accessDenied;
    case ELOOP:  // O_NOFOLLOW on a link
    case EISDIR:
    case ENXIO:  // a FIFO without writer opened for writing, or a socket
    case ENODEV:
        return FileReadError::notRegularFile;
    case EFBIG:
    case EOVERFLOW:
        return FileReadError::tooLarge;
    default:
        return FileReadError::readFailed;
    }
}

FileReadResult CappedFileReader::read(const QString& path, qint64 maxBytes, Links links)
{
    return read(QFile::encodeName(path), maxBytes, links);
}

FileReadResult CappedFileReader::read(const QByteArray& path, qint64 maxBytes, Links links)
{
    if (path.isEmpty())
        return readFailure(FileReadError::notFound, ENOENT);
    // Without O_NONBLOCK the open of a FIFO would wait for a writer; O_NOCTTY keeps a terminal
    // from becoming the controlling one.
    int flags = O_NONBLOCK | O_NOCTTY;
    if (links == Links::refuse)
        flags |= O_NOFOLLOW;
    const int fd = UserFileOpen::open(path.constData(), flags);
    if (fd < 0) {
        // Copied at once, before a later call can change errno.
        const int e = errno;
        return readFailure(errorForErrno(e), e);
    }
    // Closes the descriptor on every return below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        return readFailure(FileReadError::readFailed, e);
    }
    if (!S_ISREG(st.st_mode))
        return readFailure(FileReadError::notRegularFile);
    // A negative cap refuses even an empty file.
    if (maxBytes < 0 || st.st_size > maxBytes)
        return readFailure(FileReadError::tooLarge);
    // Non-blocking was only for the open; some network file systems honour it on reads.
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl >= 0)
        ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);

    // The size is only a hint (files under /proc report 0, others grow): read to the end,
    // one byte past the cap at most.
    QByteArray data;
    const qint64 limit = maxBytes + 1;
    // The extra byte lets the read that finds the end fit without growing the buffer: size 100
    // under a cap of 1000 starts with 101 bytes. A file reporting 0 starts with 1 byte and grows
    // to 4096, or to the limit if that is smaller.
    data.resize(static_cast<qsizetype>(std::min<qint64>(std::max<qint64>(st.st_size, 0) + 1, limit)));
    qint64 filled = 0;
    for (;;) {
        if (filled == data.size()) {
            // A full buffer of this length holds maxBytes + 1 bytes, which proves the file too
            // long.
            if (filled >= limit)
                return readFailure(FileReadError::tooLarge);
            data.resize(static_cast<qsizetype>(std::min<qint64>(std::max<qint64>(filled * 2, 4096), limit)));
        }
        const ssize_t n = ::read(fd, data.data() + filled, static_cast<size_t>(data.size() - filled));
        if (n < 0) {
            // Interrupted by a signal before any byte arrived, so the same read is simply
            // repeated.
            if (errno == EINTR)
                continue;
            const int e = errno;
            return readFailure(FileReadError::readFailed, e);
        }
        if (n == 0)
            break;
        filled += n;
    }
    if (filled > maxBytes)
        return readFailure(FileReadError::tooLarge);
    data.resize(static_cast<qsizetype>(filled));
    FileReadResult r;
    r.data = std::move(data);
    return r;
}

} // namespace drovenkel

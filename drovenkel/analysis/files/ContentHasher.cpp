#include "analysis/files/ContentHasher.h"

#include "platform/Sha256.h"

#include <vector>

namespace drovenkel {

namespace {

// One read buffer per thread, reused from file to file so that memory stays flat.
char* threadBuffer(qint64 size)
{
    thread_local std::vector<char> buffer;
    if (buffer.size() < static_cast<size_t>(size))
        buffer.resize(static_cast<size_t>(size));
    return buffer.data();
}

QString hexText(Sha256& hasher)
{
    return QString::fromLatin1(hasher.finish().toHex());
}

} // namespace

ContentHasher::ContentHasher(std::shared_ptr<const FileContentReader> reader) : m_reader(std::move(reader)) {}

std::optional<QString> ContentHasher::partialDigest(const QByteArray& path, qint64 chunkSize) const
{
    if (chunkSize <= 0)
        return std::nullopt;
    const auto file = m_reader->open(path, FileContentReader::Access::headAndTail);
    if (!file)
        return std::nullopt;
    const auto length = file->length();
    if (!length || *length < 0)
        return std::nullopt;
    char* buffer = threadBuffer(chunkSize);
    Sha256 hasher;
    const qint64 head = FileContentReader::readFully(*file, buffer, chunkSize, 0);
    if (head < 0)
        return std::nullopt;
    hasher.update(buffer, static_cast<size_t>(head));
    if (chunkSize < *length) {
        const qint64 tail = FileContentReader::readFully(*file, buffer, chunkSize, *length - chunkSize);
        if (tail < 0)
            return std::nullopt;
        hasher.update(buffer, static_cast<size_t>(tail));
    }
    return hexText(hasher);
}

std::optional<QString> ContentHasher::fullDigest(const QByteArray& path, qint64 chunkSize, std::stop_token stop) const
{
    if (chunkSize <= 0)
        return std::nullopt;
    const auto file = m_reader->open(path, FileContentReader::Access::sequential);
    if (!file)
        return std::nullopt;
    char* buffer = threadBuffer(chunkSize);
    Sha256 hasher;
    qint64 offset = 0;
    for (;;) {
        // A cancelled search discards every digest, so a long file need not be finished.
        if (stop.stop_requested())
            return std::nullopt;
        const qint64 n = file->readAt(buffer, chunkSize, offset);
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        hasher.update(buffer, static_cast<size_t>(n));
        offset += n;
    }
    return hexText(hasher);
}

} // namespace drovenkel

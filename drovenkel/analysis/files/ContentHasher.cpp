#include "analysis/files/ContentHasher.h"

#include "platform/Sha256.h"

#include <algorithm>
#include <vector>

namespace drovenkel {

namespace {

// Read buffers per thread, reused from file to file so that memory stays flat.
char* threadBuffer(qint64 size, size_t index = 0)
{
    thread_local std::vector<std::vector<char>> buffers;
    if (buffers.size() <= index)
        buffers.resize(index + 1);
    auto& buffer = buffers[index];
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

std::vector<std::optional<QString>> ContentHasher::fullDigests(const std::vector<QByteArray>& paths, qint64 chunkSize,
                                                               std::stop_token stop) const
{
    const size_t count = paths.size();
    std::vector<std::optional<QString>> digests(count);
    if (count == 1)
        digests[0] = fullDigest(paths[0], chunkSize, stop);
    if (count <= 1 || chunkSize <= 0)
        return digests;

    std::vector<std::unique_ptr<FileContentReader::Handle>> files(count);
    std::vector<char*> buffers(count);
    std::vector<qint64> lengths(count, 0);
    // Files whose content so far is identical form one class with one running hasher.
    struct Class {
        std::vector<size_t> members;
        Sha256 hasher;
    };
    std::vector<Class> classes;
    classes.push_back({{}, Sha256()});
    for (size_t i = 0; i < count; ++i) {
        files[i] = m_reader->open(paths[i], FileContentReader::Access::sequential);
        if (!files[i])
            continue;
        buffers[i] = threadBuffer(chunkSize, i);
        classes.front().members.push_back(i);
    }

    qint64 offset = 0;
    while (!classes.empty()) {
        if (stop.stop_requested())
            return std::vector<std::optional<QString>>(count);
        std::vector<Class> next;
        for (Class& c : classes) {
            // Read this step of every member; a failed read drops only that file.
            std::vector<size_t> readable;
            for (const size_t i : c.members) {
                lengths[i] = FileContentReader::readFully(*files[i], buffers[i], chunkSize, offset);
                if (lengths[i] >= 0)
                    readable.push_back(i);
            }
            // Split by the bytes of this step; each part goes on from a copy of the hasher.
            std::vector<std::vector<size_t>> parts;
            for (const size_t i : readable) {
                auto same = std::find_if(parts.begin(), parts.end(), [&](const std::vector<size_t>& p) {
                    const size_t r = p.front();
                    return lengths[r] == lengths[i]
                        && std::equal(buffers[r], buffers[r] + lengths[r], buffers[i]);
                });
                if (same == parts.end())
                    parts.push_back({i});
                else
                    same->push_back(i);
            }
            for (size_t p = 0; p < parts.size(); ++p) {
                Class part{std::move(parts[p]), p + 1 == parts.size() ? std::move(c.hasher) : Sha256(c.hasher)};
                const size_t r = part.members.front();
                if (lengths[r] == 0) {
                    const QString digest = hexText(part.hasher);
                    for (const size_t i : part.members)
                        digests[i] = digest;
                    continue;
                }
                part.hasher.update(buffers[r], static_cast<size_t>(lengths[r]));
                next.push_back(std::move(part));
            }
        }
        classes = std::move(next);
        offset += chunkSize;
    }
    return digests;
}

} // namespace drovenkel

#include "analysis/files/ContentHasher.h"

#include "platform/Sha256.h"

#include <algorithm>
#include <cstring>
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

constexpr qint64 kBlock = ContentHasher::kDigestBlockSize;

// The zeros that holes are hashed from.
const char* zeroBlockBytes()
{
    static const std::vector<char> zeros(static_cast<size_t>(kBlock), 0);
    return zeros.data();
}

// The digests of many whole blocks of zeros one after the other, to feed long holes in
// few updates.
const QByteArray& zeroBlockDigests()
{
    static const QByteArray digests = [] {
        Sha256 block;
        block.update(zeroBlockBytes(), static_cast<size_t>(kBlock));
        return block.finish().repeated(256);
    }();
    return digests;
}

// SHA-256 over the SHA-256 digests of the content's blocks. Copies go on from the same state.
class BlockwiseContentDigest {
public:
    void add(const char* data, qint64 size)
    {
        while (size > 0) {
            const qint64 n = std::min(size, kBlock - m_inBlock);
            m_block.update(data, static_cast<size_t>(n));
            m_inBlock += n;
            data += n;
            size -= n;
            if (m_inBlock == kBlock)
                closeBlock();
        }
    }

    void addZeros(qint64 size)
    {
        if (m_inBlock > 0) {
            const qint64 n = std::min(size, kBlock - m_inBlock);
            add(zeroBlockBytes(), n);
            size -= n;
        }
        const QByteArray& digests = zeroBlockDigests();
        const qint64 perUpdate = digests.size() / 32;
        for (qint64 blocks = size / kBlock; blocks > 0;) {
            const qint64 n = std::min(blocks, perUpdate);
            m_outer.update(digests.constData(), static_cast<size_t>(n * 32));
            blocks -= n;
        }
        size %= kBlock;
        add(zeroBlockBytes(), size);
    }

    QString finish()
    {
        if (m_inBlock > 0)
            closeBlock();
        return hexText(m_outer);
    }

private:
    void closeBlock()
    {
        m_outer.update(m_block.finish());
        m_block.reset();
        m_inBlock = 0;
    }

    Sha256 m_outer;
    Sha256 m_block;
    qint64 m_inBlock = 0;
};

bool allZero(const char* data, qint64 size)
{
    return size == 0 || (data[0] == 0 && std::memcmp(data, data + 1, static_cast<size_t>(size - 1)) == 0);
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

std::optional<QString> ContentHasher::fullDigest(const QByteArray& path, qint64 chunkSize, std::stop_token stop,
                                                 QByteArray* head) const
{
    if (chunkSize <= 0)
        return std::nullopt;
    const qint64 headSize = head ? head->size() : 0;
    if (head)
        head->clear();
    // The head's part of what was read at `from`.
    const auto keepHead = [&](qint64 from, const char* data, qint64 n) {
        if (!head || from >= headSize)
            return;
        const qint64 part = std::min(n, headSize - from);
        if (data)
            head->append(data, part);
        else
            head->append(part, '\0');
    };
    const auto file = m_reader->open(path, FileContentReader::Access::sequential);
    if (!file)
        return std::nullopt;
    // Without a known length the file is read to its end, holes and all.
    const qint64 length = file->length().value_or(FileContentReader::kToTheEnd);
    char* buffer = threadBuffer(chunkSize);
    BlockwiseContentDigest digest;
    qint64 offset = 0;
    for (;;) {
        // A cancelled search discards every digest, so a long file need not be finished.
        if (stop.stop_requested())
            return std::nullopt;
        const FileContentReader::DataRun run = file->dataAt(offset);
        if (run.begin > offset) {
            // A hole, up to the next data or the file's end.
            const qint64 holeEnd = std::min(run.begin, length);
            if (holeEnd <= offset || holeEnd == FileContentReader::kToTheEnd)
                break;
            digest.addZeros(holeEnd - offset);
            keepHead(offset, nullptr, holeEnd - offset);
            offset = holeEnd;
            continue;
        }
        // Data is read until the read says the file ends, as a file without holes always is.
        const qint64 n = file->readAt(buffer, run.end > offset ? std::min(chunkSize, run.end - offset) : chunkSize, offset);
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        digest.add(buffer, n);
        keepHead(offset, buffer, n);
        offset += n;
    }
    return digest.finish();
}

QString ContentHasher::digestOf(const QByteArray& content)
{
    BlockwiseContentDigest digest;
    digest.add(content.constData(), content.size());
    return digest.finish();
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
    std::vector<qint64> ends(count, 0);
    std::vector<qint64> lengths(count, 0);
    // A step that lies wholly in a hole is not filled in: it counts as zeros.
    std::vector<char> inHole(count, 0);
    // Files whose content so far is identical form one class with one running digest.
    struct Class {
        std::vector<size_t> members;
        BlockwiseContentDigest digest;
    };
    std::vector<Class> classes;
    classes.push_back({{}, BlockwiseContentDigest()});
    for (size_t i = 0; i < count; ++i) {
        files[i] = m_reader->open(paths[i], FileContentReader::Access::sequential);
        if (!files[i])
            continue;
        ends[i] = files[i]->length().value_or(FileContentReader::kToTheEnd);
        buffers[i] = threadBuffer(chunkSize, i);
        classes.front().members.push_back(i);
    }
    const auto readStep = [&](size_t i, qint64 offset) {
        const qint64 step = std::min(chunkSize, ends[i] - offset);
        inHole[i] = step > 0 && files[i]->dataAt(offset).begin >= offset + step;
        return inHole[i] ? step : FileContentReader::readFully(*files[i], buffers[i], chunkSize, offset);
    };
    const auto sameStep = [&](size_t a, size_t b) {
        if (lengths[a] != lengths[b])
            return false;
        if (inHole[a] || inHole[b])
            return (inHole[a] || allZero(buffers[a], lengths[a])) && (inHole[b] || allZero(buffers[b], lengths[b]));
        return std::equal(buffers[a], buffers[a] + lengths[a], buffers[b]);
    };

    qint64 offset = 0;
    while (!classes.empty()) {
        if (stop.stop_requested())
            return std::vector<std::optional<QString>>(count);
        std::vector<Class> next;
        for (Class& c : classes) {
            // Read this step of every member; a failed read drops only that file.
            std::vector<size_t> readable;
            for (const size_t i : c.members) {
                lengths[i] = readStep(i, offset);
                if (lengths[i] >= 0)
                    readable.push_back(i);
            }
            // Split by the content of this step; each part goes on from a copy of the digest.
            std::vector<std::vector<size_t>> parts;
            for (const size_t i : readable) {
                auto same = std::find_if(parts.begin(), parts.end(),
                                         [&](const std::vector<size_t>& p) { return sameStep(p.front(), i); });
                if (same == parts.end())
                    parts.push_back({i});
                else
                    same->push_back(i);
            }
            for (size_t p = 0; p < parts.size(); ++p) {
                Class part{std::move(parts[p]),
                           p + 1 == parts.size() ? std::move(c.digest) : BlockwiseContentDigest(c.digest)};
                const size_t r = part.members.front();
                if (lengths[r] == 0) {
                    const QString digest = part.digest.finish();
                    for (const size_t i : part.members)
                        digests[i] = digest;
                    continue;
                }
                if (inHole[r])
                    part.digest.addZeros(lengths[r]);
                else
                    part.digest.add(buffers[r], lengths[r]);
                next.push_back(std::move(part));
            }
        }
        classes = std::move(next);
        offset += chunkSize;
    }
    return digests;
}

} // namespace drovenkel

#pragma once

#include "platform/FileContentReader.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace drovenkel {

// SHA-256 digests of file content for the duplicate search, as 64 lower-case hexadecimal
// digits. Any failure to open, size or read a file gives no digest: a digest always
// describes content that was read completely. Holes of sparse files count as the zeros they
// read as, without being read.
class ContentHasher {
public:
    // The whole-content digest is the SHA-256 of the SHA-256 digests of the content's blocks
    // of this many bytes (the last one may be shorter), one after the other. A block of
    // zeros then costs one constant digest, so a hole of any size is hashed without reading
    // it, and equals a block of zeros that was written out.
    static constexpr qint64 kDigestBlockSize = 1048576;

    explicit ContentHasher(std::shared_ptr<const FileContentReader> reader = FileContentReader::system());

    // Digest of the first `chunkSize` bytes followed by the last `chunkSize` bytes. A file
    // of at most `chunkSize` bytes contributes its content once; between one and two
    // chunks, head and tail overlap and the overlap is hashed twice.
    std::optional<QString> partialDigest(const QByteArray& path, qint64 chunkSize) const;

    // Digest of the whole content (block-wise, above), read in steps of at most `chunkSize`
    // bytes; the step does not change the digest. Gives nothing when `stop` is requested
    // before the end. `head`, where given, gets the content's first bytes as read, up to the
    // size it has when given (holes as zeros): what a later small read of the file should find.
    std::optional<QString> fullDigest(const QByteArray& path, qint64 chunkSize, std::stop_token stop = {},
                                      QByteArray* head = nullptr) const;

    // The whole-content digest of bytes held in memory: what fullDigest gives for a file
    // holding them.
    static QString digestOf(const QByteArray& content);

    // The whole-content digests of several files at once, equal to calling fullDigest for
    // each: the files are read side by side and content they share is hashed only once.
    // Meant for files that are likely equal (same size, same head and tail).
    std::vector<std::optional<QString>> fullDigests(const std::vector<QByteArray>& paths, qint64 chunkSize,
                                                    std::stop_token stop = {}) const;

private:
    std::shared_ptr<const FileContentReader> m_reader;
};

} // namespace drovenkel

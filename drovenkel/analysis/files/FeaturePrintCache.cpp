/*
 * Stores image prints on disk, one checksummed file per key, and reads them back only while the
 * source picture still has the same stamp. A caller takes the stamp and the key, tries a load, and
 * on a miss makes the print and stores it under that key. Encoding and decoding are pure functions
 * over bytes, so load and store add only the file access. Pruning works on the folder alone: it
 * recognises print files by name and never opens them.
 */
#include "analysis/files/FeaturePrintCache.h"

#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "platform/Sha256.h"
#include "core/JsonCoding.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace drovenkel {

namespace {

// File form, little-endian: magic, format version, print version, source size, source
// modification time in ns, payload length, payload, first 8 bytes of the SHA-256 of all before.
constexpr char kMagic[4] = {'D', 'K', 'F', 'P'};
constexpr quint16 kFormatVersion = 1;
// 26 bytes. The fields start at 0, 4, 6, 8, 16 and 24, and decode reads them at these literal
// offsets, so a change of layout must touch encode, decode and this sum together.
constexpr qsizetype kHeaderBytes = 4 + 2 + 2 + 8 + 8 + 2;
constexpr qsizetype kChecksumBytes = 8;
// Far above any print; a larger file is not ours.
constexpr qint64 kMaxFileBytes = 64 * 1024;

template <typename T> void put(QByteArray& out, T value)
{
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof(T));
}

// Copes with an unaligned `p`; the caller must have checked that sizeof(T) bytes are there.
template <typename T> T get(const char* p) { return qFromLittleEndian<T>(p); }

bool isOwnFileName(std::string_view name)
{
    constexpr std::string_view suffix = ".featureprint";
    // 64 digits and 13 characters of suffix make 77. The length is compared first, since
    // substr(64) throws on a name shorter than 64. The suffix must stay a dot plus kExtension, or
    // prune would overlook the stored files.
    if (name.size() != 64 + suffix.size() || name.substr(64) != suffix)
        return false;
    return std::all_of(name.begin(), name.begin() + 64, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

} // namespace

std::optional<ImageSourceStamp> ImageSourceStamp::of(const QByteArray& path)
{
    struct stat st {};
    // lstat reports a link as a link, so the S_ISREG test turns it away instead of stamping its
    // target.
    if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return ImageSourceStamp{static_cast<qint64>(st.st_size),
                            static_cast<qint64>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

QString FeaturePrintCache::defaultDirectory()
{
    return AppPaths::cachesDirectory() + QStringLiteral("/SimilarImagesCache");
}

QString FeaturePrintCache::cacheKey(const QByteArray& path, const std::optional<Date>& modified)
{
    const QByteArray date = modified ? modified->toIso8601().toUtf8() : QByteArrayLiteral("0001-01-01T00:00:00Z");
    Sha256 hash;
    hash.update(path);
    // A POSIX path cannot contain NUL, so the end of the path and the start of the date cannot run
    // together into the same bytes for two different pairs.
    hash.update("\0", 1);
    hash.update(date);
    return QString::fromLatin1(hash.finish().toHex());
}

QString FeaturePrintCache::filePath(const QString& key) const
{
    return m_directory + QLatin1Char('/') + key + QLatin1Char('.') + QLatin1String(kExtension);
}

QByteArray FeaturePrintCache::encode(const ImagePrint& print, const ImageSourceStamp& source)
{
    const QByteArray payload = print.toBytes();
    QByteArray out;
    out.reserve(kHeaderBytes + payload.size() + kChecksumBytes);
    out.append(kMagic, 4);
    put<quint16>(out, kFormatVersion);
    put<quint16>(out, ImagePrint::kVersion);
    put<qint64>(out, source.size);
    put<qint64>(out, source.modifiedNanoseconds);
    // The length field has 16 bits. Load takes files up to 65536 bytes, which leaves 65502 for the
    // payload after the 34 bytes around it.
    put<quint16>(out, static_cast<quint16>(payload.size()));
    out.append(payload);
    // The digest is computed before the append, so it covers header and payload but not itself.
    out.append(Sha256::digest(out).left(kChecksumBytes));
    return out;
}

std::optional<ImagePrint> FeaturePrintCache::decode(const QByteArray& data, const ImageSourceStamp& source)
{
    if (data.size() < kHeaderBytes + kChecksumBytes || std::memcmp(data.constData(), kMagic, 4) != 0)
        return std::nullopt;
    const char* p = data.constData();
    if (get<quint16>(p + 4) != kFormatVersion || get<quint16>(p + 6) != ImagePrint::kVersion)
        return std::nullopt;
    const qsizetype payloadSize = get<quint16>(p + 24);
    // An exact match, so cut off and overlong files both fail: a payload of 100 bytes needs a file
    // of 134. Only after this may the payload be sliced by its stored length.
    if (data.size() != kHeaderBytes + payloadSize + kChecksumBytes)
        return std::nullopt;
    const qsizetype body = kHeaderBytes + payloadSize;
    if (Sha256::digest(data.left(body)).left(kChecksumBytes) != data.mid(body))
        return std::nullopt;
    if (get<qint64>(p + 8) != source.size || get<qint64>(p + 16) != source.modifiedNanoseconds)
        return std::nullopt;
    return ImagePrint::fromBytes(data.mid(kHeaderBytes, payloadSize));
}

std::optional<ImagePrint> FeaturePrintCache::load(const QString& key, const ImageSourceStamp& source) const
{
    QFile file(filePath(key));
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes)
        return std::nullopt;
    // The cap on the read holds even if the file grows after its size was checked.
    return decode(file.read(kMaxFileBytes), source);
}

bool FeaturePrintCache::store(const ImagePrint& print, const QString& key, const ImageSourceStamp& source) const
{
    if (!QDir().mkpath(m_directory))
        return false;
    return AtomicFile::write(filePath(key), encode(print, source));
}

bool FeaturePrintCache::prune(qint64 budget) const
{
    // What a writer killed mid-write left would otherwise pile up: no prune counts it.
    AtomicFile::removeStaleTemporaries(m_directory, [](const QString& name) { return isOwnFileName(name.toStdString()); });
    const QByteArray folder = QFile::encodeName(m_directory);
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT;
    // On success the stream owns `fd`, and closedir closes it; only the failure path closes it
    // directly. Until then `fd` still serves fstatat and unlinkat.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    struct Entry {
        std::string name;
        qint64 allocated;
        struct timespec modified;
    };
    std::vector<Entry> entries;
    qint64 total = 0;
    bool ok = true;
    for (;;) {
        // readdir returns null both at the end and on an error, and only errno tells them apart.
        // It is reset every round because an earlier fstatat may have left ENOENT in it.
        errno = 0;
        const dirent* e = ::readdir(dir);
        if (!e) {
            ok = errno == 0;
            break;
        }
        if (!isOwnFileName(e->d_name))
            continue;
        struct stat st {};
        if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) // removed meanwhile, by another scan
                continue;
            ok = false;
            break;
        }
        if (!S_ISREG(st.st_mode))
            continue;
        // Allocated, not logical: a tiny print still takes a whole block.
        const qint64 allocated = static_cast<qint64>(st.st_blocks) * 512;
        entries.push_back({e->d_name, allocated, st.st_mtim});
        total += allocated;
    }
    if (ok && total > budget) {
        // Age is the print file's own modification time. Loading does not renew it, so a print in
        // frequent use goes as early as an unused one written at the same time.
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            return a.modified.tv_sec != b.modified.tv_sec ? a.modified.tv_sec < b.modified.tv_sec
                                                         : a.modified.tv_nsec < b.modified.tv_nsec;
        });
        for (const Entry& e : entries) {
            // With three files of 4096 bytes and a budget of 10000, removing the oldest brings
            // 12288 down to 8192 and the loop stops.
            if (total <= budget)
                break;
            ::unlinkat(fd, e.name.c_str(), 0); // a failure still counts as done, so the prune ends
            total -= e.allocated;
        }
    }
    ::closedir(dir);
    return ok;
}

} // namespace drovenkel

/*
 * Turns the first bytes of a file into a choice of decoder, and the file into an opaque 32-bit RGB
 * image. decodeForPrint opens the path once, and the type check, the format sniffing and the
 * decoding all work on that one descriptor. HEIF goes to libheif and the other formats to
 * QImageReader, with JPEGs first checked for their end marker. Both branches check dimensions
 * before decoding pixels, may decode something smaller than the full picture, and finish in
 * flattened. Failures along the way come back as an empty optional.
 */
#include "platform/ImageDecoding.h"

#include "platform/UserFileOpen.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <libheif/heif.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace drovenkel::ImageDecoding {

namespace {

// Files read whole (HEIF containers, JPEGs checked for their end): real ones are far smaller.
constexpr qint64 kMaxWholeReadBytes = 256LL << 20;

// Owns a descriptor so that each early return closes it. Copying is disabled because two owners
// would close the same number twice. A negative value, from a failed open, is held but not closed.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// The product is taken in 64 bits: 65535 × 65535 would overflow an int. Both limits matter, as
// 20000 × 20000 passes the side check but its 400 million pixels do not.
bool dimensionsAcceptable(qint64 width, qint64 height)
{
    return width >= 1 && height >= 1 && width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
}

// Transparent areas count as mid-grey, so a cut-out and its flattened copy look alike.
QImage flattened(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB32);
    QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QImage out(argb.size(), QImage::Format_RGB32);
    // Also catches a failed ARGB conversion: a null image has size 0 × 0, which makes this one
    // null too.
    if (out.isNull())
        return {};
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb* src = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        QRgb* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            const int a = qAlpha(src[x]);
            // Adding 127 rounds the division to the nearest value. Alpha 0 gives 128 whatever the
            // colour, alpha 255 gives c unchanged, and c = 255 at alpha 128 gives 49023 / 255 =
            // 192.
            const auto blend = [a](int c) { return (c * a + 128 * (255 - a) + 127) / 255; };
            dst[x] = qRgb(blend(qRed(src[x])), blend(qGreen(src[x])), blend(qBlue(src[x])));
        }
    }
    return out;
}

// The whole file behind an open descriptor, within the cap.
std::optional<QByteArray> readWhole(int fd, qint64 fileSize)
{
    if (fileSize > kMaxWholeReadBytes)
        return std::nullopt;
    QByteArray data(static_cast<qsizetype>(fileSize), Qt::Uninitialized);
    qint64 done = 0;
    while (done < fileSize) {
        // pread takes its own offset and leaves the descriptor's position at the start, where
        // QFile begins reading after jpegComplete has been through the file.
        const ssize_t n = ::pread(fd, data.data() + done, static_cast<size_t>(fileSize - done), done);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the file has become shorter than fileSize; giving up here keeps the
        // uninitialised tail of the buffer from being returned.
        if (n <= 0)
            return std::nullopt;
        done += n;
    }
    return data;
}

// libjpeg fills a cut-off picture with grey and calls it a warning; such a file is broken, not
// a picture. Complete means an end marker after the first scan's header (markers are unambiguous
// there: entropy-coded data escape every 0xFF).
bool jpegComplete(int fd, qint64 fileSize)
{
    const std::optional<QByteArray> whole = readWhole(fd, fileSize);
    if (!whole)
        return false;
    const QByteArray& data = *whole;
    const auto* p = reinterpret_cast<const unsigned char*>(data.constData());
    const qsizetype size = data.size();
    // Skips the two-byte start marker, which sniff has already matched.
    qsizetype i = 2;
    // Segments before the scan carry their length (an embedded thumbnail hides inside one).
    while (i + 4 <= size && p[i] == 0xFF) {
        const unsigned char marker = p[i + 1];
        // A marker may be preceded by extra 0xFF fill bytes, so move one byte and look again.
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        // The length is big-endian and counts its own two bytes but not the marker. FF E0 00 10 at
        // i = 2 gives 16, so the next marker is expected at 2 + 2 + 16 = 20.
        const qsizetype length = (p[i + 2] << 8) | p[i + 3];
        if (marker == 0xDA)
            break;
        i += 2 + length;
    }
    // Starts where the segment walk stopped. A segment length that points past the end of the data
    // leaves i beyond size, so the file counts as incomplete.
    for (; i + 1 < size; ++i)
        if (p[i] == 0xFF && p[i + 1] == 0xD9)
            return true;
    return false;
}

std::optional<QImage> decodeWithQt(int fd, Format format, int minSide, qint64 wholeUpToPixels)
{
    // Indexed by the value of Format, so the order here must follow the enum. decodeForPrint does
    // not send unknown or heif this way.
    static const char* const names[] = {"", "jpeg", "png", "gif", "tiff", "webp", "bmp", ""};
    QFile file;
    // The caller's FileDescriptor keeps ownership; without DontCloseHandle the descriptor would be
    // closed twice.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return std::nullopt;
    QImageReader reader(&file, names[static_cast<int>(format)]);
    // Keeps Qt to the format that sniff found instead of letting it probe the content for another
    // one.
    reader.setDecideFormatFromContent(false);
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return std::nullopt;
    const QSize full = reader.size();
    if (!full.isValid() || !dimensionsAcceptable(full.width(), full.height()))
        return std::nullopt;
    // The size is the one before the EXIF rotation. That does no harm, since scaledTarget treats
    // both sides alike and a quarter turn only swaps them. Formats without scaled decoding are
    // read whole.
    if (static_cast<qint64>(full.width()) * full.height() > wholeUpToPixels && reader.supportsOption(QImageIOHandler::ScaledSize)) {
        const QSize target = scaledTarget(full, minSide);
        if (target != full)
            reader.setScaledSize(target);
    }
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return std::nullopt;
    QImage out = flattened(image);
    if (out.isNull())
        return std::nullopt;
    return out;
}

// One overload for each libheif type, so HeifPtr picks the matching release function from the
// pointer's type.
struct HeifDeleter {
    void operator()(heif_context* c) const { heif_context_free(c); }
    void operator()(const heif_image_handle* h) const { heif_image_handle_release(h); }
    void operator()(const heif_image* i) const { heif_image_release(i); }
    void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};
template <typename T> using HeifPtr = std::unique_ptr<T, HeifDeleter>;

std::optional<QImage> decodeHeifHandle(const heif_image_handle* handle)
{
    HeifPtr<heif_decoding_options> options(heif_decoding_options_alloc());
    if (!options)
        return std::nullopt;
    heif_image* raw = nullptr;
    if (heif_decode_image(handle, &raw, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, options.get()).code
        != heif_error_Ok)
        return std::nullopt;
    HeifPtr<const heif_image> image(raw);
    const int w = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int h = heif_image_get_height(image.get(), heif_channel_interleaved);
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    // Checked again on the decoded image, because a thumbnail's size has not been through this
    // check before. It also bounds w before w * 4 is computed; a row shorter than four bytes a
    // pixel would make QImage read outside the plane.
    if (!plane || !dimensionsAcceptable(w, h) || stride < w * 4)
        return std::nullopt;
    // Wraps the decoder's pixels; flattening copies them before the image is released.
    const QImage view(plane, w, h, stride, QImage::Format_RGBA8888);
    QImage out = flattened(view);
    if (out.isNull())
        return std::nullopt;
    return out;
}

std::optional<QImage> decodeHeif(int fd, qint64 fileSize, int minSide, qint64 wholeUpToPixels)
{
    static std::once_flag initialised;
    // Library set-up is process-wide, and call_once keeps concurrent first decodes from racing on
    // it.
    std::call_once(initialised, [] { heif_init(nullptr); });
    const std::optional<QByteArray> whole = readWhole(fd, fileSize);
    if (!whole)
        return std::nullopt;
    const QByteArray& data = *whole;
    HeifPtr<heif_context> context(heif_context_alloc());
    if (!context)
        return std::nullopt;
    // Has to be set before the container is read, so that the limit already applies while it is
    // parsed.
    heif_context_set_maximum_image_size_limit(context.get(), kMaxSide);
    heif_context_set_max_decoding_threads(context.get(), 0);
    // The context refers to the bytes in data instead of copying them, so the buffer must outlive
    // it. Declaring whole before context ensures this, as locals are destroyed in reverse order.
    if (heif_context_read_from_memory_without_copy(context.get(), data.constData(), static_cast<size_t>(data.size()),
                                                   nullptr)
            .code
        != heif_error_Ok)
        return std::nullopt;
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok)
        return std::nullopt;
    HeifPtr<const heif_image_handle> primary(rawHandle);
    const int w = heif_image_handle_get_width(primary.get());
    const int h = heif_image_handle_get_height(primary.get());
    if (!dimensionsAcceptable(w, h))
        return std::nullopt;

    // An embedded thumbnail of the same shape and enough size spares decoding the full picture.
    const int thumbnails = static_cast<qint64>(w) * h > wholeUpToPixels ? heif_image_handle_get_number_of_thumbnails(primary.get()) : 0;
    if (thumbnails > 0) {
        heif_item_id id = 0;
        heif_image_handle* rawThumb = nullptr;
        // Asks for the first thumbnail only. If it cannot be fetched, does not fit or fails to
        // decode, control falls through to the primary image.
        if (heif_image_handle_get_list_of_thumbnail_IDs(primary.get(), &id, 1) == 1
            && heif_image_handle_get_thumbnail(primary.get(), id, &rawThumb).code == heif_error_Ok) {
            HeifPtr<const heif_image_handle> thumb(rawThumb);
            const int tw = heif_image_handle_get_width(thumb.get());
            const int th = heif_image_handle_get_height(thumb.get());
            // Aspect ratios may differ by 2 % of the picture's own. For 4000 × 3000 the allowance
            // is about 0.027: a 320 × 240 thumbnail matches exactly, while 320 × 212 is off by
            // about 0.18 and is refused.
            const bool sameShape = tw > 0 && th > 0
                && std::abs(static_cast<double>(tw) / th - static_cast<double>(w) / h) < 0.02 * w / h;
            if (sameShape && std::min(tw, th) >= minSide)
                if (auto image = decodeHeifHandle(thumb.get()))
                    return image;
        }
    }
    return decodeHeifHandle(primary.get());
}

} // namespace

QSize scaledTarget(QSize full, int minSide)
{
    const int shorter = std::min(full.width(), full.height());
    // Small pictures are not enlarged.
    if (shorter <= minSide)
        return full;
    const double k = static_cast<double>(minSide) / shorter;
    return {std::max(minSide, static_cast<int>(std::ceil(full.width() * k))),
            std::max(minSide, static_cast<int>(std::ceil(full.height() * k)))};
}

Format sniff(const QByteArray& head)
{
    // Measures the signature with strlen, so it suits only those without a zero byte; a head too
    // short for the signature simply does not match.
    const auto starts = [&](const char* magic, qsizetype offset = 0) {
        const qsizetype n = static_cast<qsizetype>(std::strlen(magic));
        return head.size() >= offset + n && std::memcmp(head.constData() + offset, magic, static_cast<size_t>(n)) == 0;
    };
    if (starts("\xFF\xD8\xFF"))
        return Format::jpeg;
    if (starts("\x89PNG\r\n\x1A\n"))
        return Format::png;
    if (starts("GIF87a") || starts("GIF89a"))
        return Format::gif;
    // Both TIFF signatures contain a zero byte, at which strlen would stop, hence memcmp over a
    // fixed four bytes.
    if (head.size() >= 4 && (std::memcmp(head.constData(), "II*\0", 4) == 0 || std::memcmp(head.constData(), "MM\0*", 4) == 0))
        return Format::tiff;
    // RIFF is a container shared with other media such as WAV; bytes 4 to 7 hold a size and are
    // skipped.
    if (starts("RIFF") && starts("WEBP", 8))
        return Format::webp;
    if (starts("BM"))
        return Format::bmp;
    // MP4 video also has ftyp at this offset, so libheif decides from the brand whether it can
    // decode the file.
    if (starts("ftyp", 4)
        && heif_check_filetype(reinterpret_cast<const uint8_t*>(head.constData()), static_cast<int>(head.size()))
            == heif_filetype_yes_supported)
        return Format::heif;
    return Format::unknown;
}

std::optional<QImage> decodeForPrint(const QByteArray& path, int minSide, qint64 wholeUpToPixels)
{
    static std::once_flag limited;
    // The limit is a static setting that applies to every QImageReader in the process, not just
    // those created here.
    std::call_once(limited, [] { QImageReader::setAllocationLimit(kAllocationLimitMiB); });

    // Non-blocking open: a FIFO or device that took the place of a picture must not stall us.
    FileDescriptor fd(UserFileOpen::open(path.constData(), O_NOFOLLOW | O_NONBLOCK));
    if (fd.get() < 0)
        return std::nullopt;
    struct stat st {};
    // Examines the opened descriptor rather than the path, so the answer holds for the very file
    // that is read below, even if the path is replaced meanwhile.
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 1)
        return std::nullopt;
    // O_NONBLOCK was needed only for the open; later reads should be ordinary blocking ones.
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0)
        ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);

    QByteArray head(64, '\0');
    const ssize_t n = ::pread(fd.get(), head.data(), static_cast<size_t>(head.size()), 0);
    if (n <= 0)
        return std::nullopt;
    // Drops the zero padding of files shorter than 64 bytes, so sniff sees only bytes that were
    // read.
    head.truncate(n);
    const Format format = sniff(head);
    switch (format) {
    case Format::unknown: return std::nullopt;
    case Format::heif: return decodeHeif(fd.get(), st.st_size, minSide, wholeUpToPixels);
    case Format::jpeg:
        if (!jpegComplete(fd.get(), st.st_size))
            return std::nullopt;
        return decodeWithQt(fd.get(), format, minSide, wholeUpToPixels);
    default: return decodeWithQt(fd.get(), format, minSide, wholeUpToPixels);
    }
}

} // namespace drovenkel::ImageDecoding

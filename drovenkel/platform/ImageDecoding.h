#pragma once

#include <QByteArray>
#include <QImage>
#include <optional>

namespace drovenkel {

// The one place that decodes image files. Pictures come from the user's disk and may be
// broken or hostile: whatever cannot be decoded safely gives no image, never a crash or an
// unbounded allocation.
namespace ImageDecoding {

// The formats we decode, recognised by their first bytes (never by the file's name).
enum class Format { unknown, jpeg, png, gif, tiff, webp, bmp, heif };

// Limits read from the header before any pixel is decoded.
inline constexpr int kMaxSide = 65535;
inline constexpr qint64 kMaxPixels = 200'000'000;
// Largest decoded bitmap we allow, in MiB (the full image where no scaled decoding exists).
inline constexpr int kAllocationLimitMiB = 256;

Format sniff(const QByteArray& head);

// The size a picture of `full` size is decoded at for `minSide`: the shorter side at `minSide`,
// the aspect kept; never larger than `full`.
QSize scaledTarget(QSize full, int minSide);

// Decodes the picture at `path` (file-system bytes) upright (EXIF orientation applied),
// at least `minSide` pixels on its shorter side where the format can decode smaller (but
// whole if it has at most `wholeUpToPixels` pixels), as
// 32-bit RGB with any transparency laid over mid-grey. The first frame of an animation.
// Nothing for anything but a regular file in one of the formats above, for absurd or
// oversized dimensions and for any decoding error.
std::optional<QImage> decodeForPrint(const QByteArray& path, int minSide, qint64 wholeUpToPixels = 0);

} // namespace ImageDecoding
} // namespace drovenkel

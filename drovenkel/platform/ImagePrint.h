#pragma once

#include <QByteArray>
#include <array>
#include <cstdint>
#include <optional>

class QImage;

namespace drovenkel {

// Our perceptual print of a picture and the distance between two prints. The distance is
// scaled so that 0.2 separates one picture (resized, recompressed, converted, lightly
// cropped, brightened or darkened, turned by its EXIF tag) from different pictures; 0 is
// identical, 1.0 as far apart as a missing print. The scale comes from a calibration over
// a corpus of wallpapers and their copies (bench/calibrate-similar.sh); a change to the print
// or its distance gets a new version, so stored prints of an older one are made anew.
class ImagePrint {
public:
    static constexpr quint16 kVersion = 1;
    // Short side of the image that decoding aims for; prints look at 64 × 64 areas.
    static constexpr int kDecodeSide = 128;

    // Layout: 63 low-frequency DCT terms of the luma (structure), a 4 × 4 grid of the two
    // colour differences and a 4 × 4 grid of the luma (colour and light).
    static constexpr int kStructureTerms = 63;
    static constexpr int kGridCells = 16;
    static constexpr int kPayloadBytes = kStructureTerms + 3 * kGridCells;

    // Decodes the picture at `path` (file-system bytes) and prints it; nothing when it
    // cannot be decoded (see ImageDecoding).
    static std::optional<ImagePrint> ofFile(const QByteArray& path);
    // The print of an upright picture; nothing for an empty image.
    static std::optional<ImagePrint> ofImage(const QImage& image);

    QByteArray toBytes() const;
    // Nothing unless `bytes` is a print of this version.
    static std::optional<ImagePrint> fromBytes(const QByteArray& bytes);

    // In [0, 1]; symmetric; 0 for equal prints.
    static float distance(const ImagePrint& a, const ImagePrint& b);
    // The uncalibrated distance, for the calibration only.
    static float rawDistance(const ImagePrint& a, const ImagePrint& b);
    // Maps a raw distance onto the calibrated scale.
    static float calibrated(float raw);
    // The raw distance that calibrates to `distance` (a pair at or above it cannot join).
    static float rawFor(float distance);

    friend bool operator==(const ImagePrint&, const ImagePrint&) = default;

private:
    ImagePrint() = default;
    std::array<int8_t, kStructureTerms> m_structure{};
    std::array<int8_t, kGridCells> m_cb{}; // (B − Y) / 2
    std::array<int8_t, kGridCells> m_cr{}; // (R − Y) / 2
    std::array<uint8_t, kGridCells> m_luma{};
};

} // namespace drovenkel

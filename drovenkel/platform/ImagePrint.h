#pragma once

#include <QByteArray>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>

class QImage;

namespace drovenkel {

// Our perceptual print of a picture and the distance between two prints. The distance is
// scaled so that 0.2 separates one picture (resized, recompressed, converted, lightly
// cropped, brightened or darkened, turned by its EXIF tag) from different pictures; 0 is
// identical, 1.0 as far apart as a missing print. The scale comes from a calibration over
// a corpus of wallpapers, pages of text and their copies (bench/calibrate-similar.sh); a
// change to the print or its distance gets a new version, so stored prints of an older one
// are made anew.
//
// Pictures that are mostly plain background (pages of text, screenshots of documents) look
// alike in the coarse terms whenever they share a layout: what tells two such pages apart is
// their words. A pair of them is therefore also compared on a finer grid of the luma, which
// copies of one page pass and different pages of one layout do not.
class ImagePrint {
public:
    static constexpr quint16 kVersion = 2;
    // Short side of the image that decoding aims for; prints look at 64 × 64 areas.
    static constexpr int kDecodeSide = 128;

    // Layout: 63 low-frequency DCT terms of the luma (structure), a 4 × 4 grid of the two
    // colour differences and a 4 × 4 grid of the luma (colour and light), the share of the
    // picture in its most common shade, and the luma on a 32 × 32 grid (normalised).
    static constexpr int kStructureTerms = 63;
    static constexpr int kGridCells = 16;
    static constexpr int kFineSide = 32;
    static constexpr int kFineCells = kFineSide * kFineSide;
    static constexpr int kPayloadBytes = kStructureTerms + 3 * kGridCells + 1 + kFineCells;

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
    // The uncalibrated distance. The fine comparison is left out when the coarse one alone
    // is at or above `limit` (the result is then at least `limit` either way).
    static float rawDistance(const ImagePrint& a, const ImagePrint& b,
                             float limit = std::numeric_limits<float>::infinity());
    // Whether the picture is mostly plain background, and so compared on the finer grid too.
    bool isMostlyBackground() const;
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
    uint8_t m_background = 0; // share of pixels within a few shades of the most common one, of 255
    std::array<int8_t, kFineCells> m_fine{}; // (luma − mean) / spread, scaled to bytes
};

} // namespace drovenkel

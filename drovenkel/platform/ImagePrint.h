#pragma once

#include <QByteArray>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

class QImage;

namespace drovenkel {

// Our perceptual print of a picture and the distance between two prints. The distance is
// scaled so that 0.2 separates one picture (resized, recompressed, converted, lightly
// cropped, brightened or darkened, turned by its EXIF tag) from different pictures; 0 is
// identical, 1.0 as far apart as a missing print. The scale comes from a calibration over
// a corpus of wallpapers, pages of text, forms and their copies (bench/calibrate-similar.sh);
// a change to the print or its distance gets a new version, so stored prints of an older one
// are made anew.
//
// Pictures that are mostly plain background look alike in the coarse terms whenever they
// share a layout. Those that show a document (pages of text, forms, screenshots of documents:
// plain paper, content drawn in sharp strokes) also carry a page grid: their ink (what differs
// from the paper) over the extent of their content, fine enough to resolve words and figures.
// A page of enough pixels keeps that grid sharp, so that two of them still differ in a few
// digits; every page also keeps it softened to one blur in cells, so that a page and its copy
// scaled down (fewer pixels a cell, blurred by the scaling) fill the cells alike, and pairs with
// a coarse one are compared so. What tells two such pages apart is their words and the few fields filled in: they join only
// when every small window of their page grids agrees, and never with a picture without one.
class ImagePrint {
public:
    static constexpr quint16 kVersion = 4;
    // Short side of the image that decoding aims for; the coarse terms look at 64 × 64 areas.
    static constexpr int kDecodeSide = 128;
    // The page grid is made from the picture averaged down to kPageSide on its shorter side,
    // whether it shows a document is judged at kDocumentSide. Pictures of up to kPageWholePixels
    // (an A4 or Letter page at 300 dpi) are decoded whole for it, larger ones (photos, mostly)
    // at about kDocumentSide.
    static constexpr int kPageSide = 1024;
    static constexpr int kDocumentSide = 512;
    static constexpr qint64 kPageWholePixels = 9'000'000;

    // Coarse terms: 63 low-frequency DCT terms of the luma (structure), a 4 × 4 grid of the
    // two colour differences and a 4 × 4 grid of the luma (colour and light), the share of
    // the picture in its most common shade.
    static constexpr int kStructureTerms = 63;
    static constexpr int kGridCells = 16;
    static constexpr int kCoarseBytes = kStructureTerms + 3 * kGridCells + 1;
    // The page grid: the content stretched over kPageShort × kPageLong cells (across × down
    // for a tall picture, turned for a wide one), 16 shades of ink, two cells a byte; after
    // the turn and the pixels a cell (in quarters) the softened grid, and the sharp one for a
    // page of enough pixels.
    static constexpr int kPageShort = 192;
    static constexpr int kPageLong = 272;
    static constexpr int kPageCells = kPageShort * kPageLong;
    static constexpr int kPageBytes = 2 + kPageCells / 2;
    static constexpr int kSharpPageBytes = kPageBytes + kPageCells / 2;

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
    // The uncalibrated distance. The page grids are left out when the coarse terms alone are
    // at or above `limit`, and their comparison ends once it reaches it (the result is then
    // at least `limit` either way).
    static float rawDistance(const ImagePrint& a, const ImagePrint& b,
                             float limit = std::numeric_limits<float>::infinity());
    // Whether the picture is mostly plain background, and so may carry a page grid.
    bool isMostlyBackground() const;
    // Whether it carries a page grid: it shows a document.
    bool hasPage() const { return !m_page.empty(); }
    // Maps a raw distance onto the calibrated scale.
    static float calibrated(float raw);
    // The raw distance that calibrates to `distance` (a pair at or above it cannot join).
    static float rawFor(float distance);
    // Bytes the print holds in memory beyond its own size.
    qsizetype heapBytes() const { return static_cast<qsizetype>(m_page.capacity()); }

    friend bool operator==(const ImagePrint&, const ImagePrint&) = default;

private:
    ImagePrint() = default;
    static ImagePrint coarseOf(const QImage& image);
    void addPage(const QImage& image);

    std::array<int8_t, kStructureTerms> m_structure{};
    std::array<int8_t, kGridCells> m_cb{}; // (B − Y) / 2
    std::array<int8_t, kGridCells> m_cr{}; // (R − Y) / 2
    std::array<uint8_t, kGridCells> m_luma{};
    uint8_t m_background = 0; // share of pixels within a few shades of the most common one, of 255
    // Documents only: whether the picture is wide, its pixels a cell in quarters, then the ink of
    // the cells of each grid row by row, the first of two in the low half of a byte (the
    // softened grid, then the sharp one if kept). Empty otherwise.
    std::vector<uint8_t> m_page;
};

} // namespace drovenkel

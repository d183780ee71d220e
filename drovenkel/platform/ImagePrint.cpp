#include "platform/ImagePrint.h"

#include "platform/ImageDecoding.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace drovenkel {

namespace {

constexpr int kArea = 64;     // the picture is averaged down to 64 × 64 areas
constexpr int kLuma = 32;     // luma at 32 × 32 for the DCT
constexpr int kTerms = 8;     // the 8 × 8 lowest frequencies, less the mean
constexpr int kGrid = 4;      // colour and light on a 4 × 4 grid
// Calibrated constants of this version (see bench/calibrate-similar.sh).
constexpr float kStructureFloor = 5.0f; // keeps flat pictures from blowing up their faint structure
constexpr float kColourWeight = 2.0f;
constexpr float kLumaWeight = 0.5f;
constexpr float kRawAtThreshold = 0.11f; // the raw distance that maps onto 0.2
constexpr float kRawSpan = 1.0f;         // raw distances from there up to this map onto 0.2 … 1.0
// The finer comparison of two mostly-background pictures.
constexpr int kBackgroundShades = 3;          // shades either side of the most common one
constexpr int kMostlyBackground = 115;        // 45 % of the picture, of 255
constexpr float kFineSpreadFloor = 8.0f;      // keeps faint texture from being blown up
constexpr float kFineScale = 24.0f;           // normalised luma to stored bytes
constexpr float kFineAtThreshold = 0.06f;     // the fine distance that maps onto 0.2
constexpr int kFineShift = 1;                 // cells of shift tried, for slight crops

// Averages each of `n` equal intervals of `count` samples (stride `step`), weighting the
// samples by how much of them falls in the interval: exact under any scale factor.
void areaAverage(const float* in, int count, int step, float* out, int n, int outStep)
{
    const double scale = static_cast<double>(count) / n;
    for (int o = 0; o < n; ++o) {
        const double a = o * scale, b = (o + 1) * scale;
        double sum = 0, weight = 0;
        for (int i = static_cast<int>(a); i < count && i < b; ++i) {
            const double w = std::min<double>(b, i + 1) - std::max<double>(a, i);
            if (w <= 0)
                continue;
            sum += w * in[static_cast<ptrdiff_t>(i) * step];
            weight += w;
        }
        out[static_cast<ptrdiff_t>(o) * outStep] = static_cast<float>(weight > 0 ? sum / weight : 0);
    }
}

// The picture as 64 × 64 areas of Y, B − Y and R − Y (0–255 scale).
struct Areas {
    std::vector<float> y, cb, cr;
};

Areas averageAreas(const QImage& image)
{
    const int w = image.width(), h = image.height();
    // Rows first: every row to 64 columns, per channel.
    std::vector<float> row(static_cast<size_t>(w));
    std::vector<float> columns(static_cast<size_t>(3) * h * kArea);
    for (int y = 0; y < h; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int c = 0; c < 3; ++c) {
            for (int x = 0; x < w; ++x)
                row[static_cast<size_t>(x)] = static_cast<float>(c == 0 ? qRed(line[x]) : c == 1 ? qGreen(line[x]) : qBlue(line[x]));
            areaAverage(row.data(), w, 1, &columns[(static_cast<size_t>(c) * h + y) * kArea], kArea, 1);
        }
    }
    Areas out;
    std::vector<float> rgb[3];
    for (int c = 0; c < 3; ++c) {
        rgb[c].resize(kArea * kArea);
        for (int x = 0; x < kArea; ++x)
            areaAverage(&columns[static_cast<size_t>(c) * h * kArea + x], h, kArea, &rgb[c][static_cast<size_t>(x)], kArea, kArea);
    }
    out.y.resize(kArea * kArea);
    out.cb.resize(kArea * kArea);
    out.cr.resize(kArea * kArea);
    for (size_t i = 0; i < out.y.size(); ++i) {
        const float y = 0.299f * rgb[0][i] + 0.587f * rgb[1][i] + 0.114f * rgb[2][i];
        out.y[i] = y;
        out.cb[i] = rgb[2][i] - y;
        out.cr[i] = rgb[0][i] - y;
    }
    return out;
}

// Mean of `source` (size × size) over `cells` × `cells` blocks.
std::vector<float> pooled(const std::vector<float>& source, int size, int cells)
{
    const int k = size / cells;
    std::vector<float> out(static_cast<size_t>(cells) * cells, 0.0f);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            out[static_cast<size_t>((y / k) * cells + x / k)] += source[static_cast<size_t>(y * size + x)];
    for (float& v : out)
        v /= static_cast<float>(k * k);
    return out;
}

// Orthonormal DCT-II basis rows 0 … kTerms − 1 over kLuma samples.
const std::array<std::array<double, kLuma>, kTerms>& cosineTable()
{
    static const auto table = [] {
        std::array<std::array<double, kLuma>, kTerms> t{};
        for (int u = 0; u < kTerms; ++u)
            for (int x = 0; x < kLuma; ++x)
                t[u][x] = std::cos(M_PI * (2 * x + 1) * u / (2.0 * kLuma)) * std::sqrt((u == 0 ? 1.0 : 2.0) / kLuma);
        return t;
    }();
    return table;
}

int8_t clampedByte(float v) { return static_cast<int8_t>(std::clamp(std::lround(v), -127L, 127L)); }

// The share of pixels (of 255) within kBackgroundShades of the most common luma: paper, a
// window's background.
uint8_t backgroundShare(const QImage& image)
{
    std::array<qint64, 256> histogram{};
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            ++histogram[static_cast<size_t>((299 * qRed(line[x]) + 587 * qGreen(line[x]) + 114 * qBlue(line[x])) / 1000)];
    }
    qint64 window = 0, best = 0;
    for (int v = 0; v < 256 + kBackgroundShades; ++v) {
        if (v < 256)
            window += histogram[static_cast<size_t>(v)];
        if (v - 2 * kBackgroundShades - 1 >= 0)
            window -= histogram[static_cast<size_t>(v - 2 * kBackgroundShades - 1)];
        best = std::max(best, window);
    }
    const qint64 pixels = static_cast<qint64>(image.width()) * image.height();
    return static_cast<uint8_t>(pixels > 0 ? (best * 255 + pixels / 2) / pixels : 0);
}

// Half the mean squared difference of two normalised fine grids over their overlap, the
// second shifted by (dx, dy) cells; about 1 − correlation for pictures with texture.
float fineDistance(const int8_t* a, const int8_t* b, int dx, int dy)
{
    constexpr int n = ImagePrint::kFineSide;
    qint64 sum = 0;
    int cells = 0;
    for (int y = std::max(0, -dy); y < std::min(n, n - dy); ++y) {
        const int8_t* ra = a + y * n;
        const int8_t* rb = b + (y + dy) * n + dx;
        int row = 0;
        for (int x = std::max(0, -dx); x < std::min(n, n - dx); ++x) {
            const int d = ra[x] - rb[x];
            row += d * d;
        }
        sum += row;
        cells += std::min(n, n - dx) - std::max(0, -dx);
    }
    return static_cast<float>(sum) / (static_cast<float>(cells) * kFineScale * kFineScale * 2.0f);
}

} // namespace

std::optional<ImagePrint> ImagePrint::ofFile(const QByteArray& path)
{
    const std::optional<QImage> image = ImageDecoding::decodeForPrint(path, kDecodeSide);
    if (!image)
        return std::nullopt;
    return ofImage(*image);
}

std::optional<ImagePrint> ImagePrint::ofImage(const QImage& source)
{
    if (source.isNull() || source.width() < 1 || source.height() < 1)
        return std::nullopt;
    const QImage image = source.format() == QImage::Format_RGB32 ? source : source.convertToFormat(QImage::Format_RGB32);
    const Areas areas = averageAreas(image);
    const std::vector<float> luma32 = pooled(areas.y, kArea, kLuma);

    // Low frequencies of the luma: C[u][v] = Σ D[u][y] · Y[y][x] · D[v][x].
    const auto& d = cosineTable();
    std::array<std::array<double, kLuma>, kTerms> partial{};
    for (int u = 0; u < kTerms; ++u)
        for (int x = 0; x < kLuma; ++x) {
            double s = 0;
            for (int y = 0; y < kLuma; ++y)
                s += d[u][y] * luma32[static_cast<size_t>(y * kLuma + x)];
            partial[u][x] = s;
        }
    std::array<float, kStructureTerms> terms{};
    double norm = 0;
    int t = 0;
    for (int u = 0; u < kTerms; ++u)
        for (int v = 0; v < kTerms; ++v) {
            if (u == 0 && v == 0)
                continue;
            double c = 0;
            for (int x = 0; x < kLuma; ++x)
                c += partial[u][x] * d[v][x];
            // The square root evens out the few strong lowest terms against the rest.
            const double compressed = std::copysign(std::sqrt(std::abs(c)), c);
            terms[static_cast<size_t>(t++)] = static_cast<float>(compressed);
            norm += compressed * compressed;
        }
    // Brightness and contrast drop out; a flat picture keeps a short vector.
    const float scale = 127.0f / (static_cast<float>(std::sqrt(norm)) + kStructureFloor);

    ImagePrint print;
    for (int i = 0; i < kStructureTerms; ++i)
        print.m_structure[static_cast<size_t>(i)] = clampedByte(terms[static_cast<size_t>(i)] * scale);
    print.m_background = backgroundShare(image);
    double mean = 0, variance = 0;
    for (float v : luma32)
        mean += v;
    mean /= static_cast<double>(luma32.size());
    for (float v : luma32)
        variance += (v - mean) * (v - mean);
    variance /= static_cast<double>(luma32.size());
    const double spread = std::sqrt(variance + static_cast<double>(kFineSpreadFloor * kFineSpreadFloor));
    for (size_t i = 0; i < luma32.size(); ++i)
        print.m_fine[i] = clampedByte(static_cast<float>((luma32[i] - mean) / spread) * kFineScale);
    const std::vector<float> cb = pooled(areas.cb, kArea, kGrid);
    const std::vector<float> cr = pooled(areas.cr, kArea, kGrid);
    const std::vector<float> y = pooled(areas.y, kArea, kGrid);
    for (int i = 0; i < kGridCells; ++i) {
        print.m_cb[static_cast<size_t>(i)] = clampedByte(cb[static_cast<size_t>(i)] / 2);
        print.m_cr[static_cast<size_t>(i)] = clampedByte(cr[static_cast<size_t>(i)] / 2);
        print.m_luma[static_cast<size_t>(i)] = static_cast<uint8_t>(std::clamp(std::lround(y[static_cast<size_t>(i)]), 0L, 255L));
    }
    return print;
}

QByteArray ImagePrint::toBytes() const
{
    QByteArray out;
    out.reserve(kPayloadBytes);
    out.append(reinterpret_cast<const char*>(m_structure.data()), kStructureTerms);
    out.append(reinterpret_cast<const char*>(m_cb.data()), kGridCells);
    out.append(reinterpret_cast<const char*>(m_cr.data()), kGridCells);
    out.append(reinterpret_cast<const char*>(m_luma.data()), kGridCells);
    out.append(static_cast<char>(m_background));
    out.append(reinterpret_cast<const char*>(m_fine.data()), kFineCells);
    return out;
}

std::optional<ImagePrint> ImagePrint::fromBytes(const QByteArray& bytes)
{
    if (bytes.size() != kPayloadBytes)
        return std::nullopt;
    ImagePrint print;
    const char* p = bytes.constData();
    std::memcpy(print.m_structure.data(), p, kStructureTerms);
    std::memcpy(print.m_cb.data(), p + kStructureTerms, kGridCells);
    std::memcpy(print.m_cr.data(), p + kStructureTerms + kGridCells, kGridCells);
    std::memcpy(print.m_luma.data(), p + kStructureTerms + 2 * kGridCells, kGridCells);
    print.m_background = static_cast<uint8_t>(p[kStructureTerms + 3 * kGridCells]);
    std::memcpy(print.m_fine.data(), p + kStructureTerms + 3 * kGridCells + 1, kFineCells);
    // -128 never comes out of a print: such a byte means the data are not one.
    const auto holdsMinimum = [](const auto& bytes) { return std::find(bytes.begin(), bytes.end(), int8_t(-128)) != bytes.end(); };
    if (holdsMinimum(print.m_structure) || holdsMinimum(print.m_fine))
        return std::nullopt;
    return print;
}

bool ImagePrint::isMostlyBackground() const
{
    return m_background >= kMostlyBackground;
}

float ImagePrint::rawDistance(const ImagePrint& a, const ImagePrint& b, float limit)
{
    int structure = 0;
    for (int i = 0; i < kStructureTerms; ++i) {
        const int d = a.m_structure[static_cast<size_t>(i)] - b.m_structure[static_cast<size_t>(i)];
        structure += d * d;
    }
    int colour = 0, light = 0;
    for (int i = 0; i < kGridCells; ++i) {
        const auto k = static_cast<size_t>(i);
        colour += std::abs(a.m_cb[k] - b.m_cb[k]) + std::abs(a.m_cr[k] - b.m_cr[k]);
        light += std::abs(a.m_luma[k] - b.m_luma[k]);
    }
    // Squared distance of the unit-length structure vectors over 4, mean absolute differences
    // of colour (stored halved) and light on the 0–255 scale.
    const float coarse = static_cast<float>(structure) / (127.0f * 127.0f * 4.0f)
        + kColourWeight * static_cast<float>(colour) * 2.0f / (2 * kGridCells * 255.0f)
        + kLumaWeight * static_cast<float>(light) / (kGridCells * 255.0f);
    if (coarse >= limit || !a.isMostlyBackground() || !b.isMostlyBackground())
        return coarse;
    // Two mostly-background pictures must also agree on the fine grid, at the best of a few
    // small shifts; the fine distance is scaled so that its own threshold meets the coarse one.
    float fine = std::numeric_limits<float>::infinity();
    for (int dy = -kFineShift; dy <= kFineShift; ++dy)
        for (int dx = -kFineShift; dx <= kFineShift; ++dx)
            fine = std::min(fine, fineDistance(a.m_fine.data(), b.m_fine.data(), dx, dy));
    return std::max(coarse, fine * (kRawAtThreshold / kFineAtThreshold));
}

float ImagePrint::calibrated(float raw)
{
    if (!(raw > 0))
        return 0;
    if (raw <= kRawAtThreshold)
        return 0.2f * raw / kRawAtThreshold;
    return std::min(1.0f, 0.2f + 0.8f * (raw - kRawAtThreshold) / (kRawSpan - kRawAtThreshold));
}

float ImagePrint::rawFor(float distance)
{
    if (distance <= 0.2f)
        return distance / 0.2f * kRawAtThreshold;
    if (distance >= 1.0f)
        return std::numeric_limits<float>::infinity();
    return kRawAtThreshold + (distance - 0.2f) / 0.8f * (kRawSpan - kRawAtThreshold);
}

float ImagePrint::distance(const ImagePrint& a, const ImagePrint& b)
{
    return calibrated(rawDistance(a, b));
}

} // namespace drovenkel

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
constexpr int kBackgroundShades = 3;          // shades either side of the most common one
constexpr int kMostlyBackground = 115;        // 45 % of the picture, of 255
// The page grid of a mostly-background picture.
constexpr int kInkFloor = 12;                 // differences from the background below this are noise
constexpr double kFrameQuantile = 0.01;       // the content's extent: 1 % … 99 % of its ink
constexpr double kFrameMargin = 0.03;         // around it, of its extent
constexpr double kInkQuantile = 0.99;         // the cell ink that counts as full
constexpr int kWindow = 8;                    // cells a side of the windows compared
constexpr int kWindowStep = 4;                // windows overlap by half
constexpr int kShadeTolerance = 2;            // re-encoding and resampling move a cell's ink by about this
constexpr float kWindowSettled = 0.2f;        // a window this close needs no shifted look
constexpr float kPageAtThreshold = 0.012f;    // the page distance that maps onto 0.2

// Averages each of `n` equal intervals of [from, from + span) over `count` samples (stride
// `step`), weighting the samples by how much of them falls in the interval: exact under any
// scale factor.
void areaAverage(const float* in, int count, int step, float* out, int n, int outStep, double from, double span)
{
    const double scale = span / n;
    for (int o = 0; o < n; ++o) {
        const double a = from + o * scale, b = from + (o + 1) * scale;
        double sum = 0, weight = 0;
        for (int i = std::max(0, static_cast<int>(a)); i < count && i < b; ++i) {
            const double w = std::min<double>(b, i + 1) - std::max<double>(a, i);
            if (w <= 0)
                continue;
            sum += w * in[static_cast<ptrdiff_t>(i) * step];
            weight += w;
        }
        out[static_cast<ptrdiff_t>(o) * outStep] = static_cast<float>(weight > 0 ? sum / weight : 0);
    }
}

void areaAverage(const float* in, int count, int step, float* out, int n, int outStep)
{
    areaAverage(in, count, step, out, n, outStep, 0, count);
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

int lumaOf(QRgb c) { return (299 * qRed(c) + 587 * qGreen(c) + 114 * qBlue(c)) / 1000; }

// The most common shade (paper, a window's background) and the share of pixels (of 255)
// within kBackgroundShades of it.
struct Background {
    int shade = 0;
    uint8_t share = 0;
};

Background backgroundOf(const QImage& image)
{
    std::array<qint64, 256> histogram{};
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            ++histogram[static_cast<size_t>(lumaOf(line[x]))];
    }
    qint64 window = 0, best = 0;
    int shade = 0;
    for (int v = 0; v < 256 + kBackgroundShades; ++v) {
        if (v < 256)
            window += histogram[static_cast<size_t>(v)];
        if (v - 2 * kBackgroundShades - 1 >= 0)
            window -= histogram[static_cast<size_t>(v - 2 * kBackgroundShades - 1)];
        if (window > best) {
            best = window;
            shade = std::clamp(v - kBackgroundShades, 0, 255);
        }
    }
    const qint64 pixels = static_cast<qint64>(image.width()) * image.height();
    return {shade, static_cast<uint8_t>(pixels > 0 ? (best * 255 + pixels / 2) / pixels : 0)};
}

// Where the running sum of `profile` reaches `share` of its total, between samples.
double quantilePosition(const std::vector<double>& profile, double total, double share)
{
    const double target = share * total;
    double sum = 0;
    for (size_t i = 0; i < profile.size(); ++i) {
        if (profile[i] > 0 && sum + profile[i] >= target)
            return static_cast<double>(i) + (target - sum) / profile[i];
        sum += profile[i];
    }
    return static_cast<double>(profile.size());
}

// The content's extent along one axis of `length` samples: the middle 98 % of its ink with
// a margin, which may reach past the picture's edge (what lies there counts as background).
// Crops of a few pixels of background leave it where it is.
std::pair<double, double> frameOf(const std::vector<double>& profile, double total, int length)
{
    if (!(total > 0))
        return {0.0, static_cast<double>(length)};
    const double lo = quantilePosition(profile, total, kFrameQuantile);
    const double hi = quantilePosition(profile, total, 1.0 - kFrameQuantile);
    const double margin = std::max(2.0, (hi - lo) * kFrameMargin);
    return {lo - margin, hi - lo + 2 * margin};
}

// The two page grids' ink of cell (x, y).
inline int inkAt(const uint8_t* cells, int width, int x, int y)
{
    const int i = y * width + x;
    return (cells[i >> 1] >> ((i & 1) * 4)) & 15;
}

// How far the window at (x0, y0) of `a` differs from `b` shifted by (dx, dy): the mean, over
// the cells inside both, of what each cell's difference exceeds the tolerance by, in shades of
// ink. Copies differ a little everywhere; other words or figures differ a lot in a few cells.
float windowDifference(const uint8_t* a, const uint8_t* b, int width, int height, int x0, int y0, int dx, int dy)
{
    int sum = 0, cells = 0;
    for (int y = y0; y < y0 + kWindow; ++y) {
        const int yb = y + dy;
        if (yb < 0 || yb >= height)
            continue;
        for (int x = x0; x < x0 + kWindow; ++x) {
            const int xb = x + dx;
            if (xb < 0 || xb >= width)
                continue;
            sum += std::max(0, std::abs(inkAt(a, width, x, y) - inkAt(b, width, xb, yb)) - kShadeTolerance);
            ++cells;
        }
    }
    return cells > 0 ? static_cast<float>(sum) / static_cast<float>(cells) : 0.0f;
}

} // namespace

std::optional<ImagePrint> ImagePrint::ofFile(const QByteArray& path)
{
    const std::optional<QImage> image = ImageDecoding::decodeForPrint(path, kDecodeSide);
    if (!image || image->isNull())
        return std::nullopt;
    ImagePrint print = coarseOf(*image);
    if (print.isMostlyBackground()) {
        // The coarse decode is far too small for words: decode again, whole, for the page grid.
        // A decoder's own scaling blurs thin strokes its own way, so copies in other formats or
        // sizes would not agree on the page grid.
        const std::optional<QImage> page = ImageDecoding::decodeForPrint(path, ImageDecoding::kMaxSide);
        if (!page || page->isNull())
            return std::nullopt;
        print.addPage(*page);
    }
    return print;
}

std::optional<ImagePrint> ImagePrint::ofImage(const QImage& source)
{
    if (source.isNull() || source.width() < 1 || source.height() < 1)
        return std::nullopt;
    const QImage image = source.format() == QImage::Format_RGB32 ? source : source.convertToFormat(QImage::Format_RGB32);
    ImagePrint print = coarseOf(image);
    if (print.isMostlyBackground())
        print.addPage(image);
    return print;
}

ImagePrint ImagePrint::coarseOf(const QImage& source)
{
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
    print.m_background = backgroundOf(image).share;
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

void ImagePrint::addPage(const QImage& source)
{
    const QImage image = source.format() == QImage::Format_RGB32 ? source : source.convertToFormat(QImage::Format_RGB32);
    const int w = image.width(), h = image.height();
    // Ink: how far each pixel lies from the background, light on dark as much as dark on light.
    // Worked out row by row, twice, rather than kept for a picture that may be large.
    const int shade = backgroundOf(image).shade;
    std::vector<float> ink(static_cast<size_t>(w));
    const auto inkOfRow = [&](int y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            ink[static_cast<size_t>(x)] = static_cast<float>(std::max(0, std::abs(lumaOf(line[x]) - shade) - kInkFloor));
    };
    std::vector<double> columns(static_cast<size_t>(w), 0.0), rows(static_cast<size_t>(h), 0.0);
    double total = 0;
    for (int y = 0; y < h; ++y) {
        inkOfRow(y);
        double row = 0;
        for (int x = 0; x < w; ++x) {
            columns[static_cast<size_t>(x)] += ink[static_cast<size_t>(x)];
            row += ink[static_cast<size_t>(x)];
        }
        rows[static_cast<size_t>(y)] = row;
        total += row;
    }
    const auto [x0, width] = frameOf(columns, total, w);
    const auto [y0, height] = frameOf(rows, total, h);

    // The content's frame averaged onto the grid, rows first.
    const bool wide = w > h;
    const int gw = wide ? kPageLong : kPageShort, gh = wide ? kPageShort : kPageLong;
    std::vector<float> narrowed(static_cast<size_t>(h) * gw);
    for (int y = 0; y < h; ++y) {
        inkOfRow(y);
        areaAverage(ink.data(), w, 1, &narrowed[static_cast<size_t>(y) * gw], gw, 1, x0, width);
    }
    std::vector<float> cells(static_cast<size_t>(gw) * gh);
    for (int x = 0; x < gw; ++x)
        areaAverage(&narrowed[static_cast<size_t>(x)], h, gw, &cells[static_cast<size_t>(x)], gh, gw, y0, height);

    // Ink as strong as the strongest cells (but for a few) is full: contrast drops out.
    std::vector<float> sorted = cells;
    const auto k = static_cast<ptrdiff_t>(kInkQuantile * static_cast<double>(sorted.size() - 1));
    std::nth_element(sorted.begin(), sorted.begin() + k, sorted.end());
    const float full = std::max(sorted[static_cast<size_t>(k)], 1.0f);

    m_page.assign(static_cast<size_t>(kPageBytes), 0);
    m_page[0] = wide ? 1 : 0;
    uint8_t* packed = m_page.data() + 1;
    for (int i = 0; i < kPageCells; ++i) {
        const int level = static_cast<int>(std::min(15L, std::lround(cells[static_cast<size_t>(i)] / full * 15.0f)));
        packed[i >> 1] |= static_cast<uint8_t>(level << ((i & 1) * 4));
    }
}

float ImagePrint::pageDistance(const ImagePrint& a, const ImagePrint& b, float limit)
{
    if (a.m_page.size() != static_cast<size_t>(kPageBytes) || b.m_page.size() != a.m_page.size() || a.m_page[0] != b.m_page[0])
        return 1.0f; // one cannot be a copy of the other turned
    const bool wide = a.m_page[0] != 0;
    const int width = wide ? kPageLong : kPageShort, height = wide ? kPageShort : kPageLong;
    const uint8_t* pa = a.m_page.data() + 1;
    const uint8_t* pb = b.m_page.data() + 1;
    // The worst of overlapping windows, each at its best of a few one-cell shifts (what a
    // slight crop or scale leaves over); the two pages' layout is the same, so any window
    // holding other words or figures stands out.
    const float stop = limit * 15.0f;
    float worst = 0;
    for (int y0 = 0; y0 + kWindow <= height; y0 += kWindowStep)
        for (int x0 = 0; x0 + kWindow <= width; x0 += kWindowStep) {
            float best = windowDifference(pa, pb, width, height, x0, y0, 0, 0);
            for (int dy = -1; dy <= 1 && best > kWindowSettled; ++dy)
                for (int dx = -1; dx <= 1 && best > kWindowSettled; ++dx)
                    if (dx != 0 || dy != 0)
                        best = std::min(best, windowDifference(pa, pb, width, height, x0, y0, dx, dy));
            worst = std::max(worst, best);
            if (worst >= stop)
                return worst / 15.0f;
        }
    return worst / 15.0f;
}

QByteArray ImagePrint::toBytes() const
{
    QByteArray out;
    out.reserve(kCoarseBytes + static_cast<qsizetype>(m_page.size()));
    out.append(reinterpret_cast<const char*>(m_structure.data()), kStructureTerms);
    out.append(reinterpret_cast<const char*>(m_cb.data()), kGridCells);
    out.append(reinterpret_cast<const char*>(m_cr.data()), kGridCells);
    out.append(reinterpret_cast<const char*>(m_luma.data()), kGridCells);
    out.append(static_cast<char>(m_background));
    out.append(reinterpret_cast<const char*>(m_page.data()), static_cast<qsizetype>(m_page.size()));
    return out;
}

std::optional<ImagePrint> ImagePrint::fromBytes(const QByteArray& bytes)
{
    if (bytes.size() != kCoarseBytes && bytes.size() != kCoarseBytes + kPageBytes)
        return std::nullopt;
    ImagePrint print;
    const char* p = bytes.constData();
    std::memcpy(print.m_structure.data(), p, kStructureTerms);
    std::memcpy(print.m_cb.data(), p + kStructureTerms, kGridCells);
    std::memcpy(print.m_cr.data(), p + kStructureTerms + kGridCells, kGridCells);
    std::memcpy(print.m_luma.data(), p + kStructureTerms + 2 * kGridCells, kGridCells);
    print.m_background = static_cast<uint8_t>(p[kStructureTerms + 3 * kGridCells]);
    // -128 never comes out of a print, and a page grid comes with mostly-background pictures
    // only: anything else means the data are not one.
    if (std::find(print.m_structure.begin(), print.m_structure.end(), int8_t(-128)) != print.m_structure.end())
        return std::nullopt;
    const bool hasPage = bytes.size() > kCoarseBytes;
    if (hasPage != print.isMostlyBackground())
        return std::nullopt;
    if (hasPage) {
        print.m_page.assign(p + kCoarseBytes, p + bytes.size());
        if (print.m_page[0] > 1)
            return std::nullopt;
    }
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
    // The page distance is scaled so that its own threshold meets the coarse one.
    constexpr float toRaw = kRawAtThreshold / kPageAtThreshold;
    return std::max(coarse, pageDistance(a, b, std::isinf(limit) ? 1.0f : limit / toRaw) * toRaw);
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

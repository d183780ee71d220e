#include "platform/ImagePrint.h"

#include "platform/ImageDecoding.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>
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
constexpr int kMostlyBackground = 64;         // 25 % of the picture, of 255 (re-encoding lowers a dense page's share)
// The page grid, for pictures that show a document.
constexpr double kPageBackground = 0.5;       // paper still covers this much at the page grid's size
constexpr float kStrokeInk = 24;              // ink this far from the background counts as drawn
constexpr float kStrokeEdge = 32;             // a neighbour this much lighter or darker makes it a stroke
constexpr double kStrokeShare = 0.45;         // of the drawn pixels, on the edge of a stroke
constexpr float kInkFloor = 3;                // differences from the background below this are noise
constexpr double kStrongInk = 0.99;           // ink stronger than this share of the pixels is strong
constexpr float kEdgeInk = 0.35f;             // of that, where the content begins (thin lines at half size still reach it)
constexpr double kFrameMargin = 0.03;         // around it, of its extent
constexpr double kInkQuantile = 0.99;         // the cell ink that counts as full
constexpr double kCellBlur = 0.35;            // the softened grid's blur, in cells (a Gaussian's sigma)
constexpr int kSharpQuarters = 16;            // pages of 4 pixels a cell and more also keep a sharp grid (in quarter pixels)
constexpr int kCoarsestQuarters = 4;          // below 1 pixel a cell a picture is too coarse for words
constexpr int kWindow = 8;                    // cells a side of the windows compared
constexpr int kWindowStep = 4;                // windows overlap by half
constexpr int kWindowInked = 40;              // the fewest cells a window's difference is spread over
constexpr int kShadeTolerance = 2;            // re-encoding and resampling move a cell's ink by about this
constexpr int kShiftHalves = 2;               // windows are tried shifted by up to this many half cells
constexpr float kWindowSettled = 0.2f;        // a window this close needs no shifted look
constexpr float kPageAtThreshold = 0.012f;    // the page distance that maps onto 0.2, sharp
constexpr float kSoftPageAtThreshold = 0.011f; // and softened
constexpr int kWindowsLong = (ImagePrint::kPageLong - kWindow) / kWindowStep + 1;
constexpr int kWindowsShort = (ImagePrint::kPageShort - kWindow) / kWindowStep + 1;
constexpr int kWindows = kWindowsLong * kWindowsShort;
// Windows are visited in a scattered order (index × this prime, modulo their number): pages that
// differ in a few places show it after a few windows, not after all those above the difference.
constexpr int kWindowOrder = 7919;
static_assert(kWindowOrder > kWindows);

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

// The weights of a Gaussian of `sigma` over whole samples, out to three sigma; none below a
// twentieth of a sample.
std::vector<float> gaussianKernel(double sigma)
{
    std::vector<float> kernel;
    if (!(sigma >= 0.05))
        return kernel;
    const int radius = static_cast<int>(std::ceil(3 * sigma));
    double sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        kernel.push_back(static_cast<float>(std::exp(-0.5 * i * i / (sigma * sigma))));
        sum += kernel.back();
    }
    for (float& k : kernel)
        k = static_cast<float>(k / sum);
    return kernel;
}

// Blurs `plane` (width × height, row by row) with a Gaussian of `across` pixels' sigma along the
// rows and `down` along the columns; the outermost pixels repeat beyond the edges.
void gaussianBlur(std::vector<float>& plane, int width, int height, double across, double down)
{
    const std::vector<float> horizontal = gaussianKernel(across);
    if (!horizontal.empty()) {
        const int radius = static_cast<int>(horizontal.size() / 2);
        std::vector<float> line(static_cast<size_t>(width + 2 * radius));
        for (int y = 0; y < height; ++y) {
            float* row = &plane[static_cast<size_t>(y) * width];
            std::fill_n(line.begin(), radius, row[0]);
            std::copy_n(row, width, line.begin() + radius);
            std::fill_n(line.begin() + radius + width, radius, row[width - 1]);
            for (int x = 0; x < width; ++x) {
                float v = 0;
                for (size_t j = 0; j < horizontal.size(); ++j)
                    v += horizontal[j] * line[static_cast<size_t>(x) + j];
                row[x] = v;
            }
        }
    }
    const std::vector<float> vertical = gaussianKernel(down);
    if (!vertical.empty()) {
        const int radius = static_cast<int>(vertical.size() / 2);
        const std::vector<float> source = plane;
        for (int y = 0; y < height; ++y) {
            float* out = &plane[static_cast<size_t>(y) * width];
            std::fill_n(out, width, 0.0f);
            for (int j = -radius; j <= radius; ++j) {
                const float k = vertical[static_cast<size_t>(j + radius)];
                const float* in = &source[static_cast<size_t>(std::clamp(y + j, 0, height - 1)) * width];
                for (int x = 0; x < width; ++x)
                    out[x] += k * in[x];
            }
        }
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

int lumaOf(QRgb c) { return (299 * qRed(c) + 587 * qGreen(c) + 114 * qBlue(c)) / 1000; }

// The most common shade (paper, a window's background) and the share of pixels within
// kBackgroundShades of it.
struct Background {
    int shade = 0;
    qint64 covered = 0, pixels = 0;
    double share() const { return pixels > 0 ? static_cast<double>(covered) / static_cast<double>(pixels) : 0.0; }
};

Background backgroundOf(const std::array<qint64, 256>& histogram, qint64 pixels)
{
    qint64 window = 0, best = 0;
    int top = 0;
    for (int v = 0; v < 256 + kBackgroundShades; ++v) {
        if (v < 256)
            window += histogram[static_cast<size_t>(v)];
        if (v - 2 * kBackgroundShades - 1 >= 0)
            window -= histogram[static_cast<size_t>(v - 2 * kBackgroundShades - 1)];
        if (window > best) {
            best = window;
            top = v;
        }
    }
    // The window is ahead of its centre at the ends of the scale: its most common shade is the paper.
    int shade = std::clamp(top - kBackgroundShades, 0, 255);
    for (int v = std::max(0, top - 2 * kBackgroundShades); v <= std::min(255, top); ++v)
        if (histogram[static_cast<size_t>(v)] > histogram[static_cast<size_t>(shade)])
            shade = v;
    return {shade, best, pixels};
}

std::array<qint64, 256> lumaHistogram(const QImage& image)
{
    std::array<qint64, 256> histogram{};
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            ++histogram[static_cast<size_t>(lumaOf(line[x]))];
    }
    return histogram;
}

// Where `profile` first reaches `level`, from its start, between samples (sample i covers
// [i, i + 1)); nothing when it never does.
std::optional<double> firstCrossing(const std::vector<float>& profile, float level)
{
    for (size_t i = 0; i < profile.size(); ++i)
        if (profile[i] >= level)
            return i == 0 ? 0.0 : static_cast<double>(i) - 0.5 + static_cast<double>((level - profile[i - 1]) / (profile[i] - profile[i - 1]));
    return std::nullopt;
}

// The content's extent along one axis, from the strongest ink of each column or row: from
// where it first reaches `level` to where it last does, with a margin that may reach past the
// picture's edge (what lies there counts as background). Crops of plain margin leave it where
// it is, and so does any change of size (its edges scale with the picture).
std::pair<double, double> frameOf(const std::vector<float>& profile, float level)
{
    const auto length = static_cast<double>(profile.size());
    const std::optional<double> lo = firstCrossing(profile, level);
    if (!lo)
        return {0.0, length};
    const std::vector<float> reversed(profile.rbegin(), profile.rend());
    const double hi = length - firstCrossing(reversed, level).value_or(0.0);
    const double margin = std::max(2.0, (hi - *lo) * kFrameMargin);
    return {*lo - margin, hi - *lo + 2 * margin};
}

// The two page grids' ink of cell (x, y).
inline int inkAt(const uint8_t* cells, int width, int x, int y)
{
    const int i = y * width + x;
    return (cells[i >> 1] >> ((i & 1) * 4)) & 15;
}

// How far the window at (x0, y0) of `a` differs from `b` shifted by (hx, hy) half cells (a
// half-cell shift compares with the mean of the cells it straddles): what the cells' differences
// exceed the tolerance by, in shades of ink, over the cells inked in either (but at least
// kWindowInked, so that a few specks do not decide alone). Copies differ a little everywhere;
// other words or figures differ a lot in a few cells, and a changed figure in a field of a
// form is not watered down by the paper around it.
float windowDifference(const uint8_t* a, const uint8_t* b, int width, int height, int x0, int y0, int hx, int hy)
{
    int sum = 0, inked = 0;
    for (int y = y0; y < y0 + kWindow; ++y) {
        const int y1 = (2 * y + hy) >> 1, y2 = (2 * y + hy + 1) >> 1;
        if (y1 < 0 || y2 >= height)
            continue;
        for (int x = x0; x < x0 + kWindow; ++x) {
            const int x1 = (2 * x + hx) >> 1, x2 = (2 * x + hx + 1) >> 1;
            if (x1 < 0 || x2 >= width)
                continue;
            const int b4 = inkAt(b, width, x1, y1) + inkAt(b, width, x2, y1) + inkAt(b, width, x1, y2) + inkAt(b, width, x2, y2);
            const int a4 = 4 * inkAt(a, width, x, y);
            sum += std::max(0, std::abs(a4 - b4) - 4 * kShadeTolerance);
            if (a4 + b4 > 0)
                ++inked;
        }
    }
    return static_cast<float>(sum) / static_cast<float>(4 * std::max(inked, kWindowInked));
}

// Luma of a picture, row by row.
struct Plane {
    int width = 0, height = 0;
    std::vector<float> values;
    float& at(int x, int y) { return values[static_cast<size_t>(y) * width + x]; }
    float at(int x, int y) const { return values[static_cast<size_t>(y) * width + x]; }
    QSize size() const { return {width, height}; }
};

// A picture of `from` size averaged down to `to` (at most as large), its rows handed out one
// at a time by `rowOf(y, out)`; the rows are narrowed as they come, so nothing of the size of
// the picture is held.
template <typename RowOf> Plane reduced(QSize from, QSize to, RowOf rowOf)
{
    const int w = to.width(), h = to.height();
    Plane out{w, h, std::vector<float>(static_cast<size_t>(w) * h, 0.0f)};
    std::vector<float> row(static_cast<size_t>(from.width())), narrowed(static_cast<size_t>(w));
    const double scale = static_cast<double>(from.height()) / h;
    for (int y = 0; y < from.height(); ++y) {
        rowOf(y, row.data());
        areaAverage(row.data(), from.width(), 1, narrowed.data(), w, 1);
        for (int o = static_cast<int>(y / scale); o < h && o * scale < y + 1; ++o) {
            const double weight = (std::min((o + 1) * scale, y + 1.0) - std::max(o * scale, static_cast<double>(y))) / scale;
            if (weight <= 0)
                continue;
            float* target = &out.values[static_cast<size_t>(o) * w];
            for (int x = 0; x < w; ++x)
                target[x] += static_cast<float>(weight) * narrowed[static_cast<size_t>(x)];
        }
    }
    return out;
}

// The worst window of two page grids, 0 (alike) … 1; stops counting at `limit`.
float gridDistance(const uint8_t* pa, const uint8_t* pb, bool wide, float limit)
{
    const int width = wide ? ImagePrint::kPageLong : ImagePrint::kPageShort, height = wide ? ImagePrint::kPageShort : ImagePrint::kPageLong;
    const int across = wide ? kWindowsLong : kWindowsShort;
    // The worst of overlapping windows, each at its best of a few one-cell shifts (what a
    // slight crop or scale leaves over); the two pages' layout is the same, so any window
    // holding other words or figures stands out.
    const float stop = limit * 15.0f;
    float worst = 0;
    for (int n = 0; n < kWindows; ++n) {
        const int index = static_cast<int>(static_cast<qint64>(n) * kWindowOrder % kWindows);
        const int x0 = index % across * kWindowStep, y0 = index / across * kWindowStep;
        float best = windowDifference(pa, pb, width, height, x0, y0, 0, 0);
        for (int hy = -kShiftHalves; hy <= kShiftHalves && best > kWindowSettled; ++hy)
            for (int hx = -kShiftHalves; hx <= kShiftHalves && best > kWindowSettled; ++hx)
                if (hx != 0 || hy != 0)
                    best = std::min(best, windowDifference(pa, pb, width, height, x0, y0, hx, hy));
        worst = std::max(worst, best);
        if (worst >= stop)
            break;
    }
    return worst / 15.0f;
}

} // namespace

std::optional<ImagePrint> ImagePrint::ofFile(const QByteArray& path)
{
    const std::optional<QImage> image = ImageDecoding::decodeForPrint(path, kDecodeSide);
    if (!image || image->isNull())
        return std::nullopt;
    ImagePrint print = coarseOf(*image);
    if (!print.isMostlyBackground())
        return print;
    // Larger than the coarse decode asked for: the format decodes whole only (PNG), and this is it.
    if (std::min(image->width(), image->height()) > kDecodeSide) {
        print.addPage(*image);
        return print;
    }
    // The coarse decode is far too small for words: decode again, whole, as a decoder's own
    // scaling would make a page and its copies in other formats or sizes disagree. Only
    // pictures larger than any page at print resolution (a large photo that merely looks
    // plain) are read at a fraction of their size.
    const std::optional<QImage> page = ImageDecoding::decodeForPrint(path, kDocumentSide, kPageWholePixels);
    if (!page || page->isNull())
        return std::nullopt;
    print.addPage(*page);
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
    const Background background = backgroundOf(lumaHistogram(image), static_cast<qint64>(image.width()) * image.height());
    print.m_background = static_cast<uint8_t>(
        background.pixels > 0 ? (background.covered * 255 + background.pixels / 2) / background.pixels : 0);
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
    // Everything below looks at the page averaged down to fixed sizes here, never at whatever
    // size a decoder chose: a page and its copies in other formats and sizes come to the same
    // pixels before anything is judged or counted.
    Plane page = reduced(image.size(), ImageDecoding::scaledTarget(image.size(), kPageSide), [&](int y, float* out) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            out[x] = static_cast<float>(lumaOf(line[x]));
    });
    const Plane judged = reduced(page.size(), ImageDecoding::scaledTarget(image.size(), kDocumentSide), [&](int y, float* out) {
        std::copy_n(&page.values[static_cast<size_t>(y) * page.width], page.width, out);
    });

    // A document: paper that stays plain at this size (a photo's plain sky or wall shows its
    // grain), and drawn in strokes, lines and letters with sharp edges, rather than in soft
    // shading and broad areas whose ink would shift with every change of light.
    std::array<qint64, 256> histogram{};
    for (const float v : judged.values)
        ++histogram[static_cast<size_t>(std::clamp(std::lround(v), 0L, 255L))];
    const Background background = backgroundOf(histogram, static_cast<qint64>(judged.values.size()));
    if (background.share() < kPageBackground)
        return;
    const auto shade = static_cast<float>(background.shade);
    qint64 drawn = 0, strokes = 0;
    for (int y = 0; y < judged.height; ++y)
        for (int x = 0; x < judged.width; ++x) {
            const float l = judged.at(x, y);
            if (std::abs(l - shade) <= kStrokeInk)
                continue;
            ++drawn;
            const auto sharp = [&](int nx, int ny) {
                return nx >= 0 && ny >= 0 && nx < judged.width && ny < judged.height && std::abs(l - judged.at(nx, ny)) >= kStrokeEdge;
            };
            if (sharp(x - 1, y) || sharp(x + 1, y) || sharp(x, y - 1) || sharp(x, y + 1))
                ++strokes;
        }
    if (drawn == 0 || static_cast<double>(strokes) < kStrokeShare * static_cast<double>(drawn))
        return;

    // Ink: how far each pixel lies from the background, light on dark as much as dark on light.
    // Kept linear down to the cells (a floor for noise only there), so that it sums alike at
    // any size of the page.
    const int w = page.width, h = page.height;
    std::vector<float>& ink = page.values;
    std::vector<float> columns(static_cast<size_t>(w), 0.0f), rows(static_cast<size_t>(h), 0.0f);
    std::array<qint64, 256> inkHistogram{};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float v = std::abs(page.at(x, y) - shade);
            page.at(x, y) = v;
            columns[static_cast<size_t>(x)] = std::max(columns[static_cast<size_t>(x)], v);
            rows[static_cast<size_t>(y)] = std::max(rows[static_cast<size_t>(y)], v);
            ++inkHistogram[static_cast<size_t>(std::min(255L, std::lround(v)))];
        }
    // The content's extent: where ink about a third as strong as the strongest (but for a few
    // pixels) begins and ends; re-encoding leaves no such ink in a plain margin.
    int strongest = 255;
    for (qint64 above = 0; strongest > 0; --strongest) {
        above += inkHistogram[static_cast<size_t>(strongest)];
        if (static_cast<double>(above) >= (1.0 - kStrongInk) * static_cast<double>(ink.size()))
            break;
    }
    const float level = std::max(kStrokeInk, static_cast<float>(strongest) * kEdgeInk);
    // Plain variables, not structured bindings: the lambda below captures them, which clang 14
    // does not allow for bindings.
    double x0 = 0, width = 0, y0 = 0, height = 0;
    std::tie(x0, width) = frameOf(columns, level);
    std::tie(y0, height) = frameOf(rows, level);

    // The content's frame averaged onto the grid, rows first, twice: as it is, and softened to one
    // blur in cells. A copy scaled down has pixels of a larger share of a cell, blurred by the
    // scaling too, and sharp strokes of the original fall into the cells otherwise than its soft
    // ones; pages of enough pixels a cell are compared sharp, so that a few changed digits still
    // tell two of them apart. A pixel's own width (a box of 1/12 variance) counts towards the blur.
    const bool wide = w > h;
    const int gw = wide ? kPageLong : kPageShort, gh = wide ? kPageShort : kPageLong;
    const double across = width / gw, down = height / gh;
    const auto quarters = static_cast<uint8_t>(std::clamp(std::lround(std::min(across, down) * 4), 0L, 255L));
    const bool sharp = quarters >= kSharpQuarters;
    const auto gridOf = [&](const std::vector<float>& plane, uint8_t* packed) {
        std::vector<float> narrowed(static_cast<size_t>(h) * gw);
        for (int y = 0; y < h; ++y)
            areaAverage(&plane[static_cast<size_t>(y) * w], w, 1, &narrowed[static_cast<size_t>(y) * gw], gw, 1, x0, width);
        std::vector<float> cells(static_cast<size_t>(gw) * gh);
        for (int x = 0; x < gw; ++x)
            areaAverage(&narrowed[static_cast<size_t>(x)], h, gw, &cells[static_cast<size_t>(x)], gh, gw, y0, height);
        for (float& cell : cells)
            cell = std::max(0.0f, cell - kInkFloor);
        // Ink as strong as the strongest cells (but for a few) is full: contrast drops out.
        std::vector<float> sorted = cells;
        const auto k = static_cast<ptrdiff_t>(kInkQuantile * static_cast<double>(sorted.size() - 1));
        std::nth_element(sorted.begin(), sorted.begin() + k, sorted.end());
        const float full = std::max(sorted[static_cast<size_t>(k)], 1.0f);
        for (int i = 0; i < kPageCells; ++i) {
            const int level = static_cast<int>(std::min(15L, std::lround(cells[static_cast<size_t>(i)] / full * 15.0f)));
            packed[i >> 1] |= static_cast<uint8_t>(level << ((i & 1) * 4));
        }
    };
    m_page.assign(static_cast<size_t>(sharp ? kSharpPageBytes : kPageBytes), 0);
    m_page[0] = wide ? 1 : 0;
    m_page[1] = quarters;
    if (sharp)
        gridOf(ink, m_page.data() + kPageBytes);
    const auto softening = [](double pixels) {
        return std::sqrt(std::max(0.0, kCellBlur * kCellBlur - 1.0 / (12 * pixels * pixels))) * pixels;
    };
    gaussianBlur(ink, w, h, softening(across), softening(down));
    gridOf(ink, m_page.data() + 2);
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
    if (bytes.size() != kCoarseBytes && bytes.size() != kCoarseBytes + kPageBytes && bytes.size() != kCoarseBytes + kSharpPageBytes)
        return std::nullopt;
    ImagePrint print;
    const char* p = bytes.constData();
    std::memcpy(print.m_structure.data(), p, kStructureTerms);
    std::memcpy(print.m_cb.data(), p + kStructureTerms, kGridCells);
    std::memcpy(print.m_cr.data(), p + kStructureTerms + kGridCells, kGridCells);
    std::memcpy(print.m_luma.data(), p + kStructureTerms + 2 * kGridCells, kGridCells);
    print.m_background = static_cast<uint8_t>(p[kStructureTerms + 3 * kGridCells]);
    // -128 never comes out of a print, and only a mostly-background picture can carry a page
    // grid: anything else means the data are not one.
    if (std::find(print.m_structure.begin(), print.m_structure.end(), int8_t(-128)) != print.m_structure.end())
        return std::nullopt;
    if (bytes.size() > kCoarseBytes) {
        if (!print.isMostlyBackground())
            return std::nullopt;
        print.m_page.assign(p + kCoarseBytes, p + bytes.size());
        // The sharp grid is there exactly when the page has the pixels for it.
        if (print.m_page[0] > 1 || (print.m_page.size() > kPageBytes) != (print.m_page[1] >= kSharpQuarters))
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
    if (coarse >= limit || (!a.hasPage() && !b.hasPage()))
        return coarse;
    // A document is never a near copy of a picture that is none.
    if (a.hasPage() != b.hasPage())
        return std::max(coarse, kRawSpan);
    if (a.m_page[0] != b.m_page[0])
        return std::max(coarse, kRawSpan); // one cannot be a copy of the other turned
    // Sharp where both pages have the pixels for it, else both softened alike; a picture too
    // coarse for words shows no document another one could be a copy of.
    const int coarser = std::min(a.m_page[1], b.m_page[1]);
    if (coarser < kCoarsestQuarters)
        return std::max(coarse, kRawSpan);
    const bool sharp = coarser >= kSharpQuarters;
    const size_t offset = sharp ? kPageBytes : 2;
    // The page distance is scaled so that its own threshold meets the coarse one.
    const float toRaw = kRawAtThreshold / (sharp ? kPageAtThreshold : kSoftPageAtThreshold);
    const float page = gridDistance(a.m_page.data() + offset, b.m_page.data() + offset, a.m_page[0] != 0,
                                    std::isinf(limit) ? 1.0f : limit / toRaw);
    return std::max(coarse, page * toRaw);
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

#pragma once

#include "scan/TreeFixture.h" // writeFile

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QString>
#include <QtEndian>
#include <array>
#include <cstring>
#include <iterator>
#include <vector>
#include <zlib.h>

namespace drovenkel::testing {

// Pictures and broken files made by the tests themselves (seeded, so every run sees the same).

// A made-up photo: a gradient sky over shapes of several colours and some grain.
inline QImage syntheticPhoto(int seed, QSize size = QSize(640, 480))
{
    QRandomGenerator rng(static_cast<quint32>(seed) * 7919u + 17u);
    const auto colour = [&] { return QColor::fromHsv(rng.bounded(360), 60 + rng.bounded(196), 40 + rng.bounded(216)); };
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, rng.bounded(size.width()), size.height());
    sky.setColorAt(0, colour());
    sky.setColorAt(1, colour());
    painter.fillRect(image.rect(), sky);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 14; ++i) {
        painter.setBrush(colour());
        const QRect r(rng.bounded(size.width()) - size.width() / 8, rng.bounded(size.height()) - size.height() / 8,
                      size.width() / 10 + rng.bounded(size.width() / 2), size.height() / 10 + rng.bounded(size.height() / 2));
        if (i % 2)
            painter.drawEllipse(r);
        else
            painter.drawRect(r);
    }
    painter.end();
    for (int y = 0; y < size.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int n = rng.bounded(13) - 6;
            const auto c = [n](int v) { return std::clamp(v + n, 0, 255); };
            line[x] = qRgb(c(qRed(line[x])), c(qGreen(line[x])), c(qBlue(line[x])));
        }
    }
    return image;
}

// Made-up glyphs, so that no font is needed: each character a pattern of up to 5 × 9 dots of
// `dot` × `dot` pixels with its top left at (x, y); letters with ascenders or descenders reach
// up or down.
inline void drawGlyph(QImage& image, int x, int y, char c, int dot, QRgb ink)
{
    QRandomGenerator g(static_cast<quint32>(static_cast<unsigned char>(c)) * 2654435761u);
    const bool tall = std::strchr("bdfhklt0123456789", c), deep = std::strchr("gjpqy", c);
    for (int r = tall ? 0 : 3; r < (deep ? 9 : 7); ++r) {
        const quint32 bits = g.bounded(1, 32);
        for (int b = 0; b < 5; ++b)
            if (bits & (1u << b)) {
                const QRect square(x + dot * b, y + dot * r, dot, dot);
                for (int py = square.top(); py <= square.bottom() && py < image.height(); ++py)
                    for (int px = square.left(); px <= square.right() && px < image.width(); ++px)
                        image.setPixel(px, py, ink);
            }
    }
}

// `text` in made-up glyphs, 6 dots a character.
inline void drawGlyphText(QImage& image, int x, int y, const char* text, int dot, QRgb ink = qRgb(10, 10, 10))
{
    for (int i = 0; text[i]; ++i)
        if (text[i] != ' ')
            drawGlyph(image, x + i * 6 * dot, y, text[i], dot, ink);
}

inline const char* madeUpWord(QRandomGenerator& rng)
{
    static const char* const words[] = {
        "the", "program", "licence", "may", "be", "copied", "and", "distributed", "under", "terms", "of", "this",
        "software", "is", "provided", "without", "any", "warranty", "a", "work", "based", "on", "notice", "to",
        "you", "must", "give", "recipients", "copy", "source", "code", "in", "form", "that", "each", "file",
        "modified", "version", "other", "conditions", "permission", "granted", "for", "use", "by", "author",
        "rights", "reserved", "object", "library", "covered", "interface", "patent", "claims", "party", "or"};
    return words[rng.bounded(static_cast<quint32>(std::size(words)))];
}

// A page of made-up text, laid out as every page of `layout` is: 0 a printed page (black on
// white), 1 a window with a title bar and a sidebar (dark grey on white), 2 a dark editor
// (light grey on near-black). Different seeds give different words and paragraph breaks in
// the same layout.
inline QImage syntheticTextPage(int seed, int layout)
{
    struct Layout {
        QSize size;
        QRgb paper, ink;
        int left, top, columns, lines;
    };
    const Layout layouts[] = {{QSize(1240, 1754), qRgb(255, 255, 255), qRgb(10, 10, 10), 110, 130, 72, 52},
                              {QSize(1440, 900), qRgb(255, 255, 255), qRgb(40, 40, 40), 270, 80, 76, 26},
                              {QSize(1280, 800), qRgb(30, 30, 30), qRgb(212, 212, 212), 40, 50, 80, 24}};
    const Layout& l = layouts[layout];
    QImage image(l.size, QImage::Format_RGB32);
    image.fill(l.paper);
    if (layout == 1) {
        QPainter frame(&image);
        frame.fillRect(0, 0, l.size.width(), 40, QColor(216, 216, 216));
        frame.fillRect(0, 40, 240, l.size.height() - 40, QColor(240, 240, 240));
        for (int i = 0; i < 3; ++i)
            frame.fillRect(24, 80 + 30 * i, 90, 10, QColor(110, 110, 110));
    }
    // As a font of about 20 px: letters 12 px apart, lines 30 px apart.
    QRandomGenerator rng(static_cast<quint32>(seed) * 7919u + 101u);
    int line = 0, column = 0, paragraphLeft = 3 + static_cast<int>(rng.bounded(8));
    while (line < l.lines) {
        const char* word = madeUpWord(rng);
        const int length = static_cast<int>(std::strlen(word));
        if (column + length > l.columns) {
            ++line;
            column = 0;
            if (--paragraphLeft == 0) {
                ++line; // a blank line between paragraphs
                paragraphLeft = 3 + static_cast<int>(rng.bounded(8));
            }
            continue;
        }
        if (l.top + line * 30 + 18 <= l.size.height())
            drawGlyphText(image, l.left + column * 12, l.top + line * 30, word, 2, l.ink);
        column += length + 1;
    }
    return image;
}

// An A4 page at 150 dpi of evenly set text: every line justified to the full width, no
// paragraph breaks, glyphs of `dot` pixels a dot (2 is about 12 pt, 3 about 18 pt). Pages of
// one `dot` share everything but their words.
inline QImage syntheticTypesetPage(int seed, int dot)
{
    QImage image(1240, 1754, QImage::Format_RGB32);
    image.fill(qRgb(255, 255, 255));
    const int left = 100, top = 120, advance = 6 * dot, pitch = 15 * dot;
    const int columns = (1240 - 2 * left) / advance;
    QRandomGenerator rng(static_cast<quint32>(seed) * 104729u + 7u);
    for (int y = top; y + pitch <= 1754 - top; y += pitch) {
        std::vector<const char*> words;
        int used = 0;
        for (;;) {
            const char* word = madeUpWord(rng);
            const int length = static_cast<int>(std::strlen(word));
            if (used + length + static_cast<int>(words.size()) > columns)
                break;
            words.push_back(word);
            used += length;
        }
        // The spare columns go between the words, the first gaps taking one more.
        const int gaps = static_cast<int>(words.size()) - 1, spare = columns - used;
        int column = 0;
        for (int i = 0; i <= gaps; ++i) {
            drawGlyphText(image, left + column * advance, y, words[static_cast<size_t>(i)], dot);
            column += static_cast<int>(std::strlen(words[static_cast<size_t>(i)]));
            if (i < gaps)
                column += spare / gaps + (i < spare % gaps ? 1 : 0);
        }
    }
    return image;
}

// An invoice of one template (A4 at 150 dpi: letterhead, address box, headings, a table with
// ruled lines), filled in with `number`, `date` and one amount per row of the table.
inline QImage syntheticForm(const char* number, const char* date, const std::vector<const char*>& amounts)
{
    QImage image(1240, 1754, QImage::Format_RGB32);
    image.fill(qRgb(255, 255, 255));
    {
        QPainter painter(&image);
        painter.fillRect(980, 90, 160, 100, QColor(48, 96, 160));
        painter.setPen(QPen(QColor(68, 68, 68), 2));
        painter.drawRect(100, 300, 520, 170);
        painter.fillRect(100, 690, 1040, 40, QColor(221, 221, 221));
        for (int row = 0; row <= static_cast<int>(amounts.size()); ++row)
            painter.drawLine(100, 780 + 50 * row, 1140, 780 + 50 * row);
    }
    drawGlyphText(image, 100, 120, "tools and more", 4);
    drawGlyphText(image, 120, 330, "customer name", 2);
    drawGlyphText(image, 120, 380, "street and city", 2);
    drawGlyphText(image, 700, 320, "invoice", 2);
    drawGlyphText(image, 700, 370, "date", 2);
    drawGlyphText(image, 900, 320, number, 2);
    drawGlyphText(image, 900, 370, date, 2);
    drawGlyphText(image, 100, 600, "invoice", 4);
    drawGlyphText(image, 110, 700, "item         quantity   amount", 2);
    for (size_t row = 0; row < amounts.size(); ++row) {
        const int y = 745 + 50 * static_cast<int>(row);
        drawGlyphText(image, 110, y, "work and material", 2);
        drawGlyphText(image, 950, y, amounts[row], 2);
    }
    drawGlyphText(image, 100, 1640, "payable within fourteen days", 2);
    return image;
}

// Every channel times `gain` plus `offset`.
inline QImage adjusted(const QImage& source, double gain, int offset)
{
    QImage image = source.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const auto c = [&](int v) { return std::clamp(static_cast<int>(v * gain) + offset, 0, 255); };
            line[x] = qRgb(c(qRed(line[x])), c(qGreen(line[x])), c(qBlue(line[x])));
        }
    }
    return image;
}

inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The picture as the bytes of a PNG file.
inline QByteArray pngBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

inline QByteArray pngChunk(const char* type, const QByteArray& data)
{
    QByteArray out;
    char length[4];
    qToBigEndian(static_cast<quint32>(data.size()), length);
    out.append(length, 4);
    const QByteArray body = QByteArray(type, 4) + data;
    out.append(body);
    char crc[4];
    qToBigEndian(static_cast<quint32>(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), static_cast<uInt>(body.size()))), crc);
    out.append(crc, 4);
    return out;
}

inline QByteArray pngIhdr(quint32 width, quint32 height, char colourType)
{
    QByteArray ihdr(13, '\0');
    qToBigEndian(width, ihdr.data());
    qToBigEndian(height, ihdr.data() + 4);
    ihdr[8] = 8; // bit depth
    ihdr[9] = colourType;
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + pngChunk("IHDR", ihdr);
}

// A PNG whose header claims the given size and holds nothing else.
inline QByteArray pngHeaderOnly(quint32 width, quint32 height)
{
    return pngIhdr(width, height, 2) + pngChunk("IEND", {});
}

// A small file that inflates to width × height RGB pixels of zero.
inline QByteArray zeroPngBomb(quint32 width, quint32 height)
{
    z_stream z{};
    deflateInit(&z, 1);
    QByteArray out;
    const QByteArray row(static_cast<qsizetype>(1 + width * 3), '\0');
    char buffer[1 << 16];
    for (quint32 y = 0; y <= height; ++y) {
        const bool last = y == height;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.constData()));
        z.avail_in = last ? 0 : static_cast<uInt>(row.size());
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            out.append(buffer, static_cast<qsizetype>(sizeof buffer - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return pngIhdr(width, height, 2) + pngChunk("IDAT", out) + pngChunk("IEND", {});
}

// A JPEG with an EXIF segment that holds only the orientation tag.
inline QByteArray withExifOrientation(const QByteArray& jpeg, quint16 orientation)
{
    QByteArray ifd("II*\0", 4);
    const auto le16 = [&](quint16 v) { char b[2]; qToLittleEndian(v, b); ifd.append(b, 2); };
    const auto le32 = [&](quint32 v) { char b[4]; qToLittleEndian(v, b); ifd.append(b, 4); };
    le32(8);
    le16(1);
    le16(0x0112);
    le16(3);
    le32(1);
    le16(orientation);
    le16(0);
    le32(0);
    const QByteArray body = QByteArray("Exif\0\0", 6) + ifd;
    QByteArray segment("\xFF\xE1", 2);
    char length[2];
    qToBigEndian(static_cast<quint16>(body.size() + 2), length);
    segment.append(length, 2);
    segment.append(body);
    return jpeg.left(2) + segment + jpeg.mid(2);
}

} // namespace drovenkel::testing

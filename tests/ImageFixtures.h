#pragma once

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

inline void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(data);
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

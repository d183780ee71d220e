#pragma once

#include "platform/ImagePrint.h"

#include <QByteArray>
#include <QtEndian>
#include <optional>

namespace drovenkel {

// Frames between the program and its image helper (drovenkel-imageprint) over the helper's
// standard input and output. Request: path length (4 bytes, little-endian), path bytes.
// Reply: payload length (2 bytes, 0 = no print), payload (a print).
namespace ImagePrintProtocol {

inline constexpr qint64 kMaxPathBytes = 1 << 16;

inline QByteArray request(const QByteArray& path)
{
    char length[4];
    qToLittleEndian(static_cast<quint32>(path.size()), length);
    return QByteArray(length, 4) + path;
}

struct ParsedRequest {
    bool complete = false;
    bool valid = true;
    qsizetype length = 0; // bytes the frame takes
    QByteArray path;
};

inline ParsedRequest parseRequest(const QByteArray& buffer)
{
    ParsedRequest r;
    if (buffer.size() < 4)
        return r;
    const quint32 n = qFromLittleEndian<quint32>(buffer.constData());
    if (n > kMaxPathBytes) {
        r.valid = false;
        return r;
    }
    if (buffer.size() < 4 + static_cast<qsizetype>(n))
        return r;
    r.complete = true;
    r.length = 4 + static_cast<qsizetype>(n);
    r.path = buffer.mid(4, n);
    return r;
}

inline QByteArray reply(const std::optional<ImagePrint>& print)
{
    const QByteArray payload = print ? print->toBytes() : QByteArray();
    char length[2];
    qToLittleEndian(static_cast<quint16>(payload.size()), length);
    return QByteArray(length, 2) + payload;
}

struct ParsedReply {
    bool complete = false;
    qsizetype length = 0;
    std::optional<ImagePrint> print;
};

inline ParsedReply parseReply(const QByteArray& buffer)
{
    ParsedReply r;
    if (buffer.size() < 2)
        return r;
    const quint16 n = qFromLittleEndian<quint16>(buffer.constData());
    if (buffer.size() < 2 + static_cast<qsizetype>(n))
        return r;
    r.complete = true;
    r.length = 2 + n;
    if (n > 0)
        r.print = ImagePrint::fromBytes(buffer.mid(2, n));
    return r;
}

} // namespace ImagePrintProtocol
} // namespace drovenkel

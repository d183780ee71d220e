#pragma once

// Property lists for tests: binary forms made from XML with libplist, and hand-built binary
// lists whose object tables are hostile.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <plist/plist.h>
#include <vector>

namespace drovenkel::testing {

inline QByteArray xmlPlist(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">"
        + body + "</plist>\n";
}

// The binary form of an XML property list; empty when libplist cannot read the XML.
inline QByteArray toBinaryPlist(const QByteArray& xml)
{
    plist_t root = nullptr;
    plist_from_xml(xml.constData(), static_cast<uint32_t>(xml.size()), &root);
    if (!root)
        return {};
    char* bin = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bin, &length);
    QByteArray out(bin, static_cast<qsizetype>(length));
    plist_to_bin_free(bin);
    plist_free(root);
    return out;
}

// A binary list from raw objects (each a marker byte and its payload, references one byte
// wide), the top object being the first.
inline QByteArray binaryPlistFromObjects(const std::vector<QByteArray>& objects)
{
    QByteArray out("bplist00");
    std::vector<uint32_t> offsets;
    for (const QByteArray& o : objects) {
        offsets.push_back(static_cast<uint32_t>(out.size()));
        out.append(o);
    }
    const auto table = static_cast<uint64_t>(out.size());
    for (uint32_t off : offsets)
        for (int s = 24; s >= 0; s -= 8)
            out.append(static_cast<char>((off >> s) & 0xFF));
    QByteArray trailer(6, '\0');
    trailer.append(static_cast<char>(4)); // offset size
    trailer.append(static_cast<char>(4)); // reference size
    const auto be64 = [&](uint64_t v) {
        for (int s = 56; s >= 0; s -= 8)
            trailer.append(static_cast<char>((v >> s) & 0xFF));
    };
    be64(objects.size());
    be64(0);
    be64(table);
    out.append(trailer);
    return out;
}

// An array object holding references (four bytes each).
inline QByteArray arrayObject(const std::vector<uint32_t>& refs)
{
    QByteArray o;
    o.append(static_cast<char>(0xA0 | (refs.size() < 15 ? refs.size() : 15)));
    if (refs.size() >= 15) {
        o.append(static_cast<char>(0x12));
        for (int s = 24; s >= 0; s -= 8)
            o.append(static_cast<char>((refs.size() >> s) & 0xFF));
    }
    for (uint32_t r : refs)
        for (int s = 24; s >= 0; s -= 8)
            o.append(static_cast<char>((r >> s) & 0xFF));
    return o;
}

} // namespace drovenkel::testing

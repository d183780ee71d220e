#pragma once

#include "platform/CappedFileReader.h"
#include "platform/PropertyListValue.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace drovenkel {

// Reads property lists of other programs (XML or binary) through libplist without trusting
// them. Before libplist sees the bytes, their size, their nesting depth and, for the binary
// form, the structure of the object table are checked: libplist parses recursively, so a
// deeply nested list overflows the stack, and it copies shared objects, so a small binary
// list whose arrays refer to one another twice per level expands exponentially.
//
// Integers are read as signed 64-bit values. Dates are read by a pass of our own, as libplist
// hands them out as 32-bit seconds since 2001 (only December 1932 to January 2069); a date
// that cannot be read, or lies outside the years 1 to 9999, is kept as a date without a value.
class PropertyListReader {
public:
    struct Limits {
        qint64 maxBytes = 8 * 1024 * 1024;
        int maxDepth = 64; // containers inside each other; at most 200
    };

    enum class Error { tooLarge, tooDeep, malformed, fileUnreadable };

    struct Result {
        std::optional<PropertyListValue> value; // absent on an error
        std::optional<Error> error;
        std::optional<FileReadError> fileError; // with `fileUnreadable`

        bool ok() const { return value.has_value(); }
    };

    static Result parse(const QByteArray& bytes, const Limits& limits);
    static Result parse(const QByteArray& bytes) { return parse(bytes, Limits{}); }
    static Result readFile(const QString& path, const Limits& limits);
    static Result readFile(const QString& path) { return readFile(path, Limits{}); }

    // The checks made before parsing, by form; exposed for tests.
    static bool isBinary(const QByteArray& bytes);
    static bool xmlNestingWithin(const QByteArray& bytes, int maxDepth);
    // Whether the binary list is well formed enough for libplist: trailer, offsets and
    // references in range, dictionary keys are strings, no cycles, nesting within
    // `maxDepth`, and no more objects once shared ones are copied than twice the number of
    // references the file holds.
    static bool binaryStructureSound(const QByteArray& bytes, int maxDepth);
};

} // namespace drovenkel

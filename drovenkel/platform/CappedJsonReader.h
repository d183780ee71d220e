#pragma once

#include "platform/CappedFileReader.h"

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace drovenkel {

// JSON written by other programs (browser preferences, manifests, receipts, answers from the
// network), read without trusting it: the size and the nesting depth are checked on the raw
// bytes before nlohmann-json, which parses recursively, sees them; the parse itself never
// throws. Read members with JsonFields.
class CappedJsonReader {
public:
    struct Limits {
        qint64 maxBytes = 16 * 1024 * 1024;
        int maxDepth = 64; // arrays and objects inside each other
    };

    enum class Error { tooLarge, tooDeep, malformed, fileUnreadable };

    struct Result {
        std::optional<nlohmann::json> value; // absent on an error
        std::optional<Error> error;
        std::optional<FileReadError> fileError; // with `fileUnreadable`

        bool ok() const { return value.has_value(); }
    };

    static Result parse(const QByteArray& bytes, const Limits& limits);
    static Result parse(const QByteArray& bytes) { return parse(bytes, Limits{}); }
    // A file that is missing, unreadable or no regular file gives `fileUnreadable`; one
    // longer than the cap gives `tooLarge`.
    static Result readFile(const QString& path, const Limits& limits);
    static Result readFile(const QString& path) { return readFile(path, Limits{}); }

    // Whether arrays and objects nest no deeper than `maxDepth`, brackets inside strings not
    // counted. Runs in one pass without recursion.
    static bool nestingWithin(const QByteArray& bytes, int maxDepth);
};

} // namespace drovenkel

#pragma once

#include <QString>

namespace drovenkel {

// Why a file search produced no result list.
struct FileSearchError {
    enum class Kind { invalidRegularExpression, indexUnavailable };
    Kind kind = Kind::indexUnavailable;
    QString pattern; // for invalidRegularExpression

    static FileSearchError indexUnavailable() { return {Kind::indexUnavailable, {}}; }
    static FileSearchError invalidRegularExpression(QString p) { return {Kind::invalidRegularExpression, std::move(p)}; }
    bool operator==(const FileSearchError&) const = default;
};

} // namespace drovenkel

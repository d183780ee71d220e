#pragma once

#include <QString>
#include <optional>

namespace drovenkel {

// How an export ended: the file written, or why not, in plain words for the screen.
struct ExportResult {
    QString path;
    std::optional<QString> failure;

    bool succeeded() const { return !failure; }
};

} // namespace drovenkel

#pragma once

#include "core/CleanupRecord.h"

#include <QString>
#include <optional>
#include <vector>

namespace drovenkel {

// The clean-up protocol screen: the count and total of the entries and each entry's texts.
namespace CleanupHistoryModel {

// A move into the Trash frees nothing until the Trash is emptied, so what was moved there is
// named as such, never as freed space.
struct Header {
    QString count;                      // "3 Einträge"
    std::optional<QString> moved;       // "In den Papierkorb verschoben: 50 MB", when anything was
    std::optional<QString> movedHint;   // with it: the space returns once the Trash is emptied
    std::optional<QString> total;       // only when anything was freed outside the Trash
};
Header header(const std::vector<CleanupRecord>& records);
// The bytes freed by every entry; saturates, and a negative figure counts as nothing.
qint64 totalFreed(const std::vector<CleanupRecord>& records);

struct Row {
    QString name;
    QString freed;
    QString date;      // medium date and short time in the chosen language
    QString items;     // "1 Objekt", "3 Objekte"
    bool showsTrashMark = false; // only for items really moved to the Trash
    QString accessibleLabel;
};
Row row(const CleanupRecord& record);

} // namespace CleanupHistoryModel
} // namespace drovenkel

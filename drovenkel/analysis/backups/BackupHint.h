#pragma once

#include <QString>

namespace drovenkel {

// A hint about the backup situation (the backup rules fill it in; the state holds the list).
struct BackupHint {
    QString id;
    bool operator==(const BackupHint&) const = default;
};

} // namespace drovenkel

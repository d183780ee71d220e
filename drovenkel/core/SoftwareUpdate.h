#pragma once

#include <QString>

namespace drovenkel {

// One pending operating-system update, identified by the update tool's label.
struct SoftwareUpdate {
    QString id;
    QString title;
    QString version;
    qint64 sizeBytes = 0;
    bool isRecommended = false;
    bool requiresRestart = false;
};

} // namespace drovenkel

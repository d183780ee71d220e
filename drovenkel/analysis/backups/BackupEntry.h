#pragma once

#include <QString>
#include <QUuid>

namespace drovenkel {

// One backup found on the machine (the backup scanners fill it in; the state holds the list).
struct BackupEntry {
    QUuid id;
    QString name;
    bool operator==(const BackupEntry&) const = default;
};

} // namespace drovenkel

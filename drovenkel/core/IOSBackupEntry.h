#pragma once

#include "platform/Date.h"

#include <QString>
#include <QUrl>
#include <QUuid>
#include <optional>

namespace drovenkel {

// One device backup made by this computer.
struct IOSBackupEntry {
    // Makes a new random id.
    IOSBackupEntry(QUrl url, QString deviceName, std::optional<Date> lastBackupDate, qint64 size,
                   std::optional<QString> productVersion, std::optional<QString> productType);

    QUuid id;
    QUrl url;
    QString deviceName;
    std::optional<Date> lastBackupDate;
    qint64 size = 0;
    std::optional<QString> productVersion;
    std::optional<QString> productType;
};

} // namespace drovenkel

#pragma once

#include "platform/Date.h"
#include "platform/ExpectedFile.h"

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
    // What the analysis saw at the path; a removal goes only while the path still names it.
    std::optional<ExpectedFile> identity = std::nullopt;
};

} // namespace drovenkel

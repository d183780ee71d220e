#pragma once

#include "platform/Date.h"

#include <QString>
#include <QUrl>
#include <QUuid>
#include <optional>

namespace drovenkel {

// One attachment file of a mail client.
struct MailAttachment {
    // Makes a new random id; the name is the URL's last path component.
    MailAttachment(QUrl url, qint64 size, std::optional<Date> lastModified);

    QUuid id;
    QUrl url;
    QString name;
    qint64 size = 0;
    std::optional<Date> lastModified;
};

} // namespace drovenkel

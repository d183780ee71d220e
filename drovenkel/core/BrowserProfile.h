#pragma once

#include "core/JsonFwd.h"
#include "core/RawEnum.h"
#include "platform/Date.h"

#include <QString>
#include <QUrl>
#include <optional>

namespace drovenkel {

// One profile of a browser, identified by its folder name.
struct BrowserProfile {
    QString directoryName;
    QString displayName;
    QUrl profileDir;
    qint64 totalSize = 0;
    std::optional<Date> lastUsedDate;
    qint64 extensionCount = 0;

    const QString& id() const { return directoryName; }
};

void to_json(Json& j, const BrowserProfile& p);
void from_json(const Json& j, BrowserProfile& p);

} // namespace drovenkel

#pragma once

#include "core/JsonFwd.h"
#include "core/RawEnum.h"

#include <QString>
#include <QUrl>
#include <optional>

namespace drovenkel {

// One installed browser extension, identified by the browser's extension id.
struct BrowserExtension {
    QString extensionID;
    QString name;
    QString version;
    std::optional<QString> developer;
    qint64 installSize = 0;
    QUrl extensionDir;
    bool isFromStore = false;

    const QString& id() const { return extensionID; }
};

void to_json(Json& j, const BrowserExtension& e);
void from_json(const Json& j, BrowserExtension& e);

} // namespace drovenkel

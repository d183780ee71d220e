#pragma once

#include "core/JsonFwd.h"
#include "core/RawEnum.h"

#include <QString>
#include <QUrl>
#include <vector>

namespace drovenkel {

// What the user can clean of a browser, identified by `key`.
struct BrowserCleanupCategory {
    QString key;
    QString localizationKey;
    std::vector<QUrl> paths;
    qint64 estimatedSize = 0;
    // Cleaning loses no user data such as sign-ins or site data.
    bool isSafe = false;

    const QString& id() const { return key; }
};

void to_json(Json& j, const BrowserCleanupCategory& c);
void from_json(const Json& j, BrowserCleanupCategory& c);

} // namespace drovenkel

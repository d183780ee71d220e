#pragma once

#include "core/JsonFwd.h"
#include "core/RawEnum.h"
#include "platform/ExpectedFile.h"

#include <QString>
#include <QUrl>
#include <vector>
#include <optional>

namespace drovenkel {

// What the user can clean of a browser, identified by `key`.
struct BrowserCleanupCategory {
    QString key;
    QString localizationKey;
    std::vector<QUrl> paths;
    // What the analysis saw at each path, in the order of `paths` (none where it saw nothing).
    std::vector<std::optional<ExpectedFile>> identities = {};
    // Restored from saved results: the paths are removed only with the identities they kept.
    bool fromSavedResults = false;
    qint64 estimatedSize = 0;
    // Cleaning loses no user data such as sign-ins or site data.
    bool isSafe = false;
    // Found while the browser ran, which rewrites it: shown, but not offered until it quits.
    bool heldWhileRunning = false;

    const QString& id() const { return key; }
};

void to_json(Json& j, const BrowserCleanupCategory& c);
void from_json(const Json& j, BrowserCleanupCategory& c);

} // namespace drovenkel

#pragma once

#include "platform/Date.h"
#include "platform/ExpectedFile.h"

#include <QString>
#include <QUrl>
#include <QUuid>
#include <optional>

namespace drovenkel {

// One picture found by the similar-images analysis. Not persisted.
struct SimilarImageEntry {
    QUuid id;
    QUrl url;
    qint64 fileSize = 0;
    Date contentModificationDate;
    std::optional<qint64> pixelWidth;
    std::optional<qint64> pixelHeight;
    std::optional<QString> uti;
    // What the analysis saw at the path; a removal goes only while the path still names it.
    std::optional<ExpectedFile> identity = std::nullopt;
};

} // namespace drovenkel

#pragma once

#include "knowledge/KnowledgeObject.h"
#include "state/AppSection.h"

#include <QUrl>
#include <optional>

namespace drovenkel {

// One hit of the global search: a screen, a storage source, an application or a knowledge object.
struct GlobalSearchResult {
    enum class Kind { section, storageSource, app, knowledgeObject };
    Kind kind = Kind::section;
    AppSection section = AppSection::overview;
    QString sourceID;          // storageSource
    QString name;              // storageSource display name, app name
    qint64 bytes = 0;          // storageSource total, app size
    QUrl url;                  // app
    std::optional<QString> bundleID; // app
    std::optional<KnowledgeObject> knowledgeObject;

    // "section:", "source:", "app:" or "ko:" followed by the hit's key.
    QString id() const;
};

} // namespace drovenkel

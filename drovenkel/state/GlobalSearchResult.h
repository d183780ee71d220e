#pragma once

#include "knowledge/KnowledgeObject.h"
#include "state/AppSection.h"

#include <QUrl>
#include <optional>
#include <variant>

namespace drovenkel {

// One hit of the global search: a screen, a storage source of the last scan, an installed
// application or a knowledge object, with what its row shows and where choosing it leads.
class GlobalSearchResult {
public:
    struct StorageSourceHit {
        QString id;
        QString displayName;
        qint64 totalBytes = 0;
        bool operator==(const StorageSourceHit&) const = default;
    };
    struct AppHit {
        QString name;
        QUrl url; // the application
        qint64 bytes = 0;
        std::optional<QString> bundleID;
        bool operator==(const AppHit&) const = default;
    };
    enum class Kind { section, storageSource, app, knowledgeObject };

    // A section hit for the overview.
    GlobalSearchResult() = default;
    GlobalSearchResult(AppSection section) : m_value(section) {} // NOLINT
    GlobalSearchResult(StorageSourceHit source) : m_value(std::move(source)) {} // NOLINT
    GlobalSearchResult(AppHit app) : m_value(std::move(app)) {} // NOLINT
    GlobalSearchResult(KnowledgeObject object) : m_value(std::move(object)) {} // NOLINT

    Kind kind() const { return static_cast<Kind>(m_value.index()); }
    const AppSection* section() const { return std::get_if<AppSection>(&m_value); }
    const StorageSourceHit* storageSource() const { return std::get_if<StorageSourceHit>(&m_value); }
    const AppHit* app() const { return std::get_if<AppHit>(&m_value); }
    const KnowledgeObject* knowledgeObject() const { return std::get_if<KnowledgeObject>(&m_value); }

    // "section:", "source:", "app:" or "ko:" followed by the hit's key (an app by name and
    // path, so that two copies of one app are two hits).
    QString id() const;
    // Shown as it is, never looked up: a section's German title, a source's or app's name,
    // an object's display name.
    QString title() const;
    // The system symbol of the row's icon.
    QString symbolName() const;
    // The localisation key of the label that names the kind of hit.
    QString kindLabelKey() const;
    // Where choosing the hit leads: the section itself, the storage map for a source, the
    // installed applications for an app. None for a knowledge object, which opens its sheet.
    std::optional<AppSection> targetSection() const;

private:
    // In the order of Kind.
    std::variant<AppSection, StorageSourceHit, AppHit, KnowledgeObject> m_value = AppSection::overview;
};

} // namespace drovenkel

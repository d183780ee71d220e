#pragma once

#include "core/FSNode.h"
#include "core/Grades.h"
#include "core/StorageSource.h"

#include <QString>
#include <mutex>
#include <vector>

namespace drovenkel {

// Tags known tool, cache, backup, log and download folders below the home folder with
// storage sources and returns the sources, largest first. Calls are serialised.
class SourceMapper {
public:
    struct PathMapping {
        QString sourceID;
        QString categoryID;
        QString relativePath; // below the home folder, no leading slash
        RiskLevel riskLevel = RiskLevel::low;
        TrustLevel trustLevel = TrustLevel::verified;
        BenefitLevel benefitLevel = BenefitLevel::medium;
        QString displayName;
        bool requiresDirectVariant = false;
    };

    // The built-in table, in its order (which matters where folders nest).
    static const std::vector<PathMapping>& defaultMappings();

    // The instance over the current user's home folder.
    static SourceMapper& shared();

    // A mapper over `homePath` (normalised: standardised, links resolved).
    explicit SourceMapper(const QString& homePath);

    // Tags the tree below `root` in place and returns its sources, largest first.
    std::vector<StorageSource> mapSources(const FSNodePtr& root);
    void addMapping(PathMapping mapping);

    std::vector<PathMapping> mappings() const;
    QString homePath() const { return m_homePath; }

    static QString sourceDisplayName(const QString& sourceID);
    static QString sourceIcon(const QString& sourceID);

    // The directory node at `path` in the tree below `root`, matching the root by its
    // normalised path and then one folder name at a time.
    static FSNode* findNode(FSNode* root, const QString& normalizedRootPath, const QString& path);

private:
    mutable std::mutex m_mutex;
    std::vector<PathMapping> m_mappings;
    QString m_homePath;
};

} // namespace drovenkel

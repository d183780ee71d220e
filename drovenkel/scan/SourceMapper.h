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
    // The user's folder a row's place on this platform lies in; `none`: the row's own path
    // serves here too, or the data has no place here.
    enum class UserFolder { none, home, caches, data, downloads };

    struct PathMapping {
        QString sourceID;
        QString categoryID;
        QString relativePath; // below the home folder, no leading slash
        RiskLevel riskLevel = RiskLevel::low;
        TrustLevel trustLevel = TrustLevel::verified;
        BenefitLevel benefitLevel = BenefitLevel::medium;
        QString displayName;
        bool requiresDirectVariant = false;
        // Where the same program keeps the same data on this platform, found beside
        // `relativePath` (for example ".cache/Homebrew" for "Library/Caches/Homebrew").
        UserFolder linuxFolder = UserFolder::none;
        QString linuxRelativePath; // below `linuxFolder`; empty: the folder itself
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

    // The folders of this platform's rows for the home folder `home`: the XDG caches and data
    // folders and the download folder of "user-dirs.dirs", as the environment names them now.
    struct UserFolders {
        QString home;
        QString caches;
        QString data;
        QString downloads;
        static UserFolders forHome(const QString& home);
        QString path(UserFolder folder) const;
    };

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

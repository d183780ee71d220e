#pragma once

#include "analysis/cleanup/JunkCategory.h"
#include "core/Grades.h"

#include <QString>
#include <stop_token>
#include <vector>

namespace drovenkel {

class DirectoryAccess;

struct JunkScanResult {
    std::vector<JunkCategory> categories;   // those with items, in table order
    std::vector<JunkCategoryStatus> statuses; // all four, in table order
};

// Finds space in well-known places of a home folder that can be given back without harm:
// application caches, browser caches, developer caches and crash reports. Reads the file
// system itself (never the scanned tree), measures folders on the shared bounded pool and
// writes no log events. A new scanner for every use.
class JunkScanner {
public:
    // One row of a table of places: relative to the home folder, and where the same program
    // keeps the same data on this system, relative to the user's caches folder (none when it
    // has no such place here).
    struct Entry {
        QString rel;
        QString name; // localisation key
        QString desc; // localisation key
        RiskLevel risk = RiskLevel::low;
        QString inUserCaches = {};
    };

    static const std::vector<Entry>& browserEntries();
    static const std::vector<Entry>& developerEntries();
    static const std::vector<Entry>& logEntries();
    // Folder names in "Library/Caches" and the user's caches folder that the tables above
    // cover, or that are this program's own.
    static const QStringList& cacheExclusions();

    // `userCaches`: the user's caches folder; by default the platform's for `homePath`.
    explicit JunkScanner(QString homePath, DirectoryAccess* access = nullptr, QString userCaches = {});

    // The categories with items, and how each category's places could be read.
    JunkScanResult scan(std::stop_token stop = {}) const;

private:
    QString m_home;
    DirectoryAccess* m_access;
    QString m_userCaches;
};

} // namespace drovenkel

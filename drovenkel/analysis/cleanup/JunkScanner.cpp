/*
 * Finds cache and log folders for a home folder and reports their disk use by category. A scan
 * works in three steps: it fills one job list while deciding what each category could look at,
 * measures the jobs in a shared pool, then sorts the results back into categories through the
 * index each job carries. One category takes the direct folders of the caches folders; the others
 * look for fixed places from the tables. The exclusion list ties the two together by keeping
 * folders the tables cover out of the first kind. A stop throws instead of giving a partial
 * result.
 */
#include "analysis/cleanup/JunkScanner.h"

#include "core/CancellationError.h"
#include "platform/AppPaths.h"
#include "platform/BoundedFanOut.h"
#include "platform/DirectorySize.h"
#include "platform/FolderWalker.h"
#include "platform/PathNormalization.h"
#include "platform/UuidText.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

namespace drovenkel {

namespace {

const QString kCachesFolder = QStringLiteral("Library/Caches");

// The caches folder a missing-folder notice names: this system's own where there is one, so
// that a Linux user is not sent looking for a Mac folder.
QString missingCachesFolder(const QString& home, const QString& userCaches)
{
    if (userCaches.isEmpty())
        return QStringLiteral("~/") + kCachesFolder;
    // With home /home/u1, the folder /home/u1/.cache is shown as ~/.cache, while /home/u12/.cache
    // stays whole because the prefix ends in a slash.
    const QString prefix = QDir::cleanPath(home) + QLatin1Char('/');
    return userCaches.startsWith(prefix) ? QStringLiteral("~/") + userCaches.mid(prefix.size()) : userCaches;
}

// Builds the text keys from one stem: npm-cache gives junk.item.npm-cache.name and
// junk.item.npm-cache.description. A descKey borrows another row's description, and inUserCaches
// names a second place, relative to the user's caches folder, that scan tries beside rel.
JunkScanner::Entry row(const char* rel, const char* key, const char* descKey = nullptr, const char* inUserCaches = nullptr)
{
    const QString base = QStringLiteral("junk.item.") + QString::fromLatin1(key);
    const QString desc = descKey ? QStringLiteral("junk.item.") + QString::fromLatin1(descKey) + QStringLiteral(".description")
                                 : base + QStringLiteral(".description");
    return {QString::fromUtf8(rel), base + QStringLiteral(".name"), desc, RiskLevel::low,
            inUserCaches ? QString::fromUtf8(inUserCaches) : QString()};
}

struct CategorySpec {
    const char* id;
    const char* title;
    const char* symbol;
    // Written to each item's categoryID; it equals id only for system-caches.
    const char* itemCategory;
    const std::vector<JunkScanner::Entry>* table; // none: the application caches
};

// Job::category and the status array in scan refer to a category by its position here, which also
// sets the order of the results. The table pointers stay valid because each table is a
// function-local static.
const std::vector<CategorySpec>& categories()
{
    static const std::vector<CategorySpec> specs{
        {"system-caches", "junk.category.system", "internaldrive", "system-caches", nullptr},
        {"developer", "junk.category.developer", "terminal", "xcode.deriveddata", &JunkScanner::developerEntries()},
        {"browser", "junk.category.browser", "globe", "browser.cache", &JunkScanner::browserEntries()},
        {"logs", "junk.category.logs", "list.bullet.clipboard", "system.logs", &JunkScanner::logEntries()},
    };
    return specs;
}

// One folder to measure.
struct Job {
    size_t category = 0;
    QByteArray path;
    QString displayName;
    QString description;
    RiskLevel risk = RiskLevel::low;
    // Filled in by the pool, where each call writes to its own job alone.
    DirectoryMeasurement measured;
};

} // namespace

// Where a row has a second place, both are tried, and each one that exists is measured as a folder
// of its own under the same display name.
const std::vector<JunkScanner::Entry>& JunkScanner::browserEntries()
{
    static const std::vector<Entry> table{
        row("Library/Caches/com.apple.Safari", "safari-cache"),
        row("Library/Application Support/Google/Chrome/Default/Cache", "chrome-cache", nullptr, "google-chrome/Default/Cache"),
        row("Library/Caches/Firefox/Profiles", "firefox-cache", nullptr, "mozilla/firefox"),
        row("Library/Caches/com.microsoft.edgemac", "edge-cache", nullptr, "microsoft-edge"),
        row("Library/Application Support/BraveSoftware/Brave-Browser/Default/Cache", "brave-cache", nullptr,
            "BraveSoftware/Brave-Browser/Default/Cache"),
        row("Library/Caches/BraveSoftware", "brave-app-cache", "brave-cache"),
        row("Library/Caches/com.operasoftware.Opera", "opera-cache", nullptr, "opera"),
    };
    return table;
}

const std::vector<JunkScanner::Entry>& JunkScanner::developerEntries()
{
    static const std::vector<Entry> table{
        row("Library/Developer/Xcode/DerivedData", "xcode-derived"),
        row("Library/Developer/CoreSimulator/Caches", "simulator-caches"),
        row("Library/Developer/Xcode/iOS DeviceSupport", "xcode-device-support"),
        row(".npm/_cacache", "npm-cache"),
        row(".gradle/caches", "gradle-cache"),
        row("Library/Caches/Homebrew", "homebrew-cache", nullptr, "Homebrew"),
        row(".m2/repository", "maven-repository"),
    };
    return table;
}

const std::vector<JunkScanner::Entry>& JunkScanner::logEntries()
{
    static const std::vector<Entry> table{row("Library/Application Support/CrashReporter", "crash-reports")};
    return table;
}

// Compared by exact name with the direct folders of both caches folders. A table row whose place
// lies in one of them needs its top folder here, or the same bytes show up in two categories:
// mozilla is listed because of the row for mozilla/firefox.
const QStringList& JunkScanner::cacheExclusions()
{
    static const QStringList names{QStringLiteral("com.apple.Safari"), QStringLiteral("Firefox"),
                                   QStringLiteral("com.microsoft.edgemac"), QStringLiteral("com.operasoftware.Opera"),
                                   QStringLiteral("BraveSoftware"), QStringLiteral("Homebrew"),
                                   // the same programs' folders in the user's caches folder here
                                   QStringLiteral("google-chrome"), QStringLiteral("mozilla"),
                                   QStringLiteral("microsoft-edge"), QStringLiteral("opera"),
                                   // in use by this program while it runs
                                   QStringLiteral("Drovenkel")};
    return names;
}

JunkScanner::JunkScanner(QString homePath, DirectoryAccess* access, QString userCaches)
    : m_home(std::move(homePath)), m_access(access), m_userCaches(std::move(userCaches))
{
    // Reads m_home, as homePath has already been moved from.
    if (m_userCaches.isEmpty())
        m_userCaches = AppPaths::userCachesFolder(m_home);
}

JunkScanResult JunkScanner::scan(std::stop_token stop) const
{
    DirectoryAccess& access = m_access ? *m_access : DirectoryAccess::system();
    const QByteArray home = QFile::encodeName(m_home);
    const QString& userCaches = m_userCaches;
    const auto& specs = categories();
    JunkScanResult result;
    std::vector<Job> jobs;

    // What each category could look at; decided before anything is measured.
    std::vector<SourceStatus> status(specs.size());
    for (size_t c = 0; c < specs.size(); ++c) {
        if (!specs[c].table) {
            // The direct folders of each caches folder there is, visible ones only, in name order.
            bool anyFolder = false;
            // Keeps the first folder that could not be listed, for the status message.
            QString unreadable;
            const std::pair<QByteArray, QString> folders[] = {
                {home + '/' + QFile::encodeName(kCachesFolder), QStringLiteral("~/") + kCachesFolder},
                {QFile::encodeName(userCaches), userCaches}};
            for (const auto& [caches, shown] : folders) {
                std::vector<QByteArray> names;
                const int rc = FolderWalker::listFolder(access, caches, [&](const DirectoryEntry& e) {
                    const QByteArray name(e.name.data(), qsizetype(e.name.size()));
                    if (e.hasValues && e.type == DirectoryEntry::Type::directory && !name.startsWith('.')
                        && !cacheExclusions().contains(QFile::decodeName(name)))
                        names.push_back(name);
                });
                // Either caches folder may be absent; only when both are does the category count
                // as missing.
                if (rc == ENOENT || rc == ENOTDIR)
                    continue;
                // A folder that exists but fails to list still counts as present, so the status
                // becomes access denied, not missing, even if the other folder was read.
                anyFolder = true;
                if (rc != 0 && unreadable.isEmpty())
                    unreadable = shown;
                // Fixes the job order, which the stable sort by size later keeps for equal sizes.
                std::sort(names.begin(), names.end());
                for (const auto& name : names)
                    jobs.push_back({c, FolderWalker::childPath(caches, std::string_view(name.constData(), size_t(name.size()))),
                                    QFile::decodeName(name), QStringLiteral("junk.item.app-cache.description"), RiskLevel::low, {}});
            }
            if (!anyFolder)
                status[c] = SourceStatus::notOnThisSystem(QStringLiteral("source.reason.folderMissing"),
                                                          missingCachesFolder(m_home, userCaches));
            else if (!unreadable.isEmpty())
                status[c] = SourceStatus::accessDenied(QStringLiteral("source.reason.folderUnreadable"), unreadable);
            continue;
        }
        bool anyPlace = false;
        for (const auto& entry : *specs[c].table) {
            QList<QByteArray> places{home + '/' + QFile::encodeName(entry.rel)};
            if (!entry.inUserCaches.isEmpty())
                places << QFile::encodeName(userCaches + QLatin1Char('/') + entry.inUserCaches);
            for (const QByteArray& path : places) {
                // Follows links, so a linked cache folder counts; any failure, lack of rights
                // included, is taken as absence.
                struct stat st;
                if (::stat(path.constData(), &st) != 0)
                    continue;
                anyPlace = true;
                jobs.push_back({c, path, entry.name, entry.desc, entry.risk, {}});
            }
        }
        if (!anyPlace)
            status[c] = SourceStatus::notOnThisSystem(QStringLiteral("junk.reason.noFolders"));
    }

    // One bounded pool for every folder; each measurement spreads over it too.
    BoundedFanOut::forEach(
        jobs.size(),
        [&](size_t i) {
            // Measuring gets the same token as the pool, so a stop can also reach a folder already
            // being measured.
            DirectoryMeasurement::Options options;
            options.access = &access;
            options.stop = stop;
            jobs[i].measured = DirectoryMeasurement::measure(jobs[i].path, options);
        },
        stop);
    // Has to come before the results are assembled: after a stop some jobs may hold no measurement
    // and would pass for empty folders.
    throwIfCancelled(stop);

    for (size_t c = 0; c < specs.size(); ++c) {
        const auto& spec = specs[c];
        JunkCategory category{QString::fromLatin1(spec.id), QString::fromLatin1(spec.title), QString::fromLatin1(spec.symbol), {}};
        bool anyListed = false;
        bool anyJob = false;
        // Jobs keep the order they were added in, so table categories list their items in table
        // order.
        for (const auto& job : jobs) {
            if (job.category != c)
                continue;
            anyJob = true;
            // Noted before the size test, so a readable but empty folder still shows that the
            // category was looked at.
            anyListed = anyListed || job.measured.rootListed;
            if (job.measured.allocatedBytes < 1)
                continue;
            category.items.push_back({newUuid(), fileUrlFromNativePath(job.path), job.displayName, job.description,
                                      QString::fromLatin1(spec.itemCategory), job.risk, job.measured.allocatedBytes,
                                      ExpectedFile::capture(job.path)});
        }
        // Table places that exist but none of which could be read were not looked at.
        if (spec.table && anyJob && !anyListed)
            status[c] = SourceStatus::accessDenied(QStringLiteral("junk.reason.foldersUnreadable"));
        if (!spec.table)
            std::stable_sort(category.items.begin(), category.items.end(),
                             [](const JunkItem& a, const JunkItem& b) { return a.size > b.size; });
        // Each category gets a status, items or not, while only those with items go into
        // categories. The status copies the texts first, because the move below may leave them
        // empty.
        result.statuses.push_back({category.id, category.displayName, category.sfSymbol, status[c]});
        if (!category.items.empty())
            result.categories.push_back(std::move(category));
    }
    return result;
}

} // namespace drovenkel

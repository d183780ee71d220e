/*
 * Builds the list of installed applications with their last use, and finds the data one
 * application keeps in a home folder's library. scanApps lists the search folders one after
 * another, then runs analyzeApp on the bundles in parallel and sorts the outcome with
 * compareByLastUse. appDataFootprint takes an AppUsageInfo, searches the library folders in
 * parallel by its bundleID and name, and merges what they return. Both fan-outs write into a
 * vector sized beforehand, one slot per index, so the results need no lock and their order does
 * not depend on which worker ends first.
 */
#include "analysis/apps/UnusedAppsScanner.h"

#include "analysis/apps/ApplicationFolders.h"
#include "core/CancellationError.h"
#include "core/StandardizedPath.h"
#include "platform/DiagnosticLog.h"
#include "platform/AppBundle.h"
#include "platform/AppPaths.h"
#include "platform/BoundedFanOut.h"
#include "platform/DirectorySize.h"
#include "platform/FileTimes.h"
#include "platform/FolderWalker.h"
#include "platform/ExpectedFile.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace drovenkel {

namespace {

QString lastComponent(const QString& path)
{
    // Trailing slashes go first, since "/Applications/" would otherwise give an empty name; it
    // gives "Applications". The root "/" is kept by the size test and yields an empty string.
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

bool exists(const QString& path)
{
    // stat follows symbolic links, so a link whose target is gone counts as absent, and so does a
    // path that may not be looked up.
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

// The link's text as stored, when the path is a symbolic link.
std::optional<QString> linkText(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    QByteArray buffer(4096, '\0');
    const ssize_t n = ::readlink(encoded.constData(), buffer.data(), static_cast<size_t>(buffer.size()));
    // readlink fails on a path that is not a symbolic link as well as on a missing one; both end
    // as an empty optional.
    if (n < 0)
        return std::nullopt;
    // readlink writes no terminating zero and returns the length, so the buffer must be cut to n
    // before decoding. A target longer than 4096 bytes arrives shortened.
    buffer.truncate(n);
    return QFile::decodeName(buffer);
}

} // namespace

UnusedAppsScanner::UnusedAppsScanner() : UnusedAppsScanner(Environment{}) {}

UnusedAppsScanner::UnusedAppsScanner(Environment environment) : m_environment(std::move(environment))
{
    // The home folder must be settled before the default search paths, which are built from it. A
    // searchPaths value that is set but empty is taken as it is and does not bring the defaults
    // back.
    if (m_environment.homeDirectory.isEmpty())
        m_environment.homeDirectory = AppPaths::homeDirectory();
    if (m_environment.searchPaths)
        m_searchPaths = *m_environment.searchPaths;
    else
        m_searchPaths = {QStringLiteral("/Applications"), joinedPath(m_environment.homeDirectory, QStringLiteral("Applications"))};
}

DirectoryAccess& UnusedAppsScanner::access() const
{
    return m_environment.access ? *m_environment.access : DirectoryAccess::system();
}

UnusedAppsScanner::ScanResult UnusedAppsScanner::scanApps(std::stop_token stop) const
{
    ScanResult result;
    QStringList bundles;
    QStringList missing;
    QString unreadable;
    // Counts the folders that could be listed; together with the unreadable path it decides the
    // status after the loop.
    int listedFolders = 0;
    for (const QString& path : m_searchPaths) {
        throwIfCancelled(stop);
        const ApplicationFolderListing listing = ApplicationFolderListing::read(path, access());
        if (!listing.exists)
            missing << path;
        // A folder that exists but cannot be listed is an access error, while an absent one is
        // only noted as missing. The first unreadable path is the one named in the status.
        if (listing.exists && !listing.listed) {
            result.hadAccessErrors = true;
            if (unreadable.isEmpty())
                unreadable = path;
        }
        if (listing.listed)
            ++listedFolders;
        // A subfolder that cannot be read may hide applications as well.
        if (listing.unreadableSubfolders > 0)
            result.hadAccessErrors = true;
        bundles << listing.bundles;
        DiagnosticLog::shared().info(QStringLiteral("Apps-Scan Pfad"), QLatin1String(kComponent),
                                        {{QStringLiteral("ordner"), lastComponent(path)},
                                         {QStringLiteral("existiert"), listing.exists ? QStringLiteral("ja") : QStringLiteral("nein")},
                                         {QStringLiteral("eintraege"), QString::number(listing.entries.size())},
                                         {QStringLiteral("apps"), QString::number(listing.bundles.size())},
                                         {QStringLiteral("fehler"), listing.errorText()}});
    }

    // The status is set only when no folder could be listed. Two absent folders give
    // notOnThisSystem with both paths; one absent and one unreadable give accessDenied with the
    // unreadable path; one listed folder is enough to leave the status at its default, with
    // hadAccessErrors still telling of the other.
    if (listedFolders == 0 && unreadable.isEmpty())
        result.status = SourceStatus::notOnThisSystem(QStringLiteral("source.reason.applicationFoldersMissing"),
                                                      missing.join(QStringLiteral(", ")));
    else if (listedFolders == 0)
        result.status = SourceStatus::accessDenied(QStringLiteral("source.reason.folderUnreadable"), unreadable);

    // Reached with listed but empty folders too. The status is already set at this point, so the
    // early return carries it along.
    if (bundles.isEmpty()) {
        QStringList names;
        for (const QString& p : m_searchPaths)
            names << lastComponent(p);
        DiagnosticLog::shared().warning(QStringLiteral("Apps-Scan: Keine .app-Dateien gefunden"),
                                           QLatin1String(kComponent),
                                           {{QStringLiteral("pfade"), names.join(QStringLiteral(", "))}});
        return result;
    }

    // The vector gets its full size first because workers assign by index; appending from several
    // threads would be a data race.
    std::vector<AppUsageInfo> apps(static_cast<size_t>(bundles.size()));
    BoundedFanOut::forEach(
        apps.size(), [&](size_t i) { apps[i] = analyzeApp(bundles[static_cast<qsizetype>(i)]); }, stop);
    // A stop during the fan-out can leave slots at their default values, so this check has to come
    // before sorting and returning them.
    throwIfCancelled(stop);
    std::stable_sort(apps.begin(), apps.end(), compareByLastUse);
    result.apps = std::move(apps);
    return result;
}

bool UnusedAppsScanner::compareByLastUse(const AppUsageInfo& a, const AppUsageInfo& b)
{
    // Two undated entries are ordered by name with case respected, so "Zoo" comes before "alpha".
    // Equal dates compare as false both ways, and the stable sort then keeps them in listing
    // order.
    if (!a.lastUsedDate && !b.lastUsedDate)
        return QString::compare(a.name, b.name, Qt::CaseSensitive) < 0;
    if (!a.lastUsedDate)
        return true;
    if (!b.lastUsedDate)
        return false;
    return *a.lastUsedDate < *b.lastUsedDate;
}

AppInstallationChannel UnusedAppsScanner::detectInstallationChannel(const QString& bundlePath)
{
    // The receipt is tested before the path, so a bundle that has one is reported as appStore
    // wherever it lies.
    if (exists(joinedPath(bundlePath, QStringLiteral("Contents/_MASReceipt/receipt"))))
        return AppInstallationChannel::appStore;
    // When the bundle itself is a link, its stored target is searched instead of its own path: a
    // link in /Applications to "/opt/homebrew/Caskroom/tool/Tool.app" matches "/homebrew/". The
    // text is not resolved, so a relative target is compared as written. Both sides are
    // lower-cased because some markers contain capitals.
    const QString where = linkText(bundlePath).value_or(bundlePath).toLower();
    for (const char* marker : homebrewPathMarkers)
        if (where.contains(QString::fromLatin1(marker).toLower()))
            return AppInstallationChannel::homebrew;
    return AppInstallationChannel::unknown;
}

std::pair<std::optional<Date>, AppUsageInfo::DateSource> UnusedAppsScanner::resolveLastUse(const QString& bundlePath) const
{
    // An indexed date beats the file times. Without a lookup function, or when it returns nothing,
    // the access times below are tried.
    if (m_environment.indexedLastUse)
        if (const auto date = m_environment.indexedLastUse(bundlePath))
            return {date, AppUsageInfo::DateSource::spotlight};

    // The first entry of Contents/MacOS in the order the file system returns them.
    std::optional<Date> first;
    bool seen = false;
    const QByteArray macos = QFile::encodeName(joinedPath(bundlePath, QStringLiteral("Contents/MacOS")));
    access().readFallback(macos.constData(), [&](const DirectoryEntry& e) {
        seen = true;
        // An entry without values leaves the date empty, and the bundle's own access time is used
        // instead.
        if (e.hasValues)
            first = e.lastAccessed;
        return false;
    });
    if (seen && first)
        return {first, AppUsageInfo::DateSource::fileAccess};

    // Last resort, reported with the same fileAccess source as the entry above, so a caller cannot
    // tell the two apart.
    if (const auto times = FileTimes::read(bundlePath); times && times->accessed)
        return {times->accessed, AppUsageInfo::DateSource::fileAccess};
    return {std::nullopt, AppUsageInfo::DateSource::unknown};
}

AppUsageInfo UnusedAppsScanner::analyzeApp(const QString& bundlePath) const
{
    AppUsageInfo::Init init;
    // Dates first: listing the bundle to measure it may refresh its access time.
    if (const auto times = FileTimes::read(bundlePath, FileTimes::Links::noFollow))
        init.copiedOrCreatedAt = times->created;
    std::tie(init.lastUsedDate, init.dateSource) = resolveLastUse(bundlePath);

    const std::optional<AppBundle> bundle = AppBundle::open(bundlePath);
    // Null when the bundle cannot be opened or has no dictionary, which is why each later use
    // tests it first.
    const PropertyListValue* info = bundle && bundle->infoDictionary() ? &*bundle->infoDictionary() : nullptr;
    init.url = QUrl::fromLocalFile(bundlePath);
    const QString fileName = lastComponent(bundlePath);
    // Only the last suffix is cut from the fallback name: "My.Tool.app" becomes "My.Tool". With
    // dot at 0, as in ".app", the whole file name stays, since cutting would leave nothing.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (auto display = info ? info->string(QStringLiteral("CFBundleDisplayName")) : std::nullopt)
        init.name = *display;
    else if (auto bundleName = info ? info->string(QStringLiteral("CFBundleName")) : std::nullopt)
        init.name = *bundleName;
    else
        init.name = dot > 0 ? fileName.left(dot) : fileName;
    init.bundleID = bundle ? bundle->bundleIdentifier() : std::nullopt;

    DirectoryMeasurement::Options measure;
    measure.access = m_environment.access;
    init.size = DirectoryMeasurement::measure(bundlePath, measure).allocatedBytes;
    const auto bundleIdentity = ExpectedFile::capture(QFile::encodeName(bundlePath));
    init.version = info ? info->string(QStringLiteral("CFBundleShortVersionString")) : std::nullopt;

    const AppInstallationChannel channel = detectInstallationChannel(bundlePath);
    init.installationChannel = channel;
    // The channel outranks the dictionary keys: a bundle with a receipt keeps appStore as its
    // update source even if it holds Sparkle keys. Homebrew affects only the origin, so such a
    // bundle can have origin homebrew and update source sparkle.
    if (channel == AppInstallationChannel::appStore)
        init.updateSource = AppUpdateSource::appStore;
    else if (info && (info->contains(QStringLiteral("SUFeedURL")) || info->contains(QStringLiteral("SUPublicEDKey"))))
        init.updateSource = AppUpdateSource::sparkle;
    else
        init.updateSource = AppUpdateSource::unknown;
    init.origin = channel == AppInstallationChannel::appStore ? AppOrigin::appStore
                  : channel == AppInstallationChannel::homebrew ? AppOrigin::homebrew
                                                                 : AppOrigin::unknown;
    AppUsageInfo app(std::move(init));
    app.identity = bundleIdentity;
    return app;
}

// ---------------------------------------------------------------- library footprint

std::optional<AppDataAssociationQuality> UnusedAppsScanner::matchAppDataName(const QString& entryName,
                                                                             const std::optional<QString>& bundleID,
                                                                             const QString& appName)
{
    // Names are compared in lower case, surest rule first, and the first hit decides the quality.
    const QString n = entryName.toLower();
    // An empty identifier is none: every hidden entry would begin with it and a dot.
    if (bundleID && !bundleID->isEmpty()) {
        // The prefix test works in both directions. For "com.example.tool", both
        // "com.example.tool.helper" and "com.example" match as bundleIdentifierPrefix. The added
        // dot keeps "com.example.toolbox" from matching.
        const QString b = bundleID->toLower();
        if (n == b)
            return AppDataAssociationQuality::exactBundleIdentifier;
        if (n.startsWith(b + QLatin1Char('.')) || b.startsWith(n + QLatin1Char('.')))
            return AppDataAssociationQuality::bundleIdentifierPrefix;
    }
    // An application "My Tool" matches entries named "my tool", "mytool" or "my-tool". The inner
    // copies are needed because remove and replace change the string they are called on.
    const QString a = appName.toLower();
    if (n == a || n == QString(a).remove(QLatin1Char(' ')) || n == QString(a).replace(QLatin1Char(' '), QLatin1Char('-')))
        return AppDataAssociationQuality::derivedName;
    return std::nullopt;
}

bool UnusedAppsScanner::isVendorPrefix(const QString& entryName, const std::optional<QString>& bundleID)
{
    // True only where the entry is the shorter side: "com.example" for "com.example.tool", but
    // neither the full identifier nor "com.example.tool.helper". Such an entry may also hold data
    // of other applications with the same leading part.
    return bundleID && !bundleID->isEmpty()
           && bundleID->toLower().startsWith(entryName.toLower() + QLatin1Char('.'));
}

std::vector<AppDataLocation> UnusedAppsScanner::searchLibraryFolder(const QString& relativeFolder,
                                                                    const AppUsageInfo& app,
                                                                    const QString& homeDirectory) const
{
    std::vector<AppDataLocation> found;
    const QString folder = joinedPath(homeDirectory, relativeFolder);
    // An absent folder is an ordinary case and gives no locations, not an error.
    if (!exists(folder))
        return found;
    const QByteArray encoded = QFile::encodeName(folder);
    // Matches are only collected during the listing; measuring, which walks whole trees, waits
    // until it has ended.
    std::vector<std::pair<QString, AppDataAssociationQuality>> matches;
    FolderWalker::listFolder(access(), encoded, [&](const DirectoryEntry& e) {
        const QString name = QFile::decodeName(QByteArray(e.name.data(), static_cast<qsizetype>(e.name.size())));
        if (const auto quality = matchAppDataName(name, app.bundleID, app.name))
            matches.emplace_back(name, *quality);
    });
    for (const auto& [name, quality] : matches) {
        const QString path = joinedPath(folder, name);
        // What lies below the entry: a plain file has nothing below it.
        const qint64 size = allocatedDirectorySize(path, {}, m_environment.access);
        // Matches measured below one byte are dropped before their identity is captured, so each
        // location returned has a positive size.
        if (size < 1)
            continue;
        found.emplace_back(std::nullopt, relativeFolder, QUrl::fromLocalFile(path), size, quality,
                           isVendorPrefix(name, app.bundleID));
        found.back().identity = ExpectedFile::capture(QFile::encodeName(path));
    }
    return found;
}

std::vector<AppDataLocation> UnusedAppsScanner::mergeFootprintDuplicates(const std::vector<AppDataLocation>& locations)
{
    std::vector<AppDataLocation> kept;
    // Maps an id to its index in kept. An index stays valid when the vector grows, where a pointer
    // to the element would not.
    std::map<QString, size_t> byID;
    for (const AppDataLocation& l : locations) {
        const auto [it, isNew] = byID.emplace(l.id, kept.size());
        if (isNew) {
            kept.push_back(l);
            continue;
        }
        // The better location replaces the kept one in place, so it takes the position of the
        // first with that id. An exact match of 10 bytes beats a derived name of 50; between two
        // exact matches the larger stays, and on a full tie the earlier one.
        AppDataLocation& current = kept[it->second];
        // The enumeration runs from the surest association to the weakest.
        if (l.associationQuality < current.associationQuality
            || (l.associationQuality == current.associationQuality && l.size > current.size))
            current = l;
    }
    return kept;
}

UnusedAppsScanner::Footprint UnusedAppsScanner::appDataFootprint(const AppUsageInfo& app,
                                                                 const QString& homeDirectory,
                                                                 std::stop_token stop) const
{
    Footprint footprint;
    // The home folder comes from the argument, not from the environment given to the constructor.
    const QString library = joinedPath(homeDirectory, QStringLiteral("Library"));
    if (!exists(library)) {
        footprint.status = SourceStatus::notOnThisSystem(QStringLiteral("source.reason.folderMissing"), library);
        return footprint;
    }
    std::vector<std::vector<AppDataLocation>> perFolder(libraryFootprintFolders.size());
    BoundedFanOut::forEach(
        perFolder.size(),
        [&](size_t i) {
            perFolder[i] = searchLibraryFolder(QString::fromLatin1(libraryFootprintFolders[i]), app, homeDirectory);
        },
        stop);
    throwIfCancelled(stop);
    // Joined in the order of libraryFootprintFolders, so that ties in the merge are decided the
    // same way on each run.
    std::vector<AppDataLocation> gathered;
    for (auto& list : perFolder)
        std::move(list.begin(), list.end(), std::back_inserter(gathered));
    footprint.locations = mergeFootprintDuplicates(gathered);
    // Largest first; equal sizes in path order, so the list does not change between runs.
    std::sort(footprint.locations.begin(), footprint.locations.end(), [](const AppDataLocation& a, const AppDataLocation& b) {
        if (a.size != b.size)
            return a.size > b.size;
        return a.path.toString() < b.path.toString();
    });
    return footprint;
}

} // namespace drovenkel

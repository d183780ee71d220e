// The Chromium family: profiles in the browser's data folder, their caches and site data, and
// the extensions read from their manifests.

#include "analysis/cleanup/BrowserScanner.h"

#include "core/CancellationError.h"
#include "core/SaturatingMath.h"
#include "core/StandardizedPath.h"
#include "platform/BoundedFanOut.h"
#include "platform/CappedJsonReader.h"
#include "platform/FileTimes.h"
#include "platform/JsonFields.h"
#include "core/JsonCoding.h"

#include <QFile>
#include <algorithm>
#include <sys/stat.h>
#include <functional>
#include <tuple>

namespace drovenkel {

namespace {

// The profile entries a Chromium browser keeps, each with its candidate; "Cookies" is a file.
struct ProfilePart {
    // Looked up directly below the profile folder, and for folders also below the profile's folder
    // among the caches, so it has to match the name on disk exactly.
    const char* name;
    BrowserScanner::Candidate candidate;
    // Decides whether the size is read from the measured files or the measured folders. A file is
    // also never looked for in the separate caches folder.
    bool isFile;
};

// Each candidate may stand here once: the scan assigns a part's bytes to its field, so a second
// row with the same candidate would overwrite the first while both still counted towards the sum
// of the parts.
constexpr ProfilePart kParts[] = {
    {"Cache", BrowserScanner::httpCache, false},
    {"Code Cache", BrowserScanner::codeCache, false},
    {"GPUCache", BrowserScanner::gpuCache, false},
    {"Cookies", BrowserScanner::cookies, true},
    {"Local Storage", BrowserScanner::localStorage, false},
    {"IndexedDB", BrowserScanner::indexedDB, false},
    {"Service Worker", BrowserScanner::serviceWorkers, false},
    {"Sessions", BrowserScanner::sessions, false},
};

// Gives the field itself, not its value, so the scan can assign to it for a profile and add to it
// for the whole browser through the same mapping.
qint64& field(BrowserStorageBreakdown& b, BrowserScanner::Candidate c)
{
    switch (c) {
    case BrowserScanner::httpCache: return b.httpCache;
    case BrowserScanner::codeCache: return b.codeCache;
    case BrowserScanner::gpuCache: return b.gpuCache;
    case BrowserScanner::cookies: return b.cookies;
    case BrowserScanner::localStorage: return b.localStorage;
    case BrowserScanner::indexedDB: return b.indexedDB;
    case BrowserScanner::serviceWorkers: return b.serviceWorkers;
    case BrowserScanner::sessions: return b.sessions;
    case BrowserScanner::websiteData: return b.websiteData;
    }
    // A value that matches none of the cases is booked under `other`, so a reference is returned
    // in every case.
    return b.other;
}

} // namespace

// Accepts "Default" and "Profile " followed by number characters only: "Profile 12" passes,
// "Profile 1a" and "profile 1" do not. The bare prefix passes too, as the loop then finds nothing
// to refuse.
bool BrowserScanner::isChromiumProfileName(const QString& name)
{
    if (name == QLatin1String("Default"))
        return true;
    static const QString prefix = QStringLiteral("Profile ");
    if (!name.startsWith(prefix))
        return false;
    for (qsizetype i = prefix.size(); i < name.size(); ++i)
        if (!name.at(i).isNumber())
            return false;
    return true;
}

bool BrowserScanner::isChromiumProfileDirectory(const QString& path)
{
    // `stat` follows links, so a link that leads to a folder counts as a folder here.
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    // Only the last component is judged. A path ending in a slash leaves an empty name, which is
    // refused.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return isChromiumProfileName(slash < 0 ? path : path.mid(slash + 1));
}

// Reads `profile.name` from the JSON file "Preferences". An unreadable file, a missing object and
// a missing name all give none, and the scan then shows the folder's name instead.
std::optional<QString> BrowserScanner::chromiumProfileName(const QString& profileDir)
{
    const auto read = CappedJsonReader::readFile(joinedPath(profileDir, QStringLiteral("Preferences")));
    if (!read.ok())
        return std::nullopt;
    const nlohmann::json* profile = JsonFields::object(*read.value, "profile");
    if (!profile)
        return std::nullopt;
    // An empty name counts as missing, since the caller's `value_or` would otherwise show a blank.
    std::optional<QString> name = JsonFields::string(*profile, "name");
    if (!name || name->isEmpty())
        return std::nullopt;
    return name;
}

// Walks Extensions/<ID>/<version>/manifest.json. Whatever does not fit that layout is skipped on
// its own, so one damaged extension does not cost the others.
std::vector<BrowserExtension> BrowserScanner::chromiumExtensions(const QString& profileDir) const
{
    std::vector<BrowserExtension> result;
    const QString folder = joinedPath(profileDir, QStringLiteral("Extensions"));
    if (!exists(folder))
        return result;
    for (const ListedEntry& entry : listFolder(folder, true)) {
        // Chromium's extension IDs are 32 characters long; other folders kept beside them are
        // passed over by that length alone.
        if (entry.name.size() != 32)
            continue;
        const QString extensionFolder = joinedPath(folder, entry.name);
        std::vector<ListedEntry> versions = listFolder(extensionFolder, true);
        // `max_element` on an empty list returns its end, which must not be dereferenced below.
        if (versions.empty())
            continue;
        // Plain string order of the version folders' names, greatest first.
        const auto greatest = std::max_element(versions.begin(), versions.end(),
                                               [](const ListedEntry& a, const ListedEntry& b) { return a.name < b.name; });
        const QString versionFolder = joinedPath(extensionFolder, greatest->name);
        const auto manifest = CappedJsonReader::readFile(joinedPath(versionFolder, QStringLiteral("manifest.json")));
        if (!manifest.ok() || !manifest.value->is_object())
            continue;
        const nlohmann::json& m = *manifest.value;
        BrowserExtension e;
        e.extensionID = entry.name;
        e.name = JsonFields::string(m, "name").value_or(entry.name);
        e.version = JsonFields::string(m, "version").value_or(QStringLiteral("?"));
        e.developer = JsonFields::string(m, "author");
        // Only the chosen version's folder is measured; other versions lying beside it are not in
        // this size.
        e.installSize = directorySize(versionFolder);
        e.extensionDir = QUrl::fromLocalFile(versionFolder);
        // The mere presence of the key decides; the address in it is not looked at.
        e.isFromStore = JsonFields::string(m, "update_url").has_value();
        result.push_back(std::move(e));
    }
    return result;
}

// Works in two phases: workers measure the profiles side by side, each into its own slot, then one
// thread adds the slots up in name order. Without a data folder the entry is still returned, just
// without profiles; none is returned only for a row that has no Chromium folder.
std::optional<BrowserEntry> BrowserScanner::scanChromiumProfiles(const BrowserDef& row, const std::optional<QUrl>& appURL,
                                                                 const std::optional<QString>& version, bool isDefault,
                                                                 std::stop_token stop) const
{
    if (!row.chromiumDir)
        return std::nullopt;
    QString dataFolder = homePath(QStringLiteral("Library/Application Support/") + *row.chromiumDir);
    // Here the profiles sit in the configuration folder and their HTTP and code caches in a
    // folder of the same name in the caches folder: the user's own, else its flatpak's.
    QString profileCaches;
    if (!exists(dataFolder) && row.linuxChromiumDir) {
        // The first place that has the configuration folder wins, and its caches folder is taken
        // with it, so the two never come from different installations.
        for (const HerePlaces& here : herePlaces(row)) {
            if (exists(joinedPath(here.config, *row.linuxChromiumDir))) {
                dataFolder = joinedPath(here.config, *row.linuxChromiumDir);
                profileCaches = joinedPath(here.cache, *row.linuxChromiumDir);
                break;
            }
        }
    }

    std::vector<QString> profileNames;
    if (exists(dataFolder)) {
        for (const ListedEntry& e : listFolder(dataFolder, true))
            if (e.isDirectory && isChromiumProfileName(e.name))
                profileNames.push_back(e.name);
        // Makes the order of the profiles independent of the listing. From here on an index means
        // the same profile in `profileNames` and in `facts`.
        std::sort(profileNames.begin(), profileNames.end());
    }

    struct Facts {
        BrowserProfile profile;
        std::vector<BrowserExtension> extensions;
        BrowserStorageBreakdown breakdown;
        // Indexed by the candidate's value, with one slot for each of the nine that `field` names;
        // another candidate needs a larger array.
        std::array<qint64, 9> inProfile{}; // a part's bytes in the profile folder itself
        std::vector<std::tuple<Candidate, QString, qint64>> cachesElsewhere;
    };
    // Sized before the workers start, because they hold references into it and it must not grow
    // meanwhile.
    std::vector<Facts> facts(profileNames.size());
    BoundedFanOut::forEach(
        profileNames.size(),
        [&](size_t i) {
            const QString dir = joinedPath(dataFolder, profileNames[i]);
            const ProfileMeasure measured = measureProfile(dir, stop);
            Facts& f = facts[i];
            qint64 parts = 0;
            for (const ProfilePart& part : kParts) {
                const QString name = QString::fromLatin1(part.name);
                const qint64 bytes = part.isFile ? measured.file(name) : measured.folder(name);
                field(f.breakdown, part.candidate) = bytes;
                f.inProfile[part.candidate] = bytes;
                parts = saturatingAdd(parts, bytes);
            }
            // What the named parts do not explain: a total of 500 with parts of 420 leaves 80.
            // Parts larger than the total leave 0, not a negative size.
            f.breakdown.other = std::max<qint64>(saturatingSubtract(measured.total, parts), 0);
            qint64 elsewhere = 0;
            if (!profileCaches.isEmpty()) {
                for (const ProfilePart& part : kParts) {
                    if (part.isFile || !isSafeCandidate(part.candidate))
                        continue;
                    const QString path = joinedPath(joinedPath(profileCaches, profileNames[i]), QString::fromLatin1(part.name));
                    if (!exists(path))
                        continue;
                    const qint64 bytes = directorySize(path, stop);
                    // The breakdown gets both places together while `inProfile` keeps the first
                    // alone: 30 in the profile and 70 in the caches show as 100, but are offered
                    // as two paths of 30 and 70.
                    field(f.breakdown, part.candidate) = saturatingAdd(field(f.breakdown, part.candidate), bytes);
                    elsewhere = saturatingAdd(elsewhere, bytes);
                    f.cachesElsewhere.emplace_back(part.candidate, path, bytes);
                }
            }
            f.extensions = chromiumExtensions(dir);

            BrowserProfile& p = f.profile;
            p.directoryName = profileNames[i];
            p.displayName = chromiumProfileName(dir).value_or(profileNames[i]);
            p.profileDir = QUrl::fromLocalFile(dir);
            p.totalSize = saturatingAdd(measured.total, elsewhere);
            if (const auto times = FileTimes::read(joinedPath(dir, QStringLiteral("History"))))
                p.lastUsedDate = times->modified;
            p.extensionCount = qint64(f.extensions.size());
        },
        stop);
    // After a cancellation some slots may be unfilled or half measured, so it has to stop before
    // they are added up.
    throwIfCancelled(stop);

    BrowserEntry entry = baseEntry(row, appURL, version, isDefault);
    Candidates candidates;
    BrowserStorageBreakdown& sum = entry.storageBreakdown;
    std::vector<BrowserExtension> all;
    for (size_t i = 0; i < facts.size(); ++i) {
        Facts& f = facts[i];
        for (const ProfilePart& part : kParts) {
            qint64& total = field(sum, part.candidate);
            total = saturatingAdd(total, field(f.breakdown, part.candidate));
            const QString path = joinedPath(joinedPath(dataFolder, profileNames[i]), QString::fromLatin1(part.name));
            // Tested by existence, not by size, so a part that is there but empty is still handed
            // on.
            if (exists(path))
                candidates.add(part.candidate, path, f.inProfile[part.candidate]);
        }
        for (const auto& [candidate, path, bytes] : f.cachesElsewhere)
            candidates.add(candidate, path, bytes);
        sum.other = saturatingAdd(sum.other, f.breakdown.other);
        all.insert(all.end(), std::make_move_iterator(f.extensions.begin()), std::make_move_iterator(f.extensions.end()));
        entry.profiles.push_back(std::move(f.profile));
    }
    // This cache belongs to the browser as a whole, so it goes into the browser's sum and
    // candidates but into no profile's total.
    if (row.cacheBundleID) {
        const QString fsCache = homePath(QStringLiteral("Library/Caches/") + *row.cacheBundleID + QStringLiteral("/fsCachedData"));
        if (exists(fsCache)) {
            const qint64 bytes = directorySize(fsCache, stop);
            sum.httpCache = saturatingAdd(sum.httpCache, bytes);
            candidates.add(httpCache, fsCache, bytes);
        }
    }
    entry.extensions = mergeExtensions(std::move(all));
    // Comes last because it takes the finished candidates and an entry whose profiles, sums and
    // extensions are complete.
    assembleCategories(candidates, entry, running(entry));
    return entry;
}

} // namespace drovenkel

// The Gecko family: profiles below the browser's "Profiles" folder, their caches kept in the
// user's caches folder, their site storage and cookies, and their add-ons.

#include "analysis/cleanup/BrowserScanner.h"

#include "core/CancellationError.h"
#include "core/SaturatingMath.h"
#include "core/StandardizedPath.h"
#include "platform/BoundedFanOut.h"
#include "platform/CappedFileReader.h"
#include "platform/CappedJsonReader.h"
#include "platform/FileTimes.h"
#include "platform/FolderWalker.h"
#include "platform/JsonFields.h"
#include "platform/PathNormalization.h"
#include "core/JsonCoding.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace drovenkel {

namespace {

// The cap for both "prefs.js" and "profiles.ini": 4,194,304 bytes.
constexpr qint64 kMaxPrefsBytes = 4 * 1024 * 1024;
// The host of the official add-on site.
constexpr const char* kAddonStoreHost = "addons.mozilla.org";

// True only for what lies strictly below the folder, never for the folder itself. The character
// after the prefix must be a slash, so "/a/bc" is not inside "/a/b"; a folder that already ends in
// a slash, such as "/", needs no second one. The size test comes first and keeps `at` within
// range.
bool isInside(const QString& path, const QString& folder)
{
    const QString f = standardizedPath(folder);
    const QString p = standardizedPath(path);
    return p.size() > f.size() && p.startsWith(f) && (f.endsWith(QLatin1Char('/')) || p.at(f.size()) == QLatin1Char('/'));
}

// Reads a JavaScript string literal whose opening quote is at `open`; none when it does not end
// on this line.
std::optional<QString> stringLiteral(const QString& line, qsizetype open)
{
    QString out;
    for (qsizetype i = open + 1; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == QLatin1Char('"'))
            return out;
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        // A backslash as the last character has nothing to escape, so the literal is unfinished.
        if (++i >= line.size())
            return std::nullopt;
        const QChar e = line.at(i);
        switch (e.unicode()) {
        case 'n': out += QLatin1Char('\n'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case 'u': {
            bool ok = false;
            const uint code = i + 4 < line.size() ? line.mid(i + 1, 4).toUInt(&ok, 16) : 0;
            if (!ok)
                return std::nullopt;
            // Each escape is one UTF-16 unit, so a character written as two surrogate escapes
            // comes together again in the string.
            out += QChar(char16_t(code));
            // Stops on the last digit; the loop's own increment then steps past it.
            i += 4;
            break;
        }
        default: out += e; break; // \" \\ \' and the rest stand for themselves
        }
    }
    return std::nullopt;
}

// Below the caches folder: the row's folder below home without its leading dot.
QString linuxGeckoCaches(const BrowserScanner::BrowserDef& row)
{
    // The row must have a Linux folder; callers test that before they call.
    const QString& dir = *row.linuxGeckoDir;
    // ".mozilla/firefox" becomes "mozilla/firefox", while a folder without the dot is kept as it
    // is.
    return dir.startsWith(QLatin1Char('.')) ? dir.mid(1) : dir;
}

} // namespace

QString BrowserScanner::geckoProfileCachesFolder(const BrowserDef& row)
{
    // Each browser's own caches folder: the one named for Zen, else the one named like its
    // data folder ("Firefox" for Firefox), never another browser's.
    const QString owner = row.geckoCacheBundleID ? *row.geckoCacheBundleID : row.geckoDir.value_or(row.name);
    // Relative to the home folder, which callers put in front: "Firefox" gives
    // "Library/Caches/Firefox/Profiles".
    return QStringLiteral("Library/Caches/") + owner + QStringLiteral("/Profiles");
}

// Goes through the text line by line with at most one open profile. A section's end is known only
// from the next header or the end of the text, so `finish` runs at both.
std::vector<BrowserScanner::IniProfile> BrowserScanner::geckoProfilesFromIni(const QByteArray& text)
{
    std::vector<IniProfile> profiles;
    std::optional<IniProfile> current;
    const auto finish = [&] {
        if (!current || current->path.isEmpty())
            return;
        const QString& path = current->path;
        // A relative path must stay below the folder it is joined to, so "/x", "../x", "a/../b"
        // and "a/.." are all dropped. Names that merely contain dots, such as "a..b", are kept.
        const bool leaves = current->isRelative
                            && (path.startsWith(QLatin1Char('/')) || path == QLatin1String("..")
                                || path.startsWith(QLatin1String("../")) || path.contains(QLatin1String("/../"))
                                || path.endsWith(QLatin1String("/..")));
        // A path marked as not relative is kept only when it really starts at the root.
        if (!leaves && (current->isRelative || path.startsWith(QLatin1Char('/'))))
            profiles.push_back(*current);
    };
    for (const QByteArray& raw : text.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            finish();
            // Without this, keys of a following section that is no profile would be written into
            // the profile before it.
            current.reset();
            if (line.startsWith(QLatin1String("[Profile"), Qt::CaseInsensitive))
                current = IniProfile{};
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Passes over lines outside a profile section, lines without "=" and lines with nothing
        // before it.
        if (!current || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        // The line is split at its first "=", so a value may contain further ones.
        const QString value = line.mid(eq + 1).trimmed();
        // Keys are compared with exact case and unknown ones are ignored. For "IsRelative" only
        // "0" means an absolute path; any other value means relative.
        if (key == QLatin1String("Name"))
            current->name = value;
        else if (key == QLatin1String("Path"))
            current->path = value;
        else if (key == QLatin1String("IsRelative"))
            current->isRelative = value != QLatin1String("0");
    }
    // The last section has no header after it, so it is closed here.
    finish();
    return profiles;
}

// Takes the first line that names the key and has a complete string literal after it; a line whose
// literal is broken does not end the search.
std::optional<QString> BrowserScanner::geckoProfileNameFromPrefs(const QByteArray& text)
{
    // The quotes belong to the search text, so a longer key that merely begins with the same words
    // does not match.
    static const QString key = QStringLiteral("\"profile.name\"");
    const QStringList lines = QString::fromUtf8(text).split(QRegularExpression(QStringLiteral("[\\n\\r\\x{2028}\\x{2029}\\x{85}]")));
    for (const QString& line : lines) {
        const qsizetype at = line.indexOf(key);
        if (at < 0)
            continue;
        // Searching starts behind the key, so in user_pref("profile.name", "Work"); the quote
        // found is the one that opens "Work".
        const qsizetype open = line.indexOf(QLatin1Char('"'), at + key.size());
        if (open < 0)
            continue;
        std::optional<QString> name = stringLiteral(line, open);
        if (!name)
            continue;
        // An empty name does end the search, and the caller falls back to its other names.
        if (name->isEmpty())
            return std::nullopt;
        return name;
    }
    return std::nullopt;
}

std::optional<QString> BrowserScanner::geckoProfileName(const QString& profileDir)
{
    const FileReadResult read = CappedFileReader::read(joinedPath(profileDir, QStringLiteral("prefs.js")), kMaxPrefsBytes);
    if (!read.ok())
        return std::nullopt;
    return geckoProfileNameFromPrefs(read.data);
}

// An add-on needs an ID and a name, or it is left out. The name in the default locale goes before
// the one at the top level, and the developer is taken from the locale alone.
std::optional<BrowserExtension> BrowserScanner::parseGeckoAddon(const nlohmann::json& addon, const QString& profileDir) const
{
    const std::optional<QString> id = JsonFields::string(addon, "id");
    if (!id)
        return std::nullopt;
    const nlohmann::json* locale = JsonFields::object(addon, "defaultLocale");
    std::optional<QString> name = locale ? JsonFields::string(*locale, "name") : std::nullopt;
    if (!name)
        name = JsonFields::string(addon, "name");
    if (!name)
        return std::nullopt;
    BrowserExtension e;
    e.extensionID = *id;
    e.name = *name;
    e.version = JsonFields::string(addon, "version").value_or(QStringLiteral("?"));
    e.developer = locale ? JsonFields::string(*locale, "creator") : std::nullopt;
    const QString dir = joinedPath(joinedPath(profileDir, QStringLiteral("extensions")), *id);
    e.extensionDir = QUrl::fromLocalFile(dir);
    e.installSize = exists(dir) ? directorySize(dir) : 0;
    // The host may stand anywhere in the source address; an add-on without that address counts as
    // not from the store.
    e.isFromStore = JsonFields::string(addon, "sourceURI").value_or(QString()).contains(QLatin1String(kAddonStoreHost));
    return e;
}

// Prefers the list in "extensions.json", which has names and versions. The "extensions" folder is
// read only when that list cannot be used, and then yields little more than IDs and sizes.
std::vector<BrowserExtension> BrowserScanner::geckoExtensions(const QString& profileDir) const
{
    std::vector<BrowserExtension> result;
    const auto read = CappedJsonReader::readFile(joinedPath(profileDir, QStringLiteral("extensions.json")));
    const nlohmann::json* addons = read.ok() ? JsonFields::array(*read.value, "addons") : nullptr;
    // One entry that is no object makes the whole list unusable and leads to the folder. An empty
    // list passes this test and is taken as the answer: no add-ons.
    if (addons && std::all_of(addons->begin(), addons->end(), [](const nlohmann::json& a) { return a.is_object(); })) {
        for (const nlohmann::json& a : *addons)
            if (auto e = parseGeckoAddon(a, profileDir))
                result.push_back(std::move(*e));
        return result;
    }
    const QString folder = joinedPath(profileDir, QStringLiteral("extensions"));
    if (!exists(folder))
        return result;
    for (const ListedEntry& entry : listFolder(folder, false)) {
        const qsizetype dot = entry.name.lastIndexOf(QLatin1Char('.'));
        // There must be text on both sides of the last dot, so ".xpi" and "name." count as having
        // no extension.
        const bool hasExtension = dot > 0 && dot + 1 < entry.name.size();
        // Folders are all taken, files only with the exact ending "xpi".
        if (!entry.isDirectory && !(hasExtension && entry.name.mid(dot + 1) == QLatin1String("xpi")))
            continue;
        BrowserExtension e;
        e.extensionID = hasExtension ? entry.name.left(dot) : entry.name;
        // Nothing is read from inside the add-on here, so its ID stands in for the name and the
        // version stays open.
        e.name = e.extensionID;
        e.version = QStringLiteral("?");
        const QString path = joinedPath(folder, entry.name);
        e.installSize = directorySize(path);
        e.extensionDir = QUrl::fromLocalFile(path);
        result.push_back(std::move(e));
    }
    return result;
}

// The fallback for a browser without any profile found: only its caches folders are measured, all
// as HTTP cache, and the entry lists no profiles. None is returned when there is neither a cache
// nor an app.
std::optional<BrowserEntry> BrowserScanner::geckoProfileBreakdown(const BrowserDef& row, const std::optional<QUrl>& appURL,
                                                                  const std::optional<QString>& version, bool isDefault,
                                                                  std::stop_token stop) const
{
    QStringList places{homePath(geckoProfileCachesFolder(row))};
    if (row.linuxGeckoDir)
        for (const HerePlaces& here : herePlaces(row))
            places << joinedPath(here.cache, linuxGeckoCaches(row));
    if (row.cacheBundleID)
        places << homePath(QStringLiteral("Library/Caches/") + *row.cacheBundleID);
    QStringList present;
    for (const QString& p : places)
        if (exists(p))
            present << p;
    // A folder inside another one counts with it, not twice.
    QStringList counted;
    // With "Caches/X" and "Caches/X/Profiles" both present, only the first stays. A folder is not
    // inside itself, so comparing it with its own place in the list does no harm.
    for (const QString& p : present)
        if (std::none_of(present.begin(), present.end(), [&](const QString& other) { return isInside(p, other); }))
            counted << p;
    if (counted.isEmpty() && !appURL)
        return std::nullopt;

    BrowserEntry entry = baseEntry(row, appURL, version, isDefault);
    Candidates candidates;
    for (const QString& p : counted)
        candidates.add(httpCache, p, directorySize(p, stop));
    // Taken from the candidates, so the size shown and the sizes offered for cleaning agree.
    entry.storageBreakdown.httpCache = candidates.sizes[httpCache];
    assembleCategories(candidates, entry, running(entry));
    return entry;
}

// Collects the profiles from one of two layouts, measures them side by side into one slot each,
// then adds the slots up on one thread. The "Profiles" folder decides: where it exists,
// "profiles.ini" is not read, even if the folder turns out empty.
std::optional<BrowserEntry> BrowserScanner::scanGeckoProfiles(const BrowserDef& row, const std::optional<QUrl>& appURL,
                                                              const std::optional<QString>& version, bool isDefault,
                                                              std::stop_token stop) const
{
    if (!row.geckoDir)
        return std::nullopt;
    // Each profile: its folder name, its folder, its HTTP cache and the name profiles.ini gives.
    struct Place {
        QString name;
        QString dir;
        QString cache2;
        QString iniName;
    };
    std::vector<Place> places;
    const QString profilesFolder = homePath(QStringLiteral("Library/Application Support/") + *row.geckoDir
                                            + QStringLiteral("/Profiles"));
    if (exists(profilesFolder)) {
        const QString cachesFolder = homePath(geckoProfileCachesFolder(row));
        // Every folder here is taken as a profile. Its cache path is only put together now;
        // whether it exists is looked up during the measuring.
        for (const ListedEntry& e : listFolder(profilesFolder, true))
            if (e.isDirectory)
                places.push_back({e.name, joinedPath(profilesFolder, e.name),
                                  joinedPath(joinedPath(cachesFolder, e.name), QStringLiteral("cache2")), {}});
    } else if (row.linuxGeckoDir) {
        // Here the profiles are the ones "profiles.ini" names; a relative one keeps its cache
        // below the caches folder under the same relative path. The user's own folder, else
        // the flatpak's or the snap's that has one.
        QString base = homePath(*row.linuxGeckoDir);
        QString cachesFolder = cachePlace(linuxGeckoCaches(row));
        // The first place with a "profiles.ini" supplies both the base and the caches folder, so
        // the two belong together. Where no place has one, the defaults above stay.
        for (const HerePlaces& here : herePlaces(row)) {
            if (exists(joinedPath(joinedPath(here.home, *row.linuxGeckoDir), QStringLiteral("profiles.ini")))) {
                base = joinedPath(here.home, *row.linuxGeckoDir);
                cachesFolder = joinedPath(here.cache, linuxGeckoCaches(row));
                break;
            }
        }
        const FileReadResult ini = CappedFileReader::read(joinedPath(base, QStringLiteral("profiles.ini")), kMaxPrefsBytes);
        QSet<QString> seen;
        for (const IniProfile& p : ini.ok() ? geckoProfilesFromIni(ini.data) : std::vector<IniProfile>{}) {
            // Standardized so that two spellings of one folder are recognized as the same in
            // `seen`; otherwise its bytes would be counted twice.
            const QString dir = standardizedPath(p.isRelative ? joinedPath(base, p.path) : p.path);
            if (seen.contains(dir) || !exists(dir))
                continue;
            seen.insert(dir);
            // An absolute profile has no relative path that could be repeated below the caches
            // folder, so it gets no cache path.
            const QString cache2 = p.isRelative && !cachesFolder.isEmpty()
                                       ? joinedPath(joinedPath(cachesFolder, p.path), QStringLiteral("cache2"))
                                       : QString();
            places.push_back({dir.mid(dir.lastIndexOf(QLatin1Char('/')) + 1), dir, cache2, p.name});
        }
    }
    if (places.empty())
        return geckoProfileBreakdown(row, appURL, version, isDefault, stop);
    struct Facts {
        BrowserProfile profile;
        std::vector<BrowserExtension> extensions;
        QString cache2;
        qint64 cache2Bytes = 0;
        qint64 storageBytes = 0;
        qint64 cookieBytes = 0;
        // Kept apart from the sizes, so an item that exists but is empty still becomes a
        // candidate.
        bool hasCache2 = false, hasStorage = false, hasCookies = false;
    };
    // Has its full size before the workers start; each writes only the slot of its own index and
    // only reads `places`.
    std::vector<Facts> facts(places.size());
    BoundedFanOut::forEach(
        places.size(),
        [&](size_t i) {
            Facts& f = facts[i];
            const QString& dir = places[i].dir;
            f.cache2 = places[i].cache2;
            f.hasCache2 = exists(f.cache2);
            if (f.hasCache2)
                f.cache2Bytes = directorySize(f.cache2, stop);
            // One measurement of the profile folder supplies the total, the site storage and the
            // cookies.
            const ProfileMeasure measured = measureProfile(dir, stop);
            f.hasStorage = exists(joinedPath(dir, QStringLiteral("storage")));
            f.storageBytes = measured.folder(QStringLiteral("storage"));
            f.hasCookies = exists(joinedPath(dir, QStringLiteral("cookies.sqlite")));
            f.cookieBytes = measured.file(QStringLiteral("cookies.sqlite"));
            f.extensions = geckoExtensions(dir);

            BrowserProfile& p = f.profile;
            p.directoryName = places[i].name;
            // The name in "prefs.js" goes first, then the one from "profiles.ini", then the
            // folder's own.
            p.displayName = geckoProfileName(dir).value_or(places[i].iniName.isEmpty() ? places[i].name : places[i].iniName);
            p.profileDir = QUrl::fromLocalFile(dir);
            // The cache path is built below the caches folder, not the profile, so its bytes are
            // added to the measured total.
            p.totalSize = saturatingAdd(measured.total, f.cache2Bytes);
            if (const auto times = FileTimes::read(joinedPath(dir, QStringLiteral("places.sqlite"))))
                p.lastUsedDate = times->modified;
            p.extensionCount = qint64(f.extensions.size());
        },
        stop);
    // Slots may be incomplete after a cancellation and must not be added up.
    throwIfCancelled(stop);

    BrowserEntry entry = baseEntry(row, appURL, version, isDefault);
    Candidates candidates;
    std::vector<BrowserExtension> all;
    // Holds the paths as encoded bytes, the form in which the walk further down builds its own;
    // the comparison there is byte for byte.
    QSet<QByteArray> countedCaches;
    for (size_t i = 0; i < facts.size(); ++i) {
        Facts& f = facts[i];
        if (f.hasCache2) {
            candidates.add(httpCache, f.cache2, f.cache2Bytes);
            countedCaches.insert(QFile::encodeName(f.cache2));
        }
        // The whole "storage" folder is booked under `indexedDB`; it is not split further.
        if (f.hasStorage)
            candidates.add(indexedDB, joinedPath(f.profile.profileDir.toLocalFile(), QStringLiteral("storage")), f.storageBytes);
        if (f.hasCookies)
            candidates.add(cookies, joinedPath(f.profile.profileDir.toLocalFile(), QStringLiteral("cookies.sqlite")), f.cookieBytes);
        all.insert(all.end(), std::make_move_iterator(f.extensions.begin()), std::make_move_iterator(f.extensions.end()));
        entry.profiles.push_back(std::move(f.profile));
    }
    BrowserStorageBreakdown& b = entry.storageBreakdown;
    b.httpCache = candidates.sizes[httpCache];
    b.indexedDB = candidates.sizes[indexedDB];
    b.cookies = candidates.sizes[cookies];
    if (row.cacheBundleID) {
        // The rest of the browser's caches folder; profile caches inside it (Zen keeps them
        // there) are already HTTP cache and are not counted again.
        const QString browserCache = homePath(QStringLiteral("Library/Caches/") + *row.cacheBundleID);
        if (exists(browserCache)) {
            FolderWalker::Options options;
            options.access = &access();
            options.stop = stop;
            qint64 rest = 0;
            FolderWalker::walk(
                QFile::encodeName(browserCache),
                [&](const QByteArray& folder, const DirectoryEntry& e) {
                    // An entry whose values could not be had adds nothing to the rest.
                    if (!e.hasValues)
                        return false;
                    // A profile cache counted above is not entered; every other folder is, so its
                    // files reach the sum below.
                    if (e.type == DirectoryEntry::Type::directory)
                        return !countedCaches.contains(FolderWalker::childPath(folder, e.name));
                    rest = saturatingAdd(rest, std::max<qint64>(e.fileSize, 0));
                    return true;
                },
                options);
            // Only shown in the breakdown: no candidate is added for the rest, so it is not among
            // the paths offered for cleaning.
            b.other = rest;
        }
    }
    entry.extensions = mergeExtensions(std::move(all));
    assembleCategories(candidates, entry, running(entry));
    return entry;
}

} // namespace drovenkel

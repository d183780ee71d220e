/*
 * Takes stock of installed packages by reading folders alone. A scan picks one prefix, lists its
 * Cellar and Caskroom and turns entries into packages through readPackage, which measures the
 * folder and adds receipt facts for a formula or application identifiers for a cask. Those
 * identifiers later let footprint grade library entries as verified, while a match on the package
 * name gives only caution. The methods share nothing but the environment and do not change it, so
 * the one order to keep is that footprint needs a package read beforehand.
 */
#include "analysis/cleanup/HomebrewScanner.h"

#include "core/SaturatingMath.h"

#include "core/StandardizedPath.h"
#include "platform/AppBundle.h"
#include "platform/AppPaths.h"
#include "platform/CappedJsonReader.h"
#include "platform/DirectoryAccess.h"
#include "platform/FolderWalker.h"
#include "platform/PathNormalization.h"
#include "core/JsonCoding.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>
#include <sys/stat.h>

namespace drovenkel {

namespace {

// Receipt times outside these bounds (seconds since 1970) are no installation dates.
constexpr double kLatestReceiptTime = 253402300799.0; // 9999-12-31 23:59:59 UTC

// Follows links, so a dangling link counts as absent, as does a path that stat cannot reach for
// lack of rights.
bool exists(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

QString nameOf(const DirectoryEntry& e)
{
    return QFile::decodeName(QByteArray(e.name.data(), qsizetype(e.name.size())));
}

// The empty check comes first because front() on an empty view is undefined.
bool isHidden(std::string_view name)
{
    return !name.empty() && name.front() == '.';
}

struct ReceiptFacts {
    std::vector<QString> dependencies;
    std::optional<Date> installedAt;
};

// Facts are taken one by one: an unreadable file or a receipt that is no object gives empty facts,
// and a malformed dependency is skipped without losing the others.
ReceiptFacts readReceipt(const QString& path)
{
    ReceiptFacts facts;
    const auto parsed = CappedJsonReader::readFile(path);
    if (!parsed.ok() || !parsed.value->is_object())
        return facts;
    const nlohmann::json& receipt = *parsed.value;
    if (const auto deps = receipt.find("runtime_dependencies"); deps != receipt.end() && deps->is_array()) {
        for (const auto& dep : *deps) {
            if (!dep.is_object())
                continue;
            const auto name = dep.find("full_name");
            if (name != dep.end() && name->is_string())
                facts.dependencies.push_back(QString::fromStdString(name->get<std::string>()));
        }
    }
    // Whole and fractional numbers both pass is_number, and 0 is accepted as a time. A value out
    // of bounds leaves installedAt unset instead of failing the receipt.
    if (const auto time = receipt.find("time"); time != receipt.end() && time->is_number()) {
        const double seconds = time->get<double>();
        if (std::isfinite(seconds) && seconds >= 0 && seconds <= kLatestReceiptTime)
            facts.installedAt = Date::fromSecondsSince1970(seconds);
    }
    return facts;
}

// The names in a folder, in listing order; 0 or the error number.
int listNames(DirectoryAccess& access, const QString& folder, QStringList& names)
{
    return FolderWalker::listFolder(access, QFile::encodeName(folder), [&](const DirectoryEntry& e) { names << nameOf(e); });
}

} // namespace

HomebrewScanner::Environment HomebrewScanner::Environment::current()
{
    return {QString(), AppPaths::homeDirectory(), nullptr};
}

HomebrewScanner::HomebrewScanner(Environment environment) : m_env(std::move(environment)) {}

// With root /mnt/mac, the place /nix/store becomes /mnt/mac/nix/store. The root is put straight in
// front, so absolute has to begin with a slash.
QString HomebrewScanner::place(const char* absolute) const
{
    const QString path = QString::fromUtf8(absolute);
    if (m_env.root.isEmpty() || m_env.root == QLatin1String("/"))
        return path;
    return standardizedPath(m_env.root + path);
}

DirectoryAccess& HomebrewScanner::access() const
{
    return m_env.access ? *m_env.access : DirectoryAccess::system();
}

std::optional<QString> HomebrewScanner::homebrewPrefix() const
{
    // The Mac prefixes, then the shared and the user's own prefix here.
    QStringList prefixes{place("/opt/homebrew"), place("/usr/local"), place("/home/linuxbrew/.linuxbrew")};
    if (!m_env.home.isEmpty())
        prefixes << joinedPath(m_env.home, QStringLiteral(".linuxbrew"));
    for (const QString& prefix : prefixes)
        if (exists(joinedPath(prefix, QStringLiteral("bin/brew"))))
            return prefix;
    return std::nullopt;
}

bool HomebrewScanner::isMacPortsInstalled() const
{
    return exists(place("/opt/local/bin/port"));
}

bool HomebrewScanner::isNixInstalled() const
{
    return exists(place("/nix/store")) || (!m_env.home.isEmpty() && exists(joinedPath(m_env.home, QStringLiteral(".nix-profile"))));
}

SourceStatus HomebrewScanner::macPortsStatus() const
{
    return isMacPortsInstalled() ? SourceStatus::available()
                                 : SourceStatus::notOnThisSystem(QStringLiteral("source.reason.packageManagerMissing"),
                                                                 QStringLiteral("MacPorts"));
}

SourceStatus HomebrewScanner::nixStatus() const
{
    return isNixInstalled() ? SourceStatus::available()
                            : SourceStatus::notOnThisSystem(QStringLiteral("source.reason.packageManagerMissing"),
                                                            QStringLiteral("Nix"));
}

HomebrewScanner::ScanResult HomebrewScanner::scan(std::stop_token stop) const
{
    ScanResult result;
    const auto prefix = homebrewPrefix();
    if (!prefix) {
        result.status = SourceStatus::notOnThisSystem(QStringLiteral("source.reason.packageManagerMissing"),
                                                      QStringLiteral("Homebrew"));
        return result;
    }
    // If both folders are unreadable, the status names the Caskroom, as the second failure
    // overwrites the first.
    for (const auto& [folder, type] : {std::pair{QStringLiteral("Cellar"), HomebrewPackageType::formula},
                                       std::pair{QStringLiteral("Caskroom"), HomebrewPackageType::cask}}) {
        const QString path = joinedPath(*prefix, folder);
        QStringList names;
        const int rc = listNames(access(), path, names);
        // A folder that is there but cannot be read is not "no packages".
        if (rc != 0 && rc != ENOENT)
            result.status = SourceStatus::accessDenied(QStringLiteral("source.reason.folderUnreadable"), path);
        for (const QString& name : names) {
            // A stop ends the loop before its next package. What was read so far is still sorted
            // and returned, so the caller has to consult its own token to know that the list may
            // be partial.
            if (stop.stop_requested())
                break;
            if (auto package = readPackage(joinedPath(path, name), type))
                result.packages.push_back(std::move(*package));
        }
    }
    // Stable, so packages of equal size keep formulae before casks and then listing order.
    std::stable_sort(result.packages.begin(), result.packages.end(),
                     [](const HomebrewPackage& a, const HomebrewPackage& b) { return a.sizeBytes > b.sizeBytes; });
    return result;
}

std::vector<HomebrewPackage> HomebrewScanner::readPackages(const QString& folder, HomebrewPackageType type,
                                                           std::stop_token stop) const
{
    QStringList names;
    // Unlike in scan, the error number is not passed on: a missing or unreadable folder yields
    // just the names that were listed, if any.
    listNames(access(), folder, names);
    std::vector<HomebrewPackage> packages;
    for (const QString& name : names) {
        if (stop.stop_requested())
            break;
        if (auto package = readPackage(joinedPath(folder, name), type))
            packages.push_back(std::move(*package));
    }
    return packages;
}

// The visible entries of the folder are its versions. The greatest name supplies version, date and
// receipt: of 1.10.0 and 1.9.0 it is 1.9.0, since the character 9 sorts after 1. The size covers
// all versions, not just the chosen one.
std::optional<HomebrewPackage> HomebrewScanner::readPackage(const QString& folder, HomebrewPackageType type) const
{
    const QString name = standardizedPath(folder).section(QLatin1Char('/'), -1);
    if (name.startsWith(QLatin1Char('.')))
        return std::nullopt;
    struct Version {
        QString name;
        std::optional<Date> created;
        bool isLink = false;
    };
    std::vector<Version> versions;
    const int rc = FolderWalker::listFolder(access(), QFile::encodeName(folder), [&](const DirectoryEntry& e) {
        if (!isHidden(e.name))
            versions.push_back({nameOf(e), e.hasValues ? e.created : std::nullopt,
                                e.type == DirectoryEntry::Type::symbolicLink});
    }, FolderWalker::Links::include);
    // A version folder that is a link to a folder elsewhere is read through the link; other
    // links (to a file, or to a version beside it) are no versions of their own.
    const QString packageRoot = QFileInfo(folder).canonicalFilePath() + QLatin1Char('/');
    // For a package at /opt/homebrew/Cellar/foo, a link resolving to /opt/homebrew/Cellar/foo/1.2
    // is dropped, or that version would be counted twice, while one to /data/foo-1.2 stays. The
    // slash added to both sides keeps the neighbour /opt/homebrew/Cellar/foobar from passing as
    // inside foo.
    std::erase_if(versions, [&](const Version& v) {
        if (!v.isLink)
            return false;
        const QFileInfo target(joinedPath(folder, v.name));
        const QString resolved = target.canonicalFilePath();
        return !target.isDir() || resolved.isEmpty() || (resolved + QLatin1Char('/')).startsWith(packageRoot);
    });
    // A listing that failed part-way is discarded, as the missing names could change the chosen
    // version and the size. The emptiness test also keeps max_element from returning the end
    // iterator, which is dereferenced below.
    if (rc != 0 || versions.empty())
        return std::nullopt;
    // Plain string order, greatest first: the table's own rule for the chosen version.
    const auto chosen = std::max_element(versions.begin(), versions.end(),
                                         [](const Version& a, const Version& b) { return a.name < b.name; });
    if (!isValidPackageName(name))
        return std::nullopt;

    HomebrewPackage package;
    package.name = name;
    package.version = chosen->name;
    package.type = type;
    package.cellarURL = fileUrlFromNativePath(QFile::encodeName(standardizedPath(folder)));
    package.sizeBytes = regularFileBytes(folder);
    // The walk above does not follow links, so the bytes of a linked version are added here from
    // its resolved target.
    for (const Version& v : versions)
        if (v.isLink)
            package.sizeBytes =
                saturatingAdd(package.sizeBytes, regularFileBytes(QFileInfo(joinedPath(folder, v.name)).canonicalFilePath()));
    package.installedAt = chosen->created;
    if (type == HomebrewPackageType::formula) {
        ReceiptFacts receipt = readReceipt(joinedPath(joinedPath(folder, chosen->name), QStringLiteral("INSTALL_RECEIPT.json")));
        package.dependencies = std::move(receipt.dependencies);
        // The receipt's time wins over the creation date of the version folder, which stays as the
        // fallback.
        if (receipt.installedAt)
            package.installedAt = receipt.installedAt;
    } else {
        const QStringList ids = caskBundleIdentifiers(folder);
        package.bundleIdentifiers.assign(ids.begin(), ids.end());
    }
    return package;
}

qint64 HomebrewScanner::regularFileBytes(const QString& path) const
{
    qint64 total = 0;
    FolderWalker::Options options;
    options.access = m_env.access;
    FolderWalker::walk(
        QFile::encodeName(path),
        [&total](const QByteArray&, const DirectoryEntry& e) {
            // Returning false keeps the walk out of a hidden folder, so nothing beneath it is
            // counted either.
            if (isHidden(e.name) || !e.hasValues)
                return false;
            // The room left is tested before adding because signed overflow is undefined; a sum
            // past the largest qint64 stays at that value.
            if (e.type == DirectoryEntry::Type::file && e.fileSize > 0)
                total = total > std::numeric_limits<qint64>::max() - e.fileSize ? std::numeric_limits<qint64>::max()
                                                                                  : total + e.fileSize;
            return true;
        },
        options);
    return total;
}

QStringList HomebrewScanner::caskBundleIdentifiers(const QString& caskFolder) const
{
    // Several versions can hold the same application, so a set drops repeats. Its iteration order
    // is unspecified, hence the sort at the end.
    QSet<QString> ids;
    FolderWalker::Options options;
    options.access = m_env.access;
    FolderWalker::walk(
        QFile::encodeName(caskFolder),
        [&ids](const QByteArray& folder, const DirectoryEntry& e) {
            if (isHidden(e.name))
                return false;
            const QString name = nameOf(e);
            // A bundle is opened but not descended into, so helper applications nested inside it
            // add no identifiers. Empty identifiers are left out, since footprintTrust would take
            // one as a match for any name that starts with a dot.
            if (name.size() > 4 && name.endsWith(QLatin1String(".app"), Qt::CaseInsensitive)) {
                if (e.type == DirectoryEntry::Type::directory)
                    if (const auto bundle = AppBundle::open(QFile::decodeName(FolderWalker::childPath(folder, e.name))))
                        if (const auto id = bundle->bundleIdentifier(); id && !id->isEmpty())
                            ids.insert(*id);
                return false;
            }
            return true;
        },
        options);
    QStringList sorted(ids.begin(), ids.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

std::vector<HomebrewFootprintItem> HomebrewScanner::footprint(const HomebrewPackage& package, const QString& home) const
{
    std::vector<HomebrewFootprintItem> items;
    if (package.type != HomebrewPackageType::cask)
        return items;
    const QStringList ids(package.bundleIdentifiers.begin(), package.bundleIdentifiers.end());
    for (const char* sub : {"Library/Application Support", "Library/Caches", "Library/Preferences"}) {
        const QString folder = joinedPath(home, QString::fromUtf8(sub));
        QStringList names;
        listNames(access(), folder, names);
        for (const QString& name : names) {
            const auto trust = footprintTrust(name, package.name, ids);
            if (!trust)
                continue;
            const QString path = joinedPath(folder, name);
            items.push_back({fileUrlFromNativePath(QFile::encodeName(path)), regularFileBytes(path), *trust,
                             ExpectedFile::capture(QFile::encodeName(path))});
        }
    }
    return items;
}

std::optional<TrustLevel> HomebrewScanner::footprintTrust(const QString& entryName, const QString& packageName,
                                                          const QStringList& bundleIdentifiers)
{
    const QString entry = entryName.toLower();
    // Identifiers go first so that an entry fitting both ways gets the stronger grade. The dot
    // matters: com.example.app matches com.example.app.plist but not com.example.apple.
    for (const QString& id : bundleIdentifiers) {
        const QString lower = id.toLower();
        if (entry == lower || entry.startsWith(lower + QLatin1Char('.')))
            return TrustLevel::verified;
    }
    const QString package = packageName.toLower();
    // Punctuation and spaces are dropped on both sides, so visual-studio-code is found in Visual
    // Studio Code as visualstudiocode.
    const QString reducedPackage = alphanumericsOnly(package);
    // Every string contains the empty string, so without this exit a name with no letters or
    // digits would match each entry.
    if (reducedPackage.isEmpty())
        return std::nullopt;
    // A substring is weak evidence: the package go also matches an entry named Google, which is
    // why it earns no more than caution.
    if (entry.contains(package) || alphanumericsOnly(entry).contains(reducedPackage))
        return TrustLevel::caution;
    return std::nullopt;
}

QString HomebrewScanner::alphanumericsOnly(const QString& text)
{
    QString out;
    for (const char32_t c : text.toUcs4())
        if (QChar::isLetterOrNumber(c))
            out += QString::fromUcs4(&c, 1);
    return out;
}

bool HomebrewScanner::containsDisallowedCharacters(const QString& name)
{
    for (const char32_t c : name.toUcs4()) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '@'
            || c == '+' || c == '.' || c == '_' || c == '-';
        if (!ok)
            return true;
    }
    return false;
}

bool HomebrewScanner::isValidPackageName(const QString& name)
{
    // The limit counts UTF-8 bytes, not characters. Rejecting the empty name here also makes
    // front() below valid.
    const qsizetype bytes = name.toUtf8().size();
    if (bytes < 1 || bytes > 255)
        return false;
    // Names such as -x or .. consist of allowed characters, so the first one is held to a letter
    // or digit.
    const QChar first = name.front();
    const bool alnum = (first >= QLatin1Char('A') && first <= QLatin1Char('Z')) || (first >= QLatin1Char('a') && first <= QLatin1Char('z'))
        || (first >= QLatin1Char('0') && first <= QLatin1Char('9'));
    return alnum && !containsDisallowedCharacters(name);
}

} // namespace drovenkel

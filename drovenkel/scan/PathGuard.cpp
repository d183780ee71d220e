#include "scan/PathGuard.h"

#include "core/DrovenkelError.h"
#include "core/PathExtension.h"
#include "platform/AppPaths.h"
#include "platform/DirectoryAccess.h"
#include "platform/trash/TrashPlaces.h"
#include "platform/PathNormalization.h"
#include "scan/ExclusionList.h"

#include <QFile>
#include <cerrno>
#include <sys/stat.h>

namespace drovenkel::PathGuard {

namespace {

// System roots of this platform besides the ones listed above: never removed, nor anything
// inside them.
const QStringList& linuxSystemRoots()
{
    static const QStringList roots{
        QStringLiteral("/boot"), QStringLiteral("/proc"), QStringLiteral("/sys"), QStringLiteral("/dev"),
        QStringLiteral("/run"), QStringLiteral("/lib"), QStringLiteral("/lib32"), QStringLiteral("/lib64"),
        QStringLiteral("/libx32"), QStringLiteral("/snap"), QStringLiteral("/srv"), QStringLiteral("/root"),
        QStringLiteral("/etc")};
    return roots;
}

// Folders that are never removed themselves, though things below them may be judged.
const QStringList& linuxProtectedFolders()
{
    static const QStringList folders{QStringLiteral("/var"), QStringLiteral("/home"), QStringLiteral("/media"),
                                     QStringLiteral("/mnt"), QStringLiteral("/var/home")};
    return folders;
}

// Where image-based desktops keep the users' homes (with /home often a link to it): the one
// place under /var that holds homes of people rather than of services.
const QString& imageBasedHomes()
{
    static const QString folder = QStringLiteral("/var/home");
    return folder;
}

const QStringList& allowedBeforeCritical()
{
    static const QStringList areas{QStringLiteral("/usr/local"), QStringLiteral("/opt/homebrew")};
    return areas;
}

const QStringList& allowedAreas()
{
    static const QStringList areas{QStringLiteral("/Volumes"), QStringLiteral("/var/folders"),
                                   QStringLiteral("/private/var/folders"), QStringLiteral("/tmp"),
                                   QStringLiteral("/private/tmp")};
    return areas;
}

bool withinAny(const QString& path, const QStringList& areas)
{
    for (const auto& a : areas)
        if (pathIsWithin(path, a))
            return true;
    return false;
}

QString parentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// A folder on which another file system is mounted: removing it would empty a volume.
bool isMountPoint(const QString& path, DirectoryAccess& fs)
{
    const auto self = fs.mountOf(QFile::encodeName(path).constData(), false);
    const auto parent = fs.mountOf(QFile::encodeName(parentOf(path)).constData(), false);
    return self && parent && !self->sameMountAs(*parent);
}

// The root of an area where removal is allowed, which itself must stay.
bool isAllowedAreaRoot(const QString& path)
{
    for (const auto& a : allowedBeforeCritical())
        if (path == a)
            return true;
    for (const auto& a : allowedAreas())
        if (path == a)
            return true;
    // A volume's root directly below the volumes folder.
    return parentOf(path) == QLatin1String("/Volumes");
}

// Where service accounts keep their home folders: a home there is no user's own area.
const QStringList& systemAreasForHomes()
{
    static const QStringList areas = [] {
        QStringList a = criticalPrefixes() + linuxSystemRoots();
        a << QStringLiteral("/var") << QStringLiteral("/private") << QStringLiteral("/opt") << QStringLiteral("/cores")
          << QStringLiteral("/Network");
        return a;
    }();
    return areas;
}

// Whether the normalised home folder gives the user a home area at all: not at the root, not
// a folder that is protected for everyone (such as the folder above all homes), not in a
// system area. The superuser's home is a system root made for that purpose, and a home below
// the homes folder of image-based desktops is a user's even though it lies under /var.
bool isUsableHome(const QString& home)
{
    if (home.isEmpty() || home == QLatin1String("/"))
        return false;
    if (home == QLatin1String("/root"))
        return true;
    // Without a home the list is the same for every user; asked once, it leaves the list of the
    // home in use cached.
    static const QStringList forEveryone = protectedPaths(QString());
    if (forEveryone.contains(home))
        return false;
    if (pathIsWithin(home, imageBasedHomes()))
        return true;
    return !withinAny(home, systemAreasForHomes());
}

// The system area that holds a home folder which gives no home area, named by its folder at
// the root ("/var" for /var/lib/postgresql); empty where there is no home at all.
QString systemAreaHolding(const QString& home)
{
    if (!home.startsWith(QLatin1Char('/')) || home == QLatin1String("/"))
        return {};
    const qsizetype second = home.indexOf(QLatin1Char('/'), 1);
    return second > 0 ? home.left(second) : home;
}

// Only files of this machine can be removed; a URL of any other kind names nothing here,
// whatever its path looks like. A file URL with a host names a file on a network share.
bool isLocalFileUrl(const QUrl& url)
{
    return url.isLocalFile() && url.host().isEmpty();
}

} // namespace

Environment Environment::current()
{
    return {AppPaths::homeDirectory(), &ExclusionList::shared(), nullptr};
}

QStringList protectedPaths(const QString& home)
{
    // The list depends on the home folder alone and is asked for every item of a clean-up.
    thread_local std::optional<std::pair<QString, QStringList>> last;
    if (last && last->first == home)
        return last->second;
    QStringList paths{QStringLiteral("/"),        QStringLiteral("/System"),   QStringLiteral("/Library"),
                      QStringLiteral("/Applications"), QStringLiteral("/Users"), QStringLiteral("/bin"),
                      QStringLiteral("/sbin"),    QStringLiteral("/usr"),      QStringLiteral("/etc"),
                      QStringLiteral("/var"),     QStringLiteral("/private"),  QStringLiteral("/cores"),
                      QStringLiteral("/dev"),     QStringLiteral("/Network"),  QStringLiteral("/opt"),
                      QStringLiteral("/Volumes"), home};
    for (const char* sub : {"Library", "Documents", "Desktop", "Downloads", "Pictures", "Movies", "Music", "Public",
                            "Applications", "Developer", "Library/Mobile Documents"})
        paths << home + QLatin1Char('/') + QLatin1String(sub);
    for (const auto& p : linuxSystemRoots() + linuxProtectedFolders())
        if (!paths.contains(p))
            paths << p;
    last.emplace(home, paths);
    return paths;
}

QStringList criticalPrefixes()
{
    return {QStringLiteral("/System"), QStringLiteral("/bin"),  QStringLiteral("/sbin"),
            QStringLiteral("/usr"),    QStringLiteral("/etc"),  QStringLiteral("/Library"),
            QStringLiteral("/private/etc"), QStringLiteral("/private/var/db")};
}

Verdict check(const QUrl& url, Purpose purpose)
{
    return check(url, purpose, Environment::current());
}

namespace {

// The rules on the item's real path `p`; `lookAtItem` asks whether the item is a link.
Verdict judge(const QUrl& url, const QString& p, bool lookAtItem, Purpose purpose, const Environment& env)
{
    const QString home = env.homeIsNormalized ? env.homePath : normalizedPath(env.homePath);
    const bool hasHome = isUsableHome(home);
    // A refusal of what lies in a home that gives no home area says so, naming the area.
    const auto refuseOutside = [&](DenyReason reason) {
        const QString area = hasHome || !pathIsWithin(p, home) ? QString() : systemAreaHolding(home);
        return area.isEmpty() ? Verdict::denied(reason) : Verdict::deniedInSystemArea(area);
    };

    // 1. The user's own exclusions, and everything inside them.
    if (env.exclusions && env.exclusions->isExcludedOrInsideNormalizedPath(p))
        return Verdict::denied(DenyReason::userExcluded);

    // 2. The item itself must not be a link; an item that does not exist is judged by its path.
    if (lookAtItem) {
        const QString given = standardizedPath(filePathOf(url));
        struct stat st;
        if (given.isEmpty() || ::lstat(QFile::encodeName(given).constData(), &st) != 0) {
            if (!given.isEmpty() && errno != ENOENT && errno != ENOTDIR)
                return Verdict::denied(DenyReason::isSymbolicLink);
        } else if (S_ISLNK(st.st_mode)) {
            return Verdict::denied(DenyReason::isSymbolicLink);
        }
    }

    // 3.
    if (p.isEmpty() || p == QLatin1String("/"))
        return Verdict::denied(DenyReason::rootOrEmpty);

    // 4.
    if (protectedPaths(home).contains(p))
        return Verdict::denied(hasHome && p.startsWith(home) ? DenyReason::protectedUserFolder
                                                             : DenyReason::criticalSystemPath);

    // A Trash and what it holds: moving them would leave the other items there without their
    // restore data.
    if (TrashPlaces::isTrashPath(p))
        return Verdict::denied(DenyReason::protectedUserFolder);

    // The root of an allowed area or of a mounted volume is too close to the root to remove.
    if (isAllowedAreaRoot(p) || isMountPoint(p, env.access ? *env.access : DirectoryAccess::system()))
        return Verdict::denied(DenyReason::tooShallow);

    // 5.
    if (purpose == Purpose::appUninstall && pathExtension(lastPathComponentOf(p)).toLower() == QLatin1String("app") && parentOf(p) == QLatin1String("/Applications"))
        return Verdict::allowed();

    // 6.
    if (withinAny(p, allowedBeforeCritical()))
        return Verdict::allowed();

    // 7. System areas; a system root that holds the home folder protects only itself.
    if (withinAny(p, criticalPrefixes()))
        return refuseOutside(DenyReason::criticalSystemPath);
    for (const auto& root : linuxSystemRoots())
        if (pathIsWithin(p, root) && !(hasHome && pathIsWithin(home, root)))
            return refuseOutside(DenyReason::criticalSystemPath);

    // 8. Inside the home folder, at least one folder deep.
    if (hasHome && pathIsWithin(p, home)) {
        const QStringList pieces = p.mid(home.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (pieces.size() < 2)
            return Verdict::denied(DenyReason::protectedUserFolder);
        return Verdict::allowed();
    }

    // 9.
    if (withinAny(p, allowedAreas()))
        return Verdict::allowed();

    // 10.
    return refuseOutside(DenyReason::outsideHomeAndSystem);
}

} // namespace

Verdict check(const QUrl& url, Purpose purpose, const Environment& env)
{
    if (!url.isEmpty() && !isLocalFileUrl(url))
        return Verdict::denied(DenyReason::outsideHomeAndSystem);
    return judge(url, normalizedPath(url), true, purpose, env);
}

Verdict checkSeen(const QUrl& url, const QString& place, Purpose purpose, const Environment& env)
{
    if (!url.isEmpty() && !isLocalFileUrl(url))
        return Verdict::denied(DenyReason::outsideHomeAndSystem);
    return judge(url, place, false, purpose, env);
}

bool isAllowed(const QUrl& url)
{
    return check(url, Purpose::general).isAllowed();
}

void requireAllowed(const QUrl& url)
{
    requireAllowed(url, Environment::current());
}

void requireAllowed(const QUrl& url, const Environment& environment)
{
    if (!check(url, Purpose::general, environment).isAllowed())
        throw DrovenkelError::accessDenied(url);
}

} // namespace drovenkel::PathGuard

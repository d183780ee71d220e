/*
 * Sorts a path by its text into trash folder, inside one or outside. Callers that pass a home
 * trash go straight to placementOf; the others go through placementForUser, which looks up the
 * user's own only where the text leaves it open. movesIntoHomeTrash compares mounts instead.
 */
#include "platform/trash/TrashPlaces.h"

#include "platform/AppPaths.h"
#include "platform/DirectoryAccess.h"

#include <QDir>
#include <QFile>
#include <algorithm>

namespace drovenkel::TrashPlaces {

namespace {

enum class Placement { outside, trashFolder, inside };

bool isUserTrashName(const QByteArray& component)
{
    // The prefix is 7 bytes long and all_of is true for an empty range, so a bare ".Trash-" has to
    // be refused here.
    if (!component.startsWith(".Trash-") || component.size() == 7)
        return false;
    return std::all_of(component.begin() + 7, component.end(), [](char c) { return c >= '0' && c <= '9'; });
}

Placement placementOf(const QByteArray& path, const QByteArray& homeTrash)
{
    // An empty homeTrash matches nothing here and leaves the named folders to decide. With "/" as
    // home trash an absolute path counts as the folder, not as inside.
    if (isWithin(path, homeTrash))
        return path.size() > homeTrash.size() && homeTrash != "/" ? Placement::inside : Placement::trashFolder;
    // The default home trash of any home, another user's too.
    static const QByteArray kDefaultHomeTrash("/.local/share/Trash");
    // The name must end where a component ends: in /home/a/.local/share/Trash2/x a '2' follows the
    // match, so the search goes on further along the path.
    for (qsizetype at = path.indexOf(kDefaultHomeTrash); at >= 0; at = path.indexOf(kDefaultHomeTrash, at + 1)) {
        const qsizetype end = at + kDefaultHomeTrash.size();
        if (end == path.size() || (end + 1 == path.size() && path[end] == '/'))
            return Placement::trashFolder;
        if (path[end] == '/')
            return Placement::inside;
    }
    if (!path.contains(".Trash")) // most paths end here
        return Placement::outside;
    const QList<QByteArray> components = path.split('/');
    // /mnt/usb/.Trash-1000/files splits into "", mnt, usb, .Trash-1000, files: a name follows the
    // match, so it is inside. A trailing slash gives an empty component instead, and the path is
    // the folder itself.
    for (qsizetype i = 0; i < components.size(); ++i)
        if (components[i] == ".Trash" || isUserTrashName(components[i]))
            return i + 1 < components.size() && !components[i + 1].isEmpty() ? Placement::inside : Placement::trashFolder;
    return Placement::outside;
}

// The path tested against the named trash folders (the default home trash of every home
// among them) and the home trash where XDG_DATA_HOME puts it.
Placement placementForUser(const QByteArray& path)
{
    const Placement found = placementOf(path, {});
    if (found == Placement::inside || !path.contains("/Trash")) // the home trash's name ends so
        return found;
    const Placement home = placementOf(path, QFile::encodeName(QDir::cleanPath(AppPaths::trashDirectory())));
    return home != Placement::outside ? home : found;
}

} // namespace

bool isWithin(const QByteArray& path, const QByteArray& folder)
{
    if (folder.isEmpty())
        return false;
    if (folder == "/")
        return path.startsWith('/');
    // The slash after the prefix keeps /a/bc out of /a/b, so `folder` has to come without a
    // trailing one.
    return path == folder || (path.size() > folder.size() && path.startsWith(folder) && path[folder.size()] == '/');
}

bool isTrashPath(const QByteArray& path, const QByteArray& homeTrash)
{
    return placementOf(path, homeTrash) != Placement::outside;
}

bool isInTrash(const QByteArray& path, const QByteArray& homeTrash)
{
    return placementOf(path, homeTrash) == Placement::inside;
}

bool isTrashPath(const QString& path)
{
    return placementForUser(QFile::encodeName(path)) != Placement::outside;
}

bool isInTrash(const QString& path)
{
    return placementForUser(QFile::encodeName(path)) == Placement::inside;
}

bool isInTrash(const QByteArray& path)
{
    return placementForUser(path) == Placement::inside;
}

bool movesIntoHomeTrash(const QString& folder)
{
    DirectoryAccess& access = DirectoryAccess::system();
    const auto itemMount = access.mountOf(QFile::encodeName(folder).constData(), true);
    if (!itemMount)
        return false;
    // The home trash may not exist yet: a move makes it, on the file system of its nearest folder.
    QByteArray trash = QFile::encodeName(QDir::cleanPath(AppPaths::trashDirectory()));
    for (;;) {
        if (const auto trashMount = access.mountOf(trash.constData(), true))
            return trashMount->sameMountAs(*itemMount);
        // Climbs one folder at a time, from /home/a/.local/share/Trash to /home/a/.local/share and
        // so on, until one has a mount to compare.
        const qsizetype slash = trash.lastIndexOf('/');
        if (slash <= 0)
            return false;
        trash.truncate(slash);
    }
}

} // namespace drovenkel::TrashPlaces

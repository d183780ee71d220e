#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>
#include <optional>

namespace drovenkel {

// Where an application's or browser's icon comes from.
struct AppIconSource {
    enum class Kind {
        bundleFile, // the icon file the bundle's information list names
        themeName,  // an icon name of the desktop's theme, from its .desktop entry
        iconFile,   // an image file a .desktop entry names by path
        neutral,    // nothing found: a plain application icon
    };
    Kind kind = Kind::neutral;
    QString value; // the file path or the theme name

    bool operator==(const AppIconSource&) const = default;
};

// Icons for applications and browsers: a bundle's own icon file where it has one, else the
// icon of the desktop entry (.desktop) that matches the bundle identifier or the name, else a
// neutral icon. Icon files are read with the image reader's limits.
namespace AppIconProvider {

// The folders with .desktop entries: $XDG_DATA_HOME/applications, then each of
// $XDG_DATA_DIRS (default /usr/local/share:/usr/share) with /applications.
QStringList desktopEntryFolders();

// Works out the source without loading anything; any thread.
AppIconSource locate(const QString& bundlePath, const std::optional<QString>& bundleID, const QString& name,
                     const QStringList& entryFolders = desktopEntryFolders());

// The icon itself (cached by source): a neutral icon where nothing was found or the file
// or theme icon could not be loaded, unless `neutralWhenMissing` is off (then a null icon,
// for a caller with a placeholder of its own). Main thread, with a QGuiApplication.
QIcon icon(const QString& bundlePath, const std::optional<QString>& bundleID, const QString& name);
QIcon iconFor(const AppIconSource& source, bool neutralWhenMissing = true);

} // namespace AppIconProvider
} // namespace drovenkel

#pragma once

#include <QString>
#include <QStringList>

namespace drovenkel {

// Where the program keeps its own files (XDG locations, each with a "Drovenkel" folder).
namespace AppPaths {

// $XDG_DATA_HOME/Drovenkel (by default ~/.local/share/Drovenkel): documents, caches of
// results, the diagnostics log and the search index. Not created here.
QString applicationSupportDirectory();
// $XDG_CACHE_HOME/Drovenkel (by default ~/.cache/Drovenkel).
QString cachesDirectory();
// $XDG_CONFIG_HOME/Drovenkel (by default ~/.config/Drovenkel): the preferences
// ("settings.json") and the lock file of their writers.
QString configDirectory();
// The program's own folders: its data folder and its settings folder. A scan leaves them out,
// since the program rewrites what lies in them while its results are read.
QStringList ownFolders();
// The one of the program's own folders that lies inside the folder `place` (a real path), as
// written or as it resolves now: moving `place` would take it along. Empty where none is there.
QString ownFolderInside(const QString& place);
// The user's home folder.
QString homeDirectory();
// The user's caches folder ($XDG_CACHE_HOME, else ".cache" in `home`): where programs here keep
// what they can make again, as a Mac keeps it in "Library/Caches".
QString userCachesFolder(const QString& home);
// The user's configuration folder ($XDG_CONFIG_HOME, else ".config" in `home`): where programs
// here keep their settings and profiles, as a Mac keeps them in "Library/Application Support".
QString userConfigFolder(const QString& home);
// The user's data folder ($XDG_DATA_HOME, else ".local/share" in `home`): where programs here
// keep data they made, stores and profiles that are not settings.
QString userDataFolder(const QString& home);
// The user's download folder: XDG_DOWNLOAD_DIR of "user-dirs.dirs" in the configuration folder
// ($XDG_CONFIG_HOME, else ".config" in `home`) where it names one, else "Downloads" in `home`.
QString userDownloadFolder(const QString& home);
// The user's Trash ($XDG_DATA_HOME/Trash).
QString trashDirectory();
// The folder of the user's login items ($XDG_CONFIG_HOME/autostart).
QString autostartDirectory();
// The user's runtime folder ($XDG_RUNTIME_DIR); empty when it is not set or not absolute.
QString runtimeDirectory();

} // namespace AppPaths
} // namespace drovenkel

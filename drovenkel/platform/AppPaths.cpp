/*
 * Works out the user's standard folders and the program's own ones from the XDG environment
 * variables. A variable counts only when it holds an absolute path; otherwise a default under the
 * home folder is used, except for the runtime folder, which has none. Nothing is cached, so each
 * call reads the environment anew, and no folder is created. The functions taking `home` use it
 * for the defaults, while the others go by homeDirectory().
 */
#include "platform/AppPaths.h"

#include "platform/CappedFileReader.h"
#include "platform/PathNormalization.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>
#include <sys/stat.h>

namespace drovenkel::AppPaths {

namespace {

// The shared lookup for folders of the current user. `fallbackUnderHome` is relative, without a
// leading slash: ".cache" gives "/home/me/.cache" when the home folder is "/home/me".
QString xdg(const char* variable, const QString& fallbackUnderHome)
{
    const QString value = qEnvironmentVariable(variable);
    // The XDG rules ignore relative paths.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::cleanPath(homeDirectory() + QLatin1Char('/') + fallbackUnderHome);
}

} // namespace

QString homeDirectory()
{
    return QDir::homePath();
}

// `home` matters only when the variable gives no absolute path: a set XDG_CACHE_HOME wins even if
// `home` is some other folder.
QString userCachesFolder(const QString& home)
{
    const QString value = qEnvironmentVariable("XDG_CACHE_HOME");
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::cleanPath(home + QStringLiteral("/.cache"));
}

QString userConfigFolder(const QString& home)
{
    const QString value = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::cleanPath(home + QStringLiteral("/.config"));
}

QString userDataFolder(const QString& home)
{
    const QString value = qEnvironmentVariable("XDG_DATA_HOME");
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::cleanPath(home + QStringLiteral("/.local/share"));
}

QString userDownloadFolder(const QString& home)
{
    const QString fallback = QDir::cleanPath(home + QStringLiteral("/Downloads"));
    const QString config = userConfigFolder(home);
    const FileReadResult file = CappedFileReader::read(config + QStringLiteral("/user-dirs.dirs"), 64 * 1024);
    if (!file.ok())
        return fallback;
    // Lines such as XDG_DOWNLOAD_DIR="$HOME/Downloads"; a path is absolute or starts with $HOME.
    for (const QByteArray& raw : file.data.split('\n')) {
        const QByteArray line = raw.trimmed();
        // A line commented out with "#" does not match. The first line that matches decides, even
        // when its value leads to the fallback.
        if (!line.startsWith("XDG_DOWNLOAD_DIR="))
            continue;
        // 17 is the length of "XDG_DOWNLOAD_DIR=".
        QString path = QString::fromUtf8(line.mid(17)).trimmed();
        // The length is tested because a single quote character would pass as both the opening and
        // the closing one.
        if (path.size() < 2 || !path.startsWith(QLatin1Char('"')) || !path.endsWith(QLatin1Char('"')))
            return fallback;
        path = path.mid(1, path.size() - 2);
        if (path == QLatin1String("$HOME") || path == QLatin1String("$HOME/"))
            return fallback; // the home folder itself means "no download folder"
        // Drops the five characters of "$HOME" and keeps the slash: "$HOME/Loads" becomes `home` +
        // "/Loads".
        if (path.startsWith(QLatin1String("$HOME/")))
            return QDir::cleanPath(home + path.mid(5));
        // No other variable is expanded, so "$OTHER/x" counts as relative and gives the fallback.
        return QDir::isAbsolutePath(path) ? QDir::cleanPath(path) : fallback;
    }
    return fallback;
}

QString applicationSupportDirectory()
{
    return xdg("XDG_DATA_HOME", QStringLiteral(".local/share")) + QStringLiteral("/Drovenkel");
}

QString cachesDirectory()
{
    return xdg("XDG_CACHE_HOME", QStringLiteral(".cache")) + QStringLiteral("/Drovenkel");
}

QString configDirectory()
{
    return xdg("XDG_CONFIG_HOME", QStringLiteral(".config")) + QStringLiteral("/Drovenkel");
}

QStringList ownFolders()
{
    return {applicationSupportDirectory(), configDirectory()};
}

QString ownFolderInside(const QString& place)
{
    for (const QString& folder : ownFolders())
        for (const QString& form : {folder, normalizedPath(folder)}) {
            struct stat st;
            // `place` itself does not count, only a folder below it. The lstat comes last, so the
            // disk is asked only about forms that lie inside, and a folder not yet created is not
            // reported. The result is the folder as written, even when its resolved form matched.
            if (form != place && pathIsWithin(form, place) && ::lstat(QFile::encodeName(form).constData(), &st) == 0)
                return folder;
        }
    return {};
}

QString trashDirectory()
{
    return xdg("XDG_DATA_HOME", QStringLiteral(".local/share")) + QStringLiteral("/Trash");
}

QString autostartDirectory()
{
    return xdg("XDG_CONFIG_HOME", QStringLiteral(".config")) + QStringLiteral("/autostart");
}

QString runtimeDirectory()
{
    const QString value = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !value.isEmpty() && QDir::isAbsolutePath(value) ? QDir::cleanPath(value) : QString();
}

} // namespace drovenkel::AppPaths

#include "platform/AppPaths.h"

#include <QDir>
#include <QtGlobal>

namespace drovenkel::AppPaths {

namespace {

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

QString userCachesFolder(const QString& home)
{
    const QString value = qEnvironmentVariable("XDG_CACHE_HOME");
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::cleanPath(home + QStringLiteral("/.cache"));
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

/*
 * Opens a folder as a bundle by probing three places for its property list, then answers key
 * lookups from the dictionary kept in memory, without touching the disk again. A folder with a
 * missing or unreadable list still opens; its lookups then come back empty or false.
 */
#include "platform/AppBundle.h"

#include <QFile>
#include <sys/stat.h>

namespace drovenkel {

namespace {

bool isDirectory(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Uses lstat, so a dangling link counts as present and ends the search instead of letting a later
// layout answer.
bool exists(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

} // namespace

std::optional<AppBundle> AppBundle::open(const QString& path, const PropertyListReader::Limits& limits)
{
    if (path.isEmpty() || !isDirectory(path))
        return std::nullopt;
    AppBundle bundle;
    bundle.m_path = path;
    const QString base = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
    const QString candidates[] = {base + QStringLiteral("Contents/Info.plist"),
                                  base + QStringLiteral("Resources/Info.plist"), base + QStringLiteral("Info.plist")};
    for (const QString& candidate : candidates) {
        // Set before the existence check, so with no list found the path ends as the last
        // candidate.
        bundle.m_infoPath = candidate;
        if (!exists(candidate))
            continue;
        PropertyListReader::Result read = PropertyListReader::readFile(candidate, limits);
        if (!read.ok())
            bundle.m_infoError = read.error;
        else if (!read.value->isDictionary())
            bundle.m_infoError = PropertyListReader::Error::malformed;
        else
            bundle.m_info = std::move(read.value);
        // Stops even after a read error: a broken "Contents/Info.plist" is never masked by a
        // top-level one.
        break;
    }
    return bundle;
}

std::optional<QString> AppBundle::bundleIdentifier() const
{
    return infoString(QStringLiteral("CFBundleIdentifier"));
}

std::optional<QString> AppBundle::infoString(const QString& key) const
{
    return m_info ? m_info->string(key) : std::nullopt;
}

bool AppBundle::infoContains(const QString& key) const
{
    return m_info && m_info->contains(key);
}

} // namespace drovenkel

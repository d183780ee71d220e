/*
 * Finds and loads the icon of an application in two stages. locate() only decides where the icon
 * comes from: the bundle's own file first, then the .desktop entries of the given folders, else a
 * source of kind neutral. iconFor() turns that source into a QIcon, and icon() chains the two. Two
 * caches live as long as the process: the parsed entries per folder, guarded by a mutex, and the
 * loaded icons per source, which have no lock and so belong to one thread.
 */
#include "platform/AppIconProvider.h"

#include "platform/AppBundle.h"
#include "platform/CappedFileReader.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QMutex>
#include <QPainter>
#include <QPixmap>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace drovenkel::AppIconProvider {

namespace {
constexpr qint64 kMaxEntryBytes = 256 * 1024;
// Checked by size while locating and given again as the cap while loading, so an oversized file is
// passed over before anything tries to decode it.
constexpr qint64 kMaxIconBytes = 16 * 1024 * 1024;

// The icon file of a bundle: the information list's name, with the usual endings tried.
std::optional<QString> bundleIconFile(const QString& bundlePath)
{
    const auto bundle = AppBundle::open(bundlePath);
    if (!bundle)
        return std::nullopt;
    const auto name = bundle->infoString(QStringLiteral("CFBundleIconFile"));
    // The name comes from the bundle, so a slash is refused to keep the path inside Resources, and
    // a leading dot rules out ".." and hidden files.
    if (!name || name->isEmpty() || name->contains(QLatin1Char('/')) || name->startsWith(QLatin1Char('.')))
        return std::nullopt;
    const QDir resources(bundlePath + QStringLiteral("/Contents/Resources"));
    // The name as written comes first: "App.icns" matches at once, while "App" goes on to App.png,
    // App.icns and App.svg.
    for (const QString& candidate : {*name, *name + QStringLiteral(".png"), *name + QStringLiteral(".icns"),
                                     *name + QStringLiteral(".svg")}) {
        const QFileInfo info(resources.filePath(candidate));
        if (info.isFile() && !info.isSymLink() && info.size() <= kMaxIconBytes)
            return info.filePath();
    }
    return std::nullopt;
}

// One usable entry. The file stem keeps inner dots: "org.example.App.desktop" gives
// "org.example.App".
struct DesktopEntry {
    QString fileStem;
    QString name;
    QString wmClass;
    QString icon;
};

// The few keys of a .desktop file's main group that name an application and its icon.
std::optional<DesktopEntry> readEntry(const QString& path)
{
    const FileReadResult data = CappedFileReader::read(path, kMaxEntryBytes);
    if (!data.ok())
        return std::nullopt;
    DesktopEntry entry;
    entry.fileStem = QFileInfo(path).completeBaseName();
    bool inMain = false;
    bool hidden = false;
    for (const QByteArray& raw : data.data.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Other groups, such as the desktop actions, have Name and Icon keys of their own,
            // which would overwrite those of the application.
            inMain = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMain)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Skips lines without "=" and lines with nothing before it. A comment line that holds "="
        // gets through, but its key starts with "#" and matches nothing below.
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        // Keys are compared whole, so a translated "Name[de]" is not taken. Where a key is
        // repeated, the last value stays.
        if (key == QLatin1String("Name"))
            entry.name = value;
        else if (key == QLatin1String("StartupWMClass"))
            entry.wmClass = value;
        else if (key == QLatin1String("Icon"))
            entry.icon = value;
        else if ((key == QLatin1String("NoDisplay") || key == QLatin1String("Hidden")) && value == QLatin1String("true"))
            hidden = true;
    }
    // An entry without an icon or one marked hidden counts as no entry at all, so locate() goes on
    // to the next candidate.
    if (entry.icon.isEmpty() || hidden)
        return std::nullopt;
    return entry;
}

// The entries of a folder, read once per process and folder (a list of many rows asks for
// many icons).
std::vector<DesktopEntry> entriesIn(const QString& folder)
{
    static QMutex mutex;
    static QHash<QString, std::vector<DesktopEntry>> cache;
    // Held while the folder is read too: a second thread asking for the same folder waits and then
    // finds the finished list instead of parsing everything again.
    QMutexLocker lock(&mutex);
    if (const auto it = cache.constFind(folder); it != cache.constEnd())
        return *it;
    std::vector<DesktopEntry> entries;
    const QDir dir(folder);
    // Sorted by name, so that of several entries matching equally well the same one is taken each
    // time.
    for (const QString& file : dir.entryList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name))
        if (auto e = readEntry(dir.filePath(file)))
            entries.push_back(std::move(*e));
    cache.insert(folder, entries);
    return entries;
}

// Turns the chosen entry into a source. An absolute path that is no file or is too large gives the
// neutral source; locate() returns that as it is and does not try a weaker match.
AppIconSource fromEntry(const DesktopEntry& e)
{
    if (QDir::isAbsolutePath(e.icon)) {
        const QFileInfo info(e.icon);
        if (info.isFile() && info.size() <= kMaxIconBytes)
            return {AppIconSource::Kind::iconFile, e.icon};
        return {};
    }
    return {AppIconSource::Kind::themeName, e.icon};
}

// Drawn by hand only where the theme has no generic application icon. Both squares are centred in
// the 64 pixels: 6 + 52 + 6 and 18 + 28 + 18.
QIcon neutralIcon()
{
    const QIcon themed = QIcon::fromTheme(QStringLiteral("application-x-executable"));
    if (!themed.isNull())
        return themed;
    // A plain rounded tile, so that a row never shows a hole.
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x8a, 0x8f, 0x98));
    p.drawRoundedRect(QRectF(6, 6, 52, 52), 12, 12);
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawRoundedRect(QRectF(18, 18, 28, 28), 5, 5);
    p.end();
    return QIcon(pixmap);
}

QIcon fromFile(const QString& path)
{
    // Read through the capped reader, which leaves the file's access time alone.
    FileReadResult data = CappedFileReader::read(path, kMaxIconBytes);
    if (!data.ok())
        return {};
    // The buffer refers to the bytes in `data` without copying them, so `data` must outlive the
    // reader.
    QBuffer buffer(&data.data);
    buffer.open(QIODevice::ReadOnly);
    // The suffix serves as the format, in lower case: "Icon.PNG" gives "png". Without a suffix the
    // reader goes by the content.
    QImageReader reader(&buffer, QFileInfo(path).suffix().toLower().toLatin1());
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // Must be set before read(), so that the full-size image is never handed on. The product is
    // taken in 64 bits, as two large int sides could overflow. An 8192 x 4096 image exceeds the
    // 16,777,216 pixels and becomes 512 x 256; one of exactly 4096 x 4096 stays as it is.
    if (size.isValid() && qint64(size.width()) * size.height() > 4096LL * 4096LL)
        reader.setScaledSize(size.scaled(512, 512, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}
} // namespace

QStringList desktopEntryFolders()
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QStringList folders;
    QString home = env.value(QStringLiteral("XDG_DATA_HOME"));
    if (home.isEmpty())
        home = QDir::homePath() + QStringLiteral("/.local/share");
    // The user's own folder goes first because locate() prefers earlier folders.
    folders << home + QStringLiteral("/applications");
    QString dirs = env.value(QStringLiteral("XDG_DATA_DIRS"));
    if (dirs.isEmpty())
        dirs = QStringLiteral("/usr/local/share:/usr/share");
    // An empty part, as in "/a::/b", would otherwise become "/applications" at the root.
    for (const QString& d : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        folders << d + QStringLiteral("/applications");
    return folders;
}

AppIconSource locate(const QString& bundlePath, const std::optional<QString>& bundleID, const QString& name,
                     const QStringList& entryFolders)
{
    if (!bundlePath.isEmpty())
        if (const auto file = bundleIconFile(bundlePath))
            return {AppIconSource::Kind::bundleFile, *file};

    // An entry named after the identifier is the surest match; then the window class, then
    // the visible name. Earlier folders win (the user's own entries first).
    std::optional<DesktopEntry> byWmClass, byName;
    for (const QString& folder : entryFolders) {
        const QDir dir(folder);
        // Looked for in each folder even when an earlier one already gave a class or name match,
        // since those are only remembered until the loop ends. An identifier match in the last
        // folder still beats a name match in the first.
        if (bundleID && !bundleID->isEmpty()) {
            const QString exact = dir.filePath(*bundleID + QStringLiteral(".desktop"));
            if (QFileInfo(exact).isFile())
                if (const auto e = readEntry(exact))
                    return fromEntry(*e);
        }
        // An empty name would compare equal to the empty window class of every entry that sets
        // none.
        if (name.isEmpty())
            continue;
        for (const DesktopEntry& e : entriesIn(folder)) {
            // Only the first match of each sort is kept, which makes earlier folders win. The sort
            // counts more than the folder: a class match in a later folder beats a name match in
            // an earlier one.
            if (!byWmClass && e.wmClass.compare(name, Qt::CaseInsensitive) == 0)
                byWmClass = e;
            if (!byName && (e.name.compare(name, Qt::CaseInsensitive) == 0 || e.fileStem.compare(name, Qt::CaseInsensitive) == 0))
                byName = e;
        }
    }
    if (byWmClass)
        return fromEntry(*byWmClass);
    if (byName)
        return fromEntry(*byName);
    return {};
}

QIcon iconFor(const AppIconSource& source, bool neutralWhenMissing)
{
    static QHash<QString, QIcon> cache;
    // The kind is part of the key, so a theme name and a file path with the same text stay apart:
    // theme icon "editor" has the key "1|editor".
    const QString key = QString::number(int(source.kind)) + QLatin1Char('|') + source.value;
    // A failed load is cached as a null icon, and the neutral icon is put in only on the way out.
    // Callers with and without `neutralWhenMissing` can therefore share one cache entry.
    if (const auto it = cache.constFind(key); it != cache.constEnd())
        return it->isNull() && neutralWhenMissing ? neutralIcon() : *it;
    QIcon icon;
    switch (source.kind) {
    case AppIconSource::Kind::bundleFile:
    case AppIconSource::Kind::iconFile: icon = fromFile(source.value); break;
    case AppIconSource::Kind::themeName: icon = QIcon::fromTheme(source.value); break;
    case AppIconSource::Kind::neutral: break;
    }
    cache.insert(key, icon);
    return icon.isNull() && neutralWhenMissing ? neutralIcon() : icon;
}

QIcon icon(const QString& bundlePath, const std::optional<QString>& bundleID, const QString& name)
{
    return iconFor(locate(bundlePath, bundleID, name));
}

} // namespace drovenkel::AppIconProvider

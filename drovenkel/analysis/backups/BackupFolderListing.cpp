/*
 * Lists a folder through the given access object, or the system's, and turns the raw entries into
 * items sorted by name.
 */
#include "analysis/backups/BackupFolderListing.h"

#include <QFile>
#include <algorithm>

namespace drovenkel {

std::optional<std::vector<BackupFolderListing::Item>> BackupFolderListing::list(const QString& path, Hidden hidden,
                                                                                  DirectoryAccess* access)
{
    DirectoryAccess& fs = access ? *access : DirectoryAccess::system();
    std::vector<Item> items;
    const QByteArray native = QFile::encodeName(path);
    const int error = fs.readFallback(native.constData(), [&](const DirectoryEntry& e) {
        const QString name = QFile::decodeName(QByteArray(e.name.data(), static_cast<qsizetype>(e.name.size())));
        if (hidden == Hidden::skip && name.startsWith(QLatin1Char('.')))
            return true;
        items.push_back({name, e.type == DirectoryEntry::Type::directory});
        return true;
    });
    // Entries read before the error are dropped, so a partial listing never passes for a complete
    // one.
    if (error != 0)
        return std::nullopt;
    // Plain code unit order: "Backup 10" comes before "Backup 2", and "Z" before "a".
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.name < b.name; });
    return items;
}

} // namespace drovenkel

/*
 * Builds one entry's record and works out the identity that two paths to the same item share.
 */
#include "analysis/apps/AppDataLocation.h"

#include "core/AppInstallationID.h"
#include "platform/Sha256.h"

#include <QFile>
#include <sys/stat.h>

namespace drovenkel {

// Members initialise in declaration order, so the id is derived while the path parameter still
// holds its value; with path declared first, deriveID would hash an emptied URL.
AppDataLocation::AppDataLocation(std::optional<QString> id, QString libraryCategory, QUrl path, qint64 size,
                                 AppDataAssociationQuality quality, bool isVendorWide)
    : id(id ? std::move(*id) : deriveID(path)), libraryCategory(std::move(libraryCategory)), path(std::move(path)),
      size(size), associationQuality(quality), isVendorWide(isVendorWide)
{
}

QString AppDataLocation::deriveID(const QUrl& path)
{
    const QString resolved = AppIdentity::resolvedPath(path);
    QString key = resolved;
    struct stat st {};
    if (::stat(QFile::encodeName(resolved).constData(), &st) == 0)
        key = QStringLiteral("%1:%2").arg(static_cast<quint64>(st.st_dev)).arg(static_cast<quint64>(st.st_ino));
    return Sha256::hexDigest(key);
}

} // namespace drovenkel

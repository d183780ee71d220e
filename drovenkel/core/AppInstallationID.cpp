#include "core/AppInstallationID.h"

#include "core/VolumeIdentity.h"
#include "platform/Sha256.h"
#include "core/JsonCoding.h"

#include <QDir>
#include <QFileInfo>

namespace drovenkel {

namespace AppIdentity {

QString resolvedPath(const QUrl& url)
{
    const QString path = url.isLocalFile() ? url.toLocalFile() : url.path(QUrl::FullyDecoded);
    // Links are resolved in the part of the path that exists; the rest (a bundle that is gone)
    // is appended as written, so a linked folder gives the same id before and after.
    QString existing = path;
    QString rest;
    QString canonical = QFileInfo(existing).canonicalFilePath();
    while (canonical.isEmpty()) {
        const qsizetype slash = existing.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0)
            return QDir::cleanPath(path);
        rest.prepend(existing.mid(slash));
        existing.truncate(slash);
        canonical = QFileInfo(existing).canonicalFilePath();
    }
    return QDir::cleanPath(canonical + rest);
}

QString volumeKeyFor(const QString& resolvedPath, const std::optional<QString>& volumeKey)
{
    if (volumeKey)
        return *volumeKey;
    return VolumeIdentity(QUrl::fromLocalFile(resolvedPath)).volumeKey();
}

QString hexDigest(const QString& text)
{
    return Sha256::hexDigest(text);
}

} // namespace AppIdentity

AppInstallationID AppInstallationID::derive(const std::optional<QString>& bundleIdentifier, const QUrl& bundleURL,
                                            const std::optional<QString>& volumeKey)
{
    const QString path = AppIdentity::resolvedPath(bundleURL);
    const QChar nul(u'\0');
    const QString text = bundleIdentifier.value_or(QString()) + nul + path + nul
                         + AppIdentity::volumeKeyFor(path, volumeKey);
    return AppInstallationID{AppIdentity::hexDigest(text)};
}

void to_json(Json& j, const AppInstallationID& id)
{
    j = Json::object();
    j["rawValue"] = encode(id.rawValue);
}

void from_json(const Json& j, AppInstallationID& id)
{
    id.rawValue = required<QString>(j, "rawValue");
}

} // namespace drovenkel

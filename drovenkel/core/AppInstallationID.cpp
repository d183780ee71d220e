#include "core/AppInstallationID.h"

#include "core/VolumeIdentity.h"
#include "platform/Sha256.h"

#include <QDir>
#include <QFileInfo>

namespace drovenkel {

namespace AppIdentity {

QString resolvedPath(const QUrl& url)
{
    const QString path = url.isLocalFile() ? url.toLocalFile() : url.path(QUrl::FullyDecoded);
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // A path that does not exist keeps its links; it is only standardised.
    return QDir::cleanPath(canonical.isEmpty() ? path : canonical);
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

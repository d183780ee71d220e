/*
 * Goes by the sizes first and the path second: a file with a logical size but no allocated space
 * counts when its path names a provider's folder. Items marked as ubiquitous are settled by
 * download status and logical size alone.
 */
#include "scan/CloudPlaceholderDetector.h"

#include "platform/PathNormalization.h"

namespace drovenkel::CloudPlaceholderDetector {

std::optional<CloudPlaceholderInfo> detect(const std::optional<ResourceValues>& values, const QUrl& url,
                                           qint64 allocatedSize)
{
    if (values && values->isUbiquitousItem.value_or(false)) {
        // An absent status equals neither value, so such an item is treated as not downloaded.
        const auto status = values->downloadingStatus;
        if (status == DownloadingStatus::downloaded || status == DownloadingStatus::current)
            return std::nullopt;
        if (values->fileSize && *values->fileSize > 0)
            return CloudPlaceholderInfo{CloudProvider::iCloud, *values->fileSize};
        return std::nullopt;
    }
    if (allocatedSize != 0 || !values || !values->fileSize || *values->fileSize < 1)
        return std::nullopt;
    const auto provider = providerForPath(filePathOf(url)); // toLocalFile() is percent-decoded
    if (!provider)
        return std::nullopt;
    return CloudPlaceholderInfo{*provider, *values->fileSize};
}

std::optional<CloudProvider> providerForPath(const QString& path)
{
    const QString p = path.toLower();
    if (p.contains(QLatin1String("/cloudstorage/"))) {
        if (p.contains(QLatin1String("dropbox")))
            return CloudProvider::dropbox;
        if (p.contains(QLatin1String("onedrive")))
            return CloudProvider::oneDrive;
        if (p.contains(QLatin1String("googledrive")) || p.contains(QLatin1String("google drive")))
            return CloudProvider::googleDrive;
        // Still a provider: detect reports the file as a placeholder, where nullopt would drop it.
        return CloudProvider::unknown;
    }
    // The slashes on both sides ask for a whole folder name: /home/a/Dropbox/x matches,
    // /home/a/Dropbox-old/x and the bare /home/a/Dropbox do not.
    if (p.contains(QLatin1String("/dropbox/")))
        return CloudProvider::dropbox;
    if (p.contains(QLatin1String("/mobile documents/")))
        return CloudProvider::iCloud;
    return std::nullopt;
}

} // namespace drovenkel::CloudPlaceholderDetector

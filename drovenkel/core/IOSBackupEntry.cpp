/*
 * Builds a backup record with a fresh id on every construction, so two entries for the same folder
 * have different ids. The identity field stays empty until it is set separately.
 */
#include "core/IOSBackupEntry.h"

#include "platform/UuidText.h"

namespace drovenkel {

IOSBackupEntry::IOSBackupEntry(QUrl url_, QString deviceName_, std::optional<Date> lastBackupDate_, qint64 size_,
                               std::optional<QString> productVersion_, std::optional<QString> productType_)
    : id(newUuid())
    , url(std::move(url_))
    , deviceName(std::move(deviceName_))
    , lastBackupDate(lastBackupDate_)
    , size(size_)
    , productVersion(std::move(productVersion_))
    , productType(std::move(productType_))
{
}

} // namespace drovenkel

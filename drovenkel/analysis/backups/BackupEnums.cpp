#include "analysis/backups/BackupEnums.h"

namespace drovenkel {

QString localizationKey(BackupType type)
{
    return QStringLiteral("backup.type.") + rawValue(type);
}

QString localizationKey(BackupMedium medium)
{
    return QStringLiteral("backup.medium.") + rawValue(medium);
}

QString knowledgeID(BackupType type)
{
    return QLatin1String(kBackupKnowledgeIDPrefix) + rawValue(type);
}

} // namespace drovenkel

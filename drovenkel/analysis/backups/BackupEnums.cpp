/*
 * Builds the text keys and knowledge ids of backup types and media from their raw values.
 */
#include "analysis/backups/BackupEnums.h"

#include "knowledge/BackupKnowledgeTable.h"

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
    const QString raw = rawValue(type);
    // A type without a table entry gets the prefix followed by its raw value.
    return BackupKnowledgeTable::objectID(raw).value_or(QLatin1String(BackupKnowledgeTable::prefix) + raw);
}

} // namespace drovenkel

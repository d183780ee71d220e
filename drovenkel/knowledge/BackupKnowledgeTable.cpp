/*
 * Translates between backup types and knowledge object ids by scanning one small table in either
 * direction; the match is exact and case-sensitive, and an unlisted value gives nullopt.
 */
#include "knowledge/BackupKnowledgeTable.h"

namespace drovenkel {

std::optional<QString> BackupKnowledgeTable::objectID(QStringView backupType)
{
    for (const Row& row : rows)
        if (backupType == QLatin1String(row.backupType))
            return QString::fromLatin1(row.objectID);
    return std::nullopt;
}

std::optional<QString> BackupKnowledgeTable::backupType(QStringView objectID)
{
    for (const Row& row : rows)
        if (objectID == QLatin1String(row.objectID))
            return QString::fromLatin1(row.backupType);
    return std::nullopt;
}

} // namespace drovenkel

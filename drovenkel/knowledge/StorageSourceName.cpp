#include "knowledge/StorageSourceName.h"

#include "knowledge/KnowledgeBase.h"

namespace drovenkel {

QString storageSourceName(const StorageSource& source, const QLocale& locale)
{
    const QString& id = source.knowledgeID.isEmpty() ? source.id : source.knowledgeID;
    if (!id.isEmpty())
        if (const auto object = KnowledgeBase::shared().object(id, locale); object && !object->displayName.isEmpty())
            return object->displayName;
    return source.displayName;
}

} // namespace drovenkel

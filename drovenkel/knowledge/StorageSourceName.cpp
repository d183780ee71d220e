/*
 * Finds the name to show for a source or category in the shared knowledge base, with the name it
 * carries itself as the fallback.
 */
#include "knowledge/StorageSourceName.h"

#include "knowledge/KnowledgeBase.h"

namespace drovenkel {

QString knowledgeObjectName(const QString& id, const QString& fallback, const QLocale& locale)
{
    // An object whose display name is empty counts as not found.
    if (!id.isEmpty())
        if (const auto object = KnowledgeBase::shared().object(id, locale); object && !object->displayName.isEmpty())
            return object->displayName;
    return fallback;
}

QString storageSourceName(const StorageSource& source, const QLocale& locale)
{
    // A source without a knowledge id is looked up by its own id.
    return knowledgeObjectName(source.knowledgeID.isEmpty() ? source.id : source.knowledgeID, source.displayName, locale);
}

QString storageCategoryName(const SourceCategory& category, const QLocale& locale)
{
    return knowledgeObjectName(category.id, category.displayName, locale);
}

} // namespace drovenkel

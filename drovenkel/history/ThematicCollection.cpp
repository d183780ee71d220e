/*
 * Gives a collection its label by passing its tag to the engine's tag lookup.
 */
#include "history/ThematicCollection.h"

#include "history/ThematicCollectionEngine.h"

namespace drovenkel {

QString ThematicCollection::displayName(const QLocale& locale) const
{
    return ThematicCollectionEngine::displayNameForTag(tag, locale);
}

} // namespace drovenkel

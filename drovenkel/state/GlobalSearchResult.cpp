#include "state/GlobalSearchResult.h"

namespace drovenkel {

QString GlobalSearchResult::id() const
{
    switch (kind) {
    case Kind::section: return QStringLiteral("section:") + rawValue(section);
    case Kind::storageSource: return QStringLiteral("source:") + sourceID;
    case Kind::app: return QStringLiteral("app:") + name + QLatin1Char(':') + url.path();
    case Kind::knowledgeObject: return QStringLiteral("ko:") + (knowledgeObject ? knowledgeObject->id : QString());
    }
    return {};
}

} // namespace drovenkel

/*
 * Derives what a hit shows and where it leads by switching on its kind. The kind is the index of
 * the variant's alternative, so inside each case the accessor of that name returns a non-null
 * pointer and can be dereferenced. This holds only while Kind and the variant list their entries
 * in the same order.
 */
#include "state/GlobalSearchResult.h"

namespace drovenkel {

// The prefix keeps equal keys of different kinds apart. An app "X" at /Applications/X.app gives
// "app:X:/Applications/X.app".
QString GlobalSearchResult::id() const
{
    switch (kind()) {
    case Kind::section: return QStringLiteral("section:") + rawValue(*section());
    case Kind::storageSource: return QStringLiteral("source:") + storageSource()->id;
    case Kind::app: return QStringLiteral("app:") + app()->name + QLatin1Char(':') + app()->url.path();
    case Kind::knowledgeObject: return QStringLiteral("ko:") + knowledgeObject()->id;
    }
    // Reached only when the index matches no Kind, as with a variant left without a value.
    return {};
}

QString GlobalSearchResult::title() const
{
    switch (kind()) {
    case Kind::section: return rawValue(*section());
    case Kind::storageSource: return storageSource()->displayName;
    case Kind::app: return app()->name;
    case Kind::knowledgeObject: return knowledgeObject()->displayName;
    }
    return {};
}

QString GlobalSearchResult::symbolName() const
{
    switch (kind()) {
    case Kind::section: return sectionSystemImage(*section());
    case Kind::storageSource: return QStringLiteral("externaldrive");
    case Kind::app: return QStringLiteral("app.badge.checkmark");
    case Kind::knowledgeObject: return knowledgeObject()->icon;
    }
    return {};
}

QString GlobalSearchResult::kindLabelKey() const
{
    switch (kind()) {
    case Kind::section: return QStringLiteral("globalsearch.kind.section");
    case Kind::storageSource: return QStringLiteral("globalsearch.kind.source");
    case Kind::app: return QStringLiteral("globalsearch.kind.app");
    case Kind::knowledgeObject: return QStringLiteral("globalsearch.kind.knowledgeObject");
    }
    return {};
}

std::optional<AppSection> GlobalSearchResult::targetSection() const
{
    switch (kind()) {
    case Kind::section: return *section();
    case Kind::storageSource: return AppSection::analyze;
    case Kind::app: return AppSection::installedApps;
    // Here the empty value is a regular answer, not a failure.
    case Kind::knowledgeObject: return std::nullopt;
    }
    return std::nullopt;
}

} // namespace drovenkel

#pragma once

#include "state/NavigationTarget.h"

namespace drovenkel {

// Where a favourite leads. The section payload is the stored section title as text, so a
// favourite of an unknown title still reads back.
struct FavoriteTarget {
    enum class Kind { navigation, section, storageSource, knowledgeObject };
    Kind kind = Kind::section;
    NavigationTarget navigationTarget; // for navigation
    QString text;                      // for the other three

    static FavoriteTarget navigation(NavigationTarget t) { return {Kind::navigation, std::move(t), {}}; }
    static FavoriteTarget section(QString title) { return {Kind::section, {}, std::move(title)}; }
    static FavoriteTarget storageSource(QString id) { return {Kind::storageSource, {}, std::move(id)}; }
    static FavoriteTarget knowledgeObject(QString id) { return {Kind::knowledgeObject, {}, std::move(id)}; }

    bool operator==(const FavoriteTarget& o) const
    {
        if (kind != o.kind)
            return false;
        return kind == Kind::navigation ? navigationTarget == o.navigationTarget : text == o.text;
    }
};

size_t qHash(const FavoriteTarget& t, size_t seed = 0);

struct FavoriteItem {
    QUuid id;
    FavoriteTarget target;
    QString displayName;
    QString fallbackSystemImage;
    bool isPinned = false;

    bool operator==(const FavoriteItem&) const = default;
};

void to_json(Json& j, const FavoriteTarget& t);
void from_json(const Json& j, FavoriteTarget& t);
void to_json(Json& j, const FavoriteItem& f);
void from_json(const Json& j, FavoriteItem& f);

} // namespace drovenkel

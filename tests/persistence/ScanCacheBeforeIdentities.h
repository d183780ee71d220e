/*
 * Turns a current scan cache document into one of version 12 by erasing the identity keys from its
 * lists, some of them two levels deep, so that tests can check how older caches load. A value that
 * is no array is passed over.
 */
#pragma once

#include "core/JsonCoding.h"

namespace drovenkel::testing {

// A scan cache as the version before identities wrote it: the same document without their keys.
inline Json scanCacheBeforeIdentities(Json j)
{
    // The number has to change together with the keys: the same document marked 13 would be
    // refused for lacking them.
    j["version"] = 12;
    const auto each = [](Json& list, const auto& change) {
        if (list.is_array())
            for (Json& e : list)
                change(e);
    };
    for (const char* list : {"largeFiles", "forgottenFiles"})
        each(j[list], [](Json& row) {
            for (const char* key : {"identity", "kind", "categoryID", "newestChangeBelow", "entriesBelow"})
                row.erase(key);
        });
    each(j["sources"], [&](Json& source) { each(source["categories"], [](Json& c) { c.erase("rootIdentity"); }); });
    each(j["duplicateGroups"], [](Json& g) { g.erase("memberIdentities"); });
    each(j["appRemnants"], [](Json& r) { r.erase("remnantIdentities"); });
    each(j["junkCategories"], [&](Json& c) { each(c["items"], [](Json& i) { i.erase("identity"); }); });
    for (const char* list : {"installedApps", "downloadEntries", "projectFinds"})
        each(j[list], [](Json& e) { e.erase("identity"); });
    each(j["browserEntries"], [&](Json& b) { each(b["cleanupCategories"], [](Json& c) { c.erase("identities"); }); });
    return j;
}

} // namespace drovenkel::testing

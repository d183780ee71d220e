/*
 * Creates remnants through a factory that can refuse, and adds up the sizes of their nodes.
 */
#include "core/AppRemnant.h"

#include "core/SaturatingMath.h"

namespace drovenkel {

std::optional<AppRemnant> AppRemnant::make(QUuid id, QString appName, QString bundleID,
                                           std::vector<FSNodePtr> remnants, TrustLevel trustLevel)
{
    if (trustLevel == TrustLevel::verified)
        return std::nullopt;
    // The default constructor is private, so outside code obtains a new remnant only through this
    // check.
    AppRemnant r;
    r.m_id = id;
    r.m_appName = std::move(appName);
    r.m_bundleID = std::move(bundleID);
    r.m_remnants = std::move(remnants);
    r.m_trustLevel = trustLevel;
    return r;
}

qint64 AppRemnant::totalRemnantSize() const
{
    qint64 sum = 0;
    // Null nodes are skipped: sizes 10, null and 5 give 15.
    for (const FSNodePtr& node : m_remnants)
        if (node)
            sum = saturatingAdd(sum, node->size());
    return sum;
}

} // namespace drovenkel

/*
 * Stores a login item and derives its id and lifecycle state from the members just set.
 */
#include "core/LoginItem.h"

#include "core/StandardizedPath.h"

namespace drovenkel {

LoginItem::LoginItem(QString name, std::optional<QUrl> appURL, std::optional<QString> parentAppName, bool isHidden,
                     Source source, bool isOrphaned)
    : m_name(std::move(name))
    , m_appURL(std::move(appURL))
    , m_parentAppName(std::move(parentAppName))
    , m_isHidden(isHidden)
    , m_source(source)
    , m_isOrphaned(isOrphaned)
{
    // A URL alone decides the id, so items with the same appURL share it whatever their source or
    // name; without URL or parent, "loginitem.source.plist|Foo|" keeps its trailing bar.
    m_id = m_appURL ? standardizedPath(*m_appURL)
                    : rawValue(m_source) + QLatin1Char('|') + m_name + QLatin1Char('|') + m_parentAppName.value_or(QString());
    m_lifecycleState = m_source == Source::bundledHelper ? ServiceLifecycleState::bundled
                                                         : ServiceLifecycleState::registered;
}

} // namespace drovenkel

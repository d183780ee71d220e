#include "core/SystemExtensionItem.h"

#include "core/StandardizedPath.h"

namespace drovenkel {

SystemExtensionItem::SystemExtensionItem(QString bundleIdentifier, QString appName, QString teamIdentifier,
                                         QUrl bundleURL, Category category)
    : m_bundleIdentifier(std::move(bundleIdentifier))
    , m_appName(std::move(appName))
    , m_teamIdentifier(std::move(teamIdentifier))
    , m_bundleURL(std::move(bundleURL))
    , m_category(category)
{
    m_id = m_teamIdentifier + QLatin1Char('|') + m_bundleIdentifier + QLatin1Char('|') + standardizedPath(m_bundleURL);
}

} // namespace drovenkel

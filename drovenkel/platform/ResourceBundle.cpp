/*
 * Joins an item name to a root path and hands the result out only if something exists there at
 * that moment.
 */
#include "platform/ResourceBundle.h"

#include <QFileInfo>

namespace drovenkel {

ResourceBundle::ResourceBundle(QString rootPath)
    : m_root(std::move(rootPath))
{
    // Repeated slashes all go, so "/a//" becomes "/a"; the size check keeps "/" from becoming
    // empty.
    while (m_root.size() > 1 && m_root.endsWith(u'/') && m_root != QStringLiteral(":/"))
        m_root.chop(1);
}

ResourceBundle ResourceBundle::application()
{
    return ResourceBundle(QStringLiteral(":/"));
}

std::optional<QString> ResourceBundle::resourcePath(const QString& name) const
{
    if (name.isEmpty())
        return std::nullopt;
    const QString p = m_root.endsWith(u'/') ? m_root + name : m_root + u'/' + name;
    if (!QFileInfo::exists(p))
        return std::nullopt;
    return p;
}

} // namespace drovenkel

#pragma once

#include "core/JsonFwd.h"
#include "core/RawEnum.h"
#include "core/ServiceGrades.h"

#include <QString>
#include <QUrl>

namespace drovenkel {

// An installed system extension. Its id is derived on construction; it is always installed.
class SystemExtensionItem {
public:
    // Raw values double as localisation keys.
    enum class Category { networkExtension, endpointSecurity, driverKit, other };

    SystemExtensionItem(QString bundleIdentifier, QString appName, QString teamIdentifier, QUrl bundleURL,
                        Category category);

    // team identifier | bundle identifier | standardised path of the bundle
    const QString& id() const { return m_id; }
    const QString& bundleIdentifier() const { return m_bundleIdentifier; }
    const QString& appName() const { return m_appName; }
    // May be empty.
    const QString& teamIdentifier() const { return m_teamIdentifier; }
    const QUrl& bundleURL() const { return m_bundleURL; }
    Category category() const { return m_category; }
    ServiceLifecycleState lifecycleState() const { return ServiceLifecycleState::installed; }

private:
    QString m_id;
    QString m_bundleIdentifier;
    QString m_appName;
    QString m_teamIdentifier;
    QUrl m_bundleURL;
    Category m_category;
};

template <> struct EnumTable<SystemExtensionItem::Category> {
    static constexpr std::array<EnumCase<SystemExtensionItem::Category>, 4> cases{{
        {SystemExtensionItem::Category::networkExtension, "sysext.category.network"},
        {SystemExtensionItem::Category::endpointSecurity, "sysext.category.security"},
        {SystemExtensionItem::Category::driverKit, "sysext.category.driver"},
        {SystemExtensionItem::Category::other, "sysext.category.other"}}};
};

} // namespace drovenkel

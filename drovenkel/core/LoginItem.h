#pragma once

#include "core/JsonFwd.h"
#include "core/RawEnum.h"
#include "core/ServiceGrades.h"

#include <QString>
#include <QUrl>
#include <optional>

namespace drovenkel {

// An item that starts at login. Its id and lifecycle state are derived on construction.
class LoginItem {
public:
    // Raw values double as localisation keys of the source filter.
    enum class Source { legacyPlist, bundledHelper, smAppService };

    LoginItem(QString name, std::optional<QUrl> appURL, std::optional<QString> parentAppName, bool isHidden,
              Source source, bool isOrphaned);

    // The standardised path of appURL, else "source raw value|name|parent app name".
    const QString& id() const { return m_id; }
    const QString& name() const { return m_name; }
    const std::optional<QUrl>& appURL() const { return m_appURL; }
    const std::optional<QString>& parentAppName() const { return m_parentAppName; }
    bool isHidden() const { return m_isHidden; }
    Source source() const { return m_source; }
    bool isOrphaned() const { return m_isOrphaned; }
    ServiceLifecycleState lifecycleState() const { return m_lifecycleState; }

private:
    QString m_id;
    QString m_name;
    std::optional<QUrl> m_appURL;
    std::optional<QString> m_parentAppName;
    bool m_isHidden;
    Source m_source;
    bool m_isOrphaned;
    ServiceLifecycleState m_lifecycleState;
};

template <> struct EnumTable<LoginItem::Source> {
    static constexpr std::array<EnumCase<LoginItem::Source>, 3> cases{{
        {LoginItem::Source::legacyPlist, "loginitem.source.plist"},
        {LoginItem::Source::bundledHelper, "loginitem.source.helper"},
        {LoginItem::Source::smAppService, "loginitem.source.smservice"}}};
};

} // namespace drovenkel

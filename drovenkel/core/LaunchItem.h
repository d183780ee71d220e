#pragma once

#include "core/JsonFwd.h"
#include "core/RawEnum.h"
#include "core/ServiceGrades.h"

#include <QString>
#include <QUrl>
#include <optional>
#include <vector>

namespace drovenkel {

// A launch agent or daemon. Its id and grades are derived on construction, so the same job
// found twice has the same id.
class LaunchItem {
public:
    // Raw values double as localisation keys of the scope filter.
    enum class Scope { userLaunchAgent, systemLaunchAgent, systemLaunchDaemon, bundledAgent };

    LaunchItem(QString label, std::optional<QString> programPath, std::vector<QString> fullArguments,
               bool runAtLoad, bool keepAlive, bool isDisabled, bool hasMachServices,
               std::optional<qint64> startInterval, bool isOrphaned, QUrl sourceFile, Scope scope);

    // scope raw value | label | standardised path of the job file
    const QString& id() const { return m_id; }
    const QString& label() const { return m_label; }
    // As written in the job file; absent when the job declares none.
    const std::optional<QString>& programPath() const { return m_programPath; }
    const std::vector<QString>& fullArguments() const { return m_fullArguments; }
    bool runAtLoad() const { return m_runAtLoad; }
    bool keepAlive() const { return m_keepAlive; }
    bool isDisabled() const { return m_isDisabled; }
    bool hasMachServices() const { return m_hasMachServices; }
    const std::optional<qint64>& startInterval() const { return m_startInterval; }
    // The absolute program path does not exist.
    bool isOrphaned() const { return m_isOrphaned; }
    ServiceExecutableEvidence executableEvidence() const { return m_executableEvidence; }
    ServiceLifecycleState lifecycleState() const { return m_lifecycleState; }
    const QUrl& sourceFile() const { return m_sourceFile; }
    Scope scope() const { return m_scope; }

private:
    QString m_id;
    QString m_label;
    std::optional<QString> m_programPath;
    std::vector<QString> m_fullArguments;
    bool m_runAtLoad;
    bool m_keepAlive;
    bool m_isDisabled;
    bool m_hasMachServices;
    std::optional<qint64> m_startInterval;
    bool m_isOrphaned;
    ServiceExecutableEvidence m_executableEvidence;
    ServiceLifecycleState m_lifecycleState;
    QUrl m_sourceFile;
    Scope m_scope;
};

template <> struct EnumTable<LaunchItem::Scope> {
    static constexpr std::array<EnumCase<LaunchItem::Scope>, 4> cases{{
        {LaunchItem::Scope::userLaunchAgent, "appsprivacy.scope.user"},
        {LaunchItem::Scope::systemLaunchAgent, "appsprivacy.scope.system"},
        {LaunchItem::Scope::systemLaunchDaemon, "appsprivacy.scope.daemon"},
        {LaunchItem::Scope::bundledAgent, "appsprivacy.scope.bundled"}}};
};

} // namespace drovenkel

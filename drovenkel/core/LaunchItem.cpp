/*
 * Stores what a job file declares and settles the id, the executable grade and the lifecycle grade
 * once, from the members just set.
 */
#include "core/LaunchItem.h"

#include "core/StandardizedPath.h"

namespace drovenkel {

LaunchItem::LaunchItem(QString label, std::optional<QString> programPath, std::vector<QString> fullArguments,
                       bool runAtLoad, bool keepAlive, bool isDisabled, bool hasMachServices,
                       std::optional<qint64> startInterval, bool isOrphaned, QUrl sourceFile, Scope scope)
    : m_label(std::move(label))
    , m_programPath(std::move(programPath))
    , m_fullArguments(std::move(fullArguments))
    , m_runAtLoad(runAtLoad)
    , m_keepAlive(keepAlive)
    , m_isDisabled(isDisabled)
    , m_hasMachServices(hasMachServices)
    , m_startInterval(startInterval)
    , m_isOrphaned(isOrphaned)
    , m_sourceFile(std::move(sourceFile))
    , m_scope(scope)
{
    // Built from the members because label and sourceFile have been moved from; a user agent "a.b"
    // gets "appsprivacy.scope.user|a.b|" plus its path, so changing a scope's raw value changes
    // ids.
    m_id = rawValue(m_scope) + QLatin1Char('|') + m_label + QLatin1Char('|') + standardizedPath(m_sourceFile);

    // isOrphaned counts only for an absolute path: "bin/tool" is graded unresolvedRelativePath
    // even when the flag is set.
    if (!m_programPath)
        m_executableEvidence = ServiceExecutableEvidence::notDeclared;
    else if (m_programPath->startsWith(QLatin1Char('/')))
        m_executableEvidence = m_isOrphaned ? ServiceExecutableEvidence::missing : ServiceExecutableEvidence::available;
    else
        m_executableEvidence = ServiceExecutableEvidence::unresolvedRelativePath;

    m_lifecycleState = m_scope == Scope::bundledAgent ? ServiceLifecycleState::bundled
                                                      : ServiceLifecycleState::installed;
}

} // namespace drovenkel

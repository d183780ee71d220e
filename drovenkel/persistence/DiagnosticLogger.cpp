#include "persistence/DiagnosticLogger.h"

namespace drovenkel {

DiagnosticLogger::DiagnosticLogger(std::optional<QString>, bool) {}

DiagnosticLogger& DiagnosticLogger::shared()
{
    static DiagnosticLogger logger;
    return logger;
}

void DiagnosticLogger::log(DiagnosticLevel level, const QString& component, const QString& message,
                           const LogContext& context)
{
    std::lock_guard lock(m_mutex);
    m_events.push_back({newUuid(), Date::now(), level, component, message, context});
    if (m_events.size() > 500)
        m_events.erase(m_events.begin(), m_events.end() - 500);
}

void DiagnosticLogger::info(const QString& message, const QString& component, const LogContext& context)
{
    log(DiagnosticLevel::info, component, message, context);
}

void DiagnosticLogger::warning(const QString& message, const QString& component, const LogContext& context)
{
    log(DiagnosticLevel::warning, component, message, context);
}

void DiagnosticLogger::error(const ErrorInfo& error, const QString& component, const LogContext& context)
{
    LogContext ctx = context;
    ctx.insert(QStringLiteral("errorDomain"), error.domain);
    ctx.insert(QStringLiteral("errorCode"), QString::number(error.code));
    log(DiagnosticLevel::error, component, QStringLiteral("Fehler aufgetreten"), ctx);
}

std::vector<DiagnosticEvent> DiagnosticLogger::events(std::optional<DiagnosticLevel> level) const
{
    std::lock_guard lock(m_mutex);
    if (!level)
        return m_events;
    std::vector<DiagnosticEvent> out;
    for (const auto& e : m_events)
        if (e.level == *level)
            out.push_back(e);
    return out;
}

void DiagnosticLogger::clear()
{
    std::lock_guard lock(m_mutex);
    m_events.clear();
}

} // namespace drovenkel

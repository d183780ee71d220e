#pragma once

#include "core/DiagnosticEvent.h"
#include "core/ErrorInfo.h"

#include <QMap>
#include <QString>
#include <mutex>
#include <optional>
#include <vector>

namespace drovenkel {

using LogContext = QMap<QString, QString>;

// The application's own bounded event log. Thread-safe: every operation runs under the
// logger's lock, so any thread may report.
class DiagnosticLogger {
public:
    explicit DiagnosticLogger(std::optional<QString> directory = std::nullopt, bool immediateFlush = false);

    // The one instance the application uses.
    static DiagnosticLogger& shared();

    void log(DiagnosticLevel level, const QString& component, const QString& message, const LogContext& context = {});
    void info(const QString& message, const QString& component, const LogContext& context = {});
    void warning(const QString& message, const QString& component, const LogContext& context = {});
    // Records an error only by its domain and code, under the fixed message "Fehler aufgetreten".
    void error(const ErrorInfo& error, const QString& component, const LogContext& context = {});

    // A copy of the log, oldest first; with a level, only events of that level.
    std::vector<DiagnosticEvent> events(std::optional<DiagnosticLevel> level = std::nullopt) const;

    void clear();

private:
    mutable std::mutex m_mutex;
    std::vector<DiagnosticEvent> m_events;
};

} // namespace drovenkel

#pragma once

#include "platform/ErrorInfo.h"

#include <QMap>
#include <QString>

namespace drovenkel {

enum class DiagnosticLevel { info, warning, error };

using LogContext = QMap<QString, QString>;

// Where every floor of the program reports diagnostic events. The file-backed log installs
// itself as the shared one; code below it depends on this interface only.
class DiagnosticLog {
public:
    virtual ~DiagnosticLog() = default;

    virtual void log(DiagnosticLevel level, const QString& component, const QString& message,
                     const LogContext& context = {}) = 0;

    void info(const QString& message, const QString& component, const LogContext& context = {});
    void warning(const QString& message, const QString& component, const LogContext& context = {});
    // Records an error only by its domain and code, under the fixed message "Fehler aufgetreten".
    void error(const ErrorInfo& error, const QString& component, const LogContext& context = {});

    // The program's log. Thread-safe. Until a log is installed, events are held (the first 500)
    // and handed to the log when it is installed, so nothing reported at start-up is lost.
    static DiagnosticLog& shared();
    // Makes `log` the one `shared()` forwards to and returns the one before; the caller keeps it
    // alive until it is replaced or uninstalled. Null holds events again.
    static DiagnosticLog* install(DiagnosticLog* log);
    // Stops forwarding to `log`, if it is the installed one.
    static void uninstall(DiagnosticLog& log);
};

} // namespace drovenkel

#pragma once

#include "core/DiagnosticEvent.h"
#include "platform/DeferredRunner.h"
#include "platform/DiagnosticLog.h"

#include <QMap>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace drovenkel {

// The application's own bounded event log, kept in "diagnostics.json" in the
// application-support folder. Thread-safe: every operation runs under the logger's lock,
// so any thread may report; no operation throws.
//
// Context values that look like file-system paths never enter the log. A change is written
// to disk 0.5 s later (one pending write at a time; events arriving meanwhile ride along),
// or at once with `immediateFlush`. A write holds the folder's DataFolderLock and first takes
// in the events another run of the program wrote to the file meanwhile, so that two runs at
// once keep each other's events.
class DiagnosticLogger final : public DiagnosticLog {
public:
    using Clock = std::function<Date()>;

    static constexpr int retentionDays = 7;
    static constexpr int maxEvents = 500;
    static constexpr std::chrono::milliseconds persistDelay{500};

    // Without a directory the log lives in the application-support folder; under a test host
    // it then lives in memory only. A given directory implies immediate writes.
    explicit DiagnosticLogger(std::optional<QString> directory = std::nullopt, bool immediateFlush = false);
    // The same with an injected clock and runner for the deferred write; here `immediateFlush`
    // is taken as given, so that deferred writes to a given folder can be observed.
    DiagnosticLogger(std::optional<QString> directory, bool immediateFlush, Clock clock,
                     std::shared_ptr<DeferredRunner> runner);
    // Writes what is still pending, so that the last half second of events is not lost.
    ~DiagnosticLogger() override;
    DiagnosticLogger(const DiagnosticLogger&) = delete;
    DiagnosticLogger& operator=(const DiagnosticLogger&) = delete;

    // The one instance the application uses; installed as `DiagnosticLog::shared()`'s target
    // the first time it is asked for.
    static DiagnosticLogger& shared();

    // Writes what is pending and stops deferring: from here on every event is written at once
    // and no thread of the logger's own runs. A program calls it (through ShutdownAtReturn)
    // before `main` returns, so that nothing is left to write while static objects go away.
    void shutdown();
    // The same for the shared logger, when it was ever made.
    static void shutdownShared();
    // Declared first in `main`: shuts the shared logger down on every way out of `main`.
    struct ShutdownAtReturn {
        ShutdownAtReturn() = default;
        ~ShutdownAtReturn() { DiagnosticLogger::shutdownShared(); }
        ShutdownAtReturn(const ShutdownAtReturn&) = delete;
        ShutdownAtReturn& operator=(const ShutdownAtReturn&) = delete;
    };

    void log(DiagnosticLevel level, const QString& component, const QString& message,
             const LogContext& context = {}) override;

    // A copy of the log, oldest first; with a level, only events of that level.
    std::vector<DiagnosticEvent> events(std::optional<DiagnosticLevel> level = std::nullopt) const;

    // The plain-text export: two header lines, an empty line, then one line per event
    // (all of them, or those at or after `since`).
    QString exportText(std::optional<Date> since = std::nullopt) const;

    // Applies the age and count limits (runs after every append).
    void prune();
    // Writes the file now.
    void persist();
    // Empties the log and writes the empty list at once. Throws FileSystemError when the file
    // cannot be written; the log then keeps its events, as the file does.
    void clear();

    // Where the log is stored; absent when it lives in memory only.
    std::optional<QString> filePath() const;
    // Whether a write is scheduled and has not begun yet.
    bool hasPendingPersist() const;

    // True for values the log must not keep: home, volume and system paths, file URLs.
    static bool looksLikePath(const QString& value);
    // True inside the test binaries: the shared log then touches no file.
    static bool isRunningUnderTestHost();
    // One line of the export.
    static QString formatEventLine(const DiagnosticEvent& event);
    // The export of `events` (oldest first) as `exportText` makes it at `now`.
    static QString formatExport(const std::vector<DiagnosticEvent>& events, std::optional<Date> since, Date now);

private:
    struct State;
    std::shared_ptr<State> m_state;
    std::shared_ptr<DeferredRunner> m_runner;
};

} // namespace drovenkel

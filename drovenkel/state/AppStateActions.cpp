/*
 * Runs AppState's one-off requests (footprint searches, a browser check, log reading, clearing and
 * export) in the background and hands each result to a callback. Requests that return an id are
 * entered in m_actionRuns under a subject string, so a newer request for the same subject replaces
 * the older one. Their completion must pass finishActionRun before it reports; a replaced or
 * removed run ends silently and its callback is not called. Work lambdas hold copies of the
 * service function and arguments instead of reaching into AppState.
 */
#include "state/AppState.h"

#include "core/CancellationError.h"
#include "platform/UuidText.h"

namespace drovenkel {

namespace {
void logActionFailure(const AppServices& services, const QString& message, const std::exception_ptr& error)
{
    // The logger is optional, so a failure goes unlogged when none is set.
    if (!services.logWarning)
        return;
    const ErrorInfo info = errorInfoOf(error);
    services.logWarning(message, QStringLiteral("AppState"),
                        {{QStringLiteral("domain"), info.domain}, {QStringLiteral("code"), QString::number(info.code)}});
}
} // namespace

AppState::ActionRun AppState::beginActionRun(const QString& subject)
{
    auto it = m_actionRuns.find(subject);
    // Cancel before the insert below overwrites the entry, because the old task handle is reached
    // through it.
    if (it != m_actionRuns.end())
        it->task.cancel();
    ActionRun run{QUuid::createUuid(), TaskHandle::create()};
    m_actionRuns.insert(subject, run);
    return run;
}

bool AppState::finishActionRun(const QString& subject, const QUuid& run)
{
    // The id decides, not the subject alone. If run A is replaced by run B, A's completion finds
    // B's id, gets false and leaves the entry alone; B's completion then matches and removes it.
    auto it = m_actionRuns.find(subject);
    if (it == m_actionRuns.end() || it->id != run)
        return false;
    m_actionRuns.erase(it);
    return true;
}

// True from beginActionRun until the run finishes, is replaced or is dropped by
// clearDiagnosticLog. The map is keyed by subject, so finding an id means walking the values.
bool AppState::isCurrentActionRun(const QUuid& runID) const
{
    for (const auto& run : m_actionRuns)
        if (run.id == runID)
            return true;
    return false;
}

QUuid AppState::appDataFootprint(const AppUsageInfo& app, std::function<void(std::optional<AppDataFootprint>)> done)
{
    // The app id is part of the subject, so searches for different apps run side by side and only
    // a repeat for the same app replaces one.
    const QString subject = QStringLiteral("appDataFootprint:") + app.id.rawValue;
    const ActionRun run = beginActionRun(subject);
    auto search = m_services.appDataFootprint;
    runInBackground(
        this,
        [search, app, task = run.task]() -> AppDataFootprint {
            if (!search)
                throw ServiceUnavailableError(QStringLiteral("appDataFootprint"));
            auto [locations, status] = search(app, task.stopToken());
            return {std::move(locations), status};
        },
        [this, subject, id = run.id, done = std::move(done)](Outcome<AppDataFootprint> out) {
            if (!finishActionRun(subject, id))
                return; // a newer search for this application answers instead
            if (!out.ok())
                logActionFailure(m_services, QStringLiteral("App-Daten konnten nicht gesucht werden"), out.error);
            // Failure arrives as nullopt, which callers can tell apart from a successful search
            // that found nothing.
            if (done)
                done(out.ok() ? std::optional(std::move(*out.value)) : std::nullopt);
        });
    return run.id;
}

QUuid AppState::homebrewFootprint(const HomebrewPackage& package,
                                  std::function<void(std::optional<std::vector<HomebrewFootprintItem>>)> done)
{
    const QString subject = QStringLiteral("homebrewFootprint:") + package.id();
    const ActionRun run = beginActionRun(subject);
    auto search = m_services.homebrewFootprint;
    // The search takes no stop token, so cancelling does not reach it; a replaced search may run
    // to its end, and its result is then discarded.
    runInBackground(
        this,
        [search, package] {
            if (!search)
                throw ServiceUnavailableError(QStringLiteral("homebrewFootprint"));
            return search(package);
        },
        [this, subject, id = run.id, done = std::move(done)](Outcome<std::vector<HomebrewFootprintItem>> out) {
            if (!finishActionRun(subject, id))
                return;
            if (!out.ok())
                logActionFailure(m_services, QStringLiteral("Homebrew-Spuren konnten nicht gesucht werden"), out.error);
            if (done)
                done(out.ok() ? std::optional(std::move(*out.value)) : std::nullopt);
        });
    return run.id;
}

QUuid AppState::queryBrowserRunning(const BrowserEntry& browser, std::function<void(std::optional<bool>)> done)
{
    const QString subject = QStringLiteral("browserRunning:") + browser.bundleID;
    const ActionRun run = beginActionRun(subject);
    auto probe = m_services.isBrowserRunning;
    runInBackground(
        this,
        [probe, browser] {
            if (!probe)
                throw ServiceUnavailableError(QStringLiteral("isBrowserRunning"));
            return probe(browser);
        },
        [this, subject, id = run.id, done = std::move(done)](Outcome<bool> out) {
            if (!finishActionRun(subject, id))
                return;
            // nullopt means the check failed, which is different from false for a browser that is
            // not running. The failure is not logged here.
            if (done)
                done(out.ok() ? std::optional(*out.value) : std::nullopt);
        });
    return run.id;
}

void AppState::clearDiagnosticLog(std::function<void(bool)> done)
{
    // A text or list read before the clear must not bring the old events back.
    for (auto it = m_actionRuns.begin(); it != m_actionRuns.end();) {
        // Matches by prefix, so a pending diagnosticLogText run is dropped along with any other
        // subject that starts this way. Their callbacks will not be called.
        if (it.key().startsWith(QLatin1String("diagnosticLog"))) {
            it->task.cancel();
            it = m_actionRuns.erase(it);
        } else {
            ++it;
        }
    }
    ++m_diagnosticLogClears;
    auto clear = m_services.clearDiagnosticLog;
    runInBackground(
        this,
        [clear] {
            if (!clear)
                throw ServiceUnavailableError(QStringLiteral("clearDiagnosticLog"));
            clear();
            return true;
        },
        [this, done = std::move(done)](Outcome<bool> out) {
            // The list in memory is emptied only after the service has succeeded; on failure the
            // events stay as they were.
            if (out.ok())
                setDiagnosticEvents({});
            else
                logActionFailure(m_services, QStringLiteral("Protokoll konnte nicht geleert werden"), out.error);
            if (done)
                done(out.ok());
        });
}

QUuid AppState::diagnosticLogText(std::optional<Date> since, std::function<void(std::optional<QString>)> done)
{
    // The subject leaves out `since`, so a request for another period also replaces the pending
    // one.
    const QString subject = QStringLiteral("diagnosticLogText");
    const ActionRun run = beginActionRun(subject);
    auto text = m_services.diagnosticLogText;
    runInBackground(
        this,
        [text, since] {
            if (!text)
                throw ServiceUnavailableError(QStringLiteral("diagnosticLogText"));
            return text(since);
        },
        [this, subject, id = run.id, done = std::move(done)](Outcome<QString> out) {
            if (!finishActionRun(subject, id))
                return;
            if (done)
                done(out.ok() ? std::optional(std::move(*out.value)) : std::nullopt);
        });
    return run.id;
}

void AppState::exportDiagnosticLog(std::optional<Date> since, QString path, std::function<void(const ExportResult&)> done)
{
    // No run is registered here, so clearing the log or asking for its text does not cancel an
    // export.
    auto text = m_services.diagnosticLogText;
    exportFile(
        std::move(path),
        [text, since] {
            if (!text)
                throw ServiceUnavailableError(QStringLiteral("diagnosticLogText"));
            return text(since).toUtf8();
        },
        std::move(done));
}

} // namespace drovenkel

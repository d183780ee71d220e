/*
 * Lets code report events before a log exists and while logs are exchanged. The shared object is a
 * forwarder that passes each event to the installed log or, without one, holds it in a
 * process-wide registry. install() swaps the log in and then replays what was held; info(),
 * warning() and error() all end in log().
 */
#include "platform/DiagnosticLog.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace drovenkel {

namespace {

struct PendingEvent {
    DiagnosticLevel level;
    QString component;
    QString message;
    LogContext context;
};

// Once this many events wait, later ones are dropped, so memory stays bounded if no log is ever
// installed.
constexpr std::size_t kMaxPending = 500;

// Never destroyed: code running during static destruction may still report.
struct Registry {
    std::atomic<DiagnosticLog*> installed{nullptr};
    std::mutex mutex; // guards `pending` and the hand-over in install()
    std::vector<PendingEvent> pending;
};

Registry& registry()
{
    static auto* r = new Registry;
    return *r;
}

class Forwarder final : public DiagnosticLog {
public:
    void log(DiagnosticLevel level, const QString& component, const QString& message,
             const LogContext& context) override
    {
        Registry& r = registry();
        DiagnosticLog* target = r.installed.load(std::memory_order_acquire);
        if (!target) {
            std::lock_guard lock(r.mutex);
            // Asked again under the mutex, because install() may have finished since the first
            // load. It swaps the pointer and empties the list under the same mutex, so an event is
            // either in the list before the swap or sees the new log; otherwise it could be left
            // behind in the list.
            target = r.installed.load(std::memory_order_acquire);
            if (!target) {
                if (r.pending.size() < kMaxPending)
                    r.pending.push_back({level, component, message, context});
                return;
            }
        }
        // Outside the lock: the installed log takes its own lock and may report itself.
        target->log(level, component, message, context);
    }
};

} // namespace

void DiagnosticLog::info(const QString& message, const QString& component, const LogContext& context)
{
    log(DiagnosticLevel::info, component, message, context);
}

void DiagnosticLog::warning(const QString& message, const QString& component, const LogContext& context)
{
    log(DiagnosticLevel::warning, component, message, context);
}

void DiagnosticLog::error(const ErrorInfo& error, const QString& component, const LogContext& context)
{
    LogContext ctx = context;
    // insert() replaces, so these two keys win over equal ones in the caller's context.
    ctx.insert(QStringLiteral("errorDomain"), error.domain);
    ctx.insert(QStringLiteral("errorCode"), QString::number(error.code));
    log(DiagnosticLevel::error, component, QStringLiteral("Fehler aufgetreten"), ctx);
}

DiagnosticLog& DiagnosticLog::shared()
{
    static auto* forwarder = new Forwarder;
    return *forwarder;
}

DiagnosticLog* DiagnosticLog::install(DiagnosticLog* log)
{
    Registry& r = registry();
    std::vector<PendingEvent> held;
    DiagnosticLog* previous = nullptr;
    {
        std::lock_guard lock(r.mutex);
        previous = r.installed.exchange(log, std::memory_order_acq_rel);
        if (log)
            held.swap(r.pending);
    }
    // Replayed after the mutex is released, so a log that reports through shared() meanwhile does
    // not deadlock. Events from other threads can therefore arrive ahead of older held ones. With
    // a null log the list is empty and nothing is dereferenced.
    for (const auto& e : held)
        log->log(e.level, e.component, e.message, e.context);
    return previous;
}

void DiagnosticLog::uninstall(DiagnosticLog& log)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // Compare and exchange leaves a log installed later in place.
    DiagnosticLog* expected = &log;
    r.installed.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
}

} // namespace drovenkel

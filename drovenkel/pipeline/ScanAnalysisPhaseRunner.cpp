#include "pipeline/ScanAnalysisPhaseRunner.h"

#include "core/CancellationError.h"
#include "core/SaturatingMath.h"
#include "persistence/DiagnosticLogger.h"
#include "pipeline/ScanAnalysisConcurrencyLimiter.h"
#include "platform/ThreadStart.h"

#include <algorithm>
#include <mutex>
#include <thread>

namespace drovenkel::ScanAnalysisPhaseRunner {

namespace {

struct Execution {
    QString id;
    std::optional<ScanAnalysisPayload> payload; // none when the phase did not run
    ScanPhaseMetric metric;
};

qint64 elapsedMs(const Environment& env, Date start)
{
    return clampedInt64(env.now().secondsSince(start) * 1000.0);
}

// Metric of a phase that did not run: switched off, or its analysis is not available.
ScanPhaseMetric notRunMetric(const AnyScanAnalysisPhase& phase, bool switchedOff)
{
    ScanPhaseMetric m;
    m.label = phase.label;
    m.durationMs = 0;
    m.resultStatus = ScanPhaseResultStatus::skipped;
    m.budgetMs = phase.softBudgetMs;
    if (switchedOff) {
        m.itemCount = 0;
        m.fallbackReason = QStringLiteral("capability-unavailable");
    } else {
        // No item count: nothing was looked at, which is not the same as finding nothing.
        m.fallbackReason = QString::fromLatin1(kAnalysisUnavailableReason);
    }
    return m;
}

void logFinished(DiagnosticLogger& logger, const AnyScanAnalysisPhase& phase, qint64 ms, const QString& status,
                 qint64 items)
{
    logger.info(QStringLiteral("Analysephase abgeschlossen"), QString::fromLatin1(kComponent),
                {{QStringLiteral("phase"), phase.id},
                 {QStringLiteral("ms"), QString::number(ms)},
                 {QStringLiteral("status"), status},
                 {QStringLiteral("budget_ms"), QString::number(phase.softBudgetMs)},
                 {QStringLiteral("items"), QString::number(items)}});
}

// The body of one child. Returns the execution, or nothing when the phase was cancelled.
std::optional<Execution> runPhase(const AnyScanAnalysisPhase& phase, const ScanAnalysisContext& context,
                                  const std::stop_token& stop, ScanAnalysisConcurrencyLimiter& limiter,
                                  const Environment& env, DiagnosticLogger& logger)
{
    if (stop.stop_requested())
        return std::nullopt;
    const bool enabled = !phase.isEnabled || phase.isEnabled();
    if (!enabled || !phase.isAvailable()) {
        Execution e{phase.id, enabled ? std::nullopt : phase.fallback, notRunMetric(phase, !enabled)};
        return e;
    }

    // The clock starts before the wait for a slot: a throttled phase's time includes it.
    const Date start = env.now();
    const bool throttled = phase.executionClass == ScanAnalysisExecutionClass::localMetadata;
    std::optional<ErrorInfo> failure;
    std::optional<ScanAnalysisPayload> payload;
    bool cancelled = false;

    if (throttled) {
        limiter.acquire();
        if (stop.stop_requested()) {
            limiter.release();
            return std::nullopt;
        }
    }
    try {
        payload = phase.operation(context, stop);
    } catch (const CancellationError&) {
        cancelled = true;
    } catch (const std::exception& e) {
        failure = errorInfoOf(e);
    } catch (...) {
        failure = ErrorInfo{QStringLiteral("unknown"), 0, {}};
    }
    if (throttled)
        limiter.release();
    if (cancelled || stop.stop_requested())
        return std::nullopt;

    ScanPhaseMetric m;
    m.label = phase.label;
    m.budgetMs = phase.softBudgetMs;
    if (payload) {
        const qint64 ms = elapsedMs(env, start);
        const bool over = ms > phase.softBudgetMs;
        const qint64 items = payload->itemCount();
        logFinished(logger, phase, ms, over ? QStringLiteral("budgetExceeded") : QStringLiteral("completed"), items);
        m.durationMs = ms;
        m.itemCount = items;
        m.resultStatus = over ? ScanPhaseResultStatus::budgetExceeded : ScanPhaseResultStatus::completed;
        if (over)
            m.fallbackReason = QStringLiteral("soft-budget-exceeded");
        return Execution{phase.id, std::move(payload), m};
    }

    logger.error(*failure, QString::fromLatin1(kComponent), {{QStringLiteral("phase"), phase.id}});
    const qint64 ms = elapsedMs(env, start); // includes the error log, as the status says
    const bool over = ms > phase.softBudgetMs;
    const qint64 items = phase.fallback->itemCount();
    logFinished(logger, phase, ms, over ? QStringLiteral("budgetExceeded") : QStringLiteral("fallback"), items);
    m.durationMs = ms;
    m.itemCount = items;
    m.resultStatus = over ? ScanPhaseResultStatus::budgetExceeded : ScanPhaseResultStatus::fallback;
    m.fallbackReason = over ? QStringLiteral("soft-budget-exceeded") : QStringLiteral("phase-error");
    return Execution{phase.id, phase.fallback, m};
}

} // namespace

ScanAnalysisResults run(const std::vector<AnyScanAnalysisPhase>& phases, const ScanAnalysisContext& context,
                        std::stop_token stop, const Environment& environment)
{
    DiagnosticLogger& logger = environment.logger ? *environment.logger : DiagnosticLogger::shared();
    ScanAnalysisConcurrencyLimiter limiter;

    // One cancellation for the whole group: the caller's, or a phase that was cancelled.
    std::stop_source group;
    std::stop_callback forward(stop, [&group] { group.request_stop(); });

    std::mutex mutex;
    std::vector<Execution> executions;
    bool anyCancelled = false;
    {
        std::vector<std::jthread> children;
        children.reserve(phases.size());
        for (const auto& phase : phases) {
            const auto child = [&, phase, context] {
                auto e = runPhase(phase, context, group.get_token(), limiter, environment, logger);
                std::lock_guard lock(mutex);
                if (e) {
                    executions.push_back(std::move(*e));
                } else {
                    anyCancelled = true;
                    group.request_stop();
                }
            };
            // Where no thread can be had (a limit of processes), the phase runs here; a slot it
            // waits for is held by a child that runs.
            if (auto thread = ThreadStart::tryStart(child))
                children.push_back(std::move(*thread));
            else
                child();
        }
    } // joins every child

    if (anyCancelled || group.stop_requested())
        throw CancellationError();

    std::stable_sort(executions.begin(), executions.end(),
                     [](const Execution& a, const Execution& b) { return a.id < b.id; });
    ScanAnalysisResults results;
    for (auto& e : executions) {
        if (e.payload)
            results.store(std::move(*e.payload));
        results.metrics.push_back(std::move(e.metric));
    }
    return results;
}

} // namespace drovenkel::ScanAnalysisPhaseRunner

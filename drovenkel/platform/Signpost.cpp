/*
 * Writes begin and end marks to the debug log and, while recording is on, pairs them by name into
 * timed intervals. begin keeps a start time in `open`, end turns it into an entry of `done`, and
 * recorded() hands out a sorted copy. The mutex guards both containers; the atomic flag lets marks
 * skip it while recording is off.
 */
#include "platform/Signpost.h"

#include <QLoggingCategory>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>

namespace drovenkel {

namespace {
Q_LOGGING_CATEGORY(scannerPerformance, "app.drovenkel.Drovenkel.scanner.performance", QtInfoMsg)

struct Recorder {
    std::mutex mutex;
    std::map<std::string, qint64> open; // begun, not ended yet
    std::vector<Signpost::Interval> done;
};

std::atomic<bool> recording{false};

// Never destroyed: a signpost may end on a pool thread while the process exits.
Recorder& recorder()
{
    static auto* r = new Recorder;
    return *r;
}

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

void Signpost::begin(const char* interval)
{
    qCDebug(scannerPerformance, "begin %s", interval);
    if (!recording.load(std::memory_order_relaxed))
        return;
    Recorder& r = recorder();
    std::lock_guard lock(r.mutex);
    // One start is kept per name: a second begin before the end replaces the first.
    r.open[interval] = nowNs();
}

void Signpost::end(const char* interval, const QString& message)
{
    if (message.isEmpty())
        qCDebug(scannerPerformance, "end %s", interval);
    else
        qCDebug(scannerPerformance, "end %s %s", interval, qUtf8Printable(message));
    if (!recording.load(std::memory_order_relaxed))
        return;
    // Taken before the lock, so waiting for the mutex does not lengthen the interval.
    const qint64 now = nowNs();
    Recorder& r = recorder();
    std::lock_guard lock(r.mutex);
    const auto it = r.open.find(interval);
    // The interval began before recording did, so it has no start to pair with.
    if (it == r.open.end())
        return;
    r.done.push_back({it->first, it->second, now});
    r.open.erase(it);
}

void Signpost::startRecording()
{
    Recorder& r = recorder();
    {
        std::lock_guard lock(r.mutex);
        r.open.clear();
        r.done.clear();
    }
    recording = true;
}

void Signpost::stopRecording() { recording = false; }

std::vector<Signpost::Interval> Signpost::recorded()
{
    Recorder& r = recorder();
    std::lock_guard lock(r.mutex);
    std::vector<Interval> out = r.done;
    // `done` is in order of ending: an inner stage from 20 to 30 lies before its outer one from 10
    // to 50, and sorting by begin puts the outer first.
    std::stable_sort(out.begin(), out.end(), [](const Interval& a, const Interval& b) { return a.beginNs < b.beginNs; });
    return out;
}

} // namespace drovenkel

#pragma once

#include "platform/WorkerPool.h"

#include <cstddef>
#include <functional>
#include <stop_token>

namespace drovenkel {

// Runs independent work items side by side on one shared pool, bounded for the whole
// program (min(cores, 4) threads): folder measurements, bundle analyses and the like never
// start a thread per item. The calling thread works along; a helper is taken only when a
// pool thread is free at that moment, so a fan-out started from inside another (a bundle
// whose folders are measured in parallel) never waits for a thread it is itself holding.
// A helper counts only once it runs: where no thread can be had (a limit of processes), the
// caller does all the work itself and waits for nobody.
namespace BoundedFanOut {

WorkerPool& sharedPool();

// Calls `work(i)` for every i in [0, count) and returns when all calls have ended. Items
// are handed out in order; once `stop` is requested no further item starts. The first
// exception a call throws is rethrown here after the running calls have ended (the items
// not yet started are then skipped).
void forEach(size_t count, const std::function<void(size_t)>& work, std::stop_token stop = {});

} // namespace BoundedFanOut
} // namespace drovenkel

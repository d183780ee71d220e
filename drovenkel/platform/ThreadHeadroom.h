#pragma once

namespace drovenkel {

// Whether the system gives this process a number of threads more, all at once. A limit of
// processes counts every process of the user, and a container's pids limit is no limit of the
// process at all: the sound answer is to start them. Each one waits until all are there, then
// all end.
namespace ThreadHeadroom {

bool available(int threads);

} // namespace ThreadHeadroom
} // namespace drovenkel

#include "platform/ThreadHeadroom.h"

#include <algorithm>
#include <latch>
#include <pthread.h>
#include <vector>

namespace drovenkel::ThreadHeadroom {

namespace {

void* waitForHeadroomRelease(void* release)
{
    static_cast<std::latch*>(release)->wait();
    return nullptr;
}

} // namespace

bool available(int threads)
{
    // A small stack: the count is what is asked, and mapping full stacks would cost several times
    // as much.
    constexpr size_t kStackBytes = 64 * 1024;
    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) != 0)
        return false;
    ::pthread_attr_setstacksize(&attributes, kStackBytes);
    std::latch release(1);
    std::vector<pthread_t> started;
    started.reserve(size_t(std::max(threads, 0)));
    while (int(started.size()) < threads) {
        pthread_t thread;
        if (::pthread_create(&thread, &attributes, waitForHeadroomRelease, &release) != 0)
            break;
        started.push_back(thread);
    }
    ::pthread_attr_destroy(&attributes);
    release.count_down();
    for (const pthread_t thread : started)
        ::pthread_join(thread, nullptr);
    return int(started.size()) >= threads;
}

} // namespace drovenkel::ThreadHeadroom

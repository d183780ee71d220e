#pragma once

#include <future>
#include <optional>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

namespace drovenkel {

// Threads of their own for a share of the work, where the system gives one. A limit of processes
// (or a container's pids limit) refuses new threads: the caller then does that share itself,
// rather than failing or waiting for a thread that never comes.
namespace ThreadStart {

// `f` on a new thread, or nothing where none can be had. Given as an lvalue, `f` is copied and
// stays with the caller, to run it itself; given as an rvalue, it is gone either way.
template <typename F>
std::optional<std::jthread> tryStart(F&& f)
{
    try {
        return std::jthread(std::forward<F>(f));
    } catch (const std::system_error&) {
        return std::nullopt;
    }
}

// `f` on a new thread, or where none can be had, run by the first wait for its result.
template <typename F>
std::future<std::invoke_result_t<const F&>> async(const F& f)
{
    try {
        return std::async(std::launch::async, f);
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, f);
    }
}

} // namespace ThreadStart
} // namespace drovenkel

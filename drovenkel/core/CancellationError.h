#pragma once

#include <exception>
#include <stop_token>

namespace drovenkel {

// Thrown by cooperative work that noticed its cancellation; callers treat it as a normal stop.
struct CancellationError : std::exception {
    const char* what() const noexcept override { return "cancelled"; }
};

// The check made before each unit of work.
inline void throwIfCancelled(const std::stop_token& token)
{
    if (token.stop_requested())
        throw CancellationError();
}

} // namespace drovenkel

#pragma once

#include "platform/ErrorInfo.h"

#include <stop_token>

namespace drovenkel {

// Thrown by work that noticed its task was cancelled; callers treat it as a normal stop.
class CancellationError : public Error {
public:
    static constexpr const char* kDomain = "Drovenkel.CancellationError";
    ErrorInfo info() const override { return {QString::fromLatin1(kDomain), 1, QStringLiteral("Abgebrochen")}; }
};

inline void throwIfCancelled(const std::stop_token& stop)
{
    if (stop.stop_requested())
        throw CancellationError();
}

} // namespace drovenkel

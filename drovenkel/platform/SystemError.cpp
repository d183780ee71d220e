/*
 * Builds errors of the C library and of the file layer, and finds the C library number within a
 * chain of causes.
 */
#include "platform/SystemError.h"

#include <cstring>
#include <limits>

namespace drovenkel {

SystemError SystemError::posix(int errorNumber)
{
    return {QString::fromLatin1(kPosixDomain), errorNumber, QString::fromLocal8Bit(std::strerror(errorNumber)), nullptr};
}

SystemError SystemError::file(qint64 code, const QString& description, std::optional<SystemError> cause)
{
    SystemError e{QString::fromLatin1(kFileDomain), code, description, nullptr};
    // The cause is shared and const, so copies of an error point to the same one.
    if (cause)
        e.underlying = std::make_shared<const SystemError>(std::move(*cause));
    return e;
}

std::optional<qint32> SystemError::posixCode() const
{
    // Iterative: a chain of causes can be as long as it likes.
    for (const SystemError* e = this; e; e = e->underlying.get()) {
        if (e->isPosix()) {
            // The nearest C library error decides: if its 64-bit code does not fit, deeper causes
            // are not tried.
            if (e->code < std::numeric_limits<qint32>::min() || e->code > std::numeric_limits<qint32>::max())
                return std::nullopt;
            return static_cast<qint32>(e->code);
        }
    }
    return std::nullopt;
}

} // namespace drovenkel

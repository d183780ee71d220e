#pragma once

#include <QString>
#include <memory>
#include <optional>

namespace drovenkel {

// An error as the operating system layer reports it: a domain, a code, a readable text and
// optionally the lower-level error that caused it.
struct SystemError {
    // Error numbers of the C library.
    static constexpr const char* kPosixDomain = "NSPOSIXErrorDomain";
    // Errors of the file layer above it (codes below).
    static constexpr const char* kFileDomain = "NSCocoaErrorDomain";
    static constexpr qint64 kFileNoSuchFile = 4;
    static constexpr qint64 kFileReadNoPermission = 257;
    static constexpr qint64 kFileReadNoSuchFile = 260;

    QString domain;
    qint64 code = 0;
    QString localizedDescription;
    std::shared_ptr<const SystemError> underlying;

    // The error for a C library error number, with its system message.
    static SystemError posix(int errorNumber);
    // A file-layer error wrapping a lower-level cause.
    static SystemError file(qint64 code, const QString& description, std::optional<SystemError> cause = std::nullopt);

    bool isPosix() const { return domain == QLatin1String(kPosixDomain); }
    bool isFile() const { return domain == QLatin1String(kFileDomain); }

    // The C library error number of this error or, failing that, of its chain of causes.
    // A number that does not fit in 32 bits counts as none.
    std::optional<qint32> posixCode() const;
};

} // namespace drovenkel

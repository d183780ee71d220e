/*
 * Carries a failed file operation as an exception-style value: the parts stay readable one by one,
 * and info() folds them into a domain, code and message.
 */
#pragma once

#include "platform/ErrorInfo.h"

#include <QString>

namespace drovenkel {

// A file could not be read or written; carries the file system's own explanation.
class FileSystemError : public Error {
public:
    // info() hands these numbers out as the error code, so renumbering changes what its readers
    // see.
    enum class Operation { read = 1, write = 2, move = 3 };

    FileSystemError(Operation operation, QString path, QString reason)
        : m_operation(operation), m_path(std::move(path)), m_reason(std::move(reason)) {}

    Operation operation() const { return m_operation; }
    const QString& path() const { return m_path; }
    const QString& reason() const { return m_reason; }

    static constexpr const char* kDomain = "Drovenkel.FileSystemError";
    ErrorInfo info() const override
    {
        return {QString::fromLatin1(kDomain), static_cast<qint64>(m_operation), m_path + QStringLiteral(": ") + m_reason};
    }

private:
    Operation m_operation;
    QString m_path;
    QString m_reason;
};

} // namespace drovenkel

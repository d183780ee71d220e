#pragma once

#include <QString>
#include <exception>
#include <string>

namespace drovenkel {

// What the diagnostics log records of an error: its domain and numeric code only.
struct ErrorInfo {
    QString domain;
    qint64 code = 0;
    QString description; // the localised message; never written to the log
};

// Base of the system's own thrown errors: a domain, a code and a user-facing message.
class Error : public std::exception {
public:
    virtual ErrorInfo info() const = 0;
    virtual QString localizedDescription() const { return info().description; }
    const char* what() const noexcept override;

private:
    mutable std::string m_what;
};

// Describes any caught exception for logging; unknown ones get the domain "unknown".
ErrorInfo errorInfoOf(const std::exception& e);
// The same for a stored exception; one that is no std::exception gets the domain "unknown".
ErrorInfo errorInfoOf(const std::exception_ptr& error);

} // namespace drovenkel

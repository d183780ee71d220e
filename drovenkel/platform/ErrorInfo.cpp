/*
 * Reduces exceptions to a domain, a code and a text, and supplies the what() text of the
 * application's own errors.
 */
#include "platform/ErrorInfo.h"

namespace drovenkel {

const char* Error::what() const noexcept
{
    try {
        // Kept in the object because the returned pointer must outlive this call; the next call
        // replaces the text.
        m_what = localizedDescription().toStdString();
    } catch (...) {
        return "error";
    }
    return m_what.c_str();
}

ErrorInfo errorInfoOf(const std::exception& e)
{
    if (const auto* own = dynamic_cast<const Error*>(&e))
        return own->info();
    return {QStringLiteral("std.exception"), 0, QString::fromUtf8(e.what())};
}

ErrorInfo errorInfoOf(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return errorInfoOf(e);
    } catch (...) {
        return {QStringLiteral("unknown"), 0, {}};
    }
}

} // namespace drovenkel

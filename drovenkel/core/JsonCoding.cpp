/*
 * Supplies the non-template parts of the JSON coding: dates, URLs and the type error. The encode
 * and decode templates ask currentDateCoding at each date they meet, so a ScopedDateCoding must
 * outlive the whole read or write and sit on the same thread.
 */
#include "core/JsonCoding.h"

#include <cmath>

namespace drovenkel {

namespace {
thread_local DateCoding t_dateCoding = DateCoding::iso8601;
}

namespace detail {
void typeMismatch(const char* expected)
{
    throw DecodingError(std::string("expected ") + expected);
}
} // namespace detail

DateCoding currentDateCoding() { return t_dateCoding; }

// The old coding is saved before the body overwrites it, so guards can nest; they must end in
// reverse order to restore the right one.
ScopedDateCoding::ScopedDateCoding(DateCoding coding) : m_previous(t_dateCoding)
{
    t_dateCoding = coding;
}

ScopedDateCoding::~ScopedDateCoding() { t_dateCoding = m_previous; }

Json encodeDate(Date d, DateCoding coding)
{
    switch (coding) {
    case DateCoding::iso8601: return d.toIso8601().toStdString();
    case DateCoding::secondsSince2001: return d.secondsSinceReferenceDate();
    case DateCoding::secondsSince1970: return d.secondsSince1970();
    }
    return nullptr;
}

Date decodeDate(const Json& j, DateCoding coding)
{
    // The type is checked before get_ref, which would otherwise throw the JSON library's own
    // exception instead of DecodingError.
    if (coding == DateCoding::iso8601) {
        if (!j.is_string())
            detail::typeMismatch("an ISO 8601 date string");
        const auto d = Date::fromIso8601(QString::fromStdString(j.get_ref<const std::string&>()));
        if (!d)
            throw DecodingError("expected a date string in ISO 8601 format");
        return *d;
    }
    if (!j.is_number())
        detail::typeMismatch("a date as a number");
    const double v = j.get<double>();
    // A JSON value built in memory can hold NaN or infinity, which name no point in time.
    if (!std::isfinite(v))
        detail::typeMismatch("a finite date");
    return coding == DateCoding::secondsSince2001 ? Date::fromSecondsSinceReference(v)
                                                  : Date::fromSecondsSince1970(v);
}

QString urlText(const QUrl& url)
{
    return QString::fromUtf8(url.toEncoded());
}

QUrl urlFromText(const QString& text)
{
    QUrl url(text, QUrl::StrictMode);
    // A text without a scheme, such as "/home/a", is a valid URL but a relative one, hence the
    // second test.
    if (!url.isValid() || url.isRelative())
        throw DecodingError("expected an absolute URL, got \"" + text.toStdString() + "\"");
    return url;
}

} // namespace drovenkel

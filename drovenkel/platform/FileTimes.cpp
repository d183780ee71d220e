/*
 * Converts the seconds that FileAttributes reads into Date values, adding no file access of its
 * own.
 */
#include "platform/FileTimes.h"

#include <QFile>

namespace drovenkel {

namespace {

std::optional<Date> dateOfSeconds(const std::optional<double>& secondsSince1970)
{
    return secondsSince1970 ? std::optional<Date>(Date::fromSecondsSince1970(*secondsSince1970)) : std::nullopt;
}

} // namespace

std::optional<FileTimes> FileTimes::read(const QString& path, Links links)
{
    return read(QFile::encodeName(path), links);
}

std::optional<FileTimes> FileTimes::read(const QByteArray& path, Links links)
{
    const auto a = FileAttributes::read(path, links);
    // Absence has two levels: an unreadable item gives no FileTimes at all, while a missing stamp
    // leaves just that one date empty.
    return a ? std::optional<FileTimes>(FileTimes{dateOfSeconds(a->accessedSince1970),
                                                  dateOfSeconds(a->modifiedSince1970),
                                                  dateOfSeconds(a->createdSince1970)})
             : std::nullopt;
}

} // namespace drovenkel

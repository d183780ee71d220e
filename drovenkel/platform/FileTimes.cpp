#include "platform/FileTimes.h"

#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>

namespace drovenkel {

namespace {

Date dateOf(const struct statx_timestamp& t)
{
    return Date::fromSecondsSince1970(static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9);
}

} // namespace

std::optional<FileTimes> FileTimes::read(const QString& path, Links links)
{
    return read(QFile::encodeName(path), links);
}

std::optional<FileTimes> FileTimes::read(const QByteArray& path, Links links)
{
    if (path.isEmpty())
        return std::nullopt;
    struct statx st {};
    const int flags = AT_NO_AUTOMOUNT | (links == Links::noFollow ? AT_SYMLINK_NOFOLLOW : 0);
    if (::statx(AT_FDCWD, path.constData(), flags, STATX_ATIME | STATX_MTIME | STATX_BTIME, &st) != 0)
        return std::nullopt;
    FileTimes t;
    if (st.stx_mask & STATX_ATIME)
        t.accessed = dateOf(st.stx_atime);
    if (st.stx_mask & STATX_MTIME)
        t.modified = dateOf(st.stx_mtime);
    if (st.stx_mask & STATX_BTIME)
        t.created = dateOf(st.stx_btime);
    return t;
}

} // namespace drovenkel

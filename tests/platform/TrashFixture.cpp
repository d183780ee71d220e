#include "TrashFixture.h"

#include <cstdlib>
#include <dirent.h>
#include <ftw.h>
#include <sys/statfs.h>

namespace drovenkel::testing {

QList<QByteArray> namesIn(const QByteArray& dir)
{
    QList<QByteArray> names;
    DIR* d = ::opendir(dir.constData());
    if (!d)
        return names;
    while (const dirent* e = ::readdir(d)) {
        const QByteArray name(e->d_name);
        if (name != "." && name != "..")
            names << name;
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

void removeTree(const QByteArray& root)
{
    if (!root.startsWith("/tmp/drovenkel-"))
        return;
    ::nftw(
        root.constData(),
        [](const char* path, const struct stat* st, int type, struct FTW*) {
            if (type == FTW_DP || type == FTW_D)
                ::chmod(path, 0700);
            if (type == FTW_DP)
                ::rmdir(path);
            else if (S_ISDIR(st->st_mode) == 0)
                ::unlink(path);
            return 0;
        },
        16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
}

FuseMount::FuseMount(const QByteArray& backing, const QByteArray& at) : m_at(at)
{
    makeDir(backing);
    makeDir(at);
    m_ran = ::system(("bindfs '" + backing + "' '" + at + "' >/dev/null 2>&1").constData()) == 0;
    struct statfs fs;
    m_mounted = m_ran && ::statfs(at.constData(), &fs) == 0 && fs.f_type == 0x65735546L;
}

FuseMount::~FuseMount()
{
    if (m_ran)
        (void)::system(("fusermount -u '" + m_at + "' >/dev/null 2>&1 || umount -l '" + m_at + "'").constData());
}

} // namespace drovenkel::testing

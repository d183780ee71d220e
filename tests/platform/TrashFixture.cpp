#include "TrashFixture.h"

#include <dirent.h>
#include <ftw.h>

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

} // namespace drovenkel::testing

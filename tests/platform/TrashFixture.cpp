#include "TrashFixture.h"

#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <ftw.h>
#include <thread>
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

FuseMount::FuseMount(const QByteArray& backing, const QByteArray& at, Kind kind)
    : m_backing(backing), m_at(at), m_kind(kind)
{
    makeDir(backing);
    makeDir(at);
    mount();
}

QByteArray FuseMount::command(const QByteArray& at) const
{
    const QByteArray tool = m_kind == Kind::bindfs ? "bindfs '" + m_backing + "'" : "unionfs '" + m_backing + "=RW'";
    return tool + " '" + at + "' >/dev/null 2>&1";
}

bool FuseMount::mount()
{
    m_ran = ::system(command(m_at).constData()) == 0;
    struct statfs fs;
    m_mounted = m_ran && ::statfs(m_at.constData(), &fs) == 0 && fs.f_type == 0x65735546L;
    return m_mounted;
}

namespace {

void unmountFuse(const QByteArray& at)
{
    (void)::system(("fusermount -u '" + at + "' >/dev/null 2>&1 || umount -l '" + at + "'").constData());
}

} // namespace

bool FuseMount::remount(bool anotherDevice)
{
    if (!m_ran)
        return false;
    struct stat before;
    if (::stat(m_at.constData(), &before) != 0)
        return false;
    unmountFuse(m_at);
    // Mounts of its own take device numbers until one has the number just freed, so that ours
    // gets another, as a drive mounted again after a restart may.
    for (int i = 0; anotherDevice && i < 16; ++i) {
        const QByteArray hold = m_at + "-hold-" + QByteArray::number(i);
        makeDir(hold);
        if (::system(command(hold).constData()) != 0)
            break;
        m_holds << hold;
        struct stat held;
        if (::stat(hold.constData(), &held) == 0 && held.st_dev == before.st_dev)
            break;
    }
    // Mounted again at once it gets the number just freed, unless another mount (a test running
    // beside this one) took it meanwhile: then again once that one let it go.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (mount()) {
        struct stat now;
        if (anotherDevice || std::chrono::steady_clock::now() > giveUp
            || (::stat(m_at.constData(), &now) == 0 && now.st_dev == before.st_dev))
            return true;
        unmountFuse(m_at);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

FuseMount::~FuseMount()
{
    if (m_ran)
        unmountFuse(m_at);
    for (const QByteArray& hold : m_holds)
        unmountFuse(hold);
}

} // namespace drovenkel::testing

#include "platform/RenamesUnderWay.h"

#include "platform/FileDescriptor.h"

#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace drovenkel {

void RenamesUnderWay::awaitEnd(int folder)
{
    const int saved = errno;
    // A name no entry has and the kernel cannot have cached (64 random bits): its look-up misses
    // the cache and takes the folder's lock, which a rename keeps until the entry has moved.
    const QByteArray none = ".drovenkel-none-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    struct stat st;
    (void)::fstatat(folder, none.constData(), &st, AT_SYMLINK_NOFOLLOW);
    errno = saved;
}

void RenamesUnderWay::awaitEndAbove(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return;
    const QByteArray folder = slash == 0 ? QByteArray("/") : path.left(slash);
    const int saved = errno;
    {
        const FileDescriptor fd(::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (fd.valid())
            awaitEnd(fd.get());
    }
    errno = saved;
}

} // namespace drovenkel

#include "platform/CloneIdentity.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace drovenkel;

namespace {

QByteArray writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.flush();
    ::fsync(f.handle()); // settle delayed allocation, so the extent map is final
    f.close();
    return QFile::encodeName(path);
}

// Makes `to` a reflink copy of `from`; false where the file system cannot.
bool reflink(const QByteArray& from, const QByteArray& to)
{
    const int src = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    const int dst = ::open(to.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const bool ok = src >= 0 && dst >= 0 && ::ioctl(dst, FICLONE, src) == 0 && ::fsync(dst) == 0;
    if (src >= 0)
        ::close(src);
    if (dst >= 0)
        ::close(dst);
    return ok;
}

QByteArray content(int seed)
{
    QByteArray b(3 * 1048576, Qt::Uninitialized);
    for (qsizetype i = 0; i < b.size(); ++i)
        b[i] = static_cast<char>((i * 37 + seed + (i >> 13)) % 253);
    return b;
}

} // namespace

TEST(CloneIdentity, OrdinaryAndMissingFilesAreNotClones)
{
    QTemporaryDir dir;
    const QByteArray a = writeFile(dir.filePath(QStringLiteral("a")), content(1));
    EXPECT_FALSE(CloneIdentity::read(a));
    EXPECT_FALSE(CloneIdentity::read(QFile::encodeName(dir.filePath(QStringLiteral("missing")))));
    EXPECT_FALSE(CloneIdentity::read(QFile::encodeName(dir.path())));
}

// Needs a file system with shared extents: the temporary folder, or the folder named by
// DROVENKEL_TEST_REFLINK_DIR (for example a mounted XFS or btrfs image).
TEST(CloneIdentity, ReflinkCopiesShareAnIdentityUntilOneIsChanged)
{
    const QByteArray base = qgetenv("DROVENKEL_TEST_REFLINK_DIR");
    QTemporaryDir dir(base.isEmpty() ? QDir::tempPath() + QStringLiteral("/XXXXXX") : QString::fromLocal8Bit(base) + QStringLiteral("/XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    const QByteArray a = writeFile(dir.filePath(QStringLiteral("a")), content(2));
    const QByteArray b = QFile::encodeName(dir.filePath(QStringLiteral("b")));
    const QByteArray changed = QFile::encodeName(dir.filePath(QStringLiteral("changed")));
    if (!reflink(a, b) || !reflink(a, changed))
        GTEST_SKIP() << "no reflink support here; set DROVENKEL_TEST_REFLINK_DIR to a reflink-capable folder";

    // Overwrite one byte in the middle: that block is no longer shared.
    QFile f(QString::fromLocal8Bit(changed));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek(1500000);
    f.write("X");
    f.flush();
    ::fsync(f.handle());
    f.close();
    const QByteArray separate = writeFile(dir.filePath(QStringLiteral("separate")), content(2));

    const auto ia = CloneIdentity::read(a);
    const auto ib = CloneIdentity::read(b);
    ASSERT_TRUE(ia);
    ASSERT_TRUE(ib);
    EXPECT_EQ(ia->cloneID, ib->cloneID);
    EXPECT_GE(ia->referenceCount, 2u);
    const auto ic = CloneIdentity::read(changed);
    EXPECT_TRUE(!ic || ic->cloneID != ia->cloneID);
    EXPECT_FALSE(CloneIdentity::read(separate));
}

/*
 * Tells which processor a bundle's executable is built for from at most its first eight bytes.
 * detect() picks the file, readExecutable() opens it and reads the header, and fromHeader() judges
 * the bytes without touching the disk. Failures along the way end as `unknown`, so callers cannot
 * tell an unreadable file from an unfamiliar format.
 */
#include "platform/ArchitectureReader.h"

#include "platform/AppBundle.h"
#include "platform/UserFileOpen.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace drovenkel::ArchitectureReader {

namespace {
constexpr quint32 kFatMagic = 0xCAFEBABE;
constexpr quint32 kMachO64 = 0xFEEDFACF;
constexpr quint32 kCpuArm64 = 0x0100000C;
constexpr quint32 kCpuX86_64 = 0x01000007;
// Real fat files hold a handful of architectures; a Java class file has its version here
// (45 and up).
constexpr quint32 kMaxFatArchitectures = 20;

// Needs four bytes from `at` on; fromHeader() checks the length first. Each byte goes through
// quint8, since a negative char would otherwise spread its sign bit over the higher bytes.
quint32 littleEndian(const QByteArray& b, int at)
{
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 | quint32(quint8(b[at + 2])) << 16
           | quint32(quint8(b[at + 3])) << 24;
}

quint32 byteSwapped(quint32 v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
}

// A name from the information list that stays inside the folder.
bool isPlainName(const QString& name)
{
    // A zero character would end the path early once it is passed to the system as a C string.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(QLatin1Char('/'))
           && !name.contains(QChar(0));
}
} // namespace

AppArchitecture fromHeader(const QByteArray& head)
{
    if (head.size() < 4)
        return AppArchitecture::unknown;
    const quint32 magic = littleEndian(head, 0);
    // Either byte order is accepted. The bytes CA FE BA BE read as 0xBEBAFECA here, which is the
    // swapped form.
    const bool fat = magic == byteSwapped(kFatMagic) || magic == kFatMagic;
    // A file that ends within its fat header has no count to doubt.
    if (head.size() < 8)
        return fat ? AppArchitecture::universal : AppArchitecture::unknown;
    const quint32 second = littleEndian(head, 4);
    if (fat) {
        // The count follows the magic in the magic's own byte order.
        const quint32 count = magic == byteSwapped(kFatMagic) ? byteSwapped(second) : second;
        // After CA FE BA BE, the bytes 00 00 00 02 give a count of 2 and so `universal`; a class
        // file's 00 00 00 34 gives 52, above the limit, and so `unknown`.
        return count >= 1 && count <= kMaxFatArchitectures ? AppArchitecture::universal : AppArchitecture::unknown;
    }
    if (magic == kMachO64) {
        if (second == kCpuArm64)
            return AppArchitecture::arm64;
        if (second == kCpuX86_64)
            return AppArchitecture::x86_64;
    }
    return AppArchitecture::unknown;
}

AppArchitecture readExecutable(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    // O_NONBLOCK lets the open of a FIFO return without waiting for a writer, and O_NOCTTY keeps a
    // terminal device from becoming the controlling one.
    const int fd = UserFileOpen::open(native.constData(), O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return AppArchitecture::unknown;
    struct stat st {};
    QByteArray head(8, '\0');
    qsizetype got = 0;
    // Asks the open descriptor and not the path, so the file checked is the very one read, even if
    // the name is given to another file meanwhile.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // A read may return fewer bytes than asked for, so it goes on until eight are there, the
        // file ends or an error comes.
        while (got < head.size()) {
            const ssize_t n = ::read(fd, head.data() + got, size_t(head.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
    }
    ::close(fd);
    // Cuts off the zero padding: a file of five bytes must reach fromHeader() as five, or it would
    // be judged as if it had a second word.
    head.truncate(got);
    return fromHeader(head);
}

AppArchitecture detect(const QString& bundlePath)
{
    const QDir macOS(bundlePath + QStringLiteral("/Contents/MacOS"));
    if (const auto bundle = AppBundle::open(bundlePath)) {
        if (const auto name = bundle->infoString(QStringLiteral("CFBundleExecutable")); name && isPlainName(*name)) {
            const QString path = macOS.filePath(*name);
            struct stat st {};
            // Once the named item exists, it decides: a link or folder under that name gives
            // `unknown`, with no search for another file. Only a missing or unusable name leads to
            // the listing below.
            if (::lstat(QFile::encodeName(path).constData(), &st) == 0)
                return S_ISREG(st.st_mode) ? readExecutable(path) : AppArchitecture::unknown;
        }
    }
    // No usable name: the first regular file by name, links and other kinds skipped.
    const QStringList names = macOS.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDir::Name);
    for (const QString& name : names) {
        struct stat st {};
        const QString path = macOS.filePath(name);
        // The first regular file settles the answer, even when it is a script and gives `unknown`;
        // later files are not tried.
        if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode))
            return readExecutable(path);
    }
    return AppArchitecture::unknown;
}

} // namespace drovenkel::ArchitectureReader

#include "platform/TrashClaimRecord.h"

#include "platform/DiagnosticLog.h"
#include "platform/FileDescriptor.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace drovenkel {

namespace {

const QString kComponent = QStringLiteral("FreedesktopTrash");
constexpr char kHeader[] = "drovenkel trash claims 1\n";
constexpr char kRecordSuffix[] = ".claims";
// A record of a million claims is about 150 MB; anything larger is not ours.
constexpr qint64 kMaxRecordSize = qint64(512) * 1024 * 1024;
constexpr char kInfoSuffix[] = ".trashinfo";

std::optional<QByteArray> readAll(int fd, qint64 size)
{
    QByteArray data(static_cast<qsizetype>(size), '\0');
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::pread(fd, data.data() + done, static_cast<size_t>(data.size() - done), done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        done += n;
    }
    data.truncate(done);
    return data;
}

struct NotedClaim {
    QByteArray name;
    BornFile info;
};

} // namespace

std::unique_ptr<TrashClaimRecord> TrashClaimRecord::create(const QByteArray& folder)
{
    if (folder.isEmpty() || !QDir().mkpath(QFile::decodeName(folder)))
        return nullptr;
    for (int attempt = 0; attempt < 10; ++attempt) {
        const QByteArray path = folder + '/' + QByteArray::number(QRandomGenerator::global()->generate64(), 16)
            + kRecordSuffix;
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return nullptr;
        }
        // Locked before anything is noted: a recovery sees either no record or a held one.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !writeAll(fd, kHeader)) {
            ::unlink(path.constData());
            ::close(fd);
            return nullptr;
        }
        struct stat st;
        const dev_t device = ::fstat(fd, &st) == 0 ? st.st_dev : 0;
        return std::unique_ptr<TrashClaimRecord>(new TrashClaimRecord(fd, path, device));
    }
    return nullptr;
}

TrashClaimRecord::~TrashClaimRecord()
{
    ::unlink(m_path.constData());
    ::close(m_fd);
}

bool TrashClaimRecord::note(const QByteArray& trashRoot, const QByteArray& name, const BornFile& info)
{
    const QByteArray line = trashRoot.toPercentEncoding() + ' ' + name.toPercentEncoding() + ' ' + info.text() + '\n';
    std::lock_guard lock(m_mutex);
    if (m_failed)
        return false;
    // A line cut short by a full disk would spoil the next one: the record takes no more.
    m_failed = !writeAll(m_fd, line);
    return !m_failed;
}

bool TrashClaimRecord::flush()
{
    std::lock_guard lock(m_mutex);
    return !m_failed && ::fdatasync(m_fd) == 0;
}

// Which noted info files go. An info file was noted before its name existed, so a note names
// either nothing (killed before the name was taken, or the name was taken by someone else and
// the next one tried) or the file as written. Then, for each way things may have gone since:
// - its item never moved (killed before the rename, or put back after it): files/NAME is not
//   there and the info file is still the one written: it restores nothing, and goes;
// - its item moved: files/NAME is there, and the info file stays with it;
// - its item moved and the user restored it: a Trash viewer takes the info file away with it;
//   one that left it behind leaves a file that restores nothing, and removing it is harmless;
// - its item moved and the Trash was emptied: the info file is gone; a new one that another
//   program wrote since, under the same name and perhaps with the same inode, has another
//   birth time and stays;
// - the info file was removed (a Trash emptied during the batch) and a fresh one written under
//   a new name: that one was noted too and is judged the same way.
// A file system that keeps no birth times proves nothing: its info files stay, and the log
// says so.
TrashClaimRecord::Recovery TrashClaimRecord::recover(const QByteArray& folder, DiagnosticLog* log)
{
    DiagnosticLog& out = log ? *log : DiagnosticLog::shared();
    Recovery done;
    if (folder.isEmpty())
        return done;
    const FileDescriptor dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0)
        return done;
    std::vector<QByteArray> records;
    if (DIR* d = ::fdopendir(::dup(dir.get()))) {
        while (const dirent* e = ::readdir(d)) {
            const QByteArray name(e->d_name);
            if (name.endsWith(kRecordSuffix))
                records.push_back(name);
        }
        ::closedir(d);
    }
    const uid_t uid = ::geteuid();
    for (const QByteArray& recordName : records) {
        const FileDescriptor fd(::openat(dir.get(), recordName.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat own;
        if (fd.get() < 0 || ::fstat(fd.get(), &own) != 0 || !S_ISREG(own.st_mode) || own.st_uid != uid)
            continue;
        // Held: its batch is still running.
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        const auto data = own.st_size <= kMaxRecordSize ? readAll(fd.get(), own.st_size) : std::nullopt;
        if (!data || !data->startsWith(kHeader)) {
            out.warning(QStringLiteral("Unlesbare Notiz über Papierkorb-Einträge übergangen"), kComponent,
                        {{QStringLiteral("file"), QFile::decodeName(recordName)}});
            continue;
        }
        // Claims by trash folder; a line cut short by the kill is left out.
        std::map<QByteArray, std::vector<NotedClaim>> byTrash;
        for (const QByteArray& line : data->mid(qsizetype(sizeof(kHeader) - 1)).split('\n')) {
            const qsizetype first = line.indexOf(' ');
            const qsizetype second = first < 0 ? -1 : line.indexOf(' ', first + 1);
            if (second < 0)
                continue;
            const QByteArray root = QByteArray::fromPercentEncoding(line.left(first));
            const QByteArray name = QByteArray::fromPercentEncoding(line.mid(first + 1, second - first - 1));
            const auto info = BornFile::fromText(QByteArrayView(line).sliced(second + 1));
            if (!info || !root.startsWith('/') || name.isEmpty() || name.contains('/') || name == "." || name == "..")
                continue;
            byTrash[root].push_back({name, *info});
        }
        bool unreachable = false;
        for (const auto& [root, claims] : byTrash) {
            const FileDescriptor info(::open((root + "/info").constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            const FileDescriptor files(::open((root + "/files").constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (info.get() < 0 || files.get() < 0) {
                // Out of reach (a drive not mounted now): settled once it is back. A trash folder
                // without its folders has no info files of ours left.
                if (::access(root.constData(), F_OK) != 0)
                    unreachable = true;
                continue;
            }
            for (const NotedClaim& claim : claims) {
                const QByteArray infoName = claim.name + kInfoSuffix;
                struct statx st;
                if (::statx(info.get(), infoName.constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                            STATX_TYPE | STATX_INO | STATX_NLINK | STATX_UID | STATX_BTIME, &st)
                    != 0)
                    continue;
                if (!claim.info.born) {
                    if (claim.info.sameEntry(st))
                        ++done.withoutBirthTime;
                    continue;
                }
                if (!claim.info.isExactly(st) || !S_ISREG(st.stx_mode) || st.stx_nlink != 1 || st.stx_uid != uid)
                    continue;
                struct stat item;
                if (::fstatat(files.get(), claim.name.constData(), &item, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT)
                    continue;
                if (::unlinkat(info.get(), infoName.constData(), 0) == 0)
                    ++done.removed;
            }
        }
        if (unreachable) {
            ++done.recordsKept;
            continue;
        }
        ::unlinkat(dir.get(), recordName.constData(), 0);
        ++done.recordsDone;
    }
    if (done.removed > 0)
        out.info(QStringLiteral("Papierkorb-Einträge ohne Objekt entfernt"), kComponent,
                 {{QStringLiteral("count"), QString::number(done.removed)}});
    if (done.withoutBirthTime > 0)
        out.warning(QStringLiteral("Papierkorb-Einträge ohne Geburtszeit nicht geprüft und belassen"), kComponent,
                    {{QStringLiteral("count"), QString::number(done.withoutBirthTime)}});
    if (done.recordsKept > 0)
        out.info(QStringLiteral("Papierkorb nicht erreichbar; Notiz für später behalten"), kComponent,
                 {{QStringLiteral("count"), QString::number(done.recordsKept)}});
    return done;
}

} // namespace drovenkel

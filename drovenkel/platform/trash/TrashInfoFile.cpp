/*
 * Builds the text of an info file, puts it on the disk under a name, recognises it there later,
 * and parses such texts back into a path and a date. An object carries one content. Where unnamed
 * files work, the constructor writes the bytes and name() only links them; else name() makes the
 * file and writes it in place. On that second way Flush::afterNaming leaves the file open, and
 * flushNamed() must follow to flush and close it. What fails half-way goes through takeBack(),
 * where match() tells TrashEntryRemoval whether the entry is ours.
 */
#include "platform/trash/TrashInfoFile.h"

#include "platform/Sha256.h"
#include "platform/trash/TrashEntryRemoval.h"
#include "platform/UserFileOpen.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace drovenkel {

namespace {

// Batches smaller than this flush their few info files one by one: flushing the whole file
// system would also wait for whatever else is being written there.
constexpr size_t kFlushEachUpTo = 8;

} // namespace

// `encodedPath` must come percent-encoded: fields() splits at newlines and trims each line, so a
// raw newline or a space at the end of the path would not survive the reading back.
QByteArray TrashInfoFile::contentFor(const QByteArray& encodedPath, const QByteArray& date)
{
    return "[Trash Info]\nPath=" + encodedPath + "\nDeletionDate=" + date + '\n';
}

// A failure to write cannot be returned from here; it waits in m_failure, and name() gives it back
// before anything gets a name.
TrashInfoFile::TrashInfoFile(int infoDir, QByteArray content, bool unnamed, Flush flush)
    : m_infoDir(infoDir), m_content(std::move(content)), m_flush(flush)
{
    if (unnamed)
        writeUnnamed();
}

void TrashInfoFile::writeUnnamed()
{
    // Cleared because name() comes here again to write a fresh file once the last one was linked.
    m_failure = 0;
    m_linked = false;
    m_unnamed = FileDescriptor(::openat(m_infoDir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (!m_unnamed.valid())
        return; // made under its name, as where the file system has no unnamed files
    // The flush comes before any name exists, so a linked file is already whole on the disk. An
    // errno of 0 becomes EIO, since a zero m_failure would read as success.
    if (!(writeAll(m_unnamed.get(), m_content) && (m_flush == Flush::no || flushed(m_unnamed.get()))))
        m_failure = errno ? errno : EIO;
    else if (const auto made = BornFile::at(m_unnamed.get(), ""))
        m_made = *made;
    else
        m_failure = errno ? errno : EIO;
}

// Gives 0 or an error number. A link that failed leaves m_linked false, so the same unnamed file
// can be tried again under another name.
int TrashInfoFile::name(const QByteArray& trashName, const QByteArray& aside)
{
    // A file linked once cannot be linked again after its name went.
    if (m_linked)
        writeUnnamed();
    if (m_failure)
        return m_failure;
    const QByteArray infoName = trashName + suffix;
    if (m_unnamed.valid()) {
        if (!linkUnnamed(m_unnamed.get(), m_infoDir, infoName.constData()))
            return errno;
        m_linked = true;
        return 0;
    }
    // O_EXCL refuses a name that is taken, even by a dangling link, so no other entry is written
    // over.
    FileDescriptor file(::openat(m_infoDir, infoName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.valid())
        return errno;
    const auto made = BornFile::at(file.get(), "");
    const bool held = m_flush == Flush::afterNaming;
    // Closed by hand rather than by the destructor, because close() can be the first to report a
    // write that failed.
    const bool ok = made && writeAll(file.get(), m_content) && (m_flush != Flush::now || flushed(file.get()))
        && (held || ::close(file.release()) == 0);
    if (!ok) {
        // Cut short: taken back as the very file made, holding no more than a part of our bytes.
        const int e = errno ? errno : EIO;
        // The error was saved above, as the calls made in here may change errno.
        if (made)
            takeBackCutShort(*made, infoName, aside);
        return e;
    }
    // One file at a time can wait for its flush: another name() before flushNamed() would
    // overwrite these fields.
    if (held) {
        m_named = std::move(file);
        m_namedAs = infoName;
        m_aside = aside;
        // Kept with its birth time, which m_made loses below, so that flushNamed() can take back
        // the very file made.
        m_namedFile = *made;
    }
    // Made under its name: what tells it for ours is its content, not a birth time.
    m_made = *made;
    m_made.born.reset();
    return 0;
}

// Gives 0 as well where nothing waits, as after an unnamed file was linked, so it can follow
// name() on either way.
int TrashInfoFile::flushNamed()
{
    if (!m_named.valid())
        return 0;
    FileDescriptor file = std::move(m_named);
    if (flushed(file.get()) && ::close(file.release()) == 0)
        return 0;
    const int e = errno ? errno : EIO;
    takeBackCutShort(m_namedFile, m_namedAs, m_aside);
    return e;
}

// Accepts any start of our content, down to an empty file, because a write can stop at any byte.
void TrashInfoFile::takeBackCutShort(const BornFile& made, const QByteArray& infoName, const QByteArray& aside) const
{
    auto cutShort = Written::bytes(made, m_content);
    cutShort.orItsStart = true;
    takeBack(m_infoDir, infoName, cutShort, aside);
}

TrashInfoFile::Match TrashInfoFile::match(int infoDir, const QByteArray& infoName, const Written& written)
{
    // Nothing there, a link, or something that is no file at all is not ours; a file that
    // cannot be read could be.
    const auto unreadableUnlessGone = [] {
        // Reads the errno of the open just failed, so no other call may come in between.
        return errno == ENOENT || errno == ENOTDIR || errno == ELOOP || errno == ENXIO || errno == ENODEV
            ? Match::notOurs
            : Match::unreadable;
    };
    // Opened without following a link and without waiting on a pipe; the bytes are read from the
    // very entry looked at.
    FileDescriptor fd(UserFileOpen::openAt(infoDir, infoName.constData(), O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (!fd.valid())
        return unreadableUnlessGone();
    struct statx st;
    if (::statx(fd.get(), "", AT_EMPTY_PATH, STATX_TYPE | STATX_INO | STATX_SIZE | STATX_BTIME, &st) != 0)
        return Match::unreadable;
    const quint64 length = static_cast<quint64>(written.length);
    // The cheap checks come before the bytes are read. For a content of 80 bytes a whole file must
    // have exactly 80; one that may be cut short passes with 0 to 80.
    if (!S_ISREG(st.stx_mode) || (written.made && written.made->surelyOther(st))
        || (written.orItsStart ? st.stx_size > length : st.stx_size != length))
        return Match::notOurs;
    const auto data = readFrom(fd.get(), qint64(st.stx_size));
    if (!data)
        return Match::unreadable;
    // A digest covers the whole content and cannot prove a part of it, so a cut-short file is ours
    // only where the content itself is at hand.
    const bool same = written.orItsStart ? written.content && written.content->startsWith(*data)
        : written.content                ? *data == *written.content
                                         : Sha256::digest(*data) == written.digest;
    return same ? Match::ours : Match::notOurs;
}

// Judges without opening the file, so `ours` says less here than from match(): another content of
// the same length passes too. The forced sync asks a network drive for its present answer rather
// than a cached one.
TrashInfoFile::Match TrashInfoFile::matchByLength(int infoDir, const QByteArray& infoName, const Written& written)
{
    struct statx st;
    if (::statx(infoDir, infoName.constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_FORCE_SYNC,
                STATX_TYPE | STATX_INO | STATX_SIZE | STATX_BTIME, &st)
        != 0)
        return errno == ENOENT || errno == ENOTDIR ? Match::notOurs : Match::unreadable;
    return S_ISREG(st.stx_mode) && !(written.made && written.made->surelyOther(st))
            && st.stx_size == static_cast<quint64>(written.length)
        ? Match::ours
        : Match::notOurs;
}

// True means settled, not removed: an entry that proved to be another's and was left gives true as
// well.
bool TrashInfoFile::takeBack(int infoDir, const QByteArray& infoName, const Written& written, const QByteArray& aside,
                             const std::function<void()>& meanwhile)
{
    const auto judge = [&written](int dir, const QByteArray& name) {
        switch (match(dir, name, written)) {
        case Match::ours: return TrashEntryRemoval::Verdict::ours;
        case Match::notOurs: return TrashEntryRemoval::Verdict::notOurs;
        case Match::unreadable: break;
        }
        return TrashEntryRemoval::Verdict::unknown;
    };
    return TrashEntryRemoval::remove(infoDir, infoName, false, judge, aside, meanwhile)
        != TrashEntryRemoval::Outcome::unsettled;
}

bool TrashInfoFile::flushed(int fd)
{
    if (::fsync(fd) == 0)
        return true;
    // A file system that has no fsync for this entry counts as flushed, and so does a folder held
    // only as O_PATH, which answers EBADF. `fd` must therefore be valid: a bad one would pass for
    // flushed.
    return errno == EINVAL || errno == ENOTSUP || errno == EBADF;
}

bool TrashInfoFile::flushed(int infoDir, const std::vector<QByteArray>& names, bool filesFlushed,
                            const std::function<void(size_t, bool)>& look)
{
    // Eight names are flushed one by one, nine by a single syncfs; with `filesFlushed` only the
    // folder is left to do.
    const bool eachFile = filesFlushed || names.size() <= kFlushEachUpTo;
    if (look)
        look(names.size(), eachFile);
    if (!eachFile)
        return ::syncfs(infoDir) == 0;
    for (const QByteArray& name : filesFlushed ? std::vector<QByteArray>() : names) {
        FileDescriptor file(::openat(infoDir, name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!file.valid() || !flushed(file.get()))
            return false;
    }
    // The names lie in the folder, not in the files: without this a crash could lose a name whose
    // bytes are on the disk.
    return flushed(infoDir);
}

TrashInfoFile::Fields TrashInfoFile::fields(const QByteArray& content)
{
    Fields out;
    bool inGroup = false;
    bool sawGroup = false;
    for (QByteArray line : content.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            // Only the first group of the file counts, and only under this name; a second "[Trash
            // Info]" is passed over.
            inGroup = line == "[Trash Info]" && !sawGroup;
            sawGroup = true;
            continue;
        }
        if (!inGroup)
            continue;
        // The first path that decodes wins: one with a broken escape leaves the field empty, and a
        // later line can still fill it.
        if (line.startsWith("Path=") && !out.path)
            out.path = decodePath(line.mid(5));
        else if (line.startsWith("DeletionDate=") && out.date.isEmpty())
            out.date = QString::fromUtf8(line.mid(13));
    }
    return out;
}

QByteArray TrashInfoFile::originalPath(const QByteArray& trashRoot, const QByteArray& path)
{
    if (path.startsWith('/'))
        return path;
    // Relative paths count from the volume: the folder holding ".Trash-<uid>" or ".Trash".
    const auto parentOf = [](const QByteArray& p) {
        const qsizetype slash = p.lastIndexOf('/');
        return slash <= 0 ? QByteArray("/") : p.left(slash);
    };
    const QByteArray parent = parentOf(trashRoot);
    // "/mnt/usb/.Trash-1000" gives "/mnt/usb"; "/mnt/usb/.Trash/1000" has the parent
    // "/mnt/usb/.Trash" and goes up once more to the same folder.
    const QByteArray base = parent.endsWith("/.Trash") || parent == "/.Trash" ? parentOf(parent) : parent;
    return base.endsWith('/') ? base + path : base + '/' + path;
}

// Works on bytes, whatever their text encoding: "%41" becomes 4 * 16 + 1 = 65, "A". One broken
// escape voids the whole value rather than giving a wrong path.
std::optional<QByteArray> TrashInfoFile::decodePath(const QByteArray& value)
{
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    QByteArray out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != '%') {
            out += value[i];
            continue;
        }
        // Both digits must be there: in "a%4" the sign is at 1 and the size is 3, so 1 + 2 >= 3
        // refuses it.
        if (i + 2 >= value.size())
            return std::nullopt;
        const int hi = digit(value[i + 1]);
        const int lo = digit(value[i + 2]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

std::optional<QByteArray> TrashInfoFile::read(int dirFd, const char* name)
{
    FileDescriptor fd(UserFileOpen::openAt(dirFd, name, O_NOFOLLOW | O_NONBLOCK));
    struct stat st;
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > maxSize)
        return std::nullopt;
    // The limit is passed on as well, since the file can grow after its size was looked at.
    return readOnToEnd(fd.get(), {}, maxSize);
}

} // namespace drovenkel

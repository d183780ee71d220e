/*
 * Finds the mount a path lies on and derives the volume's UUID, name, type, remount URL and
 * locality from it. The constructor parses the mount table and reads the udev link folders once,
 * so a probe is a snapshot and a later mount is seen only by a new one. resourceValues picks the
 * mount and then combines what the helpers make of it; the block device folder is read only at
 * that point. The static mount queries bypass the snapshot and read the running system's table,
 * and mountTypeOf keeps its answers in a mutex-guarded cache.
 */
#include "platform/VolumeProbe.h"

#include "platform/DiagnosticLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unordered_map>

#ifndef STATX_MNT_ID_UNIQUE
// Older system headers lack this constant. A kernel that does not know the bit leaves it out of
// stx_mask, which mountTypeOf checks before it uses the id.
#define STATX_MNT_ID_UNIQUE 0x00004000U
#endif

namespace drovenkel {

namespace {

// mountinfo writes space, tab, newline and backslash as three-digit octal escapes.
QByteArray unescapeOctal(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field[i];
        // "My\040Disk" becomes "My Disk": the digits 040 are octal for 32, a space. A backslash
        // without three octal digits after it is copied as it stands.
        if (c == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = digits.size() == 3;
            for (const char d : digits)
                ok = ok && d >= '0' && d <= '7';
            if (ok) {
                out.append(static_cast<char>(digits.toInt(nullptr, 8)));
                i += 3;
                continue;
            }
        }
        out.append(c);
    }
    return out;
}

// udev writes unsafe characters of link names as \xHH.
QString unescapeHex(const QString& name)
{
    QByteArray in = QFile::encodeName(name);
    // Decoding works on bytes, and UTF-8 is read only at the end, because a character beyond ASCII
    // can be spread over several escapes: "\xc3\xa4" is two bytes but one letter.
    QByteArray out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == '\\' && i + 3 < in.size() && in[i + 1] == 'x') {
            bool ok = false;
            const int v = in.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out.append(static_cast<char>(v));
                i += 3;
                continue;
            }
        }
        out.append(in[i]);
    }
    return QString::fromUtf8(out);
}

QString canonicalOrSelf(const QString& path)
{
    // canonicalFilePath is empty for a path that does not exist, so a source with no node behind
    // it keeps its own text and can still be compared.
    const QString c = QFileInfo(path).canonicalFilePath();
    return c.isEmpty() ? path : c;
}

} // namespace

std::vector<VolumeProbe::Mount> VolumeProbe::parseMountInfo(const QByteArray& text, int* skippedLines)
{
    std::vector<Mount> mounts;
    int skipped = 0;
    for (const QByteArray& rawLine : text.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty())
            continue;
        // Split before unescaping, so that an escaped space in a mount point cannot break a field
        // in two. The number of optional fields varies, hence the search for the lone "-" from
        // index 6. In "25 1 8:2 / / rw shared:1 - ext4 /dev/sda2 rw" it is found at 7, which puts
        // the type at 8 and the source at 9.
        const QList<QByteArray> f = line.split(' ');
        // id parent major:minor root mountpoint options [optional...] - fstype source superoptions
        const qsizetype dash = f.indexOf(QByteArray("-"), 6);
        const QList<QByteArray> dev = f.size() > 2 ? f[2].split(':') : QList<QByteArray>{};
        bool okMajor = false, okMinor = false;
        Mount m;
        if (dev.size() == 2) {
            m.major = dev[0].toUInt(&okMajor);
            m.minor = dev[1].toUInt(&okMinor);
        }
        // The order of the tests matters: a dash found at index 6 or later proves that f[3] and
        // f[4] exist, so f[4] may be read only after that test. The second test does the same for
        // the type and source behind the dash.
        if (dash < 0 || dash + 2 >= f.size() || !okMajor || !okMinor || !f[4].startsWith('/')) {
            ++skipped;
            continue;
        }
        m.id = f[0].toULongLong();
        m.root = unescapeOctal(f[3]);
        m.point = unescapeOctal(f[4]);
        m.mountPoint = QString::fromUtf8(m.point);
        m.fsType = QString::fromUtf8(unescapeOctal(f[dash + 1]));
        m.source = QString::fromUtf8(unescapeOctal(f[dash + 2]));
        mounts.push_back(std::move(m));
    }
    if (skippedLines)
        *skippedLines = skipped;
    return mounts;
}

std::optional<QUrl> VolumeProbe::remountURL(const QString& fsType, const QString& source)
{
    QUrl url;
    if (fsType == QLatin1String("cifs") || fsType == QLatin1String("smb3") || fsType == QLatin1String("smbfs")) {
        // "//server/share/sub"
        if (!source.startsWith(QLatin1String("//")))
            return std::nullopt;
        // "//nas/media/films" gives the host "nas" and the path "/media/films"; a bare "//nas"
        // gets the path "/".
        const QString rest = source.mid(2);
        const qsizetype slash = rest.indexOf(QLatin1Char('/'));
        url.setScheme(QStringLiteral("smb"));
        url.setHost(slash < 0 ? rest : rest.left(slash));
        url.setPath(slash < 0 ? QStringLiteral("/") : rest.mid(slash));
    } else if (fsType == QLatin1String("nfs") || fsType == QLatin1String("nfs4")) {
        // "server:/export"
        const qsizetype colon = source.indexOf(QLatin1String(":/"));
        // At 0 there would be no host before the colon. Searching for ":/" rather than ":" passes
        // over the colons inside an IPv6 address: "[fe80::1]:/export" is cut after the bracket,
        // giving the host "fe80::1" and the path "/export".
        if (colon <= 0)
            return std::nullopt;
        QString host = source.left(colon);
        if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
            host = host.mid(1, host.size() - 2);
        url.setScheme(QStringLiteral("nfs"));
        url.setHost(host);
        url.setPath(source.mid(colon + 1));
    } else if (fsType == QLatin1String("fuse.sshfs")) {
        // "user@host:path"
        const qsizetype colon = source.indexOf(QLatin1Char(':'));
        if (colon <= 0)
            return std::nullopt;
        const QString authority = source.left(colon);
        QString path = source.mid(colon + 1);
        if (!path.startsWith(QLatin1Char('/')))
            path.prepend(QLatin1Char('/'));
        url.setScheme(QStringLiteral("sftp"));
        url.setAuthority(authority);
        url.setPath(path);
    } else if (fsType == QLatin1String("davfs") || fsType == QLatin1String("fuse.davfs2")) {
        // The source is already a URL here. Strict parsing makes a malformed one invalid instead
        // of repairing it.
        url = QUrl(source, QUrl::StrictMode);
        if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    // The last check for every branch: a source such as "///share" passes the prefix test but
    // leaves the host empty.
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

std::vector<VolumeProbe::DeviceLink> VolumeProbe::readLinks(const QString& folder)
{
    std::vector<DeviceLink> links;
    if (folder.isEmpty())
        return links;
    const QDir dir(folder);
    // Without QDir::System, links whose target does not exist would not be listed.
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& e : entries) {
        if (!e.isSymLink())
            continue;
        const QString target = e.symLinkTarget(); // absolute, resolved against the folder
        if (target.isEmpty())
            continue;
        DeviceLink link;
        link.name = unescapeHex(e.fileName());
        link.devicePath = canonicalOrSelf(target);
        struct stat st {};
        // stat follows the link to the node itself, whose st_rdev is the number of the device it
        // stands for. A target that is no block device, or is missing, leaves `device` empty, and
        // the link can then match by path only.
        if (::stat(QFile::encodeName(target).constData(), &st) == 0 && S_ISBLK(st.st_mode))
            link.device = static_cast<quint64>(st.st_rdev);
        links.push_back(std::move(link));
    }
    return links;
}

std::optional<QString> VolumeProbe::nameForMount(const std::vector<DeviceLink>& links, const Mount& mount)
{
    // Sources such as "tmpfs" or "server:/export" name no device path, so no link can belong to
    // them.
    if (!mount.source.startsWith(QLatin1Char('/')))
        return std::nullopt;
    // Both sides are compared in resolved form, because a device can be mounted through a link
    // such as those in /dev/mapper while the udev link leads to the real node.
    const QString source = canonicalOrSelf(mount.source);
    for (const DeviceLink& l : links)
        if (l.devicePath == source || l.devicePath == mount.source)
            return l.name;
    // A source such as /dev/root names no real node; the device number still matches.
    if (mount.major != 0) {
        // makedev packs the two numbers the way st_rdev holds them, so 8:2 from the table equals
        // the number readLinks took from that node. Major 0 is left out because it marks file
        // systems without a block device number of their own.
        const quint64 dev = static_cast<quint64>(makedev(mount.major, mount.minor));
        for (const DeviceLink& l : links)
            if (l.device && *l.device == dev)
                return l.name;
    }
    return std::nullopt;
}

VolumeProbe::VolumeProbe(const QByteArray& mountInfo, const QString& byUuidFolder, const QString& byLabelFolder,
                         const QString& blockDeviceFolder)
    : m_blockDeviceFolder(blockDeviceFolder)
{
    int skipped = 0;
    m_mounts = parseMountInfo(mountInfo, &skipped);
    if (skipped > 0)
        DiagnosticLog::shared().warning(QStringLiteral("Unlesbare Zeilen der Mount-Tabelle übersprungen"),
                                           QStringLiteral("VolumeProbe"),
                                           {{QStringLiteral("count"), QString::number(skipped)}});
    m_uuids = readLinks(byUuidFolder);
    m_labels = readLinks(byLabelFolder);
}

namespace {

QByteArray systemMountTable()
{
    // An unreadable table gives empty text and so no mounts, which makes resourceValues answer
    // nothing for any path.
    QFile f(QStringLiteral("/proc/self/mountinfo"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

VolumeProbe VolumeProbe::system()
{
    return VolumeProbe(systemMountTable(), QStringLiteral("/dev/disk/by-uuid"), QStringLiteral("/dev/disk/by-label"),
                       QStringLiteral("/sys/dev/block"));
}

std::vector<VolumeProbe::Mount> VolumeProbe::systemMounts()
{
    return parseMountInfo(systemMountTable());
}

std::optional<QString> VolumeProbe::mountType(uint64_t id)
{
    for (const Mount& mount : systemMounts())
        if (mount.id == id)
            return mount.fsType;
    return std::nullopt;
}

std::optional<QString> VolumeProbe::mountTypeOf(int fd, std::optional<uint64_t> uniqueId)
{
    // Two queries are needed because the kernel returns both kinds of id in the same field,
    // stx_mnt_id: the unique one serves as the cache key, the ordinary one is what the mount table
    // lists.
    struct statx st;
    if (!uniqueId && ::statx(fd, "", AT_EMPTY_PATH | AT_NO_AUTOMOUNT, STATX_MNT_ID_UNIQUE, &st) == 0
        && (st.stx_mask & STATX_MNT_ID_UNIQUE))
        uniqueId = st.stx_mnt_id;
    // The table names a mount by an id that a mount made later may get again; the unique id is never
    // handed out again while the system runs, and keys what was read (those of mounts gone are few
    // enough to keep until a clear-out). Without one the table is read each time.
    static std::mutex lock;
    // An empty value is cached too: a mount that was not in the table when first asked about stays
    // without a type until the clear-out.
    static std::unordered_map<uint64_t, std::optional<QString>> known;
    if (uniqueId) {
        std::lock_guard guard(lock);
        if (const auto it = known.find(*uniqueId); it != known.end())
            return it->second;
    }
    if (::statx(fd, "", AT_EMPTY_PATH | AT_NO_AUTOMOUNT, STATX_MNT_ID, &st) != 0 || !(st.stx_mask & STATX_MNT_ID))
        return std::nullopt;
    const std::optional<QString> type = mountType(st.stx_mnt_id);
    if (uniqueId) {
        // The lock is not held while the table is read, so two threads may both read it for the
        // same mount; emplace then keeps the first answer.
        std::lock_guard guard(lock);
        if (known.size() >= 256)
            known.clear();
        known.emplace(*uniqueId, type);
    }
    return type;
}

std::optional<VolumeResourceValues> VolumeProbe::resourceValues(const QString& path) const
{
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    // Symbolic links are resolved first, so that the answer concerns the volume holding the target
    // and not the one holding the link.
    const QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty())
        return std::nullopt;

    // The mount with the longest matching mount point; a later mount over the same point hides
    // the earlier one.
    const Mount* best = nullptr;
    for (const Mount& m : m_mounts) {
        // The added slash keeps "/mnt/data" from claiming "/mnt/database/x". The root needs its
        // own test, since adding a slash to it would give "//", which starts no canonical path.
        const bool inside = m.mountPoint == QLatin1String("/") || canonical == m.mountPoint
                            || canonical.startsWith(m.mountPoint + QLatin1Char('/'));
        // Two matching mount points of equal length are the same folder, so >= lets the later line
        // of the table win.
        if (inside && (!best || m.mountPoint.size() >= best->mountPoint.size()))
            best = &m;
    }
    if (!best)
        return std::nullopt;

    VolumeResourceValues values;
    values.volumeUUID = nameForMount(m_uuids, *best);
    values.remountURL = remountURL(best->fsType, best->source);
    values.volumeName = nameForMount(m_labels, *best);
    // Without a label the last folder of the mount point serves as the name: "/media/user/Backup"
    // gives "Backup". The root has no such part and stays without a name.
    if (!values.volumeName && best->mountPoint != QLatin1String("/"))
        values.volumeName = QFileInfo(best->mountPoint).fileName();
    if (!best->fsType.isEmpty())
        values.volumeTypeName = typeName(best->fsType);
    // Set on every path, so the dereference below is valid. A remote file system gets a definite
    // false for isInternal; the value stays empty only for local ones whose device cannot be
    // judged.
    values.isLocal = isLocalFileSystemType(best->fsType);
    if (*values.isLocal)
        values.isInternal = isInternalDevice(*best);
    else
        values.isInternal = false;
    return values;
}

QString VolumeProbe::typeName(const QString& fsType)
{
    // FAT and exFAT under the names the backup advice knows them by; the rest as the kernel
    // names them.
    if (fsType == QLatin1String("vfat"))
        return QStringLiteral("MS-DOS (FAT32)");
    if (fsType == QLatin1String("msdos"))
        return QStringLiteral("MS-DOS (FAT)");
    if (fsType == QLatin1String("exfat"))
        return QStringLiteral("ExFAT");
    return fsType;
}

bool VolumeProbe::isLocalFileSystemType(const QString& fsType)
{
    // Whole names are compared, case included. A type not listed counts as local, which takes in
    // memory file systems and other FUSE types.
    static const QStringList remote{QStringLiteral("nfs"),        QStringLiteral("nfs4"),       QStringLiteral("cifs"),
                                    QStringLiteral("smb3"),       QStringLiteral("smbfs"),      QStringLiteral("fuse.sshfs"),
                                    QStringLiteral("9p"),         QStringLiteral("davfs"),      QStringLiteral("fuse.davfs2"),
                                    QStringLiteral("ceph"),       QStringLiteral("glusterfs"),  QStringLiteral("fuse.glusterfs"),
                                    QStringLiteral("afs"),        QStringLiteral("fuse.rclone")};
    return !remote.contains(fsType);
}

std::optional<bool> VolumeProbe::isInternalDevice(const Mount& mount) const
{
    if (m_blockDeviceFolder.isEmpty() || mount.major == 0)
        return std::nullopt;
    const QString link = m_blockDeviceFolder + QLatin1Char('/') + QString::number(mount.major) + QLatin1Char(':')
                         + QString::number(mount.minor);
    // The link leads into the device tree: .../usb1/1-2/.../block/sdb/sdb1
    const QString device = QFileInfo(link).canonicalFilePath();
    if (device.isEmpty())
        return std::nullopt;
    if (device.contains(QLatin1String("/usb")))
        return false;
    // A partition has no "removable" flag of its own; its disk, one folder up, has.
    for (const QString& folder : {device, QFileInfo(device).path()}) {
        // The device's own folder is tried first, which settles it for a whole disk; for a
        // partition such as .../sdb/sdb1 that file is missing and .../sdb/removable is read. The
        // first flag that opens decides, and trimming turns its "1\n" into "1".
        QFile flag(folder + QStringLiteral("/removable"));
        if (flag.open(QIODevice::ReadOnly))
            return flag.read(4).trimmed() != "1";
    }
    // Reached when neither folder has a readable flag: a device outside the USB tree then counts
    // as internal.
    return true;
}

} // namespace drovenkel

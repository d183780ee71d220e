#include "analysis/cleanup/KeptCopies.h"

#include "analysis/cleanup/CleanupTexts.h"
#include "analysis/files/ContentHasher.h"
#include "platform/DrivePlace.h"
#include "platform/FileDescriptor.h"
#include "platform/FolderWalker.h"
#include "platform/PathNormalization.h"
#include "platform/UserFileOpen.h"

#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <unordered_set>

namespace drovenkel {

namespace {

using CleanupTexts::text;

// How much of a kept copy the look around each move reads: enough to tell another file, little
// enough to cost one request on a network drive.
constexpr size_t kLookBytes = 4096;

// Whether an error of a look at a kept copy says it is not there (rather than that it cannot be
// read).
bool goneBy(int error)
{
    return error == ENOENT || error == ENOTDIR;
}

// Why the kept copy `name` could not be looked at or read (`error`): gone, or what the drive said.
QString unreachableText(const QString& name, int error)
{
    if (goneBy(error))
        return text(QStringLiteral("Die Kopie \"%@\", die bleiben soll, gibt es nicht mehr."), {name});
    const QString head = text(QStringLiteral("Die Kopie \"%@\", die bleiben soll, ließ sich nicht prüfen."), {name});
    const auto cause = CleanupTexts::driveError(error);
    return cause ? head + QLatin1Char(' ') + *cause : head;
}

// Saved results that kept nothing of the copies meant to stay.
QString nothingKeptText()
{
    return text(QStringLiteral("Die gespeicherten Ergebnisse halten nicht fest, was die Analyse von den Kopien fand, "
                               "die bleiben sollen. Bitte analysiere erneut, bevor du Kopien verschiebst."));
}

// The files and folders on the way to `place` (a real path), by entry: the same folder reached
// through another mount has another path but the same device and inode.
std::vector<FileIdentity> foldersAbove(const QByteArray& place)
{
    std::vector<FileIdentity> out;
    QByteArray folder = place;
    while (folder.size() > 1) {
        const qsizetype slash = folder.lastIndexOf('/');
        folder = slash <= 0 ? QByteArray("/") : folder.left(slash);
        struct stat st;
        if (::lstat(folder.constData(), &st) == 0)
            out.push_back({st.st_dev, st.st_ino});
    }
    return out;
}

// An entry by its device and inode, where those tell it.
std::optional<FileIdentity> inodeKey(const ExpectedFile& e)
{
    return e.inodeIsIdentity && e.identity.inode != 0 ? std::optional(e.identity) : std::nullopt;
}

// Where inode numbers tell nothing and no drive place can be had, every name of a file looks alike
// by its size and times on its device, and so do copies made with their dates kept (`cp -p`) where
// the change time only repeats the modification time: files alike in all of them cannot be told
// apart.
FileIdentity lookKey(const ExpectedFile& e)
{
    uint64_t look = static_cast<uint64_t>(e.allocatedSize.value_or(-1));
    for (const auto& date : {e.modified, e.changed}) {
        const double seconds = date ? date->secondsSinceReferenceDate() : -1.0;
        uint64_t bits = 0;
        std::memcpy(&bits, &seconds, sizeof bits);
        look = (look ^ bits) * 0x9E3779B97F4A7C15ull;
    }
    return FileIdentity{e.identity.device, look};
}

// The number a FUSE drive gives a file, where it is one: two places of one mount with the same
// number are one file (bindfs passes the numbers of the drive below through, also to the second
// place of a file it shows through a link). Drives that number per look-up give every entry they
// know a number of its own; 0 and the listing's "unknown" tell nothing.
std::optional<FileIdentity> fuseNumber(const ExpectedFile& e, const std::unordered_set<dev_t>& fuseDevices)
{
    if (e.inodeIsIdentity || e.type != ExpectedFile::Type::file || e.identity.inode == 0
        || e.identity.inode == 0xffffffffu || !fuseDevices.contains(static_cast<dev_t>(e.identity.device)))
        return std::nullopt;
    return e.identity;
}

// The devices of the FUSE drives among `mounts`.
std::unordered_set<dev_t> fuseDevicesOf(const std::vector<VolumeProbe::Mount>& mounts)
{
    std::unordered_set<dev_t> out;
    for (const auto& mount : mounts)
        if (mount.fsType == QLatin1String("fuse") || mount.fsType == QLatin1String("fuseblk")
            || mount.fsType.startsWith(QLatin1String("fuse.")))
            out.insert(makedev(mount.major, mount.minor));
    return out;
}

// How a kept copy leaves with the items of a request that go: it is one of them, lies inside a
// folder of them, or cannot be told from one of them on its drive; `item` names that one.
struct Leaving {
    enum class Cause { sameFile, inside, untold } cause;
    std::optional<size_t> item;
};

// Why the kept copy `name` leaves with what goes, naming what it leaves with.
QString leavingText(const QString& name, const Leaving& leaving, const std::vector<CleanupItem>& items,
                    const std::vector<ExpectedFile>& seen)
{
    const QString other = leaving.item ? CleanupTexts::path(items[*leaving.item].url) : QString();
    switch (leaving.cause) {
    case Leaving::Cause::sameFile:
        return text(QStringLiteral("Die Kopie \"%@\", die bleiben soll, ist dieselbe Datei wie \"%@\", die in den "
                                   "Papierkorb soll."),
                    {name, other});
    case Leaving::Cause::inside:
        return text(QStringLiteral("Die Kopie \"%@\", die bleiben soll, liegt im Ordner \"%@\", der in den Papierkorb soll."),
                    {name, other});
    case Leaving::Cause::untold:
        break;
    }
    if (!leaving.item)
        return text(QStringLiteral("Die Kopie \"%@\", die bleiben soll, lässt sich auf diesem Datenträger nicht von den "
                                   "Kopien unterscheiden, die in den Papierkorb sollen."),
                    {name});
    if (seen[*leaving.item].type == ExpectedFile::Type::folder)
        return text(QStringLiteral("Die Kopie \"%@\", die bleiben soll, lässt sich auf diesem Datenträger nicht von dem "
                                   "unterscheiden, was mit dem Ordner \"%@\" in den Papierkorb soll."),
                    {name, other});
    return text(QStringLiteral("Die Kopie \"%@\", die bleiben soll, lässt sich auf diesem Datenträger nicht von \"%@\" "
                               "unterscheiden, die in den Papierkorb soll."),
                {name, other});
}

} // namespace

// The items of a request by where they are and by entry: a kept copy is matched against them
// without going through the whole list, which a long list of copies would do for every move.
// Where inode numbers tell an entry, by them; elsewhere (FUSE, an overlay) by the entry's place on
// its drive, which another mount of the drive or of a folder of it shares, and on FUSE by the number
// the drive gives it too.
class KeptCopies::Index {
public:
    Index(const std::vector<ExpectedFile>& seen, std::vector<VolumeProbe::Mount> mounts)
        : m_mounts(std::move(mounts)), m_fuseDevices(fuseDevicesOf(m_mounts)), m_placed(seen.size(), false)
    {
        for (size_t i = 0; i < seen.size(); ++i) {
            const ExpectedFile& e = seen[i];
            if (e.place.isEmpty())
                continue;
            m_byPlace[e.place].push_back(i);
            const bool folder = e.type == ExpectedFile::Type::folder;
            m_folders = m_folders || folder;
            if (const auto key = inodeKey(e)) {
                m_byEntry[*key].push_back(i);
                continue;
            }
            if (e.inodeIsIdentity)
                continue;
            if (const auto at = DrivePlace::of(e.place, m_mounts)) {
                m_byDrivePlace[at->key()].push_back(i);
                m_placed[i] = true;
            }
            if (const auto number = fuseNumber(e, m_fuseDevices))
                m_byFuseNumber[*number].push_back(i);
            if (folder)
                m_unnumberedFolders.push_back(i);
            else
                m_byLook[lookKey(e)].push_back(i);
        }
    }

    // Whether `copy` (as it is now) leaves with an item that goes, and how.
    std::optional<Leaving> leaves(const ExpectedFile& copy, const std::vector<ExpectedFile>& seen,
                                  const std::function<bool(size_t)>& goes) const
    {
        const auto going = [&](const std::vector<size_t>* listed, bool foldersOnly) -> std::optional<size_t> {
            if (listed)
                for (const size_t i : *listed)
                    if ((!foldersOnly || seen[i].type == ExpectedFile::Type::folder) && goes(i))
                        return i;
            return std::nullopt;
        };
        for (QByteArray place = copy.place; !place.isEmpty();) {
            if (const auto i = going(find(m_byPlace, place), false))
                return Leaving{place == copy.place ? Leaving::Cause::sameFile : Leaving::Cause::inside, i};
            const qsizetype slash = place.lastIndexOf('/');
            place = place == "/" ? QByteArray() : slash <= 0 ? QByteArray("/") : place.left(slash);
        }
        if (auto leaving = copy.inodeIsIdentity ? leavesByNumbers(copy, going) : leavesOnItsDrive(copy, seen, goes, going))
            return leaving;
        if (!m_folders)
            return std::nullopt;
        const std::vector<FileIdentity> above = foldersAbove(copy.place);
        for (const FileIdentity& folder : above)
            if (const auto i = going(find(m_byEntry, folder), true))
                return Leaving{Leaving::Cause::inside, i};
        return std::nullopt;
    }

    // Looks for the entries `copies` inside the folders of the request on their devices, where
    // inode numbers tell entries: a copy found there leaves with the folder. Once per request;
    // the folders of a request are few.
    void lookInsideFolders(const std::vector<FileIdentity>& copies, const std::vector<ExpectedFile>& seen)
    {
        if (!m_folders || copies.empty())
            return;
        Inside inside;
        for (const FileIdentity& copy : copies)
            inside.known.insert(copy);
        for (size_t f = 0; f < seen.size(); ++f) {
            if (seen[f].type != ExpectedFile::Type::folder || seen[f].place.isEmpty() || !seen[f].inodeIsIdentity
                || std::none_of(copies.begin(), copies.end(), [&](const FileIdentity& c) { return c.device == seen[f].identity.device; }))
                continue;
            // What lies inside lies on the folder's drive: a folder holding another one stays.
            FolderWalker::walk(seen[f].place, [&](const QByteArray&, const DirectoryEntry& e) {
                if (!e.hasValues || e.type == DirectoryEntry::Type::directory || e.identity.inode == 0)
                    return true;
                if (inside.known.contains(e.identity))
                    inside.folders[e.identity].push_back(f);
                return true;
            });
        }
        m_inside = std::move(inside);
    }

private:
    using Going = std::function<std::optional<size_t>(const std::vector<size_t>*, bool)>;

    std::optional<Leaving> leavesByNumbers(const ExpectedFile& copy, const Going& going) const
    {
        const auto key = inodeKey(copy);
        if (key)
            if (const auto i = going(find(m_byEntry, *key), false))
                return Leaving{Leaving::Cause::sameFile, i};
        // Found inside a folder that goes, however it is reached (a bind mount of a folder
        // below it has paths and folders of its own).
        if (m_folders && m_inside && key) {
            if (!m_inside->known.contains(*key))
                return Leaving{Leaving::Cause::untold, std::nullopt}; // not looked for
            if (const auto i = going(find(m_inside->folders, *key), true))
                return Leaving{Leaving::Cause::inside, i};
        }
        return std::nullopt;
    }

    // By its place on its drive: an item that goes there is the copy, a folder that goes above it
    // takes it along; on FUSE an item of the same number on the same mount is the copy. Where the
    // drive place of either cannot be had, a file alike in size and times, or a folder on the same
    // device, may be it.
    std::optional<Leaving> leavesOnItsDrive(const ExpectedFile& copy, const std::vector<ExpectedFile>& seen,
                                            const std::function<bool(size_t)>& goes, const Going& going) const
    {
        const auto at = DrivePlace::of(copy.place, m_mounts);
        if (at) {
            if (const auto i = going(find(m_byDrivePlace, at->key()), false))
                return Leaving{Leaving::Cause::sameFile, i};
            for (auto folder = at->folder(); folder; folder = folder->folder())
                if (const auto i = going(find(m_byDrivePlace, folder->key()), true))
                    return Leaving{Leaving::Cause::inside, i};
        }
        if (const auto number = fuseNumber(copy, m_fuseDevices))
            if (const auto i = going(find(m_byFuseNumber, *number), false))
                return Leaving{Leaving::Cause::sameFile, i};
        const auto untold = [&](size_t i) {
            return goes(i) && (!at || !m_placed[i]) && seen[i].identity.device == copy.identity.device;
        };
        if (copy.type == ExpectedFile::Type::file)
            if (const auto* alike = find(m_byLook, lookKey(copy)))
                for (const size_t i : *alike)
                    if (untold(i))
                        return Leaving{Leaving::Cause::untold, i};
        for (const size_t f : m_unnumberedFolders)
            if (untold(f))
                return Leaving{Leaving::Cause::untold, f};
        return std::nullopt;
    }

    struct Inside {
        std::unordered_set<FileIdentity, FileIdentityHash> known; // the kept copies looked for
        std::unordered_map<FileIdentity, std::vector<size_t>, FileIdentityHash> folders; // found inside these
    };
    template <class Map, class Key>
    static const std::vector<size_t>* find(const Map& map, const Key& key)
    {
        const auto it = map.find(key);
        return it == map.end() ? nullptr : &it->second;
    }
    std::vector<VolumeProbe::Mount> m_mounts;
    std::unordered_set<dev_t> m_fuseDevices;
    std::unordered_map<QByteArray, std::vector<size_t>, std::hash<QByteArray>> m_byPlace;
    std::unordered_map<FileIdentity, std::vector<size_t>, FileIdentityHash> m_byEntry;
    std::unordered_map<QByteArray, std::vector<size_t>, std::hash<QByteArray>> m_byDrivePlace;
    std::unordered_map<FileIdentity, std::vector<size_t>, FileIdentityHash> m_byFuseNumber; // files on FUSE
    std::unordered_map<FileIdentity, std::vector<size_t>, FileIdentityHash> m_byLook; // files without inode identity
    std::vector<size_t> m_unnumberedFolders;                                          // folders without it
    std::vector<bool> m_placed; // found on its drive
    bool m_folders = false;     // whether any item is a folder
    std::optional<Inside> m_inside;
};

// What an open and a small read of a kept copy found. Not its attributes: a FUSE drive answers
// those from its cache, for a file it no longer has too (sshfs, rclone), while an open goes to the
// drive itself, and rclone's read does where its open does not.
struct KeptCopies::Look {
    bool read = false;
    int error = 0; // why it could not be read
    QByteArray head;

    static Look of(const QUrl& url)
    {
        Look look;
        const QByteArray path = nativePathFromFileUrl(url);
        errno = ENOENT;
        const FileDescriptor file(path.isEmpty() ? -1 : UserFileOpen::open(path.constData(), O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
        if (!file.valid()) {
            look.error = errno;
            return look;
        }
        look.head.resize(kLookBytes);
        ssize_t n;
        do
            n = ::pread(file.get(), look.head.data(), kLookBytes, 0);
        while (n < 0 && errno == EINTR);
        if (n < 0) {
            look.error = errno;
            look.head.clear();
            return look;
        }
        look.head.truncate(n);
        look.read = true;
        return look;
    }
    bool sameAs(const Look& before) const { return read && before.read && head == before.head; }
};

// Why a kept copy does not count as the copy that stays, and the item it is the very file of, where
// that is the cause.
struct KeptCopies::NotKept {
    QString why;
    std::optional<size_t> sameFileAs = std::nullopt;
};

KeptCopies::KeptCopies(const std::vector<CleanupItem>& items, const std::vector<ExpectedFile>& seen,
                       std::vector<VolumeProbe::Mount> mounts)
    : m_items(items), m_seen(seen), m_index(std::make_unique<Index>(seen, std::move(mounts)))
{
}

KeptCopies::~KeptCopies() = default;

// With `readContent` its content is compared too, where the analysis took a digest.
std::optional<KeptCopies::NotKept> KeptCopies::whyNotKept(const KeptCopy& copy, const Goes& goes, bool readContent,
                                                          std::optional<Look>* look) const
{
    using Difference = ExpectedFile::Difference;
    const QByteArray path = nativePathFromFileUrl(copy.url);
    const QString name = CleanupTexts::path(copy.url);
    const auto changed = [&](Difference difference) {
        return NotKept{CleanupTexts::withDifference(
            text(QStringLiteral("Die Kopie \"%@\", die bleiben soll, wurde seit der Analyse geändert."), {name}), difference,
            ExpectedFile::Type::file)};
    };
    int error = 0;
    const auto now = path.isEmpty() ? std::nullopt : ExpectedFile::capture(path, &error);
    if (!now) {
        if (error == ELOOP)
            return changed(Difference::replaced);
        return NotKept{unreachableText(name, path.isEmpty() ? ENOENT : error)};
    }
    if (now->type != ExpectedFile::Type::file)
        return changed(Difference::type);
    if (copy.expected)
        if (const Difference difference = copy.expected->compare(*now); difference != Difference::none)
            return changed(difference);
    if (const auto leaving = m_index->leaves(*now, m_seen, goes))
        return NotKept{leavingText(name, *leaving, m_items, m_seen),
                       leaving->cause == Leaving::Cause::sameFile ? leaving->item : std::nullopt};
    if (readContent && copy.contentDigest) {
        QByteArray head(kLookBytes, Qt::Uninitialized);
        const auto digest = ContentHasher().fullDigest(path, digestChunk, {}, &head);
        if (!digest)
            return NotKept{text(QStringLiteral("Die Kopie \"%@\", die bleiben soll, ließ sich nicht ganz lesen; ob sie den "
                                               "anderen noch gleicht, ist offen."),
                                {name})};
        if (*digest != *copy.contentDigest)
            return NotKept{text(QStringLiteral("Die Kopie \"%@\", die bleiben soll, wurde seit der Analyse geändert: Ihr "
                                               "Inhalt gleicht nicht mehr dem der anderen Kopien."),
                                {name})};
        if (look)
            *look = Look{true, 0, std::move(head)};
    }
    return std::nullopt;
}

// Each kept copy named with its cause; none while one stays. By entry only: the content was
// compared before the first move.
std::optional<QString> KeptCopies::whyNoCopyStays(const CleanupKeep& group, const Goes& goes) const
{
    QStringList reasons;
    for (const KeptCopy& copy : group.copies) {
        auto notKept = whyNotKept(copy, goes, false);
        if (!notKept)
            return std::nullopt;
        reasons << notKept->why;
    }
    if (reasons.isEmpty())
        return nothingKeptText();
    return reasons.join(QLatin1Char(' '));
}

std::vector<KeptCopies::Refusal> KeptCopies::checkBeforeMoves(const Goes& goes)
{
    // The groups in the order they first appear, each with its items.
    std::vector<std::pair<const CleanupKeep*, std::vector<size_t>>> groups;
    std::unordered_map<const CleanupKeep*, size_t> groupOf;
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (!m_items[i].keep || !goes(i))
            continue;
        const auto [at, added] = groupOf.try_emplace(m_items[i].keep.get(), groups.size());
        if (added)
            groups.emplace_back(m_items[i].keep.get(), std::vector<size_t>());
        groups[at->second].second.push_back(i);
    }
    std::vector<FileIdentity> copies;
    for (const auto& [group, members] : groups)
        for (const KeptCopy& copy : group->copies) {
            const QByteArray path = nativePathFromFileUrl(copy.url);
            if (const auto now = path.isEmpty() ? std::nullopt : ExpectedFile::capture(path))
                if (const auto key = inodeKey(*now))
                    copies.push_back(*key);
        }
    m_index->lookInsideFolders(copies, m_seen);

    std::vector<Refusal> refusals;
    std::vector<bool> refused(m_items.size(), false);
    const Goes stillGoes = [&](size_t i) { return !refused[i] && goes(i); };
    const auto refuse = [&](size_t i, QString why) {
        refused[i] = true;
        refusals.push_back({i, std::move(why)});
    };
    for (const auto& [group, members] : groups) {
        for (;;) {
            QStringList reasons;
            std::optional<NotKept> sameFile;
            bool stays = false;
            for (size_t k = 0; k < group->copies.size(); ++k) {
                // A copy read whole here needs no read of its own before the first move.
                std::optional<Look> read;
                auto notKept = whyNotKept(group->copies[k], stillGoes, true, &read);
                if (!notKept) {
                    stays = true;
                    auto& looks = m_looks[group];
                    looks.assign(group->copies.size(), std::nullopt);
                    looks[k] = std::move(read);
                    break;
                }
                reasons << notKept->why;
                if (!sameFile && notKept->sameFileAs)
                    sameFile = std::move(notKept);
            }
            if (stays)
                break;
            // A kept copy that is an item of the request itself: that item stays, and the group
            // is looked at again without it.
            if (sameFile) {
                refuse(*sameFile->sameFileAs,
                       sameFile->why + QLatin1Char(' ') + text(QStringLiteral("Diese Kopie bleibt deshalb.")));
                continue;
            }
            const QString why = reasons.isEmpty() ? nothingKeptText() : reasons.join(QLatin1Char(' '));
            for (const size_t i : members)
                if (stillGoes(i))
                    refuse(i, text(QStringLiteral("Von dieser Gruppe wird nichts verschoben.")) + QLatin1Char(' ') + why);
            break;
        }
    }
    return refusals;
}

std::optional<QString> KeptCopies::whyNotNow(const CleanupKeep& group, const Goes& goes)
{
    if (auto why = whyNoCopyStays(group, goes))
        return why;
    // Read where not read since the last move of the group; the look after a move is the look before
    // the next one.
    auto& looks = m_looks[&group];
    looks.resize(group.copies.size());
    for (size_t k = 0; k < looks.size(); ++k)
        if (!looks[k])
            looks[k] = Look::of(group.copies[k].url);
    if (std::any_of(looks.begin(), looks.end(), [](const std::optional<Look>& look) { return look->read; }))
        return std::nullopt;
    // There by its entry, as the drive remembers it, but none opens and reads.
    QStringList reasons;
    for (size_t k = 0; k < group.copies.size(); ++k)
        reasons << unreachableText(CleanupTexts::path(group.copies[k].url), looks[k]->error);
    m_looks.erase(&group);
    return reasons.join(QLatin1Char(' '));
}

std::optional<size_t> KeptCopies::takenByMove(const CleanupKeep& group)
{
    const auto it = m_looks.find(&group);
    if (it == m_looks.end())
        return std::nullopt;
    std::vector<std::optional<Look>> after;
    for (const KeptCopy& copy : group.copies)
        after.push_back(Look::of(copy.url));
    for (size_t k = 0; k < after.size(); ++k)
        if (it->second[k] && it->second[k]->read && !after[k]->sameAs(*it->second[k]))
            return k; // the look before stays, for whyTakenBack
    it->second = std::move(after);
    return std::nullopt;
}

QString KeptCopies::whyTakenBack(const CleanupKeep& group, size_t taken, const QUrl& copy)
{
    const auto it = m_looks.find(&group);
    const bool back = it != m_looks.end() && it->second[taken] && Look::of(group.copies[taken].url).sameAs(*it->second[taken]);
    m_looks.erase(&group);
    const QString name = CleanupTexts::path(group.copies[taken].url);
    // Gone meanwhile by another hand: the copy is back at its place, and stays as the only one.
    if (!back)
        return unreachableText(name, ENOENT) + QLatin1Char(' ') + text(QStringLiteral("Diese Kopie bleibt deshalb."));
    return text(QStringLiteral("Die Kopie \"%@\", die bleiben soll, ist auf diesem Datenträger dieselbe Datei wie \"%@\": "
                               "Diese Kopie liegt wieder an ihrem Platz."),
                {name, CleanupTexts::path(copy)});
}

QString KeptCopies::whyNotBack(const CleanupKeep& group, size_t taken, const QUrl& copy, const QString& cause,
                               const QString& trash, const QString& name)
{
    // Read anew before the next move of the group: the kept copy is gone from its place.
    m_looks.erase(&group);
    return text(QStringLiteral("Die Kopie \"%@\", die bleiben soll, ist auf diesem Datenträger dieselbe Datei wie \"%@\"."),
                {CleanupTexts::path(group.copies[taken].url), CleanupTexts::path(copy)})
        + QLatin1Char(' ') + text(QStringLiteral("Diese Kopie konnte nicht an ihren Platz zurück:")) + QLatin1Char(' ') + cause
        + QLatin1Char(' ')
        + text(QStringLiteral("Sie liegt jetzt im Papierkorb-Ordner \"%@\", als \"%@\", und hält den Inhalt der "
                              "Kopie, die bleiben soll. Leere den Papierkorb erst, wenn du sie zurückgelegt "
                              "hast – das Leeren würde diesen Inhalt löschen."),
               {trash, name});
}

} // namespace drovenkel

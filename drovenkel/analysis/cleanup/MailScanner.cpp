/*
 * Totals the disk space that known mail clients use below one home folder and, for rows that
 * support it, lists their attachment files. `scan` goes through a static client table, picks one
 * folder per client, measures it and collects the entries by size. Both folder walks give
 * FolderWalker a callback that adds up or collects, then check its outcome, so cancellation and a
 * folder that cannot be listed reach the caller as exceptions. The scanner holds just the home
 * path and an optional access object, and no result is kept between calls.
 */
#include "analysis/cleanup/MailScanner.h"

#include "analysis/cleanup/BrowserScanner.h"
#include "core/CancellationError.h"
#include "core/OnDemandAnalysisError.h"
#include "core/SaturatingMath.h"
#include "core/StandardizedPath.h"
#include "platform/CappedFileReader.h"
#include "platform/DirectoryAccess.h"
#include "platform/FolderWalker.h"
#include "platform/PathNormalization.h"

#include <QFile>
#include <QUrl>
#include <algorithm>
#include <sys/stat.h>
#include <unordered_set>

namespace drovenkel {

namespace {

// Cancellation is looked at after this many items of a walk.
constexpr qint64 kMailCancelInterval = 256;
// Passed as the cap when a profile store's "profiles.ini" is read: 1024 * 1024 = 1048576 bytes.
constexpr qint64 kMaxProfilesIniBytes = 1024 * 1024;

// A data path counts only as a folder: a plain file of that name holds no mail data, and
// measuring it would fail the whole analysis.
bool isFolder(const QString& path)
{
    // `stat` follows symbolic links, so a link to a folder counts as a folder. A missing path or a
    // failing call gives false, not an error.
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Builds one table row. `profileStores` starts empty here; `withProfileStores` fills it for a
// client that needs it.
MailScanner::ClientDef client(const char* id, const char* name, QStringList apps, QStringList data, bool listing = false)
{
    return {QString::fromUtf8(id), QString::fromUtf8(name), std::move(apps), std::move(data), listing, {}};
}

MailScanner::ClientDef withProfileStores(MailScanner::ClientDef row, QStringList stores)
{
    row.profileStores = std::move(stores);
    return row;
}

bool isFile(const QString& path)
{
    // Follows links as `isFolder` does, but accepts regular files only, so a folder that happens
    // to be called "profiles.ini" does not qualify.
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// Whether `path` is `folder` or lies below it.
bool isWithinFolder(const QString& path, const QString& folder)
{
    // A comparison of text alone: both paths must be spelled the same way, which is why profile
    // paths are standardized before they come here.
    return path == folder || path.startsWith(joinedPath(folder, QString()));
}

// Counts the items of a walk and notices a requested stop every so many of them.
class CancelCheck {
public:
    explicit CancelCheck(std::stop_token stop) : m_stop(std::move(stop)) {}
    // False once the walk should end.
    bool next()
    {
        // Only every 256th call asks the stop token: a stop requested during item 10 is noticed
        // here at item 256. The flag then stays set, so later calls return false without counting
        // on.
        if (!m_cancelled && ++m_count % kMailCancelInterval == 0 && m_stop.stop_requested())
            m_cancelled = true;
        return !m_cancelled;
    }
    // To be called after the walk. It asks the token itself once more, because a walk of fewer
    // than 256 items never reaches the test in `next`.
    void throwIfCancelled(const FolderWalker::Outcome& outcome) const
    {
        if (m_cancelled || outcome.cancelled || m_stop.stop_requested())
            throw CancellationError();
    }

private:
    std::stop_token m_stop;
    qint64 m_count = 0;
    bool m_cancelled = false;
};

} // namespace

// Built once, on the first call, and shared by all scanners. The row order matters: clients of
// equal size appear in the result in this order. Only the first row turns attachment listing on.
const std::vector<MailScanner::ClientDef>& MailScanner::clients()
{
    static const std::vector<ClientDef> table{
        client("apple-mail", "Apple Mail", {QStringLiteral("/Applications/Mail.app"), QStringLiteral("/System/Applications/Mail.app")},
               {QStringLiteral("Library/Mail")}, true),
        withProfileStores(client("thunderbird", "Thunderbird", {QStringLiteral("/Applications/Thunderbird.app")},
                                 {QStringLiteral("Library/Thunderbird")}),
                          {QStringLiteral(".thunderbird"), QStringLiteral(".var/app/org.mozilla.Thunderbird/.thunderbird"),
                           QStringLiteral("snap/thunderbird/common/.thunderbird")}),
        client("outlook", "Microsoft Outlook", {QStringLiteral("/Applications/Microsoft Outlook.app")},
               {QStringLiteral("Library/Group Containers/UBF8T346G9.Office/Outlook"),
                QStringLiteral("Library/Application Support/Microsoft/Outlook")}),
        client("spark", "Spark",
               {QStringLiteral("/Applications/Spark.app"), QStringLiteral("/Applications/Spark – Email App by Readdle.app")},
               {QStringLiteral("Library/Application Support/Spark")}),
        client("airmail", "Airmail", {QStringLiteral("/Applications/Airmail 5.app")},
               {QStringLiteral("Library/Application Support/Airmail 5"), QStringLiteral("Library/Application Support/Airmail")}),
        client("mailmate", "MailMate", {QStringLiteral("/Applications/MailMate.app")},
               {QStringLiteral("Library/Application Support/MailMate/Messages")}),
        client("mimestream", "Mimestream", {QStringLiteral("/Applications/Mimestream.app")},
               {QStringLiteral("Library/Application Support/Mimestream")}),
    };
    return table;
}

MailScanner::MailScanner(QString homeDirectory, DirectoryAccess* access) : m_home(std::move(homeDirectory)), m_access(access) {}

// A null pointer given to the constructor means the system's own access object. A given one is not
// owned here and must outlive the scanner's use.
DirectoryAccess& MailScanner::access() const
{
    return m_access ? *m_access : DirectoryAccess::system();
}

MailScanResult MailScanner::scan(std::stop_token stop) const
{
    MailScanResult result;
    // Records that a folder exists, whatever its size. An existing but empty folder therefore
    // gives an empty list without the `notOnThisSystem` status.
    bool anyData = false;
    for (const ClientDef& c : clients()) {
        throwIfCancelled(stop);
        QString folder;
        // The first existing folder wins and the rest are not looked at: with both "Airmail 5" and
        // "Airmail" present, only "Airmail 5" is measured.
        for (const QString& rel : c.dataPaths)
            if (isFolder(joinedPath(m_home, rel))) {
                folder = joinedPath(m_home, rel);
                break;
            }
        // Remembered because a profile store is measured differently: its profiles may lie outside
        // the folder that was found.
        bool profileStore = false;
        if (folder.isEmpty())
            for (const QString& rel : c.profileStores)
                if (isFolder(joinedPath(m_home, rel)) && isFile(joinedPath(joinedPath(m_home, rel), QStringLiteral("profiles.ini")))) {
                    folder = joinedPath(m_home, rel);
                    profileStore = true;
                    break;
                }
        if (folder.isEmpty())
            continue;
        anyData = true;
        // An exception from here or from `listAttachments` ends the whole scan, including the
        // entries already gathered.
        const qint64 size = profileStore ? profileStoreSize(folder, stop) : dataFolderSize(folder, stop);
        if (size <= 0)
            continue;
        MailClientEntry entry;
        entry.id = c.id;
        entry.name = c.name;
        entry.dataPath = QUrl::fromLocalFile(folder);
        entry.totalSize = size;
        // Listing walks the same folder a second time, and only after the size proved to be above
        // zero.
        entry.granularity = c.supportsAttachmentListing
                                ? MailClientEntry::AttachmentGranularity::individual(listAttachments(folder, stop))
                                : MailClientEntry::AttachmentGranularity::aggregate();
        result.entries.push_back(std::move(entry));
    }
    std::stable_sort(result.entries.begin(), result.entries.end(),
                     [](const MailClientEntry& a, const MailClientEntry& b) { return a.totalSize > b.totalSize; });
    if (!anyData)
        result.status = SourceStatus::notOnThisSystem(QStringLiteral("source.reason.noMailData"));
    return result;
}

qint64 MailScanner::dataFolderSize(const QString& folder, std::stop_token stop) const
{
    FolderWalker::Options options;
    options.access = &access();
    options.descendIntoPackages = false;
    options.stop = stop;
    CancelCheck check(stop);
    // Lives for one walk. The first name of a hard-linked file adds its bytes and later names add
    // nothing: three names for one file of 4096 allocated bytes add 4096, not 12288.
    std::unordered_set<FileIdentity, FileIdentityHash> linked;
    qint64 sum = 0;
    const auto outcome = FolderWalker::walk(
        QFile::encodeName(folder),
        [&](const QByteArray&, const DirectoryEntry& e) {
            if (!check.next())
                return false;
            if (!e.hasValues)
                return false;
            if (e.type == DirectoryEntry::Type::directory)
                return true;
            // The link count is tested first, so files with a single name never enter the set and
            // it stays small.
            if (e.linkCount > 1 && !linked.insert(e.identity).second)
                return true;
            // A negative size counts as zero, and the addition saturates, so the total can neither
            // shrink nor wrap around.
            if (e.hasAllocatedSize)
                sum = saturatingAdd(sum, std::max<qint64>(e.allocatedSize, 0));
            return true;
        },
        options);
    // Cancellation is checked before `rootListed`; otherwise a walk stopped before it listed the
    // root could be reported as denied access.
    check.throwIfCancelled(outcome);
    if (!outcome.rootListed)
        throw OnDemandAnalysisError::accessDenied();
    return sum;
}

qint64 MailScanner::profileStoreSize(const QString& folder, std::stop_token stop) const
{
    qint64 sum = dataFolderSize(folder, stop);
    const FileReadResult ini = CappedFileReader::read(joinedPath(folder, QStringLiteral("profiles.ini")), kMaxProfilesIniBytes);
    // Without a readable "profiles.ini" the outside profiles stay unknown, and the bytes of the
    // folder itself are the answer.
    if (!ini.ok())
        return sum;
    // Folders measured so far. After "/data/mail" has been counted, a later profile
    // "/data/mail/old" is skipped, because the first walk already covered it.
    QStringList counted{folder};
    for (const auto& profile : BrowserScanner::geckoProfilesFromIni(ini.data)) {
        if (profile.isRelative)
            continue; // inside the folder, already counted
        const QString path = standardizedPath(profile.path);
        // The folder test also drops profiles whose folder is gone; walking one of those could end
        // the whole analysis with `accessDenied`.
        if (!isFolder(path) || std::any_of(counted.begin(), counted.end(), [&](const QString& c) { return isWithinFolder(path, c); }))
            continue;
        counted << path;
        sum = saturatingAdd(sum, dataFolderSize(path, stop));
    }
    return sum;
}

std::vector<MailAttachment> MailScanner::listAttachments(const QString& folder, std::stop_token stop) const
{
    FolderWalker::Options options;
    options.access = &access();
    options.descendIntoPackages = false;
    options.stop = stop;
    CancelCheck check(stop);
    const QByteArray root = QFile::encodeName(folder);
    std::vector<MailAttachment> found;
    // Whether the folder being listed lies in an "Attachments" folder, for the last folder seen.
    QByteArray lastFolder;
    bool lastInside = false;
    const auto outcome = FolderWalker::walk(
        root,
        [&](const QByteArray& dir, const DirectoryEntry& e) {
            if (!check.next())
                return false;
            if (!e.hasValues)
                return false;
            if (e.type == DirectoryEntry::Type::directory)
                return true;
            // Files of one folder that arrive in a row share the answer, so the path text is built
            // once per change of folder instead of once per file.
            if (dir != lastFolder) {
                lastFolder = dir;
                // Any folder named "Attachments" between the data folder and the file counts,
                // however deep and however many of them are nested.
                const QByteArray below = '/' + dir.mid(root.size()) + '/';
                // The slashes at both ends make whole names match. For root "/h/Mail" and folder
                // "/h/Mail/V/Attachments" the text is "//V/Attachments/", which matches;
                // "MyAttachments" would not. Cutting the root off keeps an "Attachments" above the
                // data folder from counting.
                lastInside = below.contains("/Attachments/");
            }
            // This is the file's length, whereas `dataFolderSize` adds allocated bytes and counts
            // hard links once. The listed sizes need not add up to the entry's total.
            if (!lastInside || e.fileSize < 1)
                return true;
            const QString path = QFile::decodeName(FolderWalker::childPath(dir, e.name));
            found.emplace_back(QUrl::fromLocalFile(path), e.fileSize, e.lastModified);
            return true;
        },
        options);
    check.throwIfCancelled(outcome);
    if (!outcome.rootListed)
        throw OnDemandAnalysisError::accessDenied();
    std::stable_sort(found.begin(), found.end(), [](const MailAttachment& a, const MailAttachment& b) { return a.size > b.size; });
    return found;
}

} // namespace drovenkel

/*
 * Keeps the program's JSON documents in one folder and holds none of their content in memory
 * between calls. An operation that needs the lock builds a Serial first and then calls the Locked
 * helpers, which rely on it and take no lock themselves. Data goes from file to decoded list or
 * cache, is changed, encoded and handed to writeBytesLocked, the one place that replaces a
 * document. What a read finds unreadable travels as a SetAside to that write, so the old file is
 * moved away only when its replacement is ready. Loaders filter and sort their own copy and leave
 * the stored entries alone.
 */
#include "persistence/JSONFileStore.h"

#include "persistence/DiagnosticLogger.h"
#include "history/StorageSnapshot2.h"
#include "analysis/files/HashCache.h"
#include "persistence/PersistencePolicy.h"
#include "persistence/ScanCache.h"
#include "persistence/PersistenceStoreError.h"
#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "platform/CalendarDays.h"
#include "platform/FileSystemError.h"
#include "platform/StorageNotices.h"
#include "core/JsonCoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace drovenkel {

JSONFileStore::JSONFileStore(std::optional<QString> baseDirectory, Clock clock, DiagnosticLogger* logger)
    : JSONFileStore(std::move(baseDirectory), std::move(clock), logger, Limits())
{
}

// An empty clock falls back to Date::now, so m_clock can be called without a test. A null logger
// is kept as null and resolved to the shared one at each use.
JSONFileStore::JSONFileStore(std::optional<QString> baseDirectory, Clock clock, DiagnosticLogger* logger,
                             Limits limits)
    : m_baseDirectory(baseDirectory ? *baseDirectory : AppPaths::applicationSupportDirectory()),
      m_clock(clock ? std::move(clock) : Clock(&Date::now)),
      m_logger(logger),
      m_limits(limits)
{
    QDir().mkpath(m_baseDirectory);
    // Serial reads m_mutex and m_baseDirectory, which are both initialised by the time the
    // constructor body runs. The folder is created first because its path goes to the folder lock.
    const Serial serial(*this);
    removeStaleTemporariesLocked();
}

JSONFileStore& JSONFileStore::shared()
{
    // Built on the first call with the default arguments; C++ makes the initialisation of a local
    // static thread-safe.
    static JSONFileStore store;
    return store;
}

QString JSONFileStore::filePath(const char* fileName) const
{
    // Only joins the two parts; the file need not exist.
    return QDir(m_baseDirectory).filePath(QString::fromLatin1(fileName));
}

QByteArray JSONFileStore::encodeDocument(const Json& document)
{
    const std::string text = document.dump(2, ' ', false, Json::error_handler_t::replace);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

std::optional<QByteArray> JSONFileStore::readFileWithinBudget(const QString& path, qint64 maximumBytes) const
{
    const QFileInfo info(path);
    // A missing file, a folder and an oversized file all give the same empty answer, so a caller
    // that must tell them apart checks the path itself. A file of exactly maximumBytes is still
    // read.
    if (!info.exists() || !info.isFile() || info.size() > maximumBytes)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray data = file.readAll();
    // readAll returns whatever it got before an error, so without this test a cut-off document
    // could pass for a whole one.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return data;
}

void JSONFileStore::writeWithinBudget(const Json& document, const QString& path, qint64 maximumBytes,
                                      std::stop_token stop)
{
    // Takes the lock itself, so it must not be called by code that already holds a Serial: the
    // mutex is not recursive.
    const Serial serial(*this);
    writeBytesLocked(document, path, maximumBytes, stop);
}

void JSONFileStore::removeStaleTemporariesLocked()
{
    QStringList prefixes;
    // Only temporaries named after these five documents are candidates. A new document has to be
    // added here too, or its leftovers stay in the folder.
    for (const char* name : {cleanupRecordsFile, snapshotsFile, snapshots2File, scanCacheFile, hashCacheFile})
        prefixes << AtomicFile::temporaryPrefix(QString::fromLatin1(name));
    const QStringList removed = AtomicFile::removeStaleTemporaries(m_baseDirectory, prefixes);
    if (removed.isEmpty())
        return;
    DiagnosticLogger& log = m_logger ? *m_logger : DiagnosticLogger::shared();
    log.info(QStringLiteral("Verwaiste temporäre Dateien entfernt"), QStringLiteral("JSONFileStore"),
             {{QStringLiteral("count"), QString::number(removed.size())}, {QStringLiteral("files"), removed.join(QLatin1Char(','))}});
}

void JSONFileStore::logUnreadable(const QString& path, const QString& reason, QMap<QString, QString> context) const
{
    // The context is a copy, and insert replaces an existing key, so "file" and "reason" win over
    // entries of the same name from the caller.
    context.insert(QStringLiteral("file"), QFileInfo(path).fileName());
    context.insert(QStringLiteral("reason"), reason);
    DiagnosticLogger& log = m_logger ? *m_logger : DiagnosticLogger::shared();
    log.warning(QStringLiteral("Datei nicht lesbar"), QStringLiteral("JSONFileStore"), context);
}

void JSONFileStore::setAsideIfNeeded(const QString& path, const SetAside& setAside)
{
    // With no file at the path there is nothing to protect, and the write goes ahead.
    if (!setAside.needed || !QFileInfo::exists(path))
        return;
    const QString moved = AtomicFile::setAside(path);
    if (moved.isEmpty()) {
        // An empty result means the move failed. The throw leaves writeBytesLocked before the
        // replacement, so the unreadable original stays where it is.
        const QString reason = QStringLiteral("the unreadable file could not be set aside");
        StorageNotices::post({StorageNotice::Kind::notWritable, path, reason});
        throw FileSystemError(FileSystemError::Operation::move, path, reason);
    }
    LogContext context = setAside.context;
    context.insert(QStringLiteral("file"), QFileInfo(path).fileName());
    context.insert(QStringLiteral("movedTo"), QFileInfo(moved).fileName());
    context.insert(QStringLiteral("reason"), setAside.reason);
    DiagnosticLogger& log = m_logger ? *m_logger : DiagnosticLogger::shared();
    log.warning(QStringLiteral("Unlesbare Datei beiseitegelegt"), QStringLiteral("JSONFileStore"), context);
    StorageNotices::post({StorageNotice::Kind::setAside, path, moved});
}

void JSONFileStore::setAsideUnreadableResults(const QString& path, const QString& reason)
{
    // Kept whole, so a newer program's results or a damaged file can still be looked at.
    const QString moved = AtomicFile::setAside(path);
    // A failed move does not throw here, because the loader only has to report that there are no
    // results. The log then shows "-" and the notice carries the empty name.
    logUnreadable(path, reason,
                  {{QStringLiteral("movedTo"), moved.isEmpty() ? QStringLiteral("-") : QFileInfo(moved).fileName()}});
    StorageNotices::post({StorageNotice::Kind::savedResultsUnreadable, path, moved});
}

void JSONFileStore::writeBytesLocked(const Json& document, const QString& path, std::optional<qint64> maximumBytes,
                                     const std::stop_token& stop, const SetAside& setAside)
{
    // The first test saves the encoding work. The second, after encoding, is the last point at
    // which a stop request is honoured; from there the write runs to its end or to an error.
    throwIfCancelled(stop);
    const QByteArray bytes = encodeDocument(document);
    // Without a maximum any size is written. A document of exactly the maximum passes, which
    // matches the limit used for reading.
    if (maximumBytes && bytes.size() > *maximumBytes)
        throw PersistenceStoreError::budgetExceeded(*maximumBytes);
    throwIfCancelled(stop);
    // The folder may have been removed while the program runs; a write makes it again.
    QDir().mkpath(m_baseDirectory);
    // Tested before the set-aside, so that a target known to be unwritable does not cost the
    // existing file its place.
    if (const auto reason = AtomicFile::obstacle(path)) {
        StorageNotices::post({StorageNotice::Kind::notWritable, path, *reason});
        throw FileSystemError(FileSystemError::Operation::write, path, *reason);
    }
    setAsideIfNeeded(path, setAside);
    // Runs before AtomicFile::write starts its own work, so that this write's temporary file
    // cannot be among those removed.
    removeStaleTemporariesLocked();
    QString error;
    if (!AtomicFile::write(path, bytes, &error)) {
        StorageNotices::post({StorageNotice::Kind::notWritable, path, error});
        throw FileSystemError(FileSystemError::Operation::write, path, error);
    }
}

namespace {

// What a log line says about a file that could not be read: the decoder's or the file
// system's own explanation.
QString reasonOf(const std::exception& e)
{
    // The pointer form of dynamic_cast gives null for other exception types, which then fall
    // through to their what() text.
    if (const auto* fs = dynamic_cast<const FileSystemError*>(&e))
        return fs->reason();
    return QString::fromUtf8(e.what());
}

} // namespace

// ---------------------------------------------------------------- clean-up protocol

void JSONFileStore::saveCleanupRecord(const CleanupRecord& record, std::stop_token stop)
{
    const Serial serial(*this);
    updateListFileLocked<CleanupRecord>(filePath(cleanupRecordsFile), [&](std::vector<CleanupRecord>& list) {
        // Removes every record with this id, so duplicates in the file shrink to one. Saving a new
        // A over [A, B, C] gives [B, C, A].
        std::erase_if(list, [&](const CleanupRecord& r) { return r.id == record.id; });
        list.push_back(record);
    }, stop);
}

std::vector<CleanupRecord> JSONFileStore::loadCleanupRecords()
{
    const Serial serial(*this);
    auto list = loadListFileLocked<CleanupRecord>(filePath(cleanupRecordsFile));
    std::stable_sort(list.begin(), list.end(),
                     [](const CleanupRecord& a, const CleanupRecord& b) { return a.timestamp > b.timestamp; });
    return list;
}

void JSONFileStore::deleteCleanupRecord(const QUuid& id, std::stop_token stop)
{
    const Serial serial(*this);
    // An unknown id changes nothing in the list, but the file is still rewritten, and a missing
    // file is created as an empty list.
    updateListFileLocked<CleanupRecord>(filePath(cleanupRecordsFile), [&](std::vector<CleanupRecord>& list) {
        std::erase_if(list, [&](const CleanupRecord& r) { return r.id == id; });
    }, stop);
}

void JSONFileStore::clearCleanupRecords(std::stop_token stop)
{
    const Serial serial(*this);
    clearListFileLocked<CleanupRecord>(filePath(cleanupRecordsFile), stop, std::nullopt);
}

// ---------------------------------------------------------------- legacy snapshots

void JSONFileStore::saveSnapshot(const StorageSnapshot& snapshot, std::stop_token stop)
{
    const Serial serial(*this);
    // Tested before the read, so a cancelled save does not decode the whole file first.
    throwIfCancelled(stop);
    updateListFileLocked<StorageSnapshot>(filePath(snapshotsFile), [&](std::vector<StorageSnapshot>& list) {
        std::erase_if(list, [&](const StorageSnapshot& s) { return s.id == snapshot.id; });
        list.push_back(snapshot);
    }, stop);
}

std::vector<StorageSnapshot> JSONFileStore::loadSnapshots(int limit)
{
    const Serial serial(*this);
    auto list = loadListFileLocked<StorageSnapshot>(filePath(snapshotsFile));
    const Date cutoff = snapshotCutoff();
    // Entries older than the cutoff are only hidden from the result; pruneSnapshots is what takes
    // them out of this file. An entry exactly at the cutoff stays.
    std::erase_if(list, [&](const StorageSnapshot& s) { return s.timestamp < cutoff; });
    std::stable_sort(list.begin(), list.end(),
                     [](const StorageSnapshot& a, const StorageSnapshot& b) { return a.timestamp > b.timestamp; });
    // A negative limit counts as zero: -5 becomes 0 and the result is empty. Clamping comes before
    // the cast, which would turn -5 into a huge unsigned number.
    if (list.size() > static_cast<size_t>(std::max(limit, 0)))
        list.resize(static_cast<size_t>(std::max(limit, 0)));
    return list;
}

void JSONFileStore::deleteSnapshot(const QUuid& id, std::stop_token stop)
{
    const Serial serial(*this);
    updateListFileLocked<StorageSnapshot>(filePath(snapshotsFile), [&](std::vector<StorageSnapshot>& list) {
        std::erase_if(list, [&](const StorageSnapshot& s) { return s.id == id; });
    }, stop);
}

void JSONFileStore::clearSnapshots(std::stop_token stop)
{
    const Serial serial(*this);
    // The two files are written one after the other, so a cancel or an error in the second half
    // leaves the legacy file already cleared.
    clearListFileLocked<StorageSnapshot>(filePath(snapshotsFile), stop, std::nullopt);
    SetAside unusable{false, {}, {}};
    std::vector<Json> newer; // not this version's to clear
    // The returned list is dropped on purpose. The read is needed for its two outputs: the newer
    // entries to write back and whether the old file must be set aside.
    readSnapshots2Locked(&unusable, &newer);
    throwIfCancelled(stop);
    writeSnapshots2Locked({}, newer, stop, unusable);
}

void JSONFileStore::pruneSnapshots(int days, std::stop_token stop)
{
    const Serial serial(*this);
    // Computed once, so both files are cut at the same moment.
    const Date cutoff = calendarDaysBefore(now(), days);
    updateListFileLocked<StorageSnapshot>(filePath(snapshotsFile), [&](std::vector<StorageSnapshot>& list) {
        std::erase_if(list, [&](const StorageSnapshot& s) { return s.timestamp < cutoff; });
    }, stop);

    SetAside unusable{false, {}, {}};
    std::vector<Json> newer;
    auto list = readSnapshots2Locked(&unusable, &newer);
    std::erase_if(list, [&](const StorageSnapshot2& s) { return s.timestamp < cutoff; });
    writeSnapshots2Locked(list, newer, stop, unusable);
}

// ---------------------------------------------------------------- current snapshots

namespace {

// Saving depends on this order as well as loading: the count limit and the budget trimming both
// cut from the end, which must hold the oldest entries.
void sortNewestFirst(std::vector<StorageSnapshot2>& list)
{
    std::stable_sort(list.begin(), list.end(),
                     [](const StorageSnapshot2& a, const StorageSnapshot2& b) { return a.timestamp > b.timestamp; });
}

} // namespace

QString JSONFileStore::volumeKey(const StorageSnapshot2& snapshot)
{
    if (snapshot.coverage && snapshot.coverage->volumeIdentity)
        return snapshot.coverage->volumeIdentity->volumeKey();
    return snapshot.scopeID;
}

Date JSONFileStore::snapshotCutoff() const
{
    return calendarDaysBefore(now(), PersistencePolicy::snapshotRetentionDays);
}

// Neither logs nor throws for a file it cannot use; it reports through the outputs and leaves the
// reaction to the caller. A writer passes the report on as a set-aside, a loader logs it.
std::vector<StorageSnapshot2> JSONFileStore::readSnapshots2Locked(SetAside* unusable, std::vector<Json>* newer) const
{
    const QString path = filePath(snapshots2File);
    std::vector<StorageSnapshot2> list;
    SetAside found{false, {}, {}};
    const QFileInfo info(path);
    if (!info.exists()) {
        // nothing stored yet
    } else if (info.size() > m_limits.snapshotFileBytes) {
        // readFileWithinBudget would refuse this file too, but without saying why; the separate
        // test gives the log a precise reason.
        found = {true, QStringLiteral("larger than its budget of %1 bytes").arg(m_limits.snapshotFileBytes), {}};
    } else if (const auto data = readFileWithinBudget(path, m_limits.snapshotFileBytes); !data) {
        found = {true, QStringLiteral("the file could not be read"), {}};
    } else {
        // The last argument turns exceptions off, so broken text yields a discarded value, which
        // is not an array and ends in the branch below.
        const Json doc = Json::parse(data->constData(), data->constData() + data->size(), nullptr, false);
        if (!doc.is_array()) {
            found = {true, doc.is_discarded() ? QStringLiteral("not valid JSON") : QStringLiteral("not a list"), {}};
        } else {
            // Entry by entry: one entry that cannot be read costs that entry only.
            int dropped = 0;
            QString firstReason;
            ScopedDateCoding iso(DateCoding::iso8601);
            for (size_t i = 0; i < doc.size(); ++i) {
                const Json& entry = doc[i];
                // The order of the tests matters: indexing a const object by a missing key is not
                // allowed, so contains comes first. With a current version of 2, an entry marked 3
                // is passed on raw, before decoding, and does not count as dropped.
                if (entry.is_object() && entry.contains("schemaVersion") && entry["schemaVersion"].is_number_integer()
                    && entry["schemaVersion"].get<qint64>() > StorageSnapshot2::kCurrentSchemaVersion) {
                    if (newer)
                        newer->push_back(entry);
                    continue;
                }
                try {
                    list.push_back(decode<StorageSnapshot2>(doc[i]));
                } catch (const std::exception& e) {
                    // Only the first failure supplies the reason, while the count goes on. If
                    // entries 3 and 7 of 10 fail, the reason begins with "entry 3", dropped is 2
                    // and entries is 10.
                    if (dropped++ == 0)
                        firstReason = QStringLiteral("entry %1: %2").arg(i).arg(QString::fromUtf8(e.what()));
                }
            }
            if (dropped > 0)
                found = {true, firstReason, {{QStringLiteral("dropped"), QString::number(dropped)},
                                             {QStringLiteral("entries"), QString::number(doc.size())}}};
        }
    }
    // Written only when there is something to report, so the caller must start with needed set to
    // false.
    if (unusable && found.needed)
        *unusable = found;
    // The newer entries are already split off, so this leaves out decoded entries of a lower
    // version. They are not counted as dropped.
    std::erase_if(list, [](const StorageSnapshot2& s) { return s.schemaVersion != StorageSnapshot2::kCurrentSchemaVersion; });
    return list;
}

void JSONFileStore::writeSnapshots2Locked(const std::vector<StorageSnapshot2>& list, const std::vector<Json>& newer,
                                         const std::stop_token& stop, const SetAside& setAside)
{
    // Must be alive while encode runs, and matches the coding that readSnapshots2Locked sets for
    // decoding.
    ScopedDateCoding iso(DateCoding::iso8601);
    Json document = encode(list);
    for (const Json& entry : newer)
        document.push_back(entry);
    writeBytesLocked(document, filePath(snapshots2File), m_limits.snapshotFileBytes, stop, setAside);
    // Logged after the write, so the line appears only when the entries really were carried over.
    if (!newer.empty()) {
        DiagnosticLogger& log = m_logger ? *m_logger : DiagnosticLogger::shared();
        log.warning(QStringLiteral("Einträge einer neueren Version unverändert behalten"), QStringLiteral("JSONFileStore"),
                    {{QStringLiteral("file"), QString::fromLatin1(snapshots2File)},
                     {QStringLiteral("count"), QString::number(newer.size())}});
    }
}

std::vector<StorageSnapshot2> JSONFileStore::readSnapshots2File() const
{
    const Serial serial(*this);
    // Passing null means that an unusable file is neither reported nor logged here.
    return readSnapshots2Locked(nullptr);
}

// Expects the newest entry first, since it removes from the back. It uses no file and no lock,
// only m_limits.
std::vector<StorageSnapshot2> JSONFileStore::trimSnapshots2ToBudget(std::vector<StorageSnapshot2> snapshots) const
{
    if (snapshots.size() < 2)
        return snapshots;
    ScopedDateCoding iso(DateCoding::iso8601);
    while (snapshots.size() > 1) {
        // Measures the same bytes a write would produce, indentation included, and encodes again
        // after each drop. With a budget of 100, three entries of 150 bytes and two of 104 are
        // both too long, so one entry is left.
        if (encodeDocument(encode(snapshots)).size() <= m_limits.snapshotFileBytes)
            return snapshots;
        snapshots.pop_back();
    }
    // A single entry is returned even when it is over budget; writeBytesLocked then refuses it
    // with budgetExceeded.
    return snapshots;
}

void JSONFileStore::saveSnapshot2(const StorageSnapshot2& snapshot, std::stop_token stop)
{
    const Serial serial(*this);
    throwIfCancelled(stop);
    SetAside unusable{false, {}, {}};
    std::vector<Json> newer;
    auto list = readSnapshots2Locked(&unusable, &newer);
    std::erase_if(list, [&](const StorageSnapshot2& s) { return s.id == snapshot.id; });
    list.push_back(snapshot);
    const Date cutoff = snapshotCutoff();
    // The new snapshot is filtered like the others, so one dated before the cutoff is not stored.
    std::erase_if(list, [&](const StorageSnapshot2& s) { return s.timestamp < cutoff; });
    sortNewestFirst(list);
    // Cutting to the count first keeps the number of costly encodings in the trimming low.
    if (list.size() > static_cast<size_t>(PersistencePolicy::maxSnapshotCount))
        list.resize(PersistencePolicy::maxSnapshotCount);
    list = trimSnapshots2ToBudget(std::move(list));
    writeSnapshots2Locked(list, newer, stop, unusable);
}

std::vector<StorageSnapshot2> JSONFileStore::loadSnapshots2Locked(const std::optional<QString>& key, int limit) const
{
    SetAside unusable{false, {}, {}};
    auto list = readSnapshots2Locked(&unusable);
    // A load only logs the problem. The file stays in place until the next write sets it aside.
    if (unusable.needed)
        logUnreadable(filePath(snapshots2File), unusable.reason, unusable.context);
    const Date cutoff = snapshotCutoff();
    // Filtering by key happens before the limit, so the limit counts matching entries: a limit of
    // 5 gives the five newest of that volume, not those among the five newest overall.
    std::erase_if(list, [&](const StorageSnapshot2& s) { return s.timestamp < cutoff || (key && volumeKey(s) != *key); });
    sortNewestFirst(list);
    if (list.size() > static_cast<size_t>(std::max(limit, 0)))
        list.resize(static_cast<size_t>(std::max(limit, 0)));
    return list;
}

std::vector<StorageSnapshot2> JSONFileStore::loadSnapshots2(int limit) const
{
    const Serial serial(*this);
    return loadSnapshots2Locked(std::nullopt, limit);
}

std::vector<StorageSnapshot2> JSONFileStore::loadSnapshots2Filtered(const QString& key, int limit) const
{
    const Serial serial(*this);
    return loadSnapshots2Locked(key, limit);
}

// ---------------------------------------------------------------- scan cache

void JSONFileStore::saveScanCache(const ScanCache& cache, std::stop_token stop)
{
    const Serial serial(*this);
    throwIfCancelled(stop);
    // Covers the encode call in the write below, and loadScanCache sets the same coding. No
    // set-aside is passed, so an unreadable older cache is simply replaced.
    ScopedDateCoding iso(DateCoding::iso8601);
    // A failed write leaves the older cache as it was: it carries its own scan date.
    writeBytesLocked(encode(cache), filePath(scanCacheFile), m_limits.scanCacheBytes, stop);
}

std::optional<ScanCache> JSONFileStore::loadScanCache(int maximumAgeHours)
{
    const Serial serial(*this);
    const QString path = filePath(scanCacheFile);
    // A cache that was never written is normal and returns without a log line or notice; the
    // branches below report a file that exists but cannot be used.
    if (!QFileInfo::exists(path))
        return std::nullopt;
    const auto data = readFileWithinBudget(path, m_limits.scanCacheBytes);
    if (!data) {
        setAsideUnreadableResults(path, QStringLiteral("unreadable or larger than its budget of %1 bytes").arg(m_limits.scanCacheBytes));
        return std::nullopt;
    }
    std::optional<ScanCache> migrated;
    std::vector<std::string> skipped;
    try {
        ScopedDateCoding iso(DateCoding::iso8601);
        Json document = Json::parse(data->constData(), data->constData() + data->size(), nullptr, false);
        // Turned into an exception so that bad JSON, a failed decode and an unknown version share
        // the one catch that sets the file aside.
        if (document.is_discarded())
            throw DecodingError("the data is not valid JSON");
        // Has to come before decode, which works on the whole document. The skipped list feeds the
        // warning further down.
        ScanCache::dropUnreadableVMRecords(document, skipped);
        migrated = decode<ScanCache>(document).migratedToCurrentVersion();
        if (!migrated) {
            // Falls back to null when the key is absent, so the message then reads "version null
            // cannot be read".
            const Json version = document.value("version", Json());
            throw DecodingError("version " + version.dump() + " cannot be read");
        }
    } catch (const std::exception& e) {
        setAsideUnreadableResults(path, QString::fromUtf8(e.what()));
        return std::nullopt;
    }
    if (!skipped.empty()) {
        DiagnosticLogger& log = m_logger ? *m_logger : DiagnosticLogger::shared();
        log.warning(QStringLiteral("Unlesbare VM-Einträge im Scan-Cache übersprungen"), QStringLiteral("ScanCache"),
                    {{QStringLiteral("count"), QString::number(skipped.size())},
                     {QStringLiteral("first"), QString::fromStdString(skipped.front())}});
    }
    // For 24 hours this goes back 86400 seconds. The factor is a double, so a large number of
    // hours cannot overflow an int.
    const Date cutoff = now().addingSeconds(-3600.0 * maximumAgeHours);
    // A scan exactly at the cutoff already counts as too old. The file is left alone, so a later
    // call with a larger age can still return it.
    if (!(migrated->scanDate > cutoff))
        return std::nullopt;
    return migrated;
}

namespace {
// A cache that is still there after the removal must not be reported as deleted.
void removeOrThrow(const QString& path)
{
    QFile file(path);
    // remove also returns false when there was no file, which is no error here; the second test
    // lets only a file that is still present throw.
    if (!file.remove() && QFileInfo::exists(path))
        throw FileSystemError(FileSystemError::Operation::write, path, file.errorString());
}
} // namespace

void JSONFileStore::deleteScanCache()
{
    const Serial serial(*this);
    removeOrThrow(filePath(scanCacheFile));
}

// ---------------------------------------------------------------- hash cache

void JSONFileStore::saveHashCache(const HashCache& cache, std::stop_token stop)
{
    const Serial serial(*this);
    throwIfCancelled(stop);
    // No date coding is set here, and loadHashCache sets none either. A change on one side needs
    // the same on the other, or the stored times may no longer decode.
    writeBytesLocked(encode(cache), filePath(hashCacheFile), m_limits.hashCacheBytes, stop);
}

HashCache JSONFileStore::loadHashCache() const
{
    const Serial serial(*this);
    const QString path = filePath(hashCacheFile);
    if (const auto data = readFileWithinBudget(path, m_limits.hashCacheBytes)) {
        try {
            return decodeDocument<HashCache>(*data);
        } catch (const std::exception& e) {
            // a damaged cache only costs re-reading files
            logUnreadable(path, QString::fromUtf8(e.what()));
        }
    } else if (QFileInfo::exists(path)) {
        // Reached when the read gave nothing although the file exists; a missing file goes
        // straight to the empty cache without a log line.
        logUnreadable(path, QStringLiteral("unreadable or larger than its budget of %1 bytes").arg(m_limits.hashCacheBytes));
    }
    HashCache empty;
    // The cache handed out in place of a stored one is dated by the store's clock.
    empty.savedAt = now();
    return empty;
}

void JSONFileStore::deleteHashCache()
{
    const Serial serial(*this);
    removeOrThrow(filePath(hashCacheFile));
}

// ---------------------------------------------------------------- list files

template <typename T>
std::vector<T> JSONFileStore::readListFileLocked(const QString& path) const
{
    QFile file(path);
    // Absence is tested apart from a failed open, because only the first may count as an empty
    // list. Taking an unreadable file for empty would let the next write replace it without a
    // set-aside.
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw FileSystemError(FileSystemError::Operation::read, path, file.errorString());
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw FileSystemError(FileSystemError::Operation::read, path, file.errorString());
    ScopedDateCoding iso(DateCoding::iso8601);
    return decodeDocument<std::vector<T>>(data);
}

template <typename T>
std::vector<T> JSONFileStore::loadListFileLocked(const QString& path) const
{
    try {
        return readListFileLocked<T>(path);
    } catch (const std::exception& e) {
        logUnreadable(path, reasonOf(e));
        // Rethrows the original exception with its own type, so callers can still tell a read
        // error from a decoding error.
        throw;
    }
}

template <typename T>
void JSONFileStore::clearListFileLocked(const QString& path, const std::stop_token& stop,
                                        std::optional<qint64> maximumBytes)
{
    SetAside setAside{false, {}, {}};
    if (QFileInfo::exists(path)) {
        try {
            // The decoded list is thrown away; the call only finds out whether the present content
            // can be read. If it can, it is replaced directly, otherwise it is set aside first.
            readListFileLocked<T>(path);
        } catch (const std::exception& e) {
            setAside = {true, reasonOf(e), {}};
        }
    }
    throwIfCancelled(stop);
    writeBytesLocked(Json::array(), path, maximumBytes, stop, setAside);
}

template <typename T>
void JSONFileStore::updateListFileLocked(const QString& path, const std::function<void(std::vector<T>&)>& change,
                                         const std::stop_token& stop)
{
    std::vector<T> list;
    SetAside setAside{false, {}, {}};
    // After a failed read the list stays empty, so saving X over an unreadable file moves that
    // file away and writes [X]. Exceptions of other types leave the function before anything is
    // written.
    try {
        list = readListFileLocked<T>(path);
    } catch (const DecodingError& e) {
        setAside = {true, reasonOf(e), {}};
    } catch (const FileSystemError& e) {
        setAside = {true, reasonOf(e), {}};
    }
    // Works on the copy in memory, so a cancel or an exception after it leaves the file unchanged.
    change(list);
    throwIfCancelled(stop);
    ScopedDateCoding iso(DateCoding::iso8601);
    // Without a maximum these lists of user data are never refused for their size.
    writeBytesLocked(encode(list), path, std::nullopt, stop, setAside);
}

} // namespace drovenkel

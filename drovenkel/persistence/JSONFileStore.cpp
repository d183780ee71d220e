#include "persistence/JSONFileStore.h"

#include "persistence/DiagnosticLogger.h"
#include "persistence/HashCache.h"
#include "persistence/PersistencePolicy.h"
#include "persistence/PersistenceStoreError.h"
#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "platform/FileSystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace drovenkel {

JSONFileStore::JSONFileStore(std::optional<QString> baseDirectory, Clock clock, DiagnosticLogger* logger)
    : JSONFileStore(std::move(baseDirectory), std::move(clock), logger, Limits())
{
}

JSONFileStore::JSONFileStore(std::optional<QString> baseDirectory, Clock clock, DiagnosticLogger* logger,
                             Limits limits)
    : m_baseDirectory(baseDirectory ? *baseDirectory : AppPaths::applicationSupportDirectory()),
      m_clock(clock ? std::move(clock) : Clock(&Date::now)),
      m_logger(logger),
      m_limits(limits)
{
    QDir().mkpath(m_baseDirectory);
}

JSONFileStore& JSONFileStore::shared()
{
    static JSONFileStore store;
    return store;
}

QString JSONFileStore::filePath(const char* fileName) const
{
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
    if (!info.exists() || !info.isFile() || info.size() > maximumBytes)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return data;
}

void JSONFileStore::writeWithinBudget(const Json& document, const QString& path, qint64 maximumBytes,
                                      std::stop_token stop)
{
    std::lock_guard lock(m_mutex);
    writeBytesLocked(document, path, maximumBytes, stop);
}

void JSONFileStore::setAsideIfNeeded(const QString& path, const SetAside& setAside)
{
    if (!setAside.needed || !QFileInfo::exists(path))
        return;
    const QString moved = AtomicFile::setAside(path);
    if (moved.isEmpty())
        throw FileSystemError(FileSystemError::Operation::move, path,
                              QStringLiteral("the unreadable file could not be set aside"));
    DiagnosticLogger& log = m_logger ? *m_logger : DiagnosticLogger::shared();
    log.warning(QStringLiteral("Unlesbare Datei beiseitegelegt"), QStringLiteral("JSONFileStore"),
                {{QStringLiteral("file"), QFileInfo(path).fileName()},
                 {QStringLiteral("movedTo"), QFileInfo(moved).fileName()},
                 {QStringLiteral("reason"), setAside.reason}});
}

void JSONFileStore::writeBytesLocked(const Json& document, const QString& path, std::optional<qint64> maximumBytes,
                                     const std::stop_token& stop, const SetAside& setAside)
{
    throwIfCancelled(stop);
    const QByteArray bytes = encodeDocument(document);
    if (maximumBytes && bytes.size() > *maximumBytes)
        throw PersistenceStoreError::budgetExceeded(*maximumBytes);
    throwIfCancelled(stop);
    setAsideIfNeeded(path, setAside);
    QString error;
    if (!AtomicFile::write(path, bytes, &error))
        throw FileSystemError(FileSystemError::Operation::write, path, error);
}

// ---------------------------------------------------------------- hash cache

void JSONFileStore::saveHashCache(const HashCache& cache, std::stop_token stop)
{
    std::lock_guard lock(m_mutex);
    throwIfCancelled(stop);
    writeBytesLocked(encode(cache), filePath(hashCacheFile), m_limits.hashCacheBytes, stop);
}

HashCache JSONFileStore::loadHashCache() const
{
    std::lock_guard lock(m_mutex);
    if (const auto data = readFileWithinBudget(filePath(hashCacheFile), m_limits.hashCacheBytes)) {
        try {
            return decodeDocument<HashCache>(*data);
        } catch (const std::exception&) {
            // a damaged cache only costs re-reading files
        }
    }
    HashCache empty;
    empty.savedAt = now();
    return empty;
}

void JSONFileStore::deleteHashCache()
{
    std::lock_guard lock(m_mutex);
    QFile::remove(filePath(hashCacheFile));
}

// ---------------------------------------------------------------- list files

template <typename T>
std::vector<T> JSONFileStore::readListFileLocked(const QString& path) const
{
    QFile file(path);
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
void JSONFileStore::updateListFileLocked(const QString& path, const std::function<void(std::vector<T>&)>& change,
                                         const std::stop_token& stop)
{
    std::vector<T> list;
    SetAside setAside{false, {}};
    try {
        list = readListFileLocked<T>(path);
    } catch (const DecodingError&) {
        setAside = {true, QStringLiteral("decoding")};
    } catch (const FileSystemError&) {
        setAside = {true, QStringLiteral("read")};
    }
    change(list);
    throwIfCancelled(stop);
    ScopedDateCoding iso(DateCoding::iso8601);
    writeBytesLocked(encode(list), path, std::nullopt, stop, setAside);
}

} // namespace drovenkel

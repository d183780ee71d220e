#include "persistence/FileSearchIndexStore.h"

#include "persistence/PersistenceStoreError.h"
#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "core/CancellationError.h"
#include "platform/FileSystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <limits>
#include <memory>
#include <plist/plist.h>
#include <stdexcept>

namespace drovenkel {

namespace {

struct PlistFree {
    void operator()(void* p) const { plist_free(p); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

plist_t newString(const QString& s)
{
    return plist_new_string(s.toUtf8().constData());
}

std::optional<QString> stringValue(plist_t node)
{
    if (!node || plist_get_node_type(node) != PLIST_STRING)
        return std::nullopt;
    char* raw = nullptr;
    plist_get_string_val(node, &raw);
    if (!raw)
        return std::nullopt;
    QString s = QString::fromUtf8(raw);
    free(raw);
    return s;
}

// Integers of a binary property list are signed 64-bit; the library hands them out unsigned.
std::optional<qint64> integerValue(plist_t node)
{
    if (!node || plist_get_node_type(node) != PLIST_UINT)
        return std::nullopt;
    uint64_t v = 0;
    plist_get_uint_val(node, &v);
    return static_cast<qint64>(v);
}

std::optional<Date> dateValue(plist_t node)
{
    if (!node || plist_get_node_type(node) != PLIST_DATE)
        return std::nullopt;
    int32_t sec = 0;
    int32_t usec = 0;
    plist_get_date_val(node, &sec, &usec);
    return Date(static_cast<double>(sec) + static_cast<double>(usec) / 1e6);
}

} // namespace

FileSearchIndexStore::FileSearchIndexStore(std::optional<QString> directory, qint64 maximumBytes)
    : m_maximumBytes(maximumBytes)
{
    const QString folder = directory ? *directory : AppPaths::applicationSupportDirectory();
    m_filePath = QDir(folder).filePath(QStringLiteral("file-search-index.plist"));
    QDir().mkpath(folder);
}

FileSearchIndexStore& FileSearchIndexStore::shared()
{
    static FileSearchIndexStore store;
    return store;
}

QByteArray FileSearchIndexStore::encode(const FileSearchIndex& index)
{
    // The property-list date holds whole seconds since 2001 in 32 bits (1933 to 2069).
    const double whole = std::floor(index.scanDate.secondsSinceReferenceDate());
    if (!std::isfinite(whole) || whole < std::numeric_limits<int32_t>::min()
        || whole > std::numeric_limits<int32_t>::max())
        throw std::range_error("the scan date lies outside the range a property-list date can hold");
    const auto usec = static_cast<int32_t>(
        std::min(999999.0, std::floor((index.scanDate.secondsSinceReferenceDate() - whole) * 1e6)));

    PlistPtr root(plist_new_dict());
    plist_dict_set_item(root.get(), "version", plist_new_uint(static_cast<uint64_t>(index.version)));
    plist_dict_set_item(root.get(), "scanDate", plist_new_date(static_cast<int32_t>(whole), usec));
    plist_dict_set_item(root.get(), "rootPath", newString(index.rootPath));
    plist_t entries = plist_new_array();
    for (const auto& e : index.entries) {
        plist_t entry = plist_new_dict();
        plist_dict_set_item(entry, "path", newString(e.path));
        plist_dict_set_item(entry, "size", plist_new_uint(static_cast<uint64_t>(e.size)));
        plist_array_append_item(entries, entry);
    }
    plist_dict_set_item(root.get(), "entries", entries);

    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(root.get(), &bytes, &length);
    if (!bytes)
        throw std::runtime_error("the search index could not be encoded as a property list");
    QByteArray out(bytes, static_cast<qsizetype>(length));
    plist_to_bin_free(bytes);
    return out;
}

std::optional<FileSearchIndex> FileSearchIndexStore::decode(const QByteArray& data)
{
    if (data.isEmpty() || data.size() > std::numeric_limits<uint32_t>::max()
        || !plist_is_binary(data.constData(), static_cast<uint32_t>(data.size())))
        return std::nullopt;
    plist_t raw = nullptr;
    plist_from_bin(data.constData(), static_cast<uint32_t>(data.size()), &raw);
    PlistPtr root(raw);
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT)
        return std::nullopt;

    const auto version = integerValue(plist_dict_get_item(root.get(), "version"));
    const auto scanDate = dateValue(plist_dict_get_item(root.get(), "scanDate"));
    const auto rootPath = stringValue(plist_dict_get_item(root.get(), "rootPath"));
    plist_t entries = plist_dict_get_item(root.get(), "entries");
    if (!version || !scanDate || !rootPath || !entries || plist_get_node_type(entries) != PLIST_ARRAY)
        return std::nullopt;

    FileSearchIndex index;
    index.version = *version;
    index.scanDate = *scanDate;
    index.rootPath = *rootPath;
    const uint32_t count = plist_array_get_size(entries);
    index.entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        plist_t entry = plist_array_get_item(entries, i);
        if (!entry || plist_get_node_type(entry) != PLIST_DICT)
            return std::nullopt;
        const auto path = stringValue(plist_dict_get_item(entry, "path"));
        const auto size = integerValue(plist_dict_get_item(entry, "size"));
        if (!path || !size)
            return std::nullopt;
        index.entries.push_back({*path, *size});
    }
    return index;
}

void FileSearchIndexStore::save(const FileSearchIndex& index, std::stop_token stop)
{
    std::lock_guard lock(m_mutex);
    throwIfCancelled(stop);
    const QByteArray data = encode(index);
    if (data.size() > m_maximumBytes)
        throw PersistenceStoreError::budgetExceeded(m_maximumBytes);
    throwIfCancelled(stop);
    QString error;
    if (!AtomicFile::write(m_filePath, data, &error))
        throw FileSystemError(FileSystemError::Operation::write, m_filePath, error);
}

std::optional<FileSearchIndex> FileSearchIndexStore::load(std::optional<Date> expectedScanDate,
                                                          const std::optional<QUrl>& expectedRoot) const
{
    if (!expectedScanDate || !expectedRoot)
        return std::nullopt;
    std::lock_guard lock(m_mutex);
    const QFileInfo info(m_filePath);
    if (!info.exists() || !info.isFile() || info.size() > m_maximumBytes)
        return std::nullopt;
    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    auto index = decode(data);
    if (!index || index->version != FileSearchIndex::currentVersion)
        return std::nullopt;
    if (!(std::fabs(index->scanDate.secondsSince(*expectedScanDate)) < 1.0))
        return std::nullopt;
    if (index->rootPath != plainPath(*expectedRoot))
        return std::nullopt;
    return index;
}

void FileSearchIndexStore::remove()
{
    std::lock_guard lock(m_mutex);
    QFile::remove(m_filePath);
}

} // namespace drovenkel

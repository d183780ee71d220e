/*
 * Keeps analysed machines on disk as one JSON file per key, so a later load with an equal key can
 * skip the analysis. store writes an envelope of schema version, key and machine, and load accepts
 * it only if the version and the whole key match; anything else is a miss, not an error. Each hit
 * renews the file's modification time, and pruning, which follows every completed store, removes
 * the oldest files until the budget is met. A mutex serialises these operations within one cache
 * object.
 */
#include "analysis/vm/VMDetailCache.h"

#include "core/SaturatingMath.h"
#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "platform/CappedJsonReader.h"
#include "platform/FileAttributes.h"
#include "platform/Sha256.h"
#include "core/JsonCoding.h"
#include "analysis/vm/VMFactCoding.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>

namespace drovenkel {

// Hashing gives a name of fixed length, whatever characters the id holds. A new parser version or
// fingerprint leads to a different file, so the outdated one is not overwritten but stays until
// pruning removes it.
QString VMDetailCacheKey::cacheFileName() const
{
    const QString text = machineID + QLatin1Char(':') + rawValue(provider) + QLatin1Char(':')
                         + QString::number(parserVersion) + QLatin1Char(':') + fingerprint;
    return Sha256::hexDigest(text) + QStringLiteral(".json");
}

namespace {

// The member names and types must stay in step with decodeKey, or every stored file turns into a
// miss.
Json encodeKey(const VMDetailCacheKey& key)
{
    Json j = Json::object();
    j["machineID"] = key.machineID.toStdString();
    j["provider"] = encode(key.provider);
    j["parserVersion"] = key.parserVersion;
    j["fingerprint"] = key.fingerprint.toStdString();
    return j;
}

// Strict: every member present with its type, the provider one of the raw values.
std::optional<VMDetailCacheKey> decodeKey(const Json& j)
{
    if (!j.is_object())
        return std::nullopt;
    const auto id = j.find("machineID");
    const auto provider = j.find("provider");
    const auto version = j.find("parserVersion");
    const auto fingerprint = j.find("fingerprint");
    if (id == j.end() || !id->is_string() || provider == j.end() || !provider->is_string() || version == j.end()
        || !version->is_number_integer() || fingerprint == j.end() || !fingerprint->is_string())
        return std::nullopt;
    const auto p = enumFromRaw<VMProvider>(std::string_view(provider->get_ref<const std::string&>()));
    if (!p)
        return std::nullopt;
    const auto v = version->get<long long>();
    // Checked before narrowing: 4294967297 would become 1 in a 32-bit int and could pass for a
    // real parser version.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return std::nullopt;
    return VMDetailCacheKey{QString::fromStdString(id->get<std::string>()), *p, static_cast<int>(v),
                            QString::fromStdString(fingerprint->get<std::string>())};
}

} // namespace

// Without a directory the cache is off: load misses, and store and prune do nothing.
VMDetailCache::VMDetailCache(std::optional<QString> directory) : m_directory(std::move(directory)) {}

std::optional<QString> VMDetailCache::defaultDirectory()
{
    const QString caches = AppPaths::cachesDirectory();
    if (caches.isEmpty())
        return std::nullopt;
    return QDir(caches).filePath(QStringLiteral("VMDetails"));
}

// Matches the 64 lowercase hex digits that cacheFileName produces. Pruning leaves other names in
// the directory alone, so a change to the naming has to be made here too.
bool VMDetailCache::isCacheFileName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{64}\\.json$"));
    return pattern.match(name).hasMatch();
}

std::optional<VirtualMachine> VMDetailCache::load(const VMDetailCacheKey& key)
{
    std::lock_guard lock(m_mutex);
    if (!m_directory)
        return std::nullopt;
    const QString path = QDir(*m_directory).filePath(key.cacheFileName());
    // A file larger than the whole budget was never written by us whole; it is not read.
    const auto read = CappedJsonReader::readFile(path, {budgetBytes, 64});
    if (!read.ok() || !read.value->is_object())
        return std::nullopt;
    const Json& envelope = *read.value;
    // Has to be in place before the machine is decoded and has to match the coding in store, or
    // dates would be read on the wrong scale.
    const ScopedDateCoding dates(DateCoding::secondsSince2001);
    try {
        const auto version = envelope.find("schemaVersion");
        if (version == envelope.end() || !version->is_number_integer() || version->get<long long>() != schemaVersion)
            return std::nullopt;
        const auto storedKey = envelope.find("key");
        if (storedKey == envelope.end())
            return std::nullopt;
        const auto decodedKey = decodeKey(*storedKey);
        // The full key is compared, not just the file name, so a file holding another key is never
        // returned.
        if (!decodedKey || !(*decodedKey == key))
            return std::nullopt;
        const auto machineJson = envelope.find("machine");
        if (machineJson == envelope.end())
            return std::nullopt;
        VirtualMachine machine;
        from_json(*machineJson, machine);
        // Makes this file the newest, which turns pruning by modification time into removal of the
        // least recently used.
        FileAttributes::touchModified(path); // a failure still returns the hit
        return machine;
    } catch (const std::exception&) {
        // A machine that no longer decodes counts as a miss, so the caller can analyse it afresh.
        return std::nullopt;
    }
}

void VMDetailCache::store(const VirtualMachine& machine, const VMDetailCacheKey& key)
{
    std::lock_guard lock(m_mutex);
    if (!m_directory)
        return;
    // Filled completely before any file is touched, so a failed encoding leaves an existing entry
    // as it was.
    QByteArray bytes;
    // Dates as seconds since 2001 with their fraction, so a cached machine reads back equal.
    const ScopedDateCoding dates(DateCoding::secondsSince2001);
    try {
        Json envelope = Json::object();
        envelope["schemaVersion"] = schemaVersion;
        envelope["key"] = encodeKey(key);
        Json m;
        to_json(m, machine);
        envelope["machine"] = std::move(m);
        // Names from configurations may hold bytes that are not UTF-8; they become U+FFFD
        // rather than failing the store.
        bytes = QByteArray::fromStdString(envelope.dump(-1, ' ', false, Json::error_handler_t::replace));
    } catch (const std::exception&) {
        return; // nothing is written and nothing pruned
    }
    QDir().mkpath(*m_directory);
    AtomicFile::write(QDir(*m_directory).filePath(key.cacheFileName()), bytes);
    // The lock is already held here; prune() would try to take it again.
    pruneLocked();
}

void VMDetailCache::prune()
{
    std::lock_guard lock(m_mutex);
    pruneLocked();
}

// The caller must hold m_mutex. Sizes are gathered first and files removed afterwards, oldest
// first.
void VMDetailCache::pruneLocked()
{
    if (!m_directory)
        return;
    QDir dir(*m_directory);
    if (!dir.exists())
        return;
    // What a writer killed mid-write left would otherwise pile up: no prune counts it.
    AtomicFile::removeStaleTemporaries(*m_directory, &isCacheFileName);
    struct Entry {
        QString path;
        qint64 size = 0;
        double modified = -std::numeric_limits<double>::infinity(); // undated: oldest of all
    };
    std::vector<Entry> entries;
    // Temporaries of a writer ("….json.tmp-XXXXXX") never match, so a concurrent store keeps
    // its file.
    const QStringList names = dir.entryList(QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        if (!isCacheFileName(name))
            continue;
        const QString path = dir.filePath(name);
        const auto attributes = FileAttributes::read(path, FileAttributes::Links::noFollow);
        // Only a file known not to be regular is skipped. One whose attributes cannot be read
        // stays listed with size 0 and no date, so it is among the first to go once the budget is
        // exceeded.
        if (attributes && !attributes->isRegularFile)
            continue;
        Entry e{path};
        if (attributes) {
            e.size = std::max<qint64>(0, attributes->size.value_or(0));
            if (attributes->modifiedSince1970)
                e.modified = *attributes->modifiedSince1970;
        }
        entries.push_back(std::move(e));
    }
    // The names arrive sorted and the sort is stable, so files with equal times go in name order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.modified < b.modified; });
    qint64 total = 0;
    for (const auto& e : entries)
        total = saturatingAdd(total, e.size);
    // With sizes 40, 30 and 50 from oldest to newest and a budget of 80, the total is 120;
    // removing the first leaves 80, which is within budget, and the loop stops. A single file
    // larger than the budget is removed as well, even if it was just stored.
    for (const auto& e : entries) {
        if (total <= budgetBytes)
            break;
        QFile::remove(e.path); // a failure still counts, so the loop ends
        total -= e.size;
    }
}

} // namespace drovenkel

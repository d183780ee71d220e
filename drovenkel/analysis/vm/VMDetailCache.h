#pragma once

#include "analysis/vm/VirtualMachine.h"

#include <QString>
#include <mutex>
#include <optional>

namespace drovenkel {

// Names one detail-analysis result: any change of a member leads to another file.
struct VMDetailCacheKey {
    QString machineID;
    VMProvider provider = VMProvider::unknown;
    int parserVersion = 0;
    QString fingerprint; // 64 lower-case hexadecimal digits

    // SHA-256 of "machineID:provider:parserVersion:fingerprint" in hex, plus ".json".
    QString cacheFileName() const;
    bool operator==(const VMDetailCacheKey&) const = default;
};

// Detail-analysis results kept as one JSON file per key, so an unchanged machine is not parsed
// again after a restart. The folder stays within a budget by removing the least recently
// used of its own files first. Nothing here fails loudly: an unreadable file is a miss, a
// file that cannot be written is not written.
class VMDetailCache {
public:
    static constexpr int schemaVersion = 1;
    static constexpr qint64 budgetBytes = 52'428'800;

    // The given folder, or "VMDetails" in the user's caches folder; none switches the cache off.
    explicit VMDetailCache(std::optional<QString> directory = defaultDirectory());
    static std::optional<QString> defaultDirectory();

    const std::optional<QString>& directory() const { return m_directory; }

    // A hit marks the file as just used.
    std::optional<VirtualMachine> load(const VMDetailCacheKey& key);
    void store(const VirtualMachine& machine, const VMDetailCacheKey& key);
    // Only regular files named like a cache file take part; nothing else in the folder is
    // counted or removed, links are never followed and folders never entered.
    void prune();

    static bool isCacheFileName(const QString& name);

private:
    void pruneLocked();

    std::optional<QString> m_directory;
    std::mutex m_mutex;
};

} // namespace drovenkel

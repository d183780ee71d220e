/*
 * Keeps the excluded folders and two kinds of update exclusions in memory, loaded once in the
 * constructor and written back to the settings store after a change. Folders are added in
 * normalised form, so lookups compare plain text. Update exclusions are keyed by installation or,
 * in the legacy list, by bundle ID; migrateLegacyUpdateExclusions moves entries from the second to
 * the first. The save methods and isUpdateExcludedLocked take no lock themselves and rely on a
 * caller that holds m_lock.
 */
#include "scan/ExclusionList.h"

#include "platform/PathNormalization.h"
#include "platform/SettingsStore.h"
#include "core/JsonCoding.h"

#include <QCollator>
#include <algorithm>
#include <set>

namespace drovenkel {

void to_json(Json& j, const ExclusionList::PersistedUpdateExclusion& e)
{
    j = Json::object();
    j["installationID"] = encode(e.installationID);
    putOptional(j, "bundleID", e.bundleID);
    j["appName"] = encode(e.appName);
}

void from_json(const Json& j, ExclusionList::PersistedUpdateExclusion& e)
{
    e.installationID = required<QString>(j, "installationID");
    e.bundleID = optional<QString>(j, "bundleID");
    e.appName = required<QString>(j, "appName");
}

ExclusionList::ExclusionList(SettingsStore& store) : m_defaults(store)
{
    if (const auto paths = store.stringListValue(pathKey))
        m_excluded = QSet<QString>(paths->begin(), paths->end());

    // The legacy map counts only when every value is text.
    const QVariant legacy = store.value(updateKey);
    if (legacy.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = legacy.toMap();
        const bool allText = std::all_of(map.begin(), map.end(),
                                         [](const QVariant& v) { return v.typeId() == QMetaType::QString; });
        if (allText)
            for (auto it = map.begin(); it != map.end(); ++it)
                m_legacyUpdateExcluded.insert(it.key(), it.value().toString());
    }

    if (const auto data = store.dataValue(updateV2Key)) {
        try {
            // Decoding ends before the first insert, so a document that fails to decode adds
            // nothing. Of two entries with one installation ID the later stays.
            for (auto& e : decodeDocument<std::vector<PersistedUpdateExclusion>>(*data))
                m_updateExcluded.insert_or_assign(e.installationID, e);
        } catch (const DecodingError&) {
            m_updateExcluded.clear(); // left in the store as it is until the next save
        }
    }
}

ExclusionList& ExclusionList::shared()
{
    static ExclusionList list(SettingsStore::standard());
    return list;
}

QStringList ExclusionList::excludedPaths() const
{
    std::lock_guard lock(m_lock);
    QStringList out(m_excluded.begin(), m_excluded.end());
    std::sort(out.begin(), out.end()); // QString's operator< compares code units, not the locale
    return out;
}

bool ExclusionList::isExcluded(const QUrl& url) const
{
    // Normalised in the same way as in add(), or the text would not match; done before the lock is
    // taken, to hold that briefly.
    const QString path = normalizedPath(url);
    std::lock_guard lock(m_lock);
    return m_excluded.contains(path);
}

bool ExclusionList::isExcludedNormalizedPath(const QString& path) const
{
    std::lock_guard lock(m_lock);
    return m_excluded.contains(path);
}

bool ExclusionList::isExcludedOrInsideNormalizedPath(const QString& path) const
{
    std::lock_guard lock(m_lock);
    if (m_excluded.isEmpty())
        return false;
    // Looks up the path and then each folder above it: /a/b/c, /a/b, /a, /. The cost follows the
    // depth of the path, not the length of the list.
    QString p = path;
    for (;;) {
        if (m_excluded.contains(p))
            return true;
        const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
        if (slash < 0 || p.size() <= 1)
            return false;
        // A slash at 0 keeps one character, so that "/" itself is tested too; the size check above
        // then ends the loop.
        p.truncate(slash > 0 ? slash : 1);
    }
}

bool ExclusionList::holdsExcludedPath(const QString& path) const
{
    QStringList excluded;
    {
        // Copied so that the lock is free again while the paths are normalised below.
        std::lock_guard lock(m_lock);
        excluded = QStringList(m_excluded.cbegin(), m_excluded.cend());
    }
    for (const QString& e : excluded)
        for (const QString& form : {e, normalizedPath(e)})
            if (form != path && pathIsWithin(form, path))
                return true;
    return false;
}

bool ExclusionList::hasExcludedPaths() const
{
    std::lock_guard lock(m_lock);
    return !m_excluded.isEmpty();
}

bool ExclusionList::add(const QUrl& url)
{
    const QString path = normalizedPath(url);
    std::lock_guard lock(m_lock);
    m_excluded.insert(path);
    return saveExcludedPaths();
}

void ExclusionList::remove(const QUrl& url)
{
    const QString path = normalizedPath(url);
    std::lock_guard lock(m_lock);
    m_excluded.remove(path);
    saveExcludedPaths();
}

void ExclusionList::removePath(const QString& path)
{
    // remove() normalises first and so can miss an entry whose path resolves differently by now;
    // the text as excludedPaths() gives it matches even then.
    std::lock_guard lock(m_lock);
    m_excluded.remove(path);
    saveExcludedPaths();
}

std::vector<ExclusionList::UpdateExclusion> ExclusionList::updateExclusions() const
{
    std::vector<UpdateExclusion> out;
    {
        std::lock_guard lock(m_lock);
        for (const auto& [key, e] : m_updateExcluded)
            out.push_back({AppInstallationID{e.installationID}, e.bundleID, e.appName});
        for (auto it = m_legacyUpdateExcluded.begin(); it != m_legacyUpdateExcluded.end(); ++it)
            out.push_back({std::nullopt, it.key(), it.value()});
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Stable, so among equal names the keyed entries stay ahead of the legacy ones.
    std::stable_sort(out.begin(), out.end(), [&](const UpdateExclusion& a, const UpdateExclusion& b) {
        return collator.compare(a.appName, b.appName) < 0;
    });
    return out;
}

bool ExclusionList::isUpdateExcludedLocked(const AppUsageInfo& app) const
{
    // A keyed entry covers this one installation, a legacy entry every installation with its
    // bundle ID.
    if (m_updateExcluded.count(app.id.rawValue))
        return true;
    return app.bundleID && m_legacyUpdateExcluded.contains(*app.bundleID);
}

bool ExclusionList::isUpdateExcluded(const AppUsageInfo& app) const
{
    std::lock_guard lock(m_lock);
    return isUpdateExcludedLocked(app);
}

bool ExclusionList::isLegacyUpdateExcluded(const QString& bundleID) const
{
    std::lock_guard lock(m_lock);
    return m_legacyUpdateExcluded.contains(bundleID);
}

bool ExclusionList::excludeFromUpdates(const AppUsageInfo& app)
{
    std::lock_guard lock(m_lock);
    m_updateExcluded.insert_or_assign(app.id.rawValue, PersistedUpdateExclusion{app.id.rawValue, app.bundleID, app.name});
    return saveUpdateExclusions();
}

bool ExclusionList::removeUpdateExclusion(const QString& installationID)
{
    std::lock_guard lock(m_lock);
    m_updateExcluded.erase(installationID);
    return saveUpdateExclusions();
}

void ExclusionList::addLegacyUpdateExclusion(const QString& bundleID, const QString& appName)
{
    if (bundleID.isEmpty())
        return;
    std::lock_guard lock(m_lock);
    // Without a name the bundle ID stands in, so updateExclusions() has something to show and to
    // sort by.
    m_legacyUpdateExcluded.insert(bundleID, appName.isEmpty() ? bundleID : appName);
    saveLegacyUpdateExclusions();
}

void ExclusionList::removeLegacyUpdateExclusion(const QString& bundleID)
{
    std::lock_guard lock(m_lock);
    m_legacyUpdateExcluded.remove(bundleID);
    saveLegacyUpdateExclusions();
}

void ExclusionList::migrateLegacyUpdateExclusions(const std::vector<AppUsageInfo>& apps)
{
    std::lock_guard lock(m_lock);
    // The IDs are collected here and removed after the loop, as several installations can share
    // one bundle ID and each has to find the legacy entry: an app installed twice turns one legacy
    // entry into two keyed ones.
    std::set<QString> migrated;
    for (const auto& app : apps) {
        if (!app.bundleID || !m_legacyUpdateExcluded.contains(*app.bundleID))
            continue;
        QString name = m_legacyUpdateExcluded.value(*app.bundleID);
        if (name.isEmpty())
            name = app.name;
        m_updateExcluded.insert_or_assign(app.id.rawValue,
                                          PersistedUpdateExclusion{app.id.rawValue, app.bundleID, name});
        migrated.insert(*app.bundleID);
    }
    // No app matched, so neither stored list is rewritten.
    if (migrated.empty())
        return;
    for (const auto& id : migrated)
        m_legacyUpdateExcluded.remove(id);
    saveUpdateExclusions();
    saveLegacyUpdateExclusions();
}

bool ExclusionList::saveExcludedPaths()
{
    // A QSet has no fixed order, so the stored order can change from save to save; excludedPaths()
    // sorts for its callers.
    return m_defaults.setStringList(pathKey, QStringList(m_excluded.begin(), m_excluded.end()));
}

bool ExclusionList::saveLegacyUpdateExclusions()
{
    return m_defaults.setStringMap(updateKey, m_legacyUpdateExcluded);
}

bool ExclusionList::saveUpdateExclusions()
{
    std::string text;
    try {
        Json arr = Json::array();
        // The key is not written apart: each entry carries its installation ID, from which the
        // constructor rebuilds the map.
        for (const auto& [key, e] : m_updateExcluded)
            arr.push_back(encode(e));
        text = arr.dump();
    } catch (const std::exception&) {
        return false; // nothing written; the change stays in memory
    }
    return m_defaults.setData(updateV2Key, QByteArray::fromStdString(text));
}

} // namespace drovenkel

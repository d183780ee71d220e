/*
 * Decides when an observed folder is due, names the scope it belongs to, and carries it to and
 * from the settings. Loading and storing use one key and hand the whole list to PreferenceRecord,
 * while the two JSON functions code a single folder. Those two must agree on the keys and on the
 * Base64 form of the bookmark.
 */
#include "core/ObservedFolder.h"

#include "core/PreferenceRecord.h"
#include "core/StablePathFingerprint.h"
#include "core/JsonCoding.h"

namespace drovenkel {

std::optional<double> timeInterval(FolderScanInterval interval)
{
    switch (interval) {
    case FolderScanInterval::manual: return std::nullopt;
    case FolderScanInterval::daily: return 86400;
    case FolderScanInterval::weekly: return 604800;
    case FolderScanInterval::biweekly: return 1209600;
    }
    // Reached only by a value outside the enumeration, which then counts as manual.
    return std::nullopt;
}

bool ObservedFolder::isDue(Date now) const
{
    const auto seconds = timeInterval(scanInterval);
    if (!seconds)
        return false;
    const Date last = lastScanDate.value_or(kDistantPast);
    // A daily folder scanned 86399 seconds ago is not due; at 86400 it is.
    return now.secondsSince(last) >= *seconds;
}

QString ObservedFolder::scopeID() const
{
    // The id can change for the same folder once its volume becomes known, as the volume key then
    // replaces the path fingerprint.
    if (volumeIdentity)
        return volumeIdentity->volumeKey();
    if (lastKnownPath)
        return stablePathFingerprint(QUrl::fromLocalFile(*lastKnownPath));
    return QStringLiteral("unknown");
}

void to_json(Json& j, const ObservedFolder& f)
{
    j = Json::object();
    j["id"] = encode(f.id);
    if (f.bookmarkData)
        j["bookmarkData"] = f.bookmarkData->toBase64().toStdString();
    putOptional(j, "lastKnownPath", f.lastKnownPath);
    putOptional(j, "volumeIdentity", f.volumeIdentity);
    j["displayName"] = encode(f.displayName);
    j["scanInterval"] = encode(f.scanInterval);
    putOptional(j, "lastScanDate", f.lastScanDate);
    j["accessState"] = encode(f.accessState);
}

void from_json(const Json& j, ObservedFolder& f)
{
    f.id = required<QUuid>(j, "id");
    // Cleared first because a reused f would otherwise keep its old bookmark when the key is
    // absent.
    f.bookmarkData.reset();
    if (const auto text = optional<QString>(j, "bookmarkData")) {
        const auto result = QByteArray::fromBase64Encoding(text->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        // Decoding accepts text without padding, so the length is checked too: "QUI" is refused
        // and "QUI=" gives "AB".
        if (!result || text->size() % 4 != 0)
            throw DecodingError("key \"bookmarkData\": expected standard Base64");
        f.bookmarkData = *result;
    }
    f.lastKnownPath = optional<QString>(j, "lastKnownPath");
    f.volumeIdentity = optional<VolumeIdentity>(j, "volumeIdentity");
    f.displayName = required<QString>(j, "displayName");
    f.scanInterval = required<FolderScanInterval>(j, "scanInterval");
    f.lastScanDate = optional<Date>(j, "lastScanDate");
    f.accessState = required<FolderAccessState>(j, "accessState");
}

std::vector<ObservedFolder> loadObservedFolders(const SettingsStore& store)
{
    return PreferenceRecord::read<std::vector<ObservedFolder>>(store, QString::fromLatin1(kObservedFoldersKey),
                                                               QStringLiteral("AppState"))
        .value_or(std::vector<ObservedFolder>());
}

void storeObservedFolders(SettingsStore& store, const std::vector<ObservedFolder>& folders)
{
    PreferenceRecord::store(store, QString::fromLatin1(kObservedFoldersKey), folders, QStringLiteral("AppState"));
}

} // namespace drovenkel

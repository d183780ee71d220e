/*
 * Derives what the downloads screen shows from a list of entries: sums, a filter by type, a split
 * by age, and the keys for titles and symbols. The filter returns pointers into the caller's
 * vector and the age split passes the same pointers on, so both results last only as long as that
 * vector is neither changed nor destroyed. No function keeps state, and the current time comes in
 * as an argument.
 */
#include "ui/files/DownloadsModel.h"

#include "core/SaturatingMath.h"

#include <algorithm>

namespace drovenkel::DownloadsModel {

CleanupItem cleanupItem(const DownloadEntry& e)
{
    CleanupItem item(e.url, e.size, PathGuard::Purpose::general, e.identity);
    item.fromSavedResults = e.fromSavedResults;
    return item;
}

qint64 totalSize(const std::vector<DownloadEntry>& entries)
{
    qint64 sum = 0;
    for (const DownloadEntry& e : entries)
        sum = saturatingAdd(sum, e.size);
    return sum;
}

std::vector<const DownloadEntry*> filteredEntries(const std::vector<DownloadEntry>& entries, std::optional<FileType> type)
{
    std::vector<const DownloadEntry*> out;
    out.reserve(entries.size());
    for (const DownloadEntry& e : entries)
        if (!type || e.fileType == *type)
            out.push_back(&e);
    return out;
}

std::vector<TypeTotal> typeTotals(const std::vector<DownloadEntry>& entries)
{
    std::vector<TypeTotal> out;
    // Each type takes its own pass over the entries. A type that has only empty files sums to 0
    // and is left out here, though filteredEntries still returns those files.
    for (const auto& c : EnumTable<FileType>::cases) {
        qint64 sum = 0;
        for (const DownloadEntry& e : entries)
            if (e.fileType == c.value)
                sum = saturatingAdd(sum, e.size);
        if (sum >= 1)
            out.push_back({c.value, sum});
    }
    // The totals arrive in declaration order, and a plain sort could swap two equal ones between
    // calls.
    std::stable_sort(out.begin(), out.end(), [](const TypeTotal& a, const TypeTotal& b) { return a.bytes > b.bytes; });
    return out;
}

AgeGroup ageGroup(const std::optional<Date>& lastModified, Date now)
{
    if (!lastModified)
        return AgeGroup::recent;
    const double t = lastModified->secondsSinceReferenceDate();
    // The older limit has to be tested first, since a file 400 days old is below both limits. One
    // of 200 days fails here and becomes mid, and a date in the future ends as recent.
    if (t < now.secondsSinceReferenceDate() - kYearSeconds)
        return AgeGroup::old;
    if (t < now.secondsSinceReferenceDate() - kHalfYearSeconds)
        return AgeGroup::mid;
    return AgeGroup::recent;
}

AgeGroups ageGroups(const std::vector<const DownloadEntry*>& entries, Date now)
{
    AgeGroups g;
    for (const DownloadEntry* e : entries) {
        switch (ageGroup(e->lastModified, now)) {
        case AgeGroup::old: g.old.push_back(e); break;
        case AgeGroup::mid: g.mid.push_back(e); break;
        case AgeGroup::recent: g.recent.push_back(e); break;
        }
    }
    return g;
}

QString typeTitleKey(FileType type)
{
    return QStringLiteral("filetype.") + rawValue(type);
}

QString typeSymbol(FileType type)
{
    switch (type) {
    case FileType::image: return QStringLiteral("photo");
    case FileType::video: return QStringLiteral("film");
    case FileType::audio: return QStringLiteral("music.note");
    case FileType::document: return QStringLiteral("doc.text");
    case FileType::archive: return QStringLiteral("archivebox");
    case FileType::other: return QStringLiteral("doc");
    }
    return QStringLiteral("doc");
}

QString groupTitleKey(AgeGroup group)
{
    switch (group) {
    case AgeGroup::old: return QStringLiteral("downloads.group.old");
    case AgeGroup::mid: return QStringLiteral("downloads.group.mid");
    case AgeGroup::recent: return QStringLiteral("downloads.group.recent");
    }
    return {};
}

} // namespace drovenkel::DownloadsModel

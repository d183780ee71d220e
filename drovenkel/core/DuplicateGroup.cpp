/*
 * Models a set of files with equal content: how much space the extra copies take, which copy to
 * keep, and whether any copy lies in a protected place. Groups come from make(), which turns down
 * fewer than two members. The member list may contain null nodes, which the keeper choice and the
 * protection check skip.
 */
#include "core/DuplicateGroup.h"

#include "core/SaturatingMath.h"
#include "platform/trash/TrashPlaces.h"

#include <limits>

namespace drovenkel {

namespace {

// The macOS places, plus their Linux twins (the user's cache folder and, below, the freedesktop
// Trash).
constexpr const char* kProtectedPrefixes[] = {
    "/System/", "/usr/", "/private/var/", "/private/tmp/", "/tmp/", "/.nofollow/",
};
// These match anywhere in the path, so they cover every user's home; the slashes on both sides
// restrict a match to whole folder names.
constexpr const char* kProtectedParts[] = {
    "/Group Containers/", "/Library/CloudKit/", "/Library/Caches/", "/Library/Photos/Libraries/",
    "/Library/Messages/", "/.Trash/", "/.cache/",
};

} // namespace

DuplicateGroup::DuplicateGroup(QUuid id, qint64 fileSize, std::vector<FSNodePtr> members, QString contentHash)
    : m_id(id), m_fileSize(fileSize), m_members(std::move(members)), m_contentHash(std::move(contentHash))
{
}

std::optional<DuplicateGroup> DuplicateGroup::make(QUuid id, qint64 fileSize, std::vector<FSNodePtr> members,
                                                   QString contentHash)
{
    if (members.size() < 2)
        return std::nullopt;
    return DuplicateGroup(id, fileSize, std::move(members), std::move(contentHash));
}

// One copy is needed and the rest are waste: three files of 1000 bytes give 2000. The guard also
// keeps the unsigned size from wrapping when there are no members.
qint64 DuplicateGroup::wastedBytes() const
{
    if (m_members.size() < 2)
        return 0;
    return saturatingMultiply(m_fileSize, static_cast<qint64>(m_members.size() - 1));
}

// Picks the most recently modified member; on equal dates the earlier one in the list stays. The
// result is null only if no member is non-null.
FSNodePtr DuplicateGroup::keeper() const
{
    FSNodePtr best;
    double bestDate = -std::numeric_limits<double>::infinity();
    for (const FSNodePtr& member : m_members) {
        if (!member)
            continue;
        const auto modified = member->lastModified();
        const double date = modified ? modified->secondsSinceReferenceDate() : -std::numeric_limits<double>::infinity();
        // An undated member counts as minus infinity, which is never greater than the starting
        // value, so the test for an empty best is what lets a group without dates still get a
        // keeper.
        if (!best || date > bestDate) {
            best = member;
            bestDate = date;
        }
    }
    return best;
}

// Matching is on text alone and case-sensitive, and the Trash check runs last for paths the two
// lists do not cover.
bool DuplicateGroup::isProtectedPath(const QString& path)
{
    for (const char* prefix : kProtectedPrefixes)
        if (path.startsWith(QLatin1String(prefix)))
            return true;
    for (const char* part : kProtectedParts)
        if (path.contains(QLatin1String(part)))
            return true;
    return TrashPlaces::isInTrash(path);
}

bool DuplicateGroup::hasProtectedMember() const
{
    for (const FSNodePtr& member : m_members)
        if (member && isProtectedPath(member->path()))
            return true;
    return false;
}

} // namespace drovenkel

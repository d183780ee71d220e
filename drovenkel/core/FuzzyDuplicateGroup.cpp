/*
 * Holds a set of similar files and answers how much space the surplus copies take and whether a
 * member lies in a protected place. The constructor is private, so new groups come through make,
 * which checks the member count first. Null members are tolerated by both calculations.
 */
#include "core/FuzzyDuplicateGroup.h"

#include "core/SaturatingMath.h"
#include "platform/trash/TrashPlaces.h"

namespace drovenkel {

namespace {

// The macOS places; below, the freedesktop Trash as the twin of the user's Trash.
constexpr const char* kFuzzyProtectedPrefixes[] = {"/System/", "/usr/", "/private/"};
constexpr const char* kFuzzyProtectedParts[] = {"/.Trash/", "/Library/Photos/Libraries/", "/Library/Messages/"};

} // namespace

FuzzyDuplicateGroup::FuzzyDuplicateGroup(QUuid id, std::vector<FSNodePtr> members, FuzzyConfidence confidence,
                                         double nameSimilarity, double sizeRatio)
    : m_id(id)
    , m_members(std::move(members))
    , m_confidence(confidence)
    , m_nameSimilarity(nameSimilarity)
    , m_sizeRatio(sizeRatio)
{
}

std::optional<FuzzyDuplicateGroup> FuzzyDuplicateGroup::make(QUuid id, std::vector<FSNodePtr> members,
                                                             FuzzyConfidence confidence, double nameSimilarity,
                                                             double sizeRatio)
{
    if (members.size() < 2)
        return std::nullopt;
    return FuzzyDuplicateGroup(id, std::move(members), confidence, nameSimilarity, sizeRatio);
}

qint64 FuzzyDuplicateGroup::estimatedWastedBytes() const
{
    // A group that was moved from has an empty member list, and the division below would then
    // divide by zero.
    if (m_members.size() < 2)
        return 0;
    qint64 total = 0;
    for (const FSNodePtr& member : m_members)
        if (member)
            total = saturatingAdd(total, member->size());
    // Null members add no bytes above but are counted here.
    const auto count = static_cast<qint64>(m_members.size());
    // Sizes 10, 11 and 11 add up to 32; 32 / 3 truncates to 10, and times 2 gives 20.
    return saturatingMultiply(total / count, count - 1);
}

bool FuzzyDuplicateGroup::isProtectedPath(const QString& path)
{
    // The closing slash keeps look-alikes out: "/usr/lib/x" matches, "/usrdata/x" does not.
    for (const char* prefix : kFuzzyProtectedPrefixes)
        if (path.startsWith(QLatin1String(prefix)))
            return true;
    // These match at any depth, so the folders of other users and of mounted volumes count too.
    for (const char* part : kFuzzyProtectedParts)
        if (path.contains(QLatin1String(part)))
            return true;
    // Every freedesktop Trash: the home trash wherever XDG_DATA_HOME puts it, ".Trash" and
    // ".Trash-<uid>" folders.
    return TrashPlaces::isInTrash(path);
}

bool FuzzyDuplicateGroup::hasProtectedMember() const
{
    for (const FSNodePtr& member : m_members)
        if (member && isProtectedPath(member->path()))
            return true;
    return false;
}

} // namespace drovenkel

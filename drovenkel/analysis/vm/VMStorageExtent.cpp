/*
 * Builds storage extents, adds up their allocated sizes without counting shared data twice, and
 * converts them to and from JSON. The sum works on pointers, so extents held by different objects
 * can be combined without copying; the overload for values only builds such a pointer list.
 */
#include "analysis/vm/VMStorageExtent.h"

#include "core/SaturatingMath.h"
#include "core/JsonCoding.h"
#include "analysis/vm/VMFactCoding.h"

#include <QSet>

namespace drovenkel {

namespace {
// An absent size stays absent, meaning unknown, while -5 becomes 0.
std::optional<qint64> nonNegative(std::optional<qint64> v)
{
    if (v && *v < 0)
        return 0;
    return v;
}
} // namespace

VMStorageExtent::VMStorageExtent(QString identity_, std::optional<QUrl> url_, std::optional<qint64> logicalFileSize_,
                                 std::optional<qint64> allocatedSize_)
    : identity(std::move(identity_)), url(std::move(url_)), logicalFileSize(nonNegative(logicalFileSize_)),
      allocatedSize(nonNegative(allocatedSize_))
{
}

qint64 distinctAllocatedSize(const std::vector<const VMStorageExtent*>& extents)
{
    QSet<QString> seen;
    seen.reserve(static_cast<qsizetype>(extents.size()));
    qint64 sum = 0;
    for (const VMStorageExtent* e : extents) {
        // QSet::insert does not tell whether the value was new, so an unchanged size marks a
        // repeat. Sizes 10 for A, 10 for A again and 5 for B add up to 15.
        const qsizetype before = seen.size();
        seen.insert(e->identity);
        if (seen.size() == before)
            continue;
        // Decoded extents bypass the clamping constructor, so negative sizes can still arrive here
        // and must be kept out of the sum.
        if (e->allocatedSize && *e->allocatedSize > 0)
            sum = saturatingAdd(sum, *e->allocatedSize);
    }
    return sum;
}

qint64 distinctAllocatedSize(const std::vector<VMStorageExtent>& extents)
{
    std::vector<const VMStorageExtent*> pointers;
    pointers.reserve(extents.size());
    for (const auto& e : extents)
        pointers.push_back(&e);
    return distinctAllocatedSize(pointers);
}

void to_json(Json& j, const VMStorageExtent& v)
{
    j = Json::object();
    j["identity"] = encode(v.identity);
    putOptional(j, "url", v.url);
    putOptional(j, "logicalFileSize", v.logicalFileSize);
    putOptional(j, "allocatedSize", v.allocatedSize);
}

void from_json(const Json& j, VMStorageExtent& v)
{
    v.identity = required<QString>(j, "identity");
    v.url = optional<QUrl>(j, "url");
    v.logicalFileSize = optional<qint64>(j, "logicalFileSize");
    v.allocatedSize = optional<qint64>(j, "allocatedSize");
}

} // namespace drovenkel

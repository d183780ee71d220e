/*
 * Converts one line of the clean-up protocol to and from JSON. The two functions share a
 * convention for the finished flag: its key appears just for an unfinished run, and its absence is
 * read as finished.
 */
#include "core/CleanupRecord.h"
#include "core/JsonCoding.h"

namespace drovenkel {

void to_json(Json& j, const CleanupRecord& r)
{
    j = Json::object();
    j["id"] = encode(r.id);
    j["timestamp"] = encode(r.timestamp);
    j["sourceID"] = encode(r.sourceID);
    j["categoryID"] = encode(r.categoryID);
    j["displayName"] = encode(r.displayName);
    j["bytesFreed"] = r.bytesFreed;
    j["itemCount"] = r.itemCount;
    j["movedToTrash"] = r.movedToTrash;
    // Written only for a run still under way: finished lines keep their usual keys.
    if (!r.finished)
        j["finished"] = false;
}

void from_json(const Json& j, CleanupRecord& r)
{
    r.id = required<QUuid>(j, "id");
    r.timestamp = required<Date>(j, "timestamp");
    r.sourceID = required<QString>(j, "sourceID");
    r.categoryID = required<QString>(j, "categoryID");
    r.displayName = required<QString>(j, "displayName");
    r.bytesFreed = required<qint64>(j, "bytesFreed");
    r.itemCount = required<qint64>(j, "itemCount");
    r.movedToTrash = required<bool>(j, "movedToTrash");
    // The default must stay true, because the writer leaves the key out for finished runs; false
    // here would turn each of those into a run cut short.
    r.finished = optional<bool>(j, "finished").value_or(true);
}

} // namespace drovenkel

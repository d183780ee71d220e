/*
 * Codes a machine's hardware, with its network adapters and shared folders, as JSON. The hardware
 * functions pass whole vectors to the coding helpers, and the adapter and folder functions serve
 * their elements. The keys repeat the member names, so a key changed in one direction must change
 * in the other too.
 */
#include "analysis/vm/VMHardware.h"
#include "core/JsonCoding.h"
#include "analysis/vm/VMFactCoding.h"

namespace drovenkel {

void to_json(Json& j, const VMNetworkAdapter& v)
{
    j = Json::object();
    j["id"] = encode(v.id);
    j["mode"] = encode(v.mode);
    j["model"] = encode(v.model);
    j["macAddress"] = encode(v.macAddress);
}

// The id is bare text, not a fact, so it has no form for an unknown value and must be in the
// record; the other members may be stored as unavailable with a reason.
void from_json(const Json& j, VMNetworkAdapter& v)
{
    v.id = required<QString>(j, "id");
    v.mode = required<VMFact<VMNetworkMode>>(j, "mode");
    v.model = required<VMFact<QString>>(j, "model");
    v.macAddress = required<VMFact<QString>>(j, "macAddress");
}

void to_json(Json& j, const VMSharedFolder& v)
{
    j = Json::object();
    j["id"] = encode(v.id);
    j["name"] = encode(v.name);
    j["hostURL"] = encode(v.hostURL);
}

// As with adapters, id is plain text while name and hostURL are facts, so a folder whose host
// location is unknown can still be stored and read.
void from_json(const Json& j, VMSharedFolder& v)
{
    v.id = required<QString>(j, "id");
    v.name = required<VMFact<QString>>(j, "name");
    v.hostURL = required<VMFact<QUrl>>(j, "hostURL");
}

void to_json(Json& j, const VMHardware& v)
{
    j = Json::object();
    j["cpuCount"] = encode(v.cpuCount);
    j["memoryBytes"] = encode(v.memoryBytes);
    j["mode"] = encode(v.mode);
    j["gpu"] = encode(v.gpu);
    j["graphicsAcceleration"] = encode(v.graphicsAcceleration);
    j["firmware"] = encode(v.firmware);
    j["tpmEnabled"] = encode(v.tpmEnabled);
    j["secureBootEnabled"] = encode(v.secureBootEnabled);
    j["networkAdapters"] = encode(v.networkAdapters);
    j["usbDeviceCount"] = encode(v.usbDeviceCount);
    j["audioEnabled"] = encode(v.audioEnabled);
    j["sharedFolders"] = encode(v.sharedFolders);
}

// Reads in member order and assigns straight into v, so an error in a late key leaves the earlier
// members changed.
void from_json(const Json& j, VMHardware& v)
{
    v.cpuCount = required<VMFact<qint64>>(j, "cpuCount");
    v.memoryBytes = required<VMFact<qint64>>(j, "memoryBytes");
    v.mode = required<VMFact<VMVirtualizationMode>>(j, "mode");
    v.gpu = required<VMFact<QString>>(j, "gpu");
    v.graphicsAcceleration = required<VMFact<bool>>(j, "graphicsAcceleration");
    v.firmware = required<VMFact<VMFirmware>>(j, "firmware");
    v.tpmEnabled = required<VMFact<bool>>(j, "tpmEnabled");
    v.secureBootEnabled = required<VMFact<bool>>(j, "secureBootEnabled");
    // The list itself is required: a machine without adapters is stored with an empty list, not
    // without the key.
    v.networkAdapters = required<std::vector<VMNetworkAdapter>>(j, "networkAdapters");
    v.usbDeviceCount = required<VMFact<qint64>>(j, "usbDeviceCount");
    v.audioEnabled = required<VMFact<bool>>(j, "audioEnabled");
    v.sharedFolders = required<std::vector<VMSharedFolder>>(j, "sharedFolders");
}

} // namespace drovenkel

/*
 * Gathers what is known of a machine's virtual hardware, mostly as facts that each carry their own
 * source or reason for being unknown, and declares the JSON functions for the whole.
 */
#pragma once

#include "analysis/vm/VMFact.h"
#include "analysis/vm/VMNetworkAdapter.h"
#include "analysis/vm/VMSharedFolder.h"

#include <QString>
#include <vector>

namespace drovenkel {

// The machine's virtual hardware; every scalar starts as unavailable(notProvided).
struct VMHardware {
    VMFact<qint64> cpuCount;
    VMFact<qint64> memoryBytes;
    VMFact<VMVirtualizationMode> mode;
    VMFact<QString> gpu;
    VMFact<bool> graphicsAcceleration;
    VMFact<VMFirmware> firmware;
    VMFact<bool> tpmEnabled;
    VMFact<bool> secureBootEnabled;
    // A plain list has no reason to give, so empty stands both for no adapters and for adapters
    // nobody reported.
    std::vector<VMNetworkAdapter> networkAdapters;
    VMFact<qint64> usbDeviceCount;
    VMFact<bool> audioEnabled;
    std::vector<VMSharedFolder> sharedFolders;

    bool operator==(const VMHardware&) const = default;
};

void to_json(Json& j, const VMHardware& v);
void from_json(const Json& j, VMHardware& v);

} // namespace drovenkel

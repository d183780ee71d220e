/*
 * Describes one network adapter by a plain id and facts that may each be unavailable, and declares
 * its JSON functions.
 */
#pragma once

#include "analysis/vm/VMFact.h"

#include <QString>

namespace drovenkel {

// One virtual network adapter.
struct VMNetworkAdapter {
    QString id;
    VMFact<VMNetworkMode> mode;
    VMFact<QString> model;
    VMFact<QString> macAddress;

    bool operator==(const VMNetworkAdapter&) const = default;
};

void to_json(Json& j, const VMNetworkAdapter& v);
void from_json(const Json& j, VMNetworkAdapter& v);

} // namespace drovenkel

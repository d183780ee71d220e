#pragma once

#include "analysis/vm/VMEnums.h"
#include "core/JsonFwd.h"
#include "core/RawEnum.h"

#include <QHash>
#include <QString>

namespace drovenkel {

// The lower-case hex SHA-256 of "<provider raw value>:<key>", the key hashed unchanged, so the
// same machine, disk or file gets the same identifier on every scan.
QString stableVMIdentifier(VMProvider provider, const QString& key);

// The identity of one virtual machine; records code it as the bare text.
struct VMIdentity {
    QString rawValue;

    static VMIdentity providerKey(VMProvider provider, const QString& key)
    {
        return {stableVMIdentifier(provider, key)};
    }

    bool operator==(const VMIdentity&) const = default;
    bool operator<(const VMIdentity& o) const { return rawValue < o.rawValue; }
};

inline size_t qHash(const VMIdentity& id, size_t seed = 0) { return qHash(id.rawValue, seed); }

} // namespace drovenkel

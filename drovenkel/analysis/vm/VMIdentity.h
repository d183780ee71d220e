#pragma once

#include <QHash>
#include <QString>

namespace drovenkel {

// The identity of one virtual machine; its JSON form is the plain text.
struct VMIdentity {
    QString rawValue;
    bool operator==(const VMIdentity&) const = default;
    bool operator<(const VMIdentity& o) const { return rawValue < o.rawValue; }
};

inline size_t qHash(const VMIdentity& id, size_t seed = 0) { return qHash(id.rawValue, seed); }

} // namespace drovenkel

#pragma once

#include "analysis/vm/VMFact.h"

#include <QString>
#include <QUrl>

namespace drovenkel {

// One host folder shared with the guest.
struct VMSharedFolder {
    QString id;
    VMFact<QString> name;  // as the guest sees it
    VMFact<QUrl> hostURL;

    bool operator==(const VMSharedFolder&) const = default;
};

void to_json(Json& j, const VMSharedFolder& v);
void from_json(const Json& j, VMSharedFolder& v);

} // namespace drovenkel

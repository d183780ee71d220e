#pragma once

#include <QString>

namespace drovenkel {

// One storage-history insight. The history analyses fill it in; the state counts them.
struct Insight {
    QString id;
};

} // namespace drovenkel

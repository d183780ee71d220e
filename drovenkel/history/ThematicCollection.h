#pragma once

#include <QString>

namespace drovenkel {

// A themed group of findings. The history analyses fill it in; the state only holds the list.
struct ThematicCollection {
    QString id;
};

} // namespace drovenkel

#pragma once

#include <QString>

namespace drovenkel {

// An insight about the user's own habits. The history analyses fill it in; the state only holds the list.
struct PersonalInsight {
    QString id;
};

} // namespace drovenkel

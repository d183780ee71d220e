#pragma once

#include "history/UserProfilePreferences.h"
#include "knowledge/Recommendation.h"

#include <QString>
#include <optional>
#include <vector>

namespace drovenkel {

// The recommendations screen: up to three graded panels, each in the user's profile order.
namespace RecommendationsModel {

struct Panel {
    RecommendationPriority priority = RecommendationPriority::high;
    QString titleKey;
    QString subtitle;          // in words
    bool prominent = false;    // the rows of the safe panel stand out
    std::vector<Recommendation> rows;
};
// High, medium, low; a panel without members is left out. Within a panel the state's order,
// reordered for the profile when it cares about knowledge tags.
std::vector<Panel> panels(const std::vector<Recommendation>& recommendations, const UserProfilePreferences& preferences);
// The sum of the sizes; saturates.
qint64 totalSize(const std::vector<Recommendation>& recommendations);

} // namespace RecommendationsModel
} // namespace drovenkel

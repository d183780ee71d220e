#pragma once

#include "history/UserProfilePreferences.h"
#include "knowledge/Recommendation.h"

#include <QSet>
#include <vector>

namespace drovenkel {

// Whether `lhs` comes before `rhs` in the profile order: recommendations whose knowledge
// object carries a tag one of the profiles (the interests and the primary profile) cares
// about come first, then the higher benefit. A benefit that is not a number counts below
// every number, so the order stays a strict weak ordering.
bool recommendationPrecedesForProfile(const Recommendation& lhs, const Recommendation& rhs, UserProfileID primaryProfile,
                                      const QSet<UserProfileID>& interests);

// Stable: recommendations that neither precedes keep their order.
void sortRecommendationsByProfile(std::vector<Recommendation>& recommendations, UserProfileID primaryProfile,
                                  const QSet<UserProfileID>& interests);

} // namespace drovenkel

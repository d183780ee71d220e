#pragma once

#include "history/UserProfilePreferences.h"

#include <QString>
#include <vector>

namespace drovenkel {

// The profile choice: one primary profile among the seven, and interests among the others.
namespace ProfileSelectionModel {

// All seven, in declaration order.
std::vector<UserProfileID> profiles();
QString nameKey(UserProfileID profile);
QString descriptionKey(UserProfileID profile);
// The interests offered: every profile but `custom` and the primary one, in order.
std::vector<UserProfileID> candidates(UserProfileID primaryProfile);
// The preferences with another primary profile (the state normalises them when stored).
UserProfilePreferences choosingPrimary(UserProfilePreferences preferences, UserProfileID primaryProfile);
// The preferences with the interest added, or removed when it was chosen.
UserProfilePreferences togglingInterest(UserProfilePreferences preferences, UserProfileID interest);

} // namespace ProfileSelectionModel
} // namespace drovenkel

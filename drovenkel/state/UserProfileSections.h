#pragma once

#include "history/UserProfilePreferences.h"
#include "state/AppSection.h"

#include <vector>

namespace drovenkel {

// The sidebar sections each profile cares about. Kept beside the sections, above the
// profiles' own floor.
namespace UserProfileSections {

// Empty for standard, officeEveryday and custom.
const std::vector<AppSection>& focusSections(UserProfileID profile);
// 0 when the section is among the profile's focus sections, else 1.
int sectionRank(UserProfileID profile, AppSection section);
// The smallest section rank over the active profiles: 0 when one of them cares about it.
int relevance(const UserProfilePreferences& preferences, AppSection section);

} // namespace UserProfileSections
} // namespace drovenkel

#pragma once

#include "core/Grades.h"
#include "knowledge/KnowledgeEnumerations.h"

#include <QString>

namespace drovenkel {

// The localisation keys of the assessment words, and their texts in the window's language.
QString localizationKey(RiskLevel level);
QString localizationKey(KnowledgeRecoverability recoverability);
QString localizationKey(KnowledgeConfidence confidence);
QString localizedLabel(RiskLevel level);
QString localizedLabel(KnowledgeRecoverability recoverability);
QString localizedLabel(KnowledgeConfidence confidence);

} // namespace drovenkel

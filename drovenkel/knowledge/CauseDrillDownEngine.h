#pragma once

#include "core/KnowledgeResolution.h"
#include "core/ScanObservation.h"
#include "knowledge/CauseDrillDown.h"
#include "knowledge/KnowledgeObject.h"
#include "l10n/L10nBundle.h"

#include <QLocale>
#include <QString>
#include <map>
#include <optional>
#include <vector>

namespace drovenkel {

// Builds a CauseDrillDown from a scan's observations and resolutions and the knowledge
// objects (copied out of the knowledge base by the caller). Pure; never fails.
namespace CauseDrillDownEngine {

CauseDrillDown drillDown(const QString& objectID, const QString& objectDisplayName, std::optional<qint64> claimedBytes,
                         const std::vector<ScanObservation>& observations,
                         const std::vector<KnowledgeResolution>& resolutions,
                         const std::map<QString, KnowledgeObject>& objects, const QLocale& locale);
CauseDrillDown drillDown(const QString& objectID, const QString& objectDisplayName, std::optional<qint64> claimedBytes,
                         const std::vector<ScanObservation>& observations,
                         const std::vector<KnowledgeResolution>& resolutions,
                         const std::map<QString, KnowledgeObject>& objects, const L10nBundle& bundle);

} // namespace CauseDrillDownEngine
} // namespace drovenkel

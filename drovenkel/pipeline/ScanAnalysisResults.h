#pragma once

#include "core/ScanRunMetrics.h"
#include "pipeline/ScanAnalysisPayload.h"

#include <vector>

namespace drovenkel {

// The combined outcome of one runner call. Fields no phase filled keep their empty values.
struct ScanAnalysisResults {
    std::vector<AppRemnant> appRemnants;
    std::optional<SourceStatus> appRemnantsStatus;
    std::vector<FileCategoryResult> categories;
    std::vector<FSNodePtr> largeFiles;
    std::vector<FSNodePtr> forgottenFiles;
    std::vector<JunkCategory> junk;
    std::vector<JunkCategoryStatus> junkStatuses;
    ScanAnalysisPayload::Apps apps;
    std::vector<HomebrewPackage> homebrew;
    std::optional<SourceStatus> homebrewStatus;
    std::vector<ProjectFind> projects;
    std::vector<BrowserEntry> browsers;
    std::optional<SourceStatus> browsersStatus;
    std::vector<DownloadEntry> downloads;
    std::optional<SourceStatus> downloadsStatus;
    VMInventory virtualMachines = VMInventory::empty();
    std::vector<SoftwareUpdate> softwareUpdates;
    std::optional<SourceStatus> softwareUpdatesStatus;
    std::vector<ScanPhaseMetric> metrics;

    // Moves a phase's payload into the field of its case.
    void store(ScanAnalysisPayload payload);
};

} // namespace drovenkel

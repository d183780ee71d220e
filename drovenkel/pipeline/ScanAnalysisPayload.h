#pragma once

#include "core/AppUsageInfo.h"
#include "analysis/cleanup/JunkCategory.h"
#include "analysis/cleanup/ProjectFind.h"
#include "analysis/files/FileCategoryResult.h"
#include "analysis/vm/VMInventory.h"
#include "core/AppRemnant.h"
#include "core/BrowserEntry.h"
#include "core/DownloadEntry.h"
#include "core/FSNode.h"
#include "core/HomebrewPackage.h"
#include "core/SoftwareUpdate.h"
#include "platform/SourceStatus.h"

#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

namespace drovenkel {

// The result of one analysis phase: one case per kind of analysis.
class ScanAnalysisPayload {
public:
    struct AppRemnants {
        std::vector<AppRemnant> value;
        std::optional<SourceStatus> status; // absent when the analysis did not run
    };
    struct Categories { std::vector<FileCategoryResult> value; };
    struct LargeFiles { std::vector<FSNodePtr> value; };
    struct ForgottenFiles { std::vector<FSNodePtr> value; };
    struct Junk {
        std::vector<JunkCategory> value;
        std::vector<JunkCategoryStatus> statuses; // empty when the analysis did not run
    };
    struct Apps {
        std::vector<AppUsageInfo> apps;
        bool hadAccessErrors = false;
        std::optional<SourceStatus> status; // absent when the analysis did not run
    };
    struct Homebrew {
        std::vector<HomebrewPackage> value;
        std::optional<SourceStatus> status; // absent when the analysis did not run
    };
    struct Projects { std::vector<ProjectFind> value; };
    struct Browsers {
        std::vector<BrowserEntry> value;
        std::optional<SourceStatus> status; // absent when the analysis did not run
    };
    struct Downloads {
        std::vector<DownloadEntry> value;
        std::optional<SourceStatus> status; // absent when the analysis did not run
    };
    struct VirtualMachines { VMInventory value; };
    struct SoftwareUpdates {
        std::vector<SoftwareUpdate> value;
        std::optional<SourceStatus> status; // absent when the analysis did not run
    };

    using Value = std::variant<AppRemnants, Categories, LargeFiles, ForgottenFiles, Junk, Apps, Homebrew, Browsers,
                               Downloads, VirtualMachines, SoftwareUpdates, Projects>;

    // Any case converts to a payload.
    template <typename Case>
        requires std::is_constructible_v<Value, Case&&>
    ScanAnalysisPayload(Case&& c) : m_value(std::forward<Case>(c)) {} // NOLINT

    static ScanAnalysisPayload largeFiles(std::vector<FSNodePtr> v = {}) { return LargeFiles{std::move(v)}; }
    static ScanAnalysisPayload forgottenFiles(std::vector<FSNodePtr> v = {}) { return ForgottenFiles{std::move(v)}; }

    const Value& value() const { return m_value; }
    Value& value() { return m_value; }

    // What the phase metric and the log report as the phase's number of items: the length of
    // the list; applications for `Apps`, machines (not disks) for `VirtualMachines`.
    qint64 itemCount() const;

private:
    Value m_value;
};

} // namespace drovenkel

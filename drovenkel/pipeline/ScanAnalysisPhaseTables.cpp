#include "pipeline/ScanAnalysisPhaseTables.h"

#include "core/Capabilities.h"

namespace drovenkel {

namespace {

constexpr qint64 kCoreBudgetMs = 2000;
constexpr qint64 kDeepBudgetMs = 5000;

AnyScanAnalysisPhase row(const char* id, const char* label, ScanAnalysisExecutionClass cls, qint64 budgetMs,
                         std::function<bool()> isEnabled, std::optional<ScanAnalysisPayload> fallback = std::nullopt,
                         AnyScanAnalysisPhase::Operation operation = {})
{
    AnyScanAnalysisPhase p;
    p.id = QString::fromUtf8(id);
    p.label = QString::fromUtf8(label);
    p.executionClass = cls;
    p.softBudgetMs = budgetMs;
    p.isEnabled = std::move(isEnabled);
    p.fallback = std::move(fallback);
    p.operation = std::move(operation);
    return p;
}

bool always() { return true; }

} // namespace

std::vector<AnyScanAnalysisPhase> coreProjectionPhases()
{
    using C = ScanAnalysisExecutionClass;
    return {
        row("projects", "Projekte", C::treeProjection, kCoreBudgetMs, always),
        row("categories", "Kategorien", C::treeProjection, kCoreBudgetMs, always),
        row("large-files", "Große Dateien", C::treeProjection, kCoreBudgetMs, always, ScanAnalysisPayload::largeFiles()),
        row("forgotten-files", "Vergessene Dateien", C::treeProjection, kCoreBudgetMs, always,
            ScanAnalysisPayload::forgottenFiles()),
        row("virtual-machines", "VMs", C::treeProjection, kCoreBudgetMs, always),
    };
}

std::vector<AnyScanAnalysisPhase> deepAnalysisPhases(std::function<bool()> isDirectBuild)
{
    using C = ScanAnalysisExecutionClass;
    if (!isDirectBuild)
        isDirectBuild = [] { return Capabilities::isDirectBuild(); };
    return {
        row("app-remnants", "App-Reste", C::localMetadata, kDeepBudgetMs, isDirectBuild),
        row("junk", "Datenmüll", C::localMetadata, kDeepBudgetMs, isDirectBuild),
        row("apps", "Apps", C::localMetadata, kDeepBudgetMs, always),
        row("homebrew", "Homebrew", C::localMetadata, kDeepBudgetMs, isDirectBuild),
        row("browser", "Browser", C::localMetadata, kDeepBudgetMs, isDirectBuild),
        row("downloads", "Downloads", C::localMetadata, kDeepBudgetMs, always),
        row("software-updates", "Software-Updates", C::localMetadata, kDeepBudgetMs, isDirectBuild),
    };
}

} // namespace drovenkel

/*
 * Keeps the screen factories of the whole process in one registry object and hands them out by
 * section, detail kind or role. The register functions move a factory in, replacing an earlier
 * one; the lookups return a pointer to the stored factory, or null. Registration has to come
 * before the lookup that should find it.
 */
#include "ui/registry/ScreenRegistry.h"

#include <QHash>
#include <map>

namespace drovenkel::ScreenRegistry {

namespace {

struct Registry {
    std::map<AppSection, ScreenFactory> sections;
    std::map<NavigationDetailTarget::Kind, DetailFactory> details;
    ScreenFactory scanStart, scanProgress, help, scheduledScanBanner;
    OnboardingFactory onboarding;
    KnowledgeSheetPresenter knowledgeSheet;
    std::vector<Screenshot> screenshots;
};

Registry& registry()
{
    // Built on first use, so registering works even during static initialisation.
    static Registry r;
    return r;
}

// An empty std::function counts as not registered, so callers need only test for null. The
// argument must live in the registry, because its address is returned.
template <typename F>
const F* present(const F& f)
{
    return f ? &f : nullptr;
}

} // namespace

void registerSection(AppSection s, ScreenFactory f) { registry().sections[s] = std::move(f); }
void registerScanStart(ScreenFactory f) { registry().scanStart = std::move(f); }
void registerScanProgress(ScreenFactory f) { registry().scanProgress = std::move(f); }
void registerDetail(NavigationDetailTarget::Kind k, DetailFactory f) { registry().details[k] = std::move(f); }
void registerHelp(ScreenFactory f) { registry().help = std::move(f); }
void registerOnboarding(OnboardingFactory f) { registry().onboarding = std::move(f); }
void registerScheduledScanBanner(ScreenFactory f) { registry().scheduledScanBanner = std::move(f); }
void registerKnowledgeSheet(KnowledgeSheetPresenter p) { registry().knowledgeSheet = std::move(p); }

const ScreenFactory* section(AppSection s)
{
    // find() instead of operator[], which would add an empty entry for each section asked about.
    const auto it = registry().sections.find(s);
    return it == registry().sections.end() ? nullptr : present(it->second);
}

const ScreenFactory* scanStart() { return present(registry().scanStart); }
const ScreenFactory* scanProgress() { return present(registry().scanProgress); }
const ScreenFactory* help() { return present(registry().help); }
const OnboardingFactory* onboarding() { return present(registry().onboarding); }
const ScreenFactory* scheduledScanBanner() { return present(registry().scheduledScanBanner); }
const KnowledgeSheetPresenter* knowledgeSheet() { return present(registry().knowledgeSheet); }

const DetailFactory* detail(NavigationDetailTarget::Kind k)
{
    const auto it = registry().details.find(k);
    return it == registry().details.end() ? nullptr : present(it->second);
}

void registerScreenshot(Screenshot shot)
{
    // A known name is replaced where it stands, so registering twice keeps the order and adds no
    // double.
    for (auto& s : registry().screenshots)
        if (s.name == shot.name) {
            s = std::move(shot);
            return;
        }
    registry().screenshots.push_back(std::move(shot));
}

// The live list, not a copy: registering a new name while iterating over it can invalidate the
// iterators.
const std::vector<Screenshot>& screenshots()
{
    return registry().screenshots;
}

} // namespace drovenkel::ScreenRegistry

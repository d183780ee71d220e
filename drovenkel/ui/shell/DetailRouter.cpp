/*
 * Chooses what the detail pane shows from a set of inputs, without touching state or widgets.
 * decide() settles the body in strict order, a detail first, then what NavigationResolver answers,
 * then the section itself, and returns as soon as one applies. Only the last path consults
 * banner() and scrollsItself(); the earlier ones leave those fields at their defaults.
 */
#include "ui/shell/DetailRouter.h"

namespace drovenkel::DetailRouter {

// The first match wins: cached results hide the skipped-folder notice, which hides the trash. A
// trash size of 0 or less gives none.
Banner banner(bool isShowingCachedResults, bool hasVisibleSkippedDirectories, bool isSkippedBannerDismissed, qint64 trashSize)
{
    if (isShowingCachedResults)
        return Banner::cachedResults;
    if (hasVisibleSkippedDirectories && !isSkippedBannerDismissed)
        return Banner::skippedPaths;
    if (trashSize >= 1)
        return Banner::trash;
    return Banner::none;
}

// DetailView wraps a section missing here in a scroll area, so one with its own scroll view must
// be listed.
bool scrollsItself(AppSection section)
{
    switch (section) {
    case AppSection::junk:
    case AppSection::downloads: // pins its group headings over its own list
    case AppSection::updates:
    case AppSection::mailAttachments:
    case AppSection::iosBackups:
    case AppSection::virtualMachines:
    case AppSection::backups:
    case AppSection::privacy:
    case AppSection::diagnostics:
    case AppSection::settings:
        return true;
    default:
        return false;
    }
}

Decision decide(const Inputs& in)
{
    Decision d;
    d.section = in.target.appSection();
    if (in.target.detail) {
        // A detail replaces the whole pane before any section rule is looked at.
        d.body = Body::detailReport;
        d.showsHeader = false;
        return d;
    }
    const NavigationDestinationState state = NavigationResolver::destinationState(in.target, in.isDirectBuild, in.hasScanResult);
    switch (state.kind) {
    case NavigationDestinationState::Kind::unavailableVariant:
        d.body = Body::unavailable;
        d.fallback = state.fallback;
        return d;
    case NavigationDestinationState::Kind::needsScan:
        // A running scan shows its progress instead of offering a second start.
        d.body = in.isScanning ? Body::scanProgress : Body::scanStart;
        return d;
    case NavigationDestinationState::Kind::available:
        break;
    }
    d.body = Body::section;
    d.scrollsItself = scrollsItself(d.section);
    d.banner = banner(in.isShowingCachedResults, in.hasVisibleSkippedDirectories, in.isSkippedBannerDismissed, in.trashSize);
    d.showsScanFailure = in.hasScanFailure;
    return d;
}

} // namespace drovenkel::DetailRouter

/*
 * Decides what a screen shows in two steps: whether the target's section can be reached, then
 * which single presentation follows from that and the loading state. In both, the first matching
 * condition wins.
 */
#include "state/NavigationResolver.h"

namespace drovenkel {

NavigationDestinationState NavigationResolver::destinationState(const NavigationTarget& target, bool isDirectVariant,
                                                                bool hasScanResult)
{
    using K = NavigationDestinationState::Kind;
    const AppSection section = target.appSection();
    // Asked before the scan, since no scan would open the section in this variant. The fallback is
    // the hub's root, without route or detail.
    if (sectionRequiresDirectVariant(section) && !isDirectVariant)
        return {K::unavailableVariant, NavigationTarget{target.hub, std::nullopt, std::nullopt}};
    if (sectionRequiresScan(section) && !hasScanResult)
        return {K::needsScan, std::nullopt};
    return {K::available, std::nullopt};
}

NavigationPresentationState NavigationPresentationState::resolve(const NavigationDestinationState& destination,
                                                                 bool isLoading,
                                                                 const std::optional<QString>& errorMessage,
                                                                 bool hasContent)
{
    using D = NavigationDestinationState::Kind;
    using K = Kind;
    if (destination.kind == D::unavailableVariant) return {K::unavailable, {}};
    if (destination.kind == D::needsScan) return {K::notChecked, {}};
    // Loading hides an earlier error and content, and an error hides content. An empty message
    // still counts as an error, as only its presence is tested.
    if (isLoading) return {K::loading, {}};
    if (errorMessage) return {K::error, *errorMessage};
    if (hasContent) return {K::content, {}};
    return {K::empty, {}};
}

} // namespace drovenkel

#pragma once

#include "state/NavigationTarget.h"

namespace drovenkel {

// Whether a target can be shown now.
struct NavigationDestinationState {
    enum class Kind { available, needsScan, unavailableVariant };
    Kind kind = Kind::available;
    std::optional<NavigationTarget> fallback; // for unavailableVariant

    bool operator==(const NavigationDestinationState&) const = default;
};

// What a screen body shows.
struct NavigationPresentationState {
    enum class Kind { error, unavailable, notChecked, loading, empty, content };
    Kind kind = Kind::empty;
    QString message; // for error

    bool operator==(const NavigationPresentationState& o) const
    {
        return kind == o.kind && (kind != Kind::error || message == o.message);
    }

    static NavigationPresentationState resolve(const NavigationDestinationState& destination, bool isLoading,
                                               const std::optional<QString>& errorMessage, bool hasContent);
};

namespace NavigationResolver {
NavigationDestinationState destinationState(const NavigationTarget& target, bool isDirectVariant, bool hasScanResult);
}

// The fixed order of the regions of a hub screen.
inline const std::array<const char*, 6> kNavigationAccessibilityRegions{"sidebar", "title", "summary", "routes", "content", "actions"};

} // namespace drovenkel

#pragma once

namespace drovenkel {

// The theme's colour roles; a role's colour comes from the current theme (light and dark).
// Records name a role instead of a colour so that the library stays free of the screens.
enum class DKColorRole {
    base,
    sidebar,
    content,
    panel,
    cardHover,
    cardActive,
    ink,
    divider,
    text,
    muted,
    accent,
    accentHover,
    signal,
    signalDeep,
    aqua,
    success,
    warning,
    danger,
};

} // namespace drovenkel

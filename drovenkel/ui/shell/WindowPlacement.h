#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>
#include <optional>
#include <vector>

namespace drovenkel {

class SettingsStore;

// Where the main window opens: plain values, no widgets. Geometries are the window's inside
// (without the window manager's frame); screens are given by their available areas (without
// panels and docks), the frame by its margins around the inside.
namespace WindowPlacement {

struct Placement {
    QRect geometry; // the normal (not maximised) geometry
    bool maximized = false;
    bool operator==(const Placement&) const = default;
};

// What the window is asked to be and may not go below.
struct Sizes {
    QSize preferred;
    QSize minimum;
};

// Space kept free around a window opened for the first time.
constexpr int kMargin = 24;

// The smallest inside the window may take on a screen: `minimum`, or less where the screen
// cannot hold that with its frame.
QSize minimumOn(const QRect& available, const QMargins& frame, QSize minimum);

// The placement to open with. A saved placement is used when its geometry still lies on one of
// `screens`; it is then kept whole on that screen, shrunk to fit where it must. Otherwise (none
// saved, or its screen is gone) the preferred size, bounded to the screen `openOn` with a margin
// but not below the minimum while the screen has room for it, centred there. A saved maximised
// state is kept either way.
Placement choose(const std::optional<Placement>& saved, const std::vector<QRect>& screens, size_t openOn,
                 const QMargins& frame, const Sizes& sizes);

// The placement kept in the preferences; none when nothing (or nothing usable) is stored.
std::optional<Placement> load(const SettingsStore& store);
// False when it could not be written.
bool save(SettingsStore& store, const Placement& placement);

} // namespace WindowPlacement
} // namespace drovenkel

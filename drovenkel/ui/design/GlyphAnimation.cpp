/*
 * Computes one frame of the emblem from the elapsed time alone, keeping no state between calls.
 * Each animated property is a looping keyframe track; frame() samples them at the same moment, so
 * frames may be asked for in any order or skipped.
 */
#include "ui/design/GlyphAnimation.h"

#include <cmath>
#include <vector>

namespace drovenkel::GlyphAnimation {

namespace {

struct Key {
    double value;
    double duration;
};

// Smoothstep: 0, 0.5 and 1 map to themselves, with no speed at either end.
double easeInOut(double x)
{
    return x * x * (3 - 2 * x);
}

// The value of a repeating track of keyframes, each animating from the value before it (the
// initial value for the first) to its own value in its own duration.
double track(double t, double initial, const std::vector<Key>& keys, bool cubic)
{
    double total = 0;
    for (const Key& k : keys)
        total += k.duration;
    if (total <= 0)
        return initial;
    // Folds the time into one cycle; fmod keeps the sign, so negative times are shifted up.
    double local = std::fmod(t, total);
    if (local < 0)
        local += total;
    double from = initial;
    for (const Key& k : keys) {
        if (local < k.duration) {
            const double x = local / k.duration;
            // Glow opacity at 5 s: the cycle is 4 s, local is 1, x is 0.5, giving 0.3 + 0.32 * 0.5
            // = 0.46.
            return from + (k.value - from) * (cubic ? easeInOut(x) : x);
        }
        local -= k.duration;
        from = k.value;
    }
    // Reached when rounding in the subtractions leaves local just past the last key.
    return keys.back().value;
}

double delayOf(size_t speck)
{
    const double d = Emblem::kSpecks[speck].delay;
    // A zero or negative delay becomes a tiny one, so the waiting key has a positive length.
    return d <= 0.0001 ? 0.0001 : d;
}

} // namespace

double cycleLength(size_t speck)
{
    return delayOf(speck) + Emblem::kSpecks[speck].duration;
}

Emblem::Frame frame(double seconds, bool reduceMotion)
{
    if (reduceMotion || !std::isfinite(seconds))
        return Emblem::Frame::still();
    Emblem::Frame f;
    // These four tracks end on their initial value, so they repeat without a jump.
    f.glowOpacity = track(seconds, 0.3, {{0.62, 2}, {0.3, 2}}, true);
    f.glowScale = track(seconds, 0.88, {{1.06, 2}, {0.88, 2}}, true);
    f.chipOpacity = track(seconds, 1.0, {{0.45, 1.5}, {1.0, 1.5}}, true);
    f.chipDy = track(seconds, 0, {{-2, 1.5}, {0, 1.5}}, true);
    for (size_t i = 0; i < Emblem::kSpecks.size(); ++i) {
        const double d = Emblem::kSpecks[i].duration;
        const double D = delayOf(i);
        // The shares 0.18, 0.52 and 0.30 add up to 1, so the three speck tracks have the same
        // period, D + d. The jump from -24 back to 6 falls where the opacity is 0.
        f.specks[i].opacity = track(seconds, 0, {{0, D}, {1.0, 0.18 * d}, {0.95, 0.52 * d}, {0, 0.30 * d}}, false);
        f.specks[i].dy = track(seconds, 6, {{6, D}, {-24, d}}, false);
        f.specks[i].scale = track(seconds, 0.5, {{0.5, D}, {0.9, d}}, false);
    }
    return f;
}

} // namespace drovenkel::GlyphAnimation

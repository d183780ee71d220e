#pragma once

#include "ui/design/Emblem.h"

namespace drovenkel::GlyphAnimation {

// The emblem's picture `seconds` after the animation started: the glow breathes (4 s), the
// chip bobs and fades (3 s), each speck waits out its delay, then rises and fades. With
// reduced motion the still picture, whatever the time.
Emblem::Frame frame(double seconds, bool reduceMotion);

// The longest cycle of any layer, for tests and for choosing a repaint rate.
double cycleLength(size_t speck);

} // namespace drovenkel::GlyphAnimation

// Copies parts of the colour buffer onto the overlay window as they are, while
// the colours are shown: no conversion, and no trip through shared memory.
#pragma once

#include <X11/Xlib.h>

#include "screen_region.h"

namespace velmora::x11 {

// Copies `region` of `source` (screen-sized) onto `target` at the same place
// with `gc`, whose clip it sets.
void copyInColour(Display* display, GC gc, const ScreenRegion& region, Pixmap source, Window target);

}  // namespace velmora::x11

/*
 * Copies a region of a screen-sized pixmap onto a window unchanged: one XCopyArea over the
 * region's bounding box, clipped by the GC to the region's rectangles.
 */
#include "colour_copy.h"

#include <vector>

namespace velmora::x11 {

void copyInColour(Display* display, GC gc, const ScreenRegion& region, Pixmap source, Window target) {
    // An empty region leaves the GC's clip as it was.
    if (region.empty()) return;
    std::vector<XRectangle> clip = region.xRectangles();
    XSetClipRectangles(display, gc, 0, 0, clip.data(), static_cast<int>(clip.size()), Unsorted);
    const Rect extents = region.extents();
    XCopyArea(display, source, target, gc, extents.x, extents.y, static_cast<unsigned>(extents.width),
              static_cast<unsigned>(extents.height), extents.x, extents.y);
}

}  // namespace velmora::x11

// Copies parts of a colour pixmap gray onto a window: the X server writes the
// pixels into memory shared with this process, the library turns them gray
// in place, and the server reads them from there onto the window.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "paint_observer.h"
#include "screen_region.h"
#include "x_resources.h"

namespace velmora::x11 {

// A System V shared memory segment attached by this process and the X
// server. It is marked for removal as soon as both are attached, so that it
// goes away with this process however that ends.
class SharedImageMemory {
public:
    SharedImageMemory(Display* display, std::size_t bytes);
    SharedImageMemory(const SharedImageMemory&) = delete;
    SharedImageMemory& operator=(const SharedImageMemory&) = delete;
    ~SharedImageMemory();

    std::size_t size() const { return size_; }
    XShmSegmentInfo* segment() { return &segment_; }

private:
    Display* display_;
    std::size_t size_;
    XShmSegmentInfo segment_{};
};

class GrayCopier {
public:
    // Throws StartupError when the screen's pixels are not 32-bit blue,
    // green, red and a fourth byte, or the server cannot share memory.
    GrayCopier(Display* display, Window root, int width, int height);

    void resize(int width, int height);

    // Copies `region` of `source` (screen-sized) gray onto `target` at the
    // same place, with the row converter the dispatch has chosen now. Tells
    // `observer` the fetch, conversion and put of each rectangle.
    void copy(const ScreenRegion& region, Pixmap source, Window target, PaintObserver& observer);

private:
    void copyRect(const Rect& rect, Pixmap source, Window target, PaintObserver& observer);

    Display* display_;
    Visual* visual_;
    int depth_;
    OwnedGc gc_;
    std::unique_ptr<SharedImageMemory> memory_;
};

// Checks that the screen's pixels are what the converter expects; throws
// StartupError naming what differs.
void requireBgrxScreen(Display* display);

}  // namespace velmora::x11

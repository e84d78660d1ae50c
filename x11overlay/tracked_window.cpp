/*
 * Caches what the server reports about one child of the root (its class, visual, geometry, map
 * state and bounding shape) and owns the damage object, the pixmap named for its contents and the
 * Render picture made from it. The picture is made lazily by contents() and dropped on every map
 * change or resize, because the server gives the window a new pixmap then. WindowStack keeps the
 * windows in a list from bottom to top, plus a map from id to list iterator. List iterators
 * survive splicing and the erasing of other nodes, so the map changes only when a window is added
 * or removed.
 */
#include "tracked_window.h"

#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xrender.h>
#include <X11/extensions/shape.h>

#include <span>

namespace velmora::x11 {

TrackedWindow::TrackedWindow(Display* display, Window id, const WindowGeometry& geometry, bool mapped)
    : display_(display), id_(id), geometry_(geometry), mapped_(mapped) {}

void TrackedWindow::followShapeChanges() { XShapeSelectInput(display_, id_, ShapeNotifyMask); }

bool TrackedWindow::learnAttributes() {
    XWindowAttributes attributes;
    // A failed read (the window is gone) returns false and leaves every field as it was.
    if (!XGetWindowAttributes(display_, id_, &attributes)) return false;
    attributesKnown_ = true;
    // Input-only windows have no contents, so shown() leaves them out.
    inputOutput_ = attributes.c_class == InputOutput;
    visual_ = attributes.visual;
    geometry_ = {attributes.x, attributes.y, attributes.width, attributes.height, attributes.border_width};
    // IsUnviewable (mapped under an unmapped ancestor) counts as not mapped.
    mapped_ = attributes.map_state == IsViewable;
    return true;
}

void TrackedWindow::learnShape() {
    Bool boundingShaped = False, clipShaped = False;
    int unusedX, unusedY;
    unsigned unusedWidth, unusedHeight;
    // A window that is not shaped, or whose query fails, has no stored shape, and screenArea falls
    // back to its plain rectangle.
    if (!XShapeQueryExtents(display_, id_, &boundingShaped, &unusedX, &unusedY, &unusedWidth,
                            &unusedHeight, &clipShaped, &unusedX, &unusedY, &unusedWidth,
                            &unusedHeight) ||
        !boundingShaped) {
        shape_.reset();
        return;
    }
    int count = 0, ordering = 0;
    // When no rectangles come back, the span is empty, so the shaped window covers nothing.
    const XMemory<XRectangle> rectangles(XShapeGetRectangles(display_, id_, ShapeBounding, &count, &ordering));
    shape_ = ScreenRegion::fromRectangles(
        std::span<const XRectangle>(rectangles.get(), rectangles ? static_cast<std::size_t>(count) : 0));
}

void TrackedWindow::setMapped(bool mapped) {
    mapped_ = mapped;
    // The server makes a new pixmap for every map and frees it on unmap.
    dropContents();
}

void TrackedWindow::setGeometry(const WindowGeometry& geometry) {
    // A move alone keeps the pixmap: 800x600 moved stays, while 800x600 becoming 800x601 drops it.
    if (!geometry.sameSize(geometry_)) dropContents();
    geometry_ = geometry;
}

ScreenRegion TrackedWindow::screenArea() const {
    const Rect outer = geometry_.outer();
    if (!shape_) return ScreenRegion(outer);
    ScreenRegion area = *shape_;
    // The shape is relative to the inside of the border: with x = 100 and a border of 2, a shape
    // box at 0 lands at screen x 102.
    area.translate(geometry_.x + geometry_.borderWidth, geometry_.y + geometry_.borderWidth);
    // Parts of the shape beyond the window's outer rectangle do not count.
    area.intersect(outer);
    return area;
}

void TrackedWindow::watchContents(int reportLevel) {
    // At most one damage object, and none for input-only windows, which have no contents to
    // report.
    if (!damage_ && inputOutput_) damage_ = OwnedDamage(display_, XDamageCreate(display_, id_, reportLevel));
}

Picture TrackedWindow::contents() {
    // Without attributes the visual is unknown, so no picture format can be found.
    if (!shown() || !attributesKnown_) return None;
    if (!picture_) {
        XRenderPictFormat* format = XRenderFindVisualFormat(display_, visual_);
        // When no format is found, nothing is made, and the next call tries again.
        if (format == nullptr) return None;
        pixmap_ = OwnedPixmap(display_, XCompositeNameWindowPixmap(display_, id_));
        picture_ = OwnedPicture(display_, XRenderCreatePicture(display_, pixmap_.get(), format, 0, nullptr));
    }
    return picture_.get();
}

void TrackedWindow::dropContents() {
    // The picture goes before the pixmap it was made from.
    picture_.reset();
    pixmap_.reset();
}

TrackedWindow* WindowStack::find(Window id) {
    const auto found = byId_.find(id);
    // The pointer stays valid until the window is removed, since moves in the list do not move the
    // window.
    return found == byId_.end() ? nullptr : found->second->get();
}

TrackedWindow& WindowStack::addOnTop(std::unique_ptr<TrackedWindow> window) {
    const Window id = window->id();
    bottomToTop_.push_back(std::move(window));
    // The iterator of the node just appended, which is the top of the stack.
    byId_[id] = std::prev(bottomToTop_.end());
    return *bottomToTop_.back();
}

std::unique_ptr<TrackedWindow> WindowStack::remove(Window id) {
    const auto found = byId_.find(id);
    if (found == byId_.end()) return nullptr;
    // The window is taken out of its node before the node is erased, so it outlives the erase.
    std::unique_ptr<TrackedWindow> window = std::move(*found->second);
    bottomToTop_.erase(found->second);
    byId_.erase(found);
    return window;
}

void WindowStack::move(Window id, Stack::iterator place) {
    if (const auto found = byId_.find(id); found != byId_.end()) {
        // Splicing within one list relinks the node without invalidating any iterator, so byId_
        // needs no update; a place at the node itself or just after it leaves the order unchanged.
        bottomToTop_.splice(place, bottomToTop_, found->second);
    }
}

void WindowStack::placeAbove(Window id, Window sibling) {
    if (sibling == None) {
        placeAtBottom(id);
        return;
    }
    // A sibling we do not know (our own windows) leaves the window on top.
    const auto below = byId_.find(sibling);
    // The place after the sibling's node, which puts the window just above the sibling.
    move(id, below == byId_.end() ? bottomToTop_.end() : std::next(below->second));
}

void WindowStack::placeOnTop(Window id) { move(id, bottomToTop_.end()); }

void WindowStack::placeAtBottom(Window id) { move(id, bottomToTop_.begin()); }

std::vector<TrackedWindow*> WindowStack::shownFromTop() const {
    std::vector<TrackedWindow*> result;
    // Walking in reverse gives the top window first; unmapped and input-only windows are skipped.
    for (auto it = bottomToTop_.rbegin(); it != bottomToTop_.rend(); ++it) {
        if ((*it)->shown()) result.push_back(it->get());
    }
    return result;
}

}  // namespace velmora::x11

/*
 * Keeps a picture of the screen on an overlay window while the root's child windows are
 * redirected. Server events (create, map, configure, reparent, circulate, damage, shape, property,
 * key and RandR) update a stack of tracked windows and add changed screen areas to pending_. run()
 * alternates batches of events with paints spaced one monitor refresh apart, sleeping in poll on
 * the X connection, a signal descriptor and the background watch. paint() composes the pending
 * area from the shown windows over the root background into buffer_, then copies it to the overlay
 * either unchanged, when colours are shown, or through copier_.
 */
#include "compositor.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>

#include "colour_copy.h"

namespace velmora::x11 {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMostEventsBetweenPaints = 512;

// The time between two paints: one refresh of the fastest monitor, or of a
// 60 Hz one when the monitors do not tell.
Clock::duration refreshInterval(Display* display, Window root) {
    // Stays 0 when no resources or matching mode are found, which the range check below turns into
    // 60 Hz.
    double fastest = 0;
    if (const OwnedScreenResources resources{XRRGetScreenResourcesCurrent(display, root)}) {
        for (int c = 0; c < resources->ncrtc; ++c) {
            const OwnedCrtcInfo crtc{XRRGetCrtcInfo(display, resources.get(), resources->crtcs[c])};
            if (crtc == nullptr) continue;
            for (int m = 0; m < resources->nmode; ++m) {
                const XRRModeInfo& mode = resources->modes[m];
                // Only the mode the CRTC uses counts; zero totals would divide by zero.
                if (mode.id != crtc->mode || mode.hTotal == 0 || mode.vTotal == 0) continue;
                // For example, 148.5 MHz over 2200 x 1125 pixels gives 60 Hz.
                double rate = static_cast<double>(mode.dotClock) / (static_cast<double>(mode.hTotal) * mode.vTotal);
                // Double scan shows each line twice, halving the frame rate; interlacing shows two
                // fields per frame, doubling it.
                if (mode.modeFlags & RR_DoubleScan) rate /= 2;
                if (mode.modeFlags & RR_Interlace) rate *= 2;
                fastest = std::max(fastest, rate);
            }
        }
    }
    // Rates outside 20 to 500 Hz are replaced by 60 Hz, which gives an interval of about 16.7 ms.
    if (fastest < 20 || fastest > 500) fastest = 60;
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fastest));
}

// Releases a server grab however the scope is left.
class ServerGrab {
public:
    // While the grab lasts, the server handles no other client's requests; the destructor ends it
    // even when an exception leaves the scope.
    explicit ServerGrab(Display* display) : display_(display) { XGrabServer(display_); }
    ServerGrab(const ServerGrab&) = delete;
    ServerGrab& operator=(const ServerGrab&) = delete;
    ~ServerGrab() { XUngrabServer(display_); }

private:
    Display* display_;
};

}  // namespace

Compositor::Compositor(Display* display, const Extensions& extensions, const ShowingChoices& choices)
    : display_(display),
      extensions_(extensions),
      choices_(choices),
      screen_(DefaultScreen(display)),
      root_(RootWindow(display, screen_)),
      width_(DisplayWidth(display, screen_)),
      height_(DisplayHeight(display, screen_)),
      copier_(display, root_, width_, height_),
      buffer_(display, root_, width_, height_),
      selection_(display, screen_),
      background_(display, root_, width_, height_),
      backgroundWatch_(display, root_),
      overlay_(display, root_),
      kept_(display, choices.keptClasses),
      quitKey_(display, root_, XK_q),
      colourKey_(display, root_, XK_g),
      colourGc_(display, XCreateGC(display, root_, 0, nullptr)) {
    XSetGraphicsExposures(display_, colourGc_.get(), False);
    copier_.setStrength(static_cast<unsigned>(choices.strengthPercent));
    {
        // No window may come, go or change unseen between redirecting the
        // windows and learning what they are.
        ServerGrab grab(display_);
        // SubstructureNotify on the root reports its children being created, mapped, configured,
        // reparented and circulated; StructureNotify reports the root's own resizing;
        // PropertyChange reports its background announcements.
        XSelectInput(display_, root_, SubstructureNotifyMask | StructureNotifyMask | PropertyChangeMask);
        redirection_ = redirectRootChildren(display_, root_);
        adoptExistingWindows();
    }
    XRRSelectInput(display_, root_, RRScreenChangeNotifyMask);
    frameInterval_ = refreshInterval(display_, root_);
    nextPaint_ = Clock::now();
    // The first paint is due at once and covers the whole screen.
    pending_.add(Rect{0, 0, width_, height_});
}

// The members go in the reverse order of their declaration: the key is let
// go, the overlay window released, the windows given back, and the
// selection given up.
Compositor::~Compositor() = default;

void Compositor::adoptExistingWindows() {
    Window rootReturn = None, parent = None;
    Window* list = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display_, root_, &rootReturn, &parent, &list, &count)) return;
    const XMemory<Window> children(list);
    for (unsigned i = 0; i < count; ++i) {  // bottom to top
        const Window id = children.get()[i];
        if (id == overlay_.id()) continue;
        auto window = std::make_unique<TrackedWindow>(display_, id, WindowGeometry{}, false);
        // The window starts unmapped with empty geometry; one whose attributes cannot be read is
        // skipped.
        if (!window->learnAttributes()) continue;
        // Adding each child on top in the query's order rebuilds the server's stacking order.
        TrackedWindow& adopted = stack_.addOnTop(std::move(window));
        adopted.followShapeChanges();
        if (adopted.shown()) startShowing(adopted);
    }
}

TrackedWindow* Compositor::adopt(Window id, const WindowGeometry& geometry, bool mapped) {
    // Returns nullptr for the overlay and for ids already tracked, so a repeated event adds no
    // second entry.
    if (id == overlay_.id() || stack_.find(id)) return nullptr;
    TrackedWindow& window = stack_.addOnTop(std::make_unique<TrackedWindow>(display_, id, geometry, mapped));
    window.followShapeChanges();
    return &window;
}

void Compositor::forget(Window id) {
    // An unknown id removes nothing; a shown window's area is repainted so that what lay beneath
    // it shows.
    if (std::unique_ptr<TrackedWindow> window = stack_.remove(id); window && window->shown()) {
        damageWindowArea(*window);
    }
    if (kept_.active()) {
        kept_.forget(id);
        settleKept();
    }
}

void Compositor::startShowing(TrackedWindow& window) {
    window.watchContents(XDamageReportBoundingBox);
    window.learnShape();
    // The damage is added after learnShape, so it uses the shape just read.
    damageWindowArea(window);
    relearnKept(window.id());
}

void Compositor::relearnKept(Window id) {
    if (!kept_.active()) return;
    kept_.learn(id);
    settleKept();
}

void Compositor::settleKept() {
    // Each id settle() returns that is still tracked and shown has its area repainted.
    for (Window id : kept_.settle()) {
        if (TrackedWindow* window = stack_.find(id); window && window->shown()) damageWindowArea(*window);
    }
}

// Walks the windows from the top, giving each the part of `region` no higher window covers.
// Example: region x 0–100, a kept top window over 0–40 and an unkept one below over 20–80 give
// kept 0–40; the lower window takes 40–80.
ScreenRegion Compositor::keptArea(const ScreenRegion& region, const std::vector<TrackedWindow*>& windowsFromTop) const {
    ScreenRegion uncovered = region;
    ScreenRegion kept;
    for (const TrackedWindow* window : windowsFromTop) {
        // Stops once higher windows cover the whole region.
        if (uncovered.empty()) break;
        ScreenRegion visible = window->screenArea();
        visible.intersect(uncovered);
        if (visible.empty()) continue;
        if (kept_.kept(window->id())) kept.add(visible);
        uncovered.subtract(visible);
    }
    return kept;
}

void Compositor::damageWindowArea(const TrackedWindow& window) { pending_.add(window.screenArea()); }

Ending Compositor::run(SignalWatch& signals) {
    // Reset so that run can be called again after an earlier ending.
    ending_.reset();
    while (!ending_) {
        if (const int signal = signals.take()) {
            ending_ = Ending{Ending::Cause::Signal, signal};
            break;
        }
        // A client that floods the server with changes must not keep the
        // screen from being painted or a signal from being seen: after a
        // batch of events, paint if due.
        for (int handled = 0; !ending_ && handled < kMostEventsBetweenPaints && XPending(display_); ++handled) {
            XEvent event;
            XNextEvent(display_, &event);
            handle(event);
        }
        if (ending_) break;

        int timeoutMs = -1;  // nothing to paint: sleep until something happens
        if (!pending_.empty()) {
            const Clock::time_point now = Clock::now();
            // A due paint runs and the loop starts over, so signals and new events are seen before
            // the next wait.
            if (now >= nextPaint_) {
                paint();
                continue;
            }
            // Rounded up so the wait does not end before nextPaint_: 2.3 ms left gives 3 ms,
            // whereas truncating 0.4 ms to 0 would spin.
            timeoutMs = static_cast<int>(
                std::chrono::ceil<std::chrono::milliseconds>(nextPaint_ - now).count());
        }
        // Events already read from the connection would not wake the wait.
        if (XEventsQueued(display_, QueuedAlready) > 0) continue;
        pollfd waitFor[] = {{ConnectionNumber(display_), POLLIN, 0},
                            {signals.fd(), POLLIN, 0},
                            {backgroundWatch_.fd(), POLLIN, 0}};
        // The result is not checked: every wake goes round the loop again, where signals and X
        // events are picked up.
        poll(waitFor, 3, timeoutMs);
        if (waitFor[2].revents != 0) followRootBackground();
    }
    return *ending_;
}

// Handles everything already queued, paints whether or not a paint is due, and XSync waits until
// the server has processed the requests.
void Compositor::catchUp() {
    while (XPending(display_)) {
        XEvent event;
        XNextEvent(display_, &event);
        handle(event);
    }
    paint();
    XSync(display_, False);
}

void Compositor::repaintScreen() {
    pending_.add(Rect{0, 0, width_, height_});
    paint();
}

void Compositor::handle(XEvent& event) {
    switch (event.type) {
    case CreateNotify:
        onCreate(event.xcreatewindow);
        return;
    case DestroyNotify:
        forget(event.xdestroywindow.window);
        return;
    case MapNotify:
        onMap(event.xmap);
        return;
    case UnmapNotify:
        onUnmap(event.xunmap);
        return;
    case ConfigureNotify:
        onConfigure(event.xconfigure);
        return;
    case ReparentNotify:
        onReparent(event.xreparent);
        return;
    case CirculateNotify:
        onCirculate(event.xcirculate);
        return;
    case Expose:
        if (event.xexpose.window == overlay_.id()) {
            pending_.add(Rect{event.xexpose.x, event.xexpose.y, event.xexpose.width, event.xexpose.height});
        }
        return;
    case PropertyNotify:
        onProperty(event.xproperty);
        return;
    case KeyPress:
        onKey(event.xkey);
        return;
    case MappingNotify:
        XRefreshKeyboardMapping(&event.xmapping);
        // Only keyboard and modifier mapping changes re-resolve the two keys.
        if (event.xmapping.request != MappingPointer) {
            quitKey_.refresh();
            colourKey_.refresh();
        }
        return;
    case SelectionClear:
        // Another client took the selection; the loop ends with the Replaced cause.
        if (event.xselectionclear.selection == selection_.atom()) ending_ = Ending{Ending::Cause::Replaced};
        return;
    default:
        break;
    }
    if (event.type == extensions_.damageEventBase + XDamageNotify) {
        onDamage(event);
    } else if (event.type == extensions_.shapeEventBase + ShapeNotify) {
        onShape(event);
    } else if (event.type == extensions_.randrEventBase + RRScreenChangeNotify) {
        // XRRUpdateConfiguration refreshes Xlib's idea of the screen, and the refresh interval is
        // worked out again for the new monitors.
        XRRUpdateConfiguration(&event);
        frameInterval_ = refreshInterval(display_, root_);
    }
}

void Compositor::onCreate(const XCreateWindowEvent& event) {
    if (event.parent != root_) return;
    adopt(event.window, {event.x, event.y, event.width, event.height, event.border_width}, false);
}

void Compositor::onMap(const XMapEvent& event) {
    TrackedWindow* window = stack_.find(event.window);
    if (window == nullptr) return;
    // If adoption did not learn the attributes, they are learnt at the first map; a failure means
    // the window is gone.
    if (!window->knowsAttributes() && !window->learnAttributes()) {
        forget(event.window);  // gone already
        return;
    }
    window->setMapped(true);
    if (window->shown()) startShowing(*window);
}

void Compositor::onUnmap(const XUnmapEvent& event) {
    TrackedWindow* window = stack_.find(event.window);
    if (window == nullptr) return;
    // Damaged before the mapped state changes, while the window still counts as shown.
    if (window->shown()) damageWindowArea(*window);
    window->setMapped(false);
}

void Compositor::onConfigure(const XConfigureEvent& event) {
    if (event.window == root_) {
        onScreenResized(event.width, event.height);
        return;
    }
    TrackedWindow* window = stack_.find(event.window);
    if (window == nullptr) return;
    // Damaged before and after the change, so both the old and the new place are repainted: a move
    // from x 0 to x 100 repaints both.
    if (window->shown()) damageWindowArea(*window);
    window->setGeometry({event.x, event.y, event.width, event.height, event.border_width});
    stack_.placeAbove(event.window, event.above);
    if (window->shown()) damageWindowArea(*window);
}

void Compositor::onReparent(const XReparentEvent& event) {
    // A window reparented away from the root is no longer top-level and is forgotten.
    if (event.parent != root_) {
        forget(event.window);
        // A window manager put a client into its frame: the frame now has
        // the client's class.
        if (TrackedWindow* frame = stack_.find(event.parent); frame && frame->shown()) relearnKept(frame->id());
        return;
    }
    // Width and height are left 0; if learnAttributes then fails, the window is dropped again.
    TrackedWindow* window = adopt(event.window, {event.x, event.y, 0, 0, 0}, false);
    if (window == nullptr) return;
    if (!window->learnAttributes()) {
        forget(event.window);
        return;
    }
    if (window->shown()) startShowing(*window);
}

void Compositor::onCirculate(const XCirculateEvent& event) {
    if (event.place == PlaceOnTop) {
        stack_.placeOnTop(event.window);
    } else {
        stack_.placeAtBottom(event.window);
    }
    if (TrackedWindow* window = stack_.find(event.window); window && window->shown()) {
        damageWindowArea(*window);
    }
}

void Compositor::onProperty(const XPropertyEvent& event) {
    if (event.window != root_) {
        // A change to a non-root window matters only if kept_ decides by that property; the
        // window's top-level is then relearnt.
        if (kept_.active() && kept_.decides(event.atom)) {
            if (const Window top = kept_.topLevelOf(event.window); top != None) relearnKept(top);
        }
        return;
    }
    // A new background announcement that background_ follows repaints the whole screen.
    if (event.window == root_ && background_.isAnnouncement(event.atom) && background_.followAnnouncement()) {
        pending_.add(Rect{0, 0, width_, height_});
    }
}

void Compositor::followRootBackground() {
    // What the request named may be gone already (xsetroot frees its
    // pixmap at once): the background is read from the server instead.
    if (!backgroundWatch_.takeChange() || !background_.followRoot(width_, height_)) return;
    pending_.add(Rect{0, 0, width_, height_});
}

void Compositor::onKey(const XKeyEvent& event) {
    if (quitKey_.matches(event)) ending_ = Ending{Ending::Cause::QuitKey};
    if (colourKey_.matches(event)) showColours(!coloursShown_);
}

void Compositor::showColours(bool shown) {
    coloursShown_ = shown;
    pending_.add(Rect{0, 0, width_, height_});
}

void Compositor::onDamage(const XEvent& event) {
    // Damage events arrive as a plain XEvent; the cast reads them in their own layout.
    const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
    TrackedWindow* window = stack_.find(damage.drawable);
    if (window == nullptr) return;
    // Each window is listed once, so paint subtracts its damage once.
    if (std::find(damagedWindows_.begin(), damagedWindows_.end(), window->id()) == damagedWindows_.end()) {
        damagedWindows_.push_back(window->id());
    }
    // A hidden window is still listed, so its damage is reset at the next paint, but it adds
    // nothing to the screen.
    if (!window->shown()) return;
    // The area is relative to the window's origin, inside its border.
    const WindowGeometry& geometry = window->geometry();
    // Example: area (5, 5) in a window at (100, 50) with a 2-pixel border lands at (107, 57) on
    // the screen.
    ScreenRegion changed(Rect{damage.area.x + geometry.x + geometry.borderWidth,
                              damage.area.y + geometry.y + geometry.borderWidth, damage.area.width,
                              damage.area.height});
    changed.intersect(window->screenArea());
    pending_.add(changed);
}

void Compositor::onShape(const XEvent& event) {
    const auto& shape = reinterpret_cast<const XShapeEvent&>(event);
    if (shape.kind != ShapeBounding) return;
    TrackedWindow* window = stack_.find(shape.window);
    if (window == nullptr || !window->shown()) return;
    damageWindowArea(*window);
    window->learnShape();
    damageWindowArea(*window);
}

void Compositor::onScreenResized(int width, int height) {
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    buffer_.resize(width_, height_);
    copier_.resize(width_, height_);
    pending_.add(Rect{0, 0, width_, height_});
}

void Compositor::paint() {
    // The next paint is timed from the start of this one.
    nextPaint_ = Clock::now() + frameInterval_;
    // Reset the damage of the windows that reported some: what they draw
    // from now on is reported afresh, what they drew so far is painted below.
    for (Window id : damagedWindows_) {
        // The window may have been forgotten since, or may have no damage object.
        if (TrackedWindow* window = stack_.find(id); window && window->damage() != None) {
            // With None for both repair and parts, all of the window's damage is cleared.
            XDamageSubtract(display_, window->damage(), None, None);
        }
    }
    damagedWindows_.clear();

    ScreenRegion region = std::move(pending_);
    // The moved-from region is cleared so that it is surely empty for the events that follow.
    pending_.clear();
    // Pending areas may reach past the screen, such as the area of a window partly off it.
    region.intersect(Rect{0, 0, width_, height_});
    if (region.empty()) return;

    observer_->stepStarted(PaintStep::Compose);
    const std::vector<TrackedWindow*> windowsFromTop = stack_.shownFromTop();
    buffer_.compose(region, windowsFromTop, background_.picture());
    observer_->stepEnded(PaintStep::Compose);
    // When colours are shown, the region is copied as it is; otherwise copier_ gets it, along with
    // the kept windows' visible area when kept_ is active.
    if (coloursShown_) {
        observer_->stepStarted(PaintStep::Put);
        copyInColour(display_, colourGc_.get(), region, buffer_.pixmap(), overlay_.id());
        observer_->stepEnded(PaintStep::Put);
    } else if (kept_.active()) {
        copier_.copy(region, buffer_.pixmap(), overlay_.id(), *observer_, keptArea(region, windowsFromTop));
    } else {
        copier_.copy(region, buffer_.pixmap(), overlay_.id(), *observer_);
    }
    XFlush(display_);
}

}  // namespace velmora::x11

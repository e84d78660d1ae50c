// The compositing manager: it holds the screen's compositing manager
// selection, keeps the root's children off the screen, follows them, and
// paints what changed in gray on the composite overlay window.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "colour_buffer.h"
#include "desktop_background.h"
#include "gray_copier.h"
#include "paint_observer.h"
#include "hot_key.h"
#include "kept_windows.h"
#include "root_background_watch.h"
#include "screen_ownership.h"
#include "screen_region.h"
#include "showing_choices.h"
#include "signal_watch.h"
#include "tracked_window.h"
#include "x_connection.h"
#include "x_resources.h"

namespace velmora::x11 {

struct Ending {
    enum class Cause { QuitKey, Signal, Replaced } cause;
    int signal = 0;
};

class Compositor {
public:
    // Takes over the screen; throws StartupError, having changed nothing
    // that outlives it, when it cannot.
    Compositor(Display* display, const Extensions& extensions, const ShowingChoices& choices = {});
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;
    // Gives the windows back and lets go of the screen.
    ~Compositor();

    // Runs until Ctrl+Alt+Q, an ending signal, or another compositing
    // manager taking the selection over.
    Ending run(SignalWatch& signals);

    // Handles the events that have arrived, then paints all that waits to be
    // painted and waits until the server has shown it.
    void catchUp();
    // Paints the whole screen now.
    void repaintScreen();
    // Tells `observer` every step of the paints from now on; null: no one.
    void watchPaints(PaintObserver* observer) { observer_ = observer ? observer : &PaintObserver::none(); }

    int width() const { return width_; }
    int height() const { return height_; }
    bool quitKeyGrabbed() const { return quitKey_.grabbed(); }
    bool colourKeyGrabbed() const { return colourKey_.grabbed(); }
    // Shows the whole screen in its own colours, or in gray again.
    void showColours(bool shown);

private:
    void adoptExistingWindows();
    TrackedWindow* adopt(Window id, const WindowGeometry& geometry, bool mapped);
    void forget(Window id);
    void startShowing(TrackedWindow& window);

    void handle(XEvent& event);
    void onCreate(const XCreateWindowEvent& event);
    void onMap(const XMapEvent& event);
    void onUnmap(const XUnmapEvent& event);
    void onConfigure(const XConfigureEvent& event);
    void onReparent(const XReparentEvent& event);
    void onCirculate(const XCirculateEvent& event);
    void onProperty(const XPropertyEvent& event);
    void onKey(const XKeyEvent& event);
    // Shows the background a client gave the root window itself.
    void followRootBackground();
    void onDamage(const XEvent& event);
    void onShape(const XEvent& event);
    void onScreenResized(int width, int height);

    void damageWindowArea(const TrackedWindow& window);
    // Learns again whether the root's child `id` keeps its colours, and
    // repaints the windows whose colours that changes.
    void relearnKept(Window id);
    void settleKept();
    // The part of `region` where windows kept in colour show.
    ScreenRegion keptArea(const ScreenRegion& region, const std::vector<TrackedWindow*>& windowsFromTop) const;
    void paint();

    Display* display_;
    Extensions extensions_;
    ShowingChoices choices_;
    int screen_;
    Window root_;
    int width_, height_;
    // Made first: they check the screen and change nothing on it.
    GrayCopier copier_;
    ColourBuffer buffer_;
    CompositingManagerSelection selection_;
    // Made last, when the overlay window hides the windows' moment off the
    // screen, but given back only after the overlay window is released: then
    // the server paints the desktop background and shows every window again
    // at once.
    OwnedRedirection redirection_;
    // Captured before the redirection, which stops the server from painting
    // the root's background; it also finds a client that redirects the
    // windows without announcing itself before anything visible changes.
    DesktopBackground background_;
    RootBackgroundWatch backgroundWatch_;
    OverlayWindow overlay_;
    WindowStack stack_;
    KeptWindows kept_;
    HotKeyGrab quitKey_;
    HotKeyGrab colourKey_;
    OwnedGc colourGc_;
    bool coloursShown_ = false;

    ScreenRegion pending_;
    std::vector<Window> damagedWindows_;
    std::chrono::steady_clock::duration frameInterval_;
    std::chrono::steady_clock::time_point nextPaint_;
    std::optional<Ending> ending_;
    PaintObserver* observer_ = &PaintObserver::none();
};

}  // namespace velmora::x11

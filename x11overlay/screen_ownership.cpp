/*
 * Claims the screen for this compositor and sets up what it draws on. CompositingManagerSelection
 * fails with kExitOtherCompositor when the screen's _NET_WM_CM_S selection has an owner; otherwise
 * it creates a small window, names it and takes the selection with a server timestamp, then checks
 * the owner again. redirectRootChildren turns a redirect error into the same exit, and
 * OverlayWindow takes the composite overlay window and lets all input through it. windowName reads
 * a name for messages under an error trap.
 */
#include "screen_ownership.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shape.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "window_properties.h"
#include "x_connection.h"

namespace velmora::x11 {
namespace {

std::string hexId(Window window) {
    char text[32];
    // A window id of 4194311 prints as 0x400007.
    std::snprintf(text, sizeof text, "0x%lx", window);
    return text;
}

StartupError anotherManagerOwns(Display* display, Window owner) {
    const std::string name = windowName(display, owner);
    // An empty name is left out, giving "(window 0x400007)" instead of "(name, window 0x400007)".
    return StartupError("another compositing manager runs on this screen (" +
                            (name.empty() ? "" : name + ", ") + "window " + hexId(owner) +
                            "): end it first; sorvel needs an X11 session without one",
                        kExitOtherCompositor);
}

void setName(Display* display, Window window, const char* name) {
    XStoreName(display, window, name);
    // The name goes both into WM_NAME and into UTF-8 _NET_WM_NAME; the length leaves out the
    // terminating NUL.
    const Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    XChangeProperty(display, window, netWmName, utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(name), static_cast<int>(std::strlen(name)));
    // Xlib takes format-32 items as longs, so the pid is passed as a long.
    const long pid = getpid();
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
}

// A server timestamp for taking the selection, as the ICCCM asks: the time
// of a property change on our own window.
Time serverTime(Display* display, Window window) {
    XSelectInput(display, window, PropertyChangeMask);
    static const unsigned char nothing = 0;
    // Appending zero bytes leaves the property as it is, but the server still sends a
    // PropertyNotify, whose time serves as the timestamp.
    XChangeProperty(display, window, XA_WM_NAME, XA_STRING, 8, PropModeAppend, &nothing, 0);
    XEvent event;
    // Blocks until that event arrives; other events stay queued.
    XWindowEvent(display, window, PropertyChangeMask, &event);
    XSelectInput(display, window, NoEventMask);
    return event.xproperty.time;
}

}  // namespace

std::string windowName(Display* display, Window window) {
    ErrorTrap trap(display);  // the window may be gone
    return readWindowName(display, window);
}

CompositingManagerSelection::CompositingManagerSelection(Display* display, int screen)
    : display_(display),
      atom_(XInternAtom(display, ("_NET_WM_CM_S" + std::to_string(screen)).c_str(), False)) {
    if (const Window owner = XGetSelectionOwner(display_, atom_); owner != None) {
        throw anotherManagerOwns(display_, owner);
    }
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    // An input-only 1x1 window at -1,-1, override-redirect so that a window manager leaves it
    // alone, is the selection's owner.
    window_ = OwnedWindow(display_, XCreateWindow(display_, RootWindow(display_, screen), -1, -1, 1, 1, 0,
                                                  0, InputOnly, CopyFromParent, CWOverrideRedirect,
                                                  &attributes));
    setName(display_, window_.get(), "sorvel");
    XSetSelectionOwner(display_, atom_, window_.get(), serverTime(display_, window_.get()));
    // XSetSelectionOwner reports no failure, so the owner is read back: another client may have
    // taken the selection meanwhile.
    if (const Window owner = XGetSelectionOwner(display_, atom_); owner != window_.get()) {
        throw anotherManagerOwns(display_, owner);
    }
}

StartupError unannouncedCompositorError() {
    return StartupError("another program already composites this screen (it redirects the "
                        "windows without announcing itself as a compositing manager)",
                        kExitOtherCompositor);
}

void letInputThrough(Display* display, Window window) {
    // Shaping the overlay's input to this empty region lets pointer input pass through it to the
    // windows beneath.
    const OwnedServerRegion nothing(display, XFixesCreateRegion(display, nullptr, 0));
    XFixesSetWindowShapeRegion(display, window, ShapeInput, 0, 0, nothing.get());
}

OverlayWindow::OverlayWindow(Display* display, Window root)
    : window_(XCompositeGetOverlayWindow(display, root)), held_(display, root) {
    letInputThrough(display, window_);
    XSelectInput(display, window_, ExposureMask);
}

OwnedRedirection redirectRootChildren(Display* display, Window root) {
    ErrorTrap trap(display);
    // Only one client can redirect a window's subwindows manually, so an error here means another
    // program already does.
    XCompositeRedirectSubwindows(display, root, CompositeRedirectManual);
    if (trap.firstError() != 0) throw unannouncedCompositorError();
    return OwnedRedirection(display, root);
}

}  // namespace velmora::x11

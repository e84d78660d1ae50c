// What makes this process the screen's compositing manager, each held for as
// long as its owner lives: the _NET_WM_CM_S<screen> selection, the composite
// overlay window, and the manual redirection of the root's children.
#pragma once

#include <X11/Xlib.h>

#include <string>

#include "x_connection.h"
#include "x_resources.h"

namespace velmora::x11 {

// The selection by which compositing managers announce themselves.
class CompositingManagerSelection {
public:
    // Throws StartupError (kExitOtherCompositor) when another client owns the
    // selection, naming it where it has a name; then nothing has changed.
    CompositingManagerSelection(Display* display, int screen);

    Atom atom() const { return atom_; }

private:
    Display* display_;
    Atom atom_;
    // Owns the selection; destroying it gives the selection up.
    OwnedWindow window_;
};

// Why sorvel cannot start when another client redirects the windows without
// announcing itself as a compositing manager (kExitOtherCompositor).
StartupError unannouncedCompositorError();

// Gives `window` an empty input region: every click and motion goes to the
// windows beneath it.
void letInputThrough(Display* display, Window window);

// The name of the client that owns `window` as it calls itself, or an empty
// string.
std::string windowName(Display* display, Window window);

// The composite overlay window, made to let all input through to the windows
// beneath it; released with the owner.
class OverlayWindow {
public:
    OverlayWindow(Display* display, Window root);

    Window id() const { return window_; }

private:
    Window window_;
    OwnedOverlayWindow held_;  // of the root
};

// Manual redirection of all children of `root`: from then on their contents
// stay off the screen, in pixmaps, until the owner gives them back. Throws
// StartupError (kExitOtherCompositor) when another client already redirects
// them.
OwnedRedirection redirectRootChildren(Display* display, Window root);

}  // namespace velmora::x11

// The desktop background: what the root window shows where no window covers
// it. Once a compositing manager redirects the root's children, the server
// stops painting the root's background (and every background taken from it,
// such as a ParentRelative window's), so it is captured before; afterwards it
// is followed through the pixmap that background setters announce on the
// root window (_XROOTPMAP_ID, ESETROOT_PMAP_ID), and read again when a client
// gives the root a background itself (xsetroot): the server still clears a
// new back buffer of the DOUBLE-BUFFER extension to the background of its
// window, even when that background is the root's, taken through
// ParentRelative, and even when its client has freed the root's pixmap.
#pragma once

#include <X11/Xlib.h>

#include "x_resources.h"

namespace velmora::x11 {

class DesktopBackground {
public:
    // Captures the root's background as the server paints it now, at the
    // screen's size. Must run before the root's children are redirected.
    // Throws StartupError (kExitOtherCompositor) when another client already
    // redirects the root's children.
    DesktopBackground(Display* display, Window root, int width, int height);

    // Whether `atom` is one of the properties that announce a new background.
    bool isAnnouncement(Atom atom) const { return atom == rootPixmapAtom_ || atom == setrootPixmapAtom_; }
    // Takes the announced background pixmap, if one is announced and fits
    // the screen; false when the background stays as it was.
    bool followAnnouncement();

    // Shows the root's background as the server holds it now, read over a
    // screen of `width` x `height`; false when the background stays as it
    // was (a server without DOUBLE-BUFFER).
    bool followRoot(int width, int height);

    // The background, repeated over the screen from its top left corner.
    Picture picture() const { return picture_.get(); }

private:
    Pixmap announcedPixmap() const;
    // Shows `pixmap` tiled, if it still exists and has the screen's depth;
    // false when the background stays as it was.
    bool showPixmap(Pixmap pixmap);
    // Keeps the smallest tile of what `source` shows over `width` x `height`
    // as the background.
    void showTileOf(Drawable source, int width, int height);

    Display* display_;
    Window root_;
    Atom rootPixmapAtom_;
    Atom setrootPixmapAtom_;
    // The window through which the root's background is read, where the
    // server has DOUBLE-BUFFER: a child of the root with its background taken
    // from the root, never mapped, so it never shows, takes no input and is
    // never composed (the compositor follows it only for its place among the
    // root's children, as every unmapped one); resized to the screen's size
    // when it reads.
    OwnedWindow reader_;
    int readerWidth_ = 0, readerHeight_ = 0;
    OwnedPixmap captured_;
    OwnedPicture picture_;
};

}  // namespace velmora::x11

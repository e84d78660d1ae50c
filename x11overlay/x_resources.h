// Owners of X server resources and of what Xlib hands out: each frees what
// it holds when it goes out of scope, server resources on the connection
// they were created on.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xdbe.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/Xrender.h>

#include <memory>
#include <utility>

namespace velmora::x11 {

template <typename Handle, void (*Free)(Display*, Handle)>
class XOwned {
public:
    XOwned() = default;
    XOwned(Display* display, Handle handle) : display_(display), handle_(handle) {}
    XOwned(const XOwned&) = delete;
    XOwned& operator=(const XOwned&) = delete;
    XOwned(XOwned&& other) noexcept
        : display_(other.display_), handle_(std::exchange(other.handle_, Handle{})) {}
    XOwned& operator=(XOwned&& other) noexcept {
        if (this != &other) {
            reset();
            display_ = other.display_;
            handle_ = std::exchange(other.handle_, Handle{});
        }
        return *this;
    }
    ~XOwned() { reset(); }

    Handle get() const { return handle_; }
    explicit operator bool() const { return handle_ != Handle{}; }

    // Frees the resource now.
    void reset() {
        if (handle_ != Handle{}) Free(display_, std::exchange(handle_, Handle{}));
    }

private:
    Display* display_ = nullptr;
    Handle handle_{};
};

namespace detail {
inline void freePixmap(Display* display, Pixmap pixmap) { XFreePixmap(display, pixmap); }
inline void freePicture(Display* display, Picture picture) { XRenderFreePicture(display, picture); }
inline void destroyDamage(Display* display, Damage damage) { XDamageDestroy(display, damage); }
inline void destroyWindow(Display* display, Window window) { XDestroyWindow(display, window); }
inline void freeGc(Display* display, GC gc) { XFreeGC(display, gc); }
inline void deallocateBackBuffer(Display* display, XdbeBackBuffer buffer) {
    XdbeDeallocateBackBufferName(display, buffer);
}
inline void destroyRegion(Display* display, XserverRegion region) { XFixesDestroyRegion(display, region); }
inline void releaseOverlayWindow(Display* display, Window root) { XCompositeReleaseOverlayWindow(display, root); }
inline void unredirectChildren(Display* display, Window root) {
    XCompositeUnredirectSubwindows(display, root, CompositeRedirectManual);
}

struct XFreeDeleter {
    void operator()(void* memory) const { XFree(memory); }
};
struct ImageDeleter {
    void operator()(XImage* image) const { XDestroyImage(image); }
};
struct ScreenResourcesDeleter {
    void operator()(XRRScreenResources* resources) const { XRRFreeScreenResources(resources); }
};
struct CrtcInfoDeleter {
    void operator()(XRRCrtcInfo* crtc) const { XRRFreeCrtcInfo(crtc); }
};
}  // namespace detail

// Pixmap, Picture, Damage, Window and a window's back buffer are all XIDs; the free function tells
// the owners apart.
using OwnedPixmap = XOwned<Pixmap, detail::freePixmap>;
using OwnedPicture = XOwned<Picture, detail::freePicture>;
using OwnedDamage = XOwned<Damage, detail::destroyDamage>;
using OwnedWindow = XOwned<Window, detail::destroyWindow>;
using OwnedGc = XOwned<GC, detail::freeGc>;
using OwnedBackBuffer = XOwned<XdbeBackBuffer, detail::deallocateBackBuffer>;
using OwnedServerRegion = XOwned<XserverRegion, detail::destroyRegion>;
// Held against the root window: the composite overlay window, and the
// manual redirection of the root's children.
using OwnedOverlayWindow = XOwned<Window, detail::releaseOverlayWindow>;
using OwnedRedirection = XOwned<Window, detail::unredirectChildren>;

// Memory that Xlib allocated for a result (a list of windows, of
// rectangles, of pixmap formats, a property's value), freed with XFree.
template <typename T>
using XMemory = std::unique_ptr<T, detail::XFreeDeleter>;
// An image read from the server, with its pixels.
using OwnedImage = std::unique_ptr<XImage, detail::ImageDeleter>;
using OwnedScreenResources = std::unique_ptr<XRRScreenResources, detail::ScreenResourcesDeleter>;
using OwnedCrtcInfo = std::unique_ptr<XRRCrtcInfo, detail::CrtcInfoDeleter>;

}  // namespace velmora::x11

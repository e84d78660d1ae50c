// Properties of other clients' windows, read from the server and decoded by
// property_decoders.h: nothing another client wrote is used before its
// decoder has checked it. A window may be gone by the time it is read; the
// caller traps the X error that gives (ErrorTrap) where that matters.
#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <string>

#include "property_decoders.h"

namespace velmora::x11 {

// One property as the server holds it (any type), read up to `maxBytes`,
// owning what Xlib returned for as long as it lives.
class WindowProperty {
public:
    WindowProperty(Display* display, Window window, Atom property, long maxBytes);
    ~WindowProperty();
    WindowProperty(const WindowProperty&) = delete;
    WindowProperty& operator=(const WindowProperty&) = delete;

    // Empty (type None, no items) when the window or the property is missing.
    const PropertyValue& value() const { return value_; }

private:
    unsigned char* data_ = nullptr;
    PropertyValue value_;
};

// The background pixmap announced on `root` in `property` (_XROOTPMAP_ID or
// ESETROOT_PMAP_ID), or None.
Pixmap readAnnouncedPixmap(Display* display, Window root, Atom property);

// The name of `window` as its client calls it (_NET_WM_NAME, else WM_NAME),
// printable, or an empty string.
std::string readWindowName(Display* display, Window window);

// The instance and class names of `window` (WM_CLASS), if it has both.
std::optional<WindowClass> readWindowClass(Display* display, Window window);

// The window that `window` is a dialog of (WM_TRANSIENT_FOR), or None.
Window readTransientFor(Display* display, Window window);

}  // namespace velmora::x11

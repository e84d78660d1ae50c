#include "window_properties.h"

#include <X11/Xatom.h>

namespace velmora::x11 {
namespace {

static_assert(kPixmapAtom == XA_PIXMAP && kStringAtom == XA_STRING && kWindowAtom == XA_WINDOW);

// How much of each property is read: a resource id is one item, a name is
// cut for showing, and a class name longer than this is no program's.
constexpr long kResourceIdBytes = 4;
constexpr long kNameBytes = 1024;
constexpr long kClassBytes = 1024;

}  // namespace

WindowProperty::WindowProperty(Display* display, Window window, Atom property, long maxBytes) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    // The length is asked in 32-bit units; what comes back may be any type.
    if (XGetWindowProperty(display, window, property, 0, (maxBytes + 3) / 4, False, AnyPropertyType, &type, &format,
                           &count, &left, &data_) != Success) {
        data_ = nullptr;
        return;
    }
    if (data_ == nullptr) return;
    value_.type = type;
    value_.format = format;
    value_.itemCount = count;
    value_.bytes = {data_, count * itemBytes(format)};
    value_.bytesLeft = left;
}

WindowProperty::~WindowProperty() {
    if (data_ != nullptr) XFree(data_);
}

Pixmap readAnnouncedPixmap(Display* display, Window root, Atom property) {
    return decodeAnnouncedPixmap(WindowProperty(display, root, property, kResourceIdBytes).value());
}

std::string readWindowName(Display* display, Window window) {
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    std::string name = decodeWindowName(WindowProperty(display, window, netWmName, kNameBytes).value(), utf8);
    if (name.empty()) name = decodeWindowName(WindowProperty(display, window, XA_WM_NAME, kNameBytes).value(), utf8);
    return name;
}

std::optional<WindowClass> readWindowClass(Display* display, Window window) {
    return decodeWindowClass(WindowProperty(display, window, XA_WM_CLASS, kClassBytes).value());
}

Window readTransientFor(Display* display, Window window) {
    return decodeTransientFor(WindowProperty(display, window, XA_WM_TRANSIENT_FOR, kResourceIdBytes).value());
}

}  // namespace velmora::x11

// The decoding of window properties that other clients wrote: one small
// function a property, each checking type, format, length and content before
// it takes anything. Pure (no connection, no Xlib calls), so that they are
// tested and fuzzed on their own; window_properties.h reads the properties
// and hands them here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace velmora::x11 {

// The predefined atoms of the core protocol that the decoders expect, as
// <X11/Xatom.h> numbers them.
inline constexpr std::uint64_t kPixmapAtom = 20;  // XA_PIXMAP
inline constexpr std::uint64_t kStringAtom = 31;  // XA_STRING
inline constexpr std::uint64_t kWindowAtom = 33;  // XA_WINDOW

// A property value as XGetWindowProperty hands it over: its type (an atom),
// format (8, 16 or 32 bits an item), number of items, the bytes that hold
// them (Xlib stores a format-16 item in a short and a format-32 item in a
// long) and how many bytes of the value the read left out.
struct PropertyValue {
    std::uint64_t type = 0;
    int format = 0;
    std::uint64_t itemCount = 0;
    std::span<const unsigned char> bytes;
    std::uint64_t bytesLeft = 0;
};

// The bytes an item of `format` takes in what Xlib hands over; 0 for a
// format that does not exist.
std::size_t itemBytes(int format);

// The pixmap a program that sets the desktop background announces in
// _XROOTPMAP_ID or ESETROOT_PMAP_ID: exactly one PIXMAP of format 32 that is
// a resource id. 0 (None) for anything else.
std::uint32_t decodeAnnouncedPixmap(const PropertyValue& value);

// The window a dialog belongs to, from WM_TRANSIENT_FOR: exactly one WINDOW
// of format 32 that is a resource id. 0 (None) for anything else.
std::uint32_t decodeTransientFor(const PropertyValue& value);

// A window's name from _NET_WM_NAME or WM_NAME, for messages: UTF8_STRING
// (`utf8StringAtom`) or Latin-1 STRING text of format 8 up to its first NUL,
// as UTF-8. Every control character and every byte that is not part of a
// valid UTF-8 sequence becomes '?', so that the name cannot steer the
// terminal it is printed on. Empty for any other type or format.
std::string decodeWindowName(const PropertyValue& value, std::uint64_t utf8StringAtom);

// WM_CLASS: the instance name and the class name, each NUL-terminated.
struct WindowClass {
    std::string instance;
    std::string className;
};

// WM_CLASS as two strings of format-8 STRING text (Latin-1 bytes, kept as
// they are, for comparing). The class name may lack its terminator, as Xlib's
// own reader allows; a value with fewer than two strings, of another type or
// format, or longer than was read (a cut class name would match the wrong
// programs) gives nothing.
std::optional<WindowClass> decodeWindowClass(const PropertyValue& value);

// What a client's ChangeWindowAttributes request gives a window as its
// background, as the server's RECORD extension hands the request over: in the
// client's byte order (`swapped` when that differs from this process's).
inline constexpr unsigned kChangeWindowAttributesOpcode = 2;  // X_ChangeWindowAttributes
inline constexpr std::uint32_t kBackPixmapBit = 1u << 0;     // CWBackPixmap
inline constexpr std::uint32_t kBackPixelBit = 1u << 1;      // CWBackPixel

struct RootBackgroundChange {
    enum class Kind { Pixel, Pixmap } kind = Kind::Pixel;
    std::uint32_t value = 0;
};

// The background `request` gives `root`: a ChangeWindowAttributes of it with
// a background pixel (which wins over a pixmap given with it) or a pixmap,
// where None (0) and ParentRelative (1) give the root the server's default
// background. Nothing for any other request or window, or a request shorter
// than its values.
std::optional<RootBackgroundChange> decodeRootBackgroundRequest(std::span<const unsigned char> request, bool swapped,
                                                                std::uint32_t root);

}  // namespace velmora::x11

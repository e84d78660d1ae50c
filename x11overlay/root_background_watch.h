// Learns when a client changes the root window's background itself, as
// xsetroot does: the server sends no event for that, and such a program
// announces nothing, so the change is seen in the requests the server
// records for this process (the RECORD extension) on a connection of its own.
// Without RECORD on the server the watch sees nothing.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/record.h>

#include <cstdint>
#include <optional>
#include <span>

namespace velmora::x11 {

// A background a client gave the root window: a pixel value or a pixmap.
struct RootBackgroundChange {
    enum class Kind { Pixel, Pixmap } kind = Kind::Pixel;
    std::uint32_t value = 0;
};

class RootBackgroundWatch {
public:
    RootBackgroundWatch(Display* display, Window root);
    RootBackgroundWatch(const RootBackgroundWatch&) = delete;
    RootBackgroundWatch& operator=(const RootBackgroundWatch&) = delete;
    ~RootBackgroundWatch();

    // The connection to wait on for recorded requests; -1 without one.
    int fd() const;
    // Reads what was recorded; the last background a client gave the root
    // since the last call, if any.
    std::optional<RootBackgroundChange> takeChange();

private:
    static void onRecorded(XPointer watch, XRecordInterceptData* data);

    Display* control_;
    Window root_;
    Display* data_ = nullptr;
    XRecordContext context_ = 0;
    std::optional<RootBackgroundChange> change_;
};

// The background that `request`, a core protocol request as a client sent it
// (in its byte order, `swapped` when that differs from this process's), gives
// `root`: ChangeWindowAttributes of it with a background pixel (which wins
// over a pixmap given with it) or a pixmap. Nothing for any other request, a
// request shorter than its values, or a pixmap of None or ParentRelative,
// which leave the server's default.
std::optional<RootBackgroundChange> rootBackgroundOf(std::span<const unsigned char> request, bool swapped,
                                                     std::uint32_t root);

}  // namespace velmora::x11

// Learns when a client changes the root window's background itself, as
// xsetroot does: the server sends no event for that, and such a program
// announces nothing, so the change is seen in the requests the server
// records for this process (the RECORD extension) on a connection of its own.
// Without RECORD on the server the watch sees nothing.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/record.h>

#include <optional>

#include "property_decoders.h"

namespace velmora::x11 {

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

}  // namespace velmora::x11

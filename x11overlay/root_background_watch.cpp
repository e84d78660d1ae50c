/*
 * Sets up a RECORD context that captures every client's ChangeWindowAttributes requests, enables
 * it asynchronously on a second connection, and keeps the last root background such a request
 * gives. takeChange() reads the replies on that connection, which runs onRecorded for each
 * recorded request, then returns and clears the kept change. When any setup step fails, context_
 * is 0 and data_ null, so fd() gives -1 and the destructor does nothing.
 */
#include "root_background_watch.h"

#include <X11/Xproto.h>

namespace velmora::x11 {

// The decoder keeps its own copies of these protocol numbers; this ties them to Xlib's.
static_assert(kChangeWindowAttributesOpcode == X_ChangeWindowAttributes && kBackPixmapBit == CWBackPixmap &&
              kBackPixelBit == CWBackPixel);

RootBackgroundWatch::RootBackgroundWatch(Display* display, Window root) : control_(display), root_(root) {
    int major = 0, minor = 0;
    if (!XRecordQueryVersion(control_, &major, &minor)) return;
    XRecordRange* range = XRecordAllocRange();
    if (range == nullptr) return;
    range->core_requests.first = X_ChangeWindowAttributes;
    range->core_requests.last = X_ChangeWindowAttributes;
    XRecordClientSpec clients = XRecordAllClients;
    context_ = XRecordCreateContext(control_, 0, &clients, 1, &range, 1);
    XFree(range);
    if (context_ == 0) return;
    // The context must exist before the other connection enables it.
    XSync(control_, False);
    // Recorded data comes on a connection that does nothing else.
    data_ = XOpenDisplay(DisplayString(control_));
    // Enabling asynchronously returns at once; the recorded data arrives later and is read by
    // XRecordProcessReplies in takeChange().
    if (data_ == nullptr || !XRecordEnableContextAsync(data_, context_, onRecorded, reinterpret_cast<XPointer>(this))) {
        if (data_ != nullptr) XCloseDisplay(data_);
        data_ = nullptr;
        XRecordFreeContext(control_, context_);
        context_ = 0;
    }
}

RootBackgroundWatch::~RootBackgroundWatch() {
    if (context_ == 0) return;
    XRecordDisableContext(control_, context_);
    XRecordFreeContext(control_, context_);
    // The sync sends the disable and free to the server before the data connection closes.
    XSync(control_, False);
    XCloseDisplay(data_);
}

int RootBackgroundWatch::fd() const { return data_ != nullptr ? ConnectionNumber(data_) : -1; }

std::optional<RootBackgroundChange> RootBackgroundWatch::takeChange() {
    // Each recorded request overwrites change_ in onRecorded, so only the last one is returned.
    if (data_ != nullptr) XRecordProcessReplies(data_);
    const std::optional<RootBackgroundChange> change = change_;
    change_.reset();
    return change;
}

void RootBackgroundWatch::onRecorded(XPointer watchPointer, XRecordInterceptData* data) {
    auto* watch = reinterpret_cast<RootBackgroundWatch*>(watchPointer);
    if (data->category == XRecordFromClient && data->data != nullptr) {
        // data_len counts 4-byte units: a data_len of 3 gives a 12-byte span, just enough for the
        // window and the mask.
        const std::span<const unsigned char> request(data->data, 4 * static_cast<std::size_t>(data->data_len));
        const auto root = static_cast<std::uint32_t>(watch->root_);
        if (auto change = decodeRootBackgroundRequest(request, data->client_swapped, root)) watch->change_ = change;
    }
    // The data is freed whatever its category, also for requests that are not about the root.
    XRecordFreeData(data);
}

}  // namespace velmora::x11

#include "root_background_watch.h"

#include <X11/Xproto.h>

#include <cstring>

namespace velmora::x11 {
namespace {

std::uint32_t card32At(std::span<const unsigned char> bytes, std::size_t at, bool swapped) {
    std::uint32_t value;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return swapped ? __builtin_bswap32(value) : value;
}

}  // namespace

std::optional<RootBackgroundChange> rootBackgroundOf(std::span<const unsigned char> request, bool swapped,
                                                     std::uint32_t root) {
    // Opcode, an unused byte, the length, the window, the value mask, then
    // one 4-byte value for each bit of the mask from the lowest: the
    // background pixmap first, the background pixel second.
    constexpr std::size_t kWindowAt = 4, kMaskAt = 8, kValuesAt = 12;
    if (request.size() < kValuesAt || request[0] != X_ChangeWindowAttributes) return std::nullopt;
    if (card32At(request, kWindowAt, swapped) != root) return std::nullopt;
    const std::uint32_t mask = card32At(request, kMaskAt, swapped);
    if (mask & CWBackPixel) {
        const std::size_t at = kValuesAt + ((mask & CWBackPixmap) ? 4 : 0);
        if (request.size() < at + 4) return std::nullopt;
        return RootBackgroundChange{RootBackgroundChange::Kind::Pixel, card32At(request, at, swapped)};
    }
    if (!(mask & CWBackPixmap) || request.size() < kValuesAt + 4) return std::nullopt;
    const std::uint32_t pixmap = card32At(request, kValuesAt, swapped);
    if (pixmap == None || pixmap == ParentRelative) return std::nullopt;
    return RootBackgroundChange{RootBackgroundChange::Kind::Pixmap, pixmap};
}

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
    XSync(control_, False);
    XCloseDisplay(data_);
}

int RootBackgroundWatch::fd() const { return data_ != nullptr ? ConnectionNumber(data_) : -1; }

std::optional<RootBackgroundChange> RootBackgroundWatch::takeChange() {
    if (data_ != nullptr) XRecordProcessReplies(data_);
    const std::optional<RootBackgroundChange> change = change_;
    change_.reset();
    return change;
}

void RootBackgroundWatch::onRecorded(XPointer watchPointer, XRecordInterceptData* data) {
    auto* watch = reinterpret_cast<RootBackgroundWatch*>(watchPointer);
    if (data->category == XRecordFromClient && data->data != nullptr) {
        const std::span<const unsigned char> request(data->data, 4 * static_cast<std::size_t>(data->data_len));
        if (auto change = rootBackgroundOf(request, data->client_swapped, static_cast<std::uint32_t>(watch->root_))) {
            watch->change_ = change;
        }
    }
    XRecordFreeData(data);
}

}  // namespace velmora::x11

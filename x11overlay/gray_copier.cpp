/*
 * Copies screen regions from a pixmap to a window in gray through one segment of MIT-SHM shared
 * memory. The constructor rejects a screen whose pixels are not 32-bit blue-first true colour,
 * then sizes the memory to the screen with resize. For each rectangle, copy fetches the pixels
 * into the start of the shared memory, converts them to gray in place and puts them back on the
 * target. Every rectangle reuses the same memory, so each fetch must wait for the earlier puts.
 */
#include "gray_copier.h"

#include <X11/Xutil.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "gray_conversion_bgrx.h"
#include "x_connection.h"

namespace velmora::x11 {
namespace {

// Regions of more rectangles than this are copied as their bounding box:
// every rectangle costs a round trip to the server. The buffer is up to
// date everywhere, so copying more than was damaged is only extra work.
constexpr std::size_t kMostRectanglesCopiedApart = 8;

// An image header over the start of the shared memory, for one rectangle.
class SharedImage {
public:
    // The header only describes `rect` laid over the segment's start; it allocates no pixel memory
    // of its own.
    SharedImage(Display* display, Visual* visual, int depth, XShmSegmentInfo* segment, const Rect& rect)
        : image_(XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, segment->shmaddr,
                                 segment, static_cast<unsigned>(rect.width), static_cast<unsigned>(rect.height))) {}
    SharedImage(const SharedImage&) = delete;
    SharedImage& operator=(const SharedImage&) = delete;
    ~SharedImage() {
        if (image_ == nullptr) return;
        // XDestroyImage would also free `data`, which points into the shared segment.
        image_->data = nullptr;  // the shared memory is not the header's to free
        XDestroyImage(image_);
    }
    XImage* get() const { return image_; }

private:
    XImage* image_;
};

// Gives the bits per pixel of the last pixmap format listed for `depth`, or 0 when none matches or
// the list cannot be had; 0 then fails the check below.
int bitsPerPixelOfDepth(Display* display, int depth) {
    int count = 0;
    const XMemory<XPixmapFormatValues> formats(XListPixmapFormats(display, &count));
    int bits = 0;
    for (int i = 0; formats && i < count; ++i) {
        if (formats.get()[i].depth == depth) bits = formats.get()[i].bits_per_pixel;
    }
    return bits;
}

}  // namespace

// The gray conversion reads each pixel as bytes in blue, green, red, unused order, so masks,
// depth, 32-bit pixels and byte order must all match that layout.
void requireBgrxScreen(Display* display) {
    const int screen = DefaultScreen(display);
    const Visual* visual = DefaultVisual(display, screen);
    const int depth = DefaultDepth(display, screen);
    const int bits = bitsPerPixelOfDepth(display, depth);
    const bool bgrx = visual->c_class == TrueColor && visual->red_mask == 0xFF0000 &&
                      visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF &&
                      (depth == 24 || depth == 32) && bits == 32 && ImageByteOrder(display) == LSBFirst;
    if (bgrx) return;
    char masks[96];
    std::snprintf(masks, sizeof masks, "red 0x%lx, green 0x%lx, blue 0x%lx", visual->red_mask,
                  visual->green_mask, visual->blue_mask);
    throw StartupError("the screen's pixels are not supported (depth " + std::to_string(depth) + ", " +
                       std::to_string(bits) + " bits a pixel, " + masks + ", " +
                       (ImageByteOrder(display) == LSBFirst ? "least" : "most") +
                       " significant byte first): sorvel needs 24-bit true colour in 32-bit "
                       "pixels, blue in the first byte");
}

SharedImageMemory::SharedImageMemory(Display* display, std::size_t bytes) : display_(display), size_(bytes) {
    // Only this user may read or write the segment.
    segment_.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (segment_.shmid < 0) {
        throw StartupError("cannot make " + std::to_string(bytes) + " bytes of shared memory: " +
                           std::strerror(errno));
    }
    segment_.shmaddr = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
    if (segment_.shmaddr == reinterpret_cast<char*>(-1)) {
        const int error = errno;
        // Marks the segment for removal so a failed attach leaves none behind.
        shmctl(segment_.shmid, IPC_RMID, nullptr);
        throw StartupError(std::string("cannot attach shared memory: ") + std::strerror(error));
    }
    segment_.readOnly = False;
    ErrorTrap trap(display_);
    XShmAttach(display_, &segment_);
    const int error = trap.firstError();
    // Marking the segment removed once the server holds it means the system frees it when the last
    // process detaches, even if this one dies without detaching.
    shmctl(segment_.shmid, IPC_RMID, nullptr);
    if (error != 0) {
        shmdt(segment_.shmaddr);
        throw StartupError("the X server cannot share memory with sorvel (MIT-SHM); "
                           "run sorvel on the machine the X server runs on");
    }
}

SharedImageMemory::~SharedImageMemory() {
    // Detach is sent before the local shmdt, in that order.
    XShmDetach(display_, &segment_);
    // The server must have let go before the memory goes.
    XSync(display_, False);
    shmdt(segment_.shmaddr);
}

GrayCopier::GrayCopier(Display* display, Window root, int width, int height)
    : display_(display),
      visual_(DefaultVisual(display, DefaultScreen(display))),
      depth_(DefaultDepth(display, DefaultScreen(display))) {
    requireBgrxScreen(display);
    XGCValues values{};
    // Drawing through this GC then asks the server for no exposure events.
    values.graphics_exposures = False;
    gc_ = OwnedGc(display_, XCreateGC(display_, root, GCGraphicsExposures, &values));
    resize(width, height);
}

// The memory only grows. For example, 1920 x 1080 needs 4 x 1920 x 1080 = 8,294,400 bytes, and a
// later, smaller size keeps that segment. The old segment is freed before the new one is made, so
// both never exist at once.
void GrayCopier::resize(int width, int height) {
    const std::size_t needed = 4 * static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (memory_ && memory_->size() >= needed) return;
    memory_.reset();
    memory_ = std::make_unique<SharedImageMemory>(display_, needed);
}

// For example, a region of 9 boxes is copied as one rectangle over its extents, while 8 boxes take
// 8 fetches.
void GrayCopier::copy(const ScreenRegion& region, Pixmap source, Window target, PaintObserver& observer) {
    const auto boxes = region.boxes();
    if (boxes.size() > kMostRectanglesCopiedApart) {
        copyRect(region.extents(), source, target, observer);
        return;
    }
    for (const pixman_box32_t& box : boxes) {
        copyRect({box.x1, box.y1, box.x2 - box.x1, box.y2 - box.y1}, source, target, observer);
    }
}

void GrayCopier::copyRect(const Rect& rect, Pixmap source, Window target, PaintObserver& observer) {
    if (rect.empty()) return;
    // The rectangle is expected to fit in the memory sized by resize, that is, to lie within the
    // screen.
    SharedImage image(display_, visual_, depth_, memory_->segment(), rect);
    if (image.get() == nullptr) return;

    observer.stepStarted(PaintStep::Fetch);
    // A round trip: when it returns, the server has also done every earlier
    // request, the puts of earlier rectangles from this memory among them.
    if (!XShmGetImage(display_, source, image.get(), rect.x, rect.y, AllPlanes)) return;
    observer.stepEnded(PaintStep::Fetch);

    observer.stepStarted(PaintStep::Convert);
    // Converts in place, row by row, with the image's own line stride, using the row converter
    // chosen at run time.
    velmora::gray::convertBgrxImage(reinterpret_cast<std::uint8_t*>(image.get()->data),
                                    static_cast<std::size_t>(rect.width), static_cast<std::size_t>(rect.height),
                                    static_cast<std::size_t>(image.get()->bytes_per_line),
                                    velmora::gray::bgrxRowConverterDispatch().chosen());
    observer.stepEnded(PaintStep::Convert);

    observer.stepStarted(PaintStep::Put);
    // The final False asks for no completion event. The next fetch's round trip is what guarantees
    // this put is done before the memory is overwritten.
    XShmPutImage(display_, target, gc_.get(), image.get(), 0, 0, rect.x, rect.y,
                 static_cast<unsigned>(rect.width), static_cast<unsigned>(rect.height), False);
    observer.stepEnded(PaintStep::Put);
}

}  // namespace velmora::x11

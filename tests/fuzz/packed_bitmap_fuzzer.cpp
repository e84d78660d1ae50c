// Fuzzes the check of packed bitmaps from the clipboard. Whatever it accepts,
// every byte the platform will read must lie inside the block: the target
// works out what the platform reads from the header on its own, from the
// documented layout of a packed bitmap, and asserts it; then it reads every
// byte of the accepted layout, which AddressSanitizer bounds to the block.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "packed_bitmap.h"

namespace {

using velmora::runtime::checkPackedBitmap;
using velmora::runtime::PackedBitmapCheck;
using Wide = unsigned __int128;  // no sum or product of header fields overflows it

// The fields of a BITMAPV5HEADER (a BITMAPINFOHEADER and a V4 header are its
// beginnings), as little-endian x86 lays them out.
#pragma pack(push, 1)
struct Header {
    std::uint32_t size;
    std::int32_t width;
    std::int32_t height;
    std::uint16_t planes;
    std::uint16_t bitCount;
    std::uint32_t compression;
    std::uint32_t imageSize;
    std::int32_t xPixelsPerMetre;
    std::int32_t yPixelsPerMetre;
    std::uint32_t coloursUsed;
    std::uint32_t coloursImportant;
    std::uint32_t masks[4];
    std::uint32_t colourSpace;
    std::uint8_t endpointsAndGamma[48];
    std::uint32_t intent;
    std::uint32_t profileData;
    std::uint32_t profileSize;
    std::uint32_t reserved;
};
#pragma pack(pop)
static_assert(sizeof(Header) == 124);

constexpr std::uint32_t kBitFields = 3;
constexpr std::uint32_t kLinkedProfile = 0x4C494E4B;    // 'LINK'
constexpr std::uint32_t kEmbeddedProfile = 0x4D424544;  // 'MBED'

[[noreturn]] void fail(const char* what, std::size_t length) {
    std::fprintf(stderr, "packed bitmap of %zu bytes: %s\n", length, what);
    std::abort();
}

Wide magnitude(std::int32_t value) { return value < 0 ? Wide(-static_cast<std::int64_t>(value)) : Wide(value); }

// What the platform reads when handed the block: the header, the masks
// after a 40-byte header, the colour table, the pixel rows (or the stated
// image size, if larger) and an embedded profile. `bounded` is false where
// the header alone cannot say how far it reads (compressed pixels, a linked
// profile's file), or where the documentation gives no layout at all (other
// header sizes, bit counts, planes; a negative width).
struct PlatformReads {
    bool bounded = true;
    Wide pixelsOffset = 0;
    Wide pixelBytes = 0;
    Wide end = 0;
};

PlatformReads platformReads(const Header& header) {
    PlatformReads reads;
    const bool bitFields = header.compression == kBitFields;
    const bool documentedHeader = header.size == 40 || header.size == 108 || header.size == 124;
    const bool documentedBitCount = header.bitCount == 1 || header.bitCount == 4 || header.bitCount == 8 ||
                                    header.bitCount == 16 || header.bitCount == 24 || header.bitCount == 32;
    reads.bounded = (header.compression == 0 || bitFields) && documentedHeader && documentedBitCount &&
                    header.planes == 1 && header.width >= 0;
    const Wide masks = bitFields && header.size == 40 ? 12 : 0;
    const Wide colours =
        header.bitCount <= 8 && header.coloursUsed == 0 ? Wide(1) << header.bitCount : Wide(header.coloursUsed);
    reads.pixelsOffset = Wide(header.size) + masks + 4 * colours;
    const Wide rowBytes = (magnitude(header.width) * header.bitCount + 31) / 32 * 4;
    reads.pixelBytes = rowBytes * magnitude(header.height);
    if (reads.pixelBytes < header.imageSize) reads.pixelBytes = header.imageSize;
    reads.end = reads.pixelsOffset + reads.pixelBytes;
    if (header.size >= 124 && header.colourSpace == kEmbeddedProfile) {
        const Wide profileEnd = Wide(header.profileData) + header.profileSize;
        if (profileEnd > reads.end) reads.end = profileEnd;
    }
    if (header.size >= 108 && header.colourSpace == kLinkedProfile) reads.bounded = false;
    return reads;
}

std::uint8_t readAll(const std::uint8_t* bytes, std::size_t offset, std::size_t count) {
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < count; ++i) sum = static_cast<std::uint8_t>(sum + bytes[offset + i]);
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const PackedBitmapCheck checked = checkPackedBitmap(data, size);
    if (!checked.accepted()) return 0;
    if (size < 40) fail("accepted without a whole header", size);

    Header header{};
    std::memcpy(&header, data, size < sizeof header ? size : sizeof header);
    const PlatformReads reads = platformReads(header);
    if (!reads.bounded) fail("accepted, yet its reads cannot be bounded", size);
    if (reads.end > size) fail("accepted, yet the platform reads beyond the block", size);
    if (header.height == INT32_MIN) fail("accepted a height of INT_MIN", size);

    const auto& layout = checked.layout;
    if (layout.headerBytes != header.size) fail("the layout's header size is not the header's", size);
    if (layout.pixelsOffset != reads.pixelsOffset) fail("the layout's pixels are not where the platform reads", size);
    if (layout.pixelBytes < reads.pixelBytes) fail("the layout counts fewer pixel bytes than the platform reads", size);
    const Wide pixelsEnd = Wide(layout.pixelsOffset) + layout.pixelBytes;
    if (pixelsEnd > size || Wide(layout.profileOffset) + layout.profileBytes > size) {
        fail("the layout reaches beyond the block", size);
    }
    volatile std::uint8_t sink = readAll(data, 0, layout.pixelsOffset + layout.pixelBytes);
    sink = readAll(data, layout.profileOffset, layout.profileBytes);
    (void)sink;
    return 0;
}

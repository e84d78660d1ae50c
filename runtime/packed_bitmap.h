// The check of a packed device-independent bitmap that another program put
// on the clipboard (a header, colour masks or table, then the pixels, in one
// block), before any of it goes to the platform. Portable: no platform calls,
// so that it is tested and fuzzed natively too.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velmora::runtime {

// Why a packed bitmap is refused.
enum class PackedBitmapRefusal {
    none,
    truncatedHeader,  // the block ends inside the header
    unknownHeader,    // neither a BITMAPINFOHEADER nor a V4 or V5 header
    planes,           // not one plane
    bitCount,         // not 1, 4, 8, 16, 24 or 32 bits a pixel
    compression,      // compressed (run lengths, JPEG, PNG, ...), or bit fields at 1 to 8 or 24 bits
    masks,            // bit fields that are empty, not contiguous, overlapping or wider than a pixel
    dimensions,       // a width of 0 or less, a height of 0 or INT_MIN
    palette,          // more colours than the bit count allows
    colourSpace,      // an unknown colour space, a linked profile, or an embedded one outside the block
    truncatedPixels,  // the block ends before the masks, colours or pixels it announces
};

// Where the parts of an accepted packed bitmap lie, in bytes from the start
// of the block: what the platform reads when it is handed the block as
// BITMAPINFO and the pixels from `pixelsOffset`.
struct PackedBitmapLayout {
    std::uint32_t headerBytes = 0;  // the header: 40, 108 or 124
    std::size_t pixelsOffset = 0;   // after the header, the colour masks and the colour table
    std::size_t pixelBytes = 0;     // every row, or the stated image size where that is larger
    std::size_t profileOffset = 0;  // an embedded colour profile (V5 header); 0 and 0 for none
    std::size_t profileBytes = 0;
};

struct PackedBitmapCheck {
    PackedBitmapRefusal refusal = PackedBitmapRefusal::none;
    PackedBitmapLayout layout;  // meaningful only when nothing is refused

    bool accepted() const { return refusal == PackedBitmapRefusal::none; }
};

// Checks the `length` bytes at `bytes` as a packed bitmap. It accepts the
// uncompressed forms that screen captures and painting programs place: 1, 4
// and 8 bits a pixel with a colour table, 16, 24 and 32 bits with or without
// one, bit fields at 16 and 32 bits (the three masks after a BITMAPINFOHEADER
// or inside a V4 or V5 header), rows bottom-up or top-down. Everything whose
// reads it cannot bound from the block's length is refused, compressed
// images among them: their runs or streams say how far a decoder reads.
PackedBitmapCheck checkPackedBitmap(const std::uint8_t* bytes, std::size_t length);

}  // namespace velmora::runtime

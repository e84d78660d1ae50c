#include "packed_bitmap.h"

#include <algorithm>
#include <bit>
#include <climits>

namespace velmora::runtime {
namespace {

// The header fields read, by their offsets: BITMAPINFOHEADER, then what a
// BITMAPV4HEADER and a BITMAPV5HEADER add.
constexpr std::size_t kSizeField = 0;
constexpr std::size_t kWidthField = 4;
constexpr std::size_t kHeightField = 8;
constexpr std::size_t kPlanesField = 12;
constexpr std::size_t kBitCountField = 14;
constexpr std::size_t kCompressionField = 16;
constexpr std::size_t kImageSizeField = 20;
constexpr std::size_t kColoursUsedField = 32;
constexpr std::size_t kRedMaskField = 40;  // V4 and V5: the masks inside the header
constexpr std::size_t kColourSpaceField = 56;
constexpr std::size_t kProfileDataField = 112;  // V5: from the start of the header
constexpr std::size_t kProfileSizeField = 116;

constexpr std::uint32_t kInfoHeaderBytes = 40;
constexpr std::uint32_t kV4HeaderBytes = 108;
constexpr std::uint32_t kV5HeaderBytes = 124;

constexpr std::uint32_t kUncompressed = 0;  // BI_RGB
constexpr std::uint32_t kBitFields = 3;     // BI_BITFIELDS

constexpr std::uint32_t fourCharacters(const char (&code)[5]) {
    return static_cast<std::uint32_t>(code[0]) << 24 | static_cast<std::uint32_t>(code[1]) << 16 |
           static_cast<std::uint32_t>(code[2]) << 8 | static_cast<std::uint32_t>(code[3]);
}
constexpr std::uint32_t kCalibratedRgb = 0;
constexpr std::uint32_t kStandardRgb = fourCharacters("sRGB");
constexpr std::uint32_t kWindowsColourSpace = fourCharacters("Win ");
constexpr std::uint32_t kEmbeddedProfile = fourCharacters("MBED");

constexpr std::size_t kColourEntryBytes = 4;  // RGBQUAD
constexpr std::size_t kMaskBytes = 4;
// A colour table beside direct colours only helps a palette device show the
// image; more than a palette's 256 entries is no such help.
constexpr std::uint64_t kMostColoursBesideDirectColour = 256;

// Little-endian fields, read byte by byte: the block may start anywhere.
std::uint32_t readUnsigned32(const std::uint8_t* bytes, std::size_t offset) {
    return static_cast<std::uint32_t>(bytes[offset]) | static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[offset + 2]) << 16 | static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}
std::int32_t readSigned32(const std::uint8_t* bytes, std::size_t offset) {
    return static_cast<std::int32_t>(readUnsigned32(bytes, offset));
}
std::uint16_t readUnsigned16(const std::uint8_t* bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

bool isContiguous(std::uint32_t mask) {
    const std::uint32_t shifted = mask >> std::countr_zero(mask);
    return (shifted & (shifted + 1)) == 0;
}

// Red, green and blue masks that each pick one run of bits of the pixel and
// share none.
bool masksAreSound(const std::uint32_t (&masks)[3], unsigned bitCount) {
    const std::uint64_t pixelBits = (std::uint64_t{1} << bitCount) - 1;
    std::uint32_t seen = 0;
    for (const std::uint32_t mask : masks) {
        if (mask == 0 || mask > pixelBits || !isContiguous(mask) || (mask & seen) != 0) return false;
        seen |= mask;
    }
    return true;
}

PackedBitmapCheck refused(PackedBitmapRefusal refusal) { return PackedBitmapCheck{refusal, {}}; }

// A V4 or V5 header's colour space: a known one, or (V5 only) an embedded
// profile that lies inside the block after the header. A linked profile
// names a file for the platform to open; that is nothing to take from
// another program.
PackedBitmapRefusal checkColourSpace(const std::uint8_t* bytes, std::size_t length, PackedBitmapLayout& layout) {
    if (layout.headerBytes < kV4HeaderBytes) return PackedBitmapRefusal::none;
    const std::uint32_t space = readUnsigned32(bytes, kColourSpaceField);
    if (space == kCalibratedRgb || space == kStandardRgb || space == kWindowsColourSpace) {
        return PackedBitmapRefusal::none;
    }
    if (space != kEmbeddedProfile || layout.headerBytes < kV5HeaderBytes) return PackedBitmapRefusal::colourSpace;
    const std::uint64_t offset = readUnsigned32(bytes, kProfileDataField);
    const std::uint64_t size = readUnsigned32(bytes, kProfileSizeField);
    if (offset < layout.headerBytes || offset > length || size > length - offset) {
        return PackedBitmapRefusal::colourSpace;
    }
    layout.profileOffset = static_cast<std::size_t>(offset);
    layout.profileBytes = static_cast<std::size_t>(size);
    return PackedBitmapRefusal::none;
}

}  // namespace

PackedBitmapCheck checkPackedBitmap(const std::uint8_t* bytes, std::size_t length) {
    if (bytes == nullptr || length < sizeof(std::uint32_t)) return refused(PackedBitmapRefusal::truncatedHeader);
    PackedBitmapLayout layout;
    layout.headerBytes = readUnsigned32(bytes, kSizeField);
    if (layout.headerBytes != kInfoHeaderBytes && layout.headerBytes != kV4HeaderBytes &&
        layout.headerBytes != kV5HeaderBytes) {
        return refused(PackedBitmapRefusal::unknownHeader);
    }
    if (length < layout.headerBytes) return refused(PackedBitmapRefusal::truncatedHeader);

    const std::int32_t width = readSigned32(bytes, kWidthField);
    const std::int32_t height = readSigned32(bytes, kHeightField);
    const unsigned bitCount = readUnsigned16(bytes, kBitCountField);
    const std::uint32_t compression = readUnsigned32(bytes, kCompressionField);
    const std::uint64_t statedImageBytes = readUnsigned32(bytes, kImageSizeField);
    const std::uint64_t coloursUsed = readUnsigned32(bytes, kColoursUsedField);

    if (readUnsigned16(bytes, kPlanesField) != 1) return refused(PackedBitmapRefusal::planes);
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32) {
        return refused(PackedBitmapRefusal::bitCount);
    }
    const bool bitFields = compression == kBitFields;
    if (compression != kUncompressed && !(bitFields && (bitCount == 16 || bitCount == 32))) {
        return refused(PackedBitmapRefusal::compression);
    }
    if (width <= 0 || height == 0 || height == INT_MIN) return refused(PackedBitmapRefusal::dimensions);

    const bool indexed = bitCount <= 8;
    const std::uint64_t mostColours = indexed ? std::uint64_t{1} << bitCount : kMostColoursBesideDirectColour;
    if (coloursUsed > mostColours) return refused(PackedBitmapRefusal::palette);
    const std::uint64_t colourEntries = indexed && coloursUsed == 0 ? mostColours : coloursUsed;

    // All in 64 bits: every term is below 2^35, and the rows' product is
    // compared by division before it is formed.
    const std::size_t masksOffset = layout.headerBytes == kInfoHeaderBytes ? kInfoHeaderBytes : kRedMaskField;
    const std::uint64_t masksAfterHeader = bitFields && layout.headerBytes == kInfoHeaderBytes ? 3 * kMaskBytes : 0;
    const std::uint64_t pixelsOffset = layout.headerBytes + masksAfterHeader + colourEntries * kColourEntryBytes;
    if (pixelsOffset > length) return refused(PackedBitmapRefusal::truncatedPixels);
    if (bitFields) {
        const std::uint32_t masks[3] = {readUnsigned32(bytes, masksOffset),
                                        readUnsigned32(bytes, masksOffset + kMaskBytes),
                                        readUnsigned32(bytes, masksOffset + 2 * kMaskBytes)};
        if (!masksAreSound(masks, bitCount)) return refused(PackedBitmapRefusal::masks);
    }

    const std::uint64_t available = length - pixelsOffset;
    const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) * bitCount + 31) / 32 * 4;
    const std::uint64_t rows = height < 0 ? 0 - static_cast<std::uint64_t>(height) : static_cast<std::uint64_t>(height);
    if (rows > available / rowBytes) return refused(PackedBitmapRefusal::truncatedPixels);
    // The image size a header states is read too where the platform trusts
    // it over the rows.
    const std::uint64_t pixelBytes = std::max(rowBytes * rows, statedImageBytes);
    if (pixelBytes > available) return refused(PackedBitmapRefusal::truncatedPixels);

    if (const PackedBitmapRefusal refusal = checkColourSpace(bytes, length, layout);
        refusal != PackedBitmapRefusal::none) {
        return refused(refusal);
    }
    layout.pixelsOffset = static_cast<std::size_t>(pixelsOffset);
    layout.pixelBytes = static_cast<std::size_t>(pixelBytes);
    return PackedBitmapCheck{PackedBitmapRefusal::none, layout};
}

}  // namespace velmora::runtime

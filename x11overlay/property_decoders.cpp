#include "property_decoders.h"

#include <algorithm>
#include <cstring>

namespace velmora::x11 {
namespace {

// The bytes of `value` that hold its items, when its type and format are
// the expected ones and its bytes hold every item it counts.
std::optional<std::span<const unsigned char>> itemsOf(const PropertyValue& value, std::uint64_t type, int format) {
    const std::size_t size = itemBytes(format);
    if (value.type != type || value.format != format || size == 0 || value.itemCount > value.bytes.size() / size) {
        return std::nullopt;
    }
    return value.bytes.first(static_cast<std::size_t>(value.itemCount) * size);
}

// Resource ids have their top three bits clear, and 0 is None.
constexpr std::uint32_t kResourceIdBits = 0x1FFFFFFF;

// The one resource id of a property of `type` and format 32, or 0.
std::uint32_t decodeResourceId(const PropertyValue& value, std::uint64_t type) {
    const auto items = itemsOf(value, type, 32);
    if (!items || value.itemCount != 1 || value.bytesLeft != 0) return 0;
    unsigned long item = 0;
    std::memcpy(&item, items->data(), sizeof item);
    return item <= kResourceIdBits ? static_cast<std::uint32_t>(item) : 0;
}

bool isControl(std::uint32_t codePoint) { return codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0); }

void appendUtf8(std::string& text, std::uint32_t codePoint) {
    if (codePoint < 0x80) {
        text += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        text += static_cast<char>(0xC0 | codePoint >> 6);
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        text += static_cast<char>(0xE0 | codePoint >> 12);
        text += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | codePoint >> 18);
        text += static_cast<char>(0x80 | (codePoint >> 12 & 0x3F));
        text += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

// The code point of the UTF-8 sequence at the start of `text` and its length
// in bytes; a length of 0 where no valid (shortest, non-surrogate) sequence
// starts there.
struct Decoded {
    std::uint32_t codePoint;
    std::size_t length;
};
Decoded decodeUtf8(std::span<const unsigned char> text) {
    const unsigned char lead = text[0];
    if (lead < 0x80) return {lead, 1};
    const std::size_t length = lead >= 0xF8 ? 0 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || length > text.size()) return {0, 0};
    std::uint32_t codePoint = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((text[i] & 0xC0) != 0x80) return {0, 0};
        codePoint = codePoint << 6 | (text[i] & 0x3F);
    }
    constexpr std::uint32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (codePoint < kShortest[length] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint < 0xE000)) {
        return {0, 0};
    }
    return {codePoint, length};
}

std::string printableFromUtf8(std::span<const unsigned char> text) {
    std::string printable;
    while (!text.empty()) {
        const Decoded decoded = decodeUtf8(text);
        const std::size_t taken = std::max<std::size_t>(decoded.length, 1);
        if (decoded.length == 0 || isControl(decoded.codePoint)) {
            printable += '?';
        } else {
            printable.append(reinterpret_cast<const char*>(text.data()), taken);
        }
        text = text.subspan(taken);
    }
    return printable;
}

std::string printableFromLatin1(std::span<const unsigned char> text) {
    std::string printable;
    for (const unsigned char character : text) {
        if (isControl(character)) {
            printable += '?';
        } else {
            appendUtf8(printable, character);
        }
    }
    return printable;
}

// The bytes of `text` before its first NUL (all of them without one).
std::span<const unsigned char> untilNul(std::span<const unsigned char> text) {
    return text.first(static_cast<std::size_t>(std::find(text.begin(), text.end(), 0) - text.begin()));
}

}  // namespace

std::size_t itemBytes(int format) {
    switch (format) {
        case 8:
            return 1;
        case 16:
            return sizeof(short);
        case 32:
            return sizeof(long);
        default:
            return 0;
    }
}

std::uint32_t decodeAnnouncedPixmap(const PropertyValue& value) { return decodeResourceId(value, kPixmapAtom); }

std::uint32_t decodeTransientFor(const PropertyValue& value) { return decodeResourceId(value, kWindowAtom); }

std::string decodeWindowName(const PropertyValue& value, std::uint64_t utf8StringAtom) {
    if (const auto text = itemsOf(value, utf8StringAtom, 8)) return printableFromUtf8(untilNul(*text));
    if (const auto text = itemsOf(value, kStringAtom, 8)) return printableFromLatin1(untilNul(*text));
    return {};
}

std::optional<WindowClass> decodeWindowClass(const PropertyValue& value) {
    const auto text = itemsOf(value, kStringAtom, 8);
    if (!text || value.bytesLeft != 0) return std::nullopt;
    const std::span<const unsigned char> instance = untilNul(*text);
    if (instance.size() + 1 >= text->size()) return std::nullopt;  // no second string
    const std::span<const unsigned char> className = untilNul(text->subspan(instance.size() + 1));
    return WindowClass{std::string(instance.begin(), instance.end()), std::string(className.begin(), className.end())};
}

std::optional<RootBackgroundChange> decodeRootBackgroundRequest(std::span<const unsigned char> request, bool swapped,
                                                                std::uint32_t root) {
    // Opcode, an unused byte, the length, the window, the value mask, then
    // one 4-byte value for each bit of the mask from the lowest: the
    // background pixmap first, the background pixel second.
    constexpr std::size_t kWindowAt = 4, kMaskAt = 8, kValuesAt = 12;
    const auto card32At = [&request, swapped](std::size_t at) {
        std::uint32_t value;
        std::memcpy(&value, request.data() + at, sizeof value);
        return swapped ? __builtin_bswap32(value) : value;
    };
    if (request.size() < kValuesAt || request[0] != kChangeWindowAttributesOpcode) return std::nullopt;
    if (card32At(kWindowAt) != root) return std::nullopt;
    const std::uint32_t mask = card32At(kMaskAt);
    if (mask & kBackPixelBit) {
        const std::size_t at = kValuesAt + ((mask & kBackPixmapBit) ? 4 : 0);
        if (request.size() < at + 4) return std::nullopt;
        return RootBackgroundChange{RootBackgroundChange::Kind::Pixel, card32At(at)};
    }
    if (!(mask & kBackPixmapBit) || request.size() < kValuesAt + 4) return std::nullopt;
    return RootBackgroundChange{RootBackgroundChange::Kind::Pixmap, card32At(kValuesAt)};
}

}  // namespace velmora::x11

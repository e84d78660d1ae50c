// Fuzzes the decoders of other clients' window properties. An input is a
// property value: which decoder, its type, format and bytes left unread, its
// item count (0xFFFFFFFF: as many as the bytes hold), then its bytes, handed
// over as exactly that many bytes so that AddressSanitizer bounds every read.
// What a decoder gives is checked against the input on its own. The same
// input serves the decoder of recorded root background requests: the bytes
// are the request, the type's low bit says swapped, the count is the root.
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <optional>
#include <span>
#include <string>

#include "property_decoders.h"

namespace {

using namespace velmora::x11;

constexpr std::uint64_t kUtf8StringAtom = 300;  // any atom past the predefined ones
constexpr std::size_t kPrefixBytes = 8;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "window property: %s\n", what);
    std::abort();
}

// Valid UTF-8 without control characters, by the C library's own decoder.
bool isPrintableUtf8(const std::string& text) {
    std::mbstate_t state{};
    for (std::size_t at = 0; at < text.size();) {
        wchar_t character = 0;
        const std::size_t length = std::mbrtowc(&character, text.data() + at, text.size() - at, &state);
        if (length == 0 || length > text.size() - at) return false;  // NUL, invalid or cut short
        const auto codePoint = static_cast<std::uint32_t>(character);
        if (codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0)) return false;
        at += length;
    }
    return true;
}

void checkResourceId(std::uint32_t id, const PropertyValue& value, std::uint64_t type) {
    if (id == 0) return;
    if (value.type != type || value.format != 32 || value.itemCount != 1 || value.bytesLeft != 0) {
        fail("a resource id from a value of another shape");
    }
    unsigned long item = 0;
    std::memcpy(&item, value.bytes.data(), sizeof item);
    if (item != id || (id & 0xE0000000u) != 0) fail("a resource id that is not the value's");
}

void checkWindowClass(const std::optional<WindowClass>& windowClass, const PropertyValue& value) {
    if (!windowClass) return;
    if (value.type != kStringAtom || value.format != 8 || value.bytesLeft != 0) {
        fail("a class from a value of another shape");
    }
    const std::string& instance = windowClass->instance;
    const std::string& className = windowClass->className;
    const std::size_t used = instance.size() + 1 + className.size();
    if (used > value.itemCount || used > value.bytes.size()) fail("a class longer than the value");
    if (instance.find('\0') != std::string::npos || className.find('\0') != std::string::npos) {
        fail("a NUL inside a name");
    }
    if (std::memcmp(value.bytes.data(), instance.data(), instance.size()) != 0 || value.bytes[instance.size()] != 0 ||
        std::memcmp(value.bytes.data() + instance.size() + 1, className.data(), className.size()) != 0) {
        fail("a class that is not the value's two strings");
    }
}

std::uint32_t card32At(std::span<const unsigned char> bytes, std::size_t at, bool swapped) {
    std::uint32_t value;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return swapped ? __builtin_bswap32(value) : value;
}

void checkRootBackground(const std::optional<RootBackgroundChange>& change, std::span<const unsigned char> request,
                         bool swapped, std::uint32_t root) {
    if (!change) return;
    if (request.size() < 16 || request[0] != kChangeWindowAttributesOpcode || card32At(request, 4, swapped) != root) {
        fail("a background from another request or window");
    }
    const std::uint32_t mask = card32At(request, 8, swapped);
    const bool pixel = (mask & kBackPixelBit) != 0;
    if (pixel != (change->kind == RootBackgroundChange::Kind::Pixel) || (!pixel && !(mask & kBackPixmapBit))) {
        fail("a background of another kind than the mask says");
    }
    const std::size_t at = 12 + (pixel && (mask & kBackPixmapBit) ? 4 : 0);
    if (request.size() < at + 4 || card32At(request, at, swapped) != change->value) fail("a background not the request's");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) fail("no C.UTF-8 locale");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kPrefixBytes) return 0;
    PropertyValue value;
    value.type = data[1] == 0xFF ? kUtf8StringAtom : data[1];
    value.format = static_cast<std::int8_t>(data[2]);
    value.bytesLeft = data[3];
    std::uint32_t count = 0;
    std::memcpy(&count, data + 4, sizeof count);
    value.bytes = {data + kPrefixBytes, size - kPrefixBytes};
    const std::size_t item = itemBytes(value.format);
    value.itemCount = count == 0xFFFFFFFF && item != 0 ? value.bytes.size() / item : count;

    switch (data[0] % 5) {
        case 0:
            checkResourceId(decodeAnnouncedPixmap(value), value, kPixmapAtom);
            break;
        case 1:
            checkResourceId(decodeTransientFor(value), value, kWindowAtom);
            break;
        case 2: {
            const std::string name = decodeWindowName(value, kUtf8StringAtom);
            if (!isPrintableUtf8(name)) fail("a name that is not printable UTF-8");
            // '?' for a byte, two bytes for a Latin-1 letter, a valid sequence as it is.
            if (name.size() > 2 * value.bytes.size()) fail("a name longer than its value allows");
            if (!name.empty() && value.format != 8) fail("a name from a value of another format");
            break;
        }
        case 4: {
            const bool swapped = (data[1] & 1) != 0;
            checkRootBackground(decodeRootBackgroundRequest(value.bytes, swapped, count), value.bytes, swapped, count);
            break;
        }
        default:
            checkWindowClass(decodeWindowClass(value), value);
            break;
    }
    return 0;
}

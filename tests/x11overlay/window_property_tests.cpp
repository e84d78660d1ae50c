// Other clients' window properties: the decoders over values as a hostile
// client may shape them, and the reader over properties set on a real
// server (Xlib hands format-32 items over as longs).
// GoogleTest first: Xlib defines None as a macro.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>

#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "property_decoders.h"
#include "scene_client.h"
#include "virtual_display.h"
#include "window_properties.h"

namespace velmora::x11 {
namespace {

// The same value serves as the values' type and as the UTF-8 type handed to decodeWindowName, so
// only the two being equal matters.
constexpr std::uint64_t kUtf8 = 300;

// Format 8 with one item per byte; the span points into `text`, so the value lives only as long as
// the string. A nonzero bytesLeft marks a value not read whole.
PropertyValue textValue(std::uint64_t type, const std::string& text, std::uint64_t bytesLeft = 0) {
    return {type, 8, text.size(), {reinterpret_cast<const unsigned char*>(text.data()), text.size()}, bytesLeft};
}

// A ChangeWindowAttributes request as a client of either byte order sends it.
std::vector<unsigned char> changeAttributes(std::uint32_t window, std::uint32_t mask,
                                            const std::vector<std::uint32_t>& values, bool swapped) {
    // Word 0 carries the opcode byte; window and mask follow, then one value per mask bit, so two
    // values give a 20-byte request.
    std::vector<std::uint32_t> words{0, window, mask};
    words.insert(words.end(), values.begin(), values.end());
    std::vector<unsigned char> bytes(4 * words.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
        // Swapping each word gives the bytes a client of the other byte order would send.
        const std::uint32_t word = swapped ? __builtin_bswap32(words[i]) : words[i];
        std::memcpy(&bytes[4 * i], &word, 4);
    }
    // Written after the swap, since the opcode sits in byte 0 in either order.
    bytes[0] = X_ChangeWindowAttributes;
    return bytes;
}

TEST(RootBackgroundRequests, APixelWinsOverAPixmapAndOnlyTheRootCounts) {
    using Kind = RootBackgroundChange::Kind;
    constexpr std::uint32_t kRoot = 0x1A5;
    // Every case runs for both byte orders.
    for (const bool swapped : {false, true}) {
        const auto decode = [&](std::uint32_t window, std::uint32_t mask, const std::vector<std::uint32_t>& values) {
            return decodeRootBackgroundRequest(changeAttributes(window, mask, values, swapped), swapped, kRoot);
        };
        const auto pixel = decode(kRoot, CWBackPixel, {0x3060C0});
        ASSERT_TRUE(pixel.has_value());
        EXPECT_TRUE(pixel->kind == Kind::Pixel && pixel->value == 0x3060C0);
        // Values follow mask bit order: pixmap 0x400001 (CWBackPixmap), pixel 0x123456
        // (CWBackPixel), event mask 0; the pixel is decoded although the pixmap comes first.
        const auto both = decode(kRoot, CWBackPixmap | CWBackPixel | CWEventMask, {0x400001, 0x123456, 0});
        ASSERT_TRUE(both.has_value());
        EXPECT_TRUE(both->kind == Kind::Pixel && both->value == 0x123456);
        // The border pixel 7 after the pixmap plays no part in the result.
        const auto pixmap = decode(kRoot, CWBackPixmap | CWBorderPixel, {0x400001, 7});
        ASSERT_TRUE(pixmap.has_value());
        EXPECT_TRUE(pixmap->kind == Kind::Pixmap && pixmap->value == 0x400001);
        // Both give the root the server's default background.
        for (const std::uint32_t byDefault : {static_cast<std::uint32_t>(None), std::uint32_t{ParentRelative}}) {
            const auto reset = decode(kRoot, CWBackPixmap, {byDefault});
            ASSERT_TRUE(reset.has_value());
            EXPECT_TRUE(reset->kind == Kind::Pixmap && reset->value == byDefault);
        }
        // Only requests on the root count, and only ones that change its background.
        EXPECT_FALSE(decode(kRoot + 1, CWBackPixel, {0x3060C0}).has_value());
        EXPECT_FALSE(decode(kRoot, CWEventMask, {PropertyChangeMask}).has_value());
        // Values missing from a request cut short.
        EXPECT_FALSE(decode(kRoot, CWBackPixmap | CWBackPixel, {0x400001}).has_value());
        EXPECT_FALSE(decode(kRoot, CWBackPixmap, {}).has_value());
        std::vector<unsigned char> other = changeAttributes(kRoot, CWBackPixel, {1}, swapped);
        // The same bytes under another opcode.
        other[0] = X_CreateWindow;
        EXPECT_FALSE(decodeRootBackgroundRequest(other, swapped, kRoot).has_value());
        // Eleven bytes are one short of the fixed part: opcode word, window and mask.
        EXPECT_FALSE(decodeRootBackgroundRequest(std::span(other).first(11), swapped, kRoot).has_value());
    }
}

TEST(WindowPropertyDecoders, ClassNeedsTwoStringsOfAValueReadWhole) {
    struct Case {
        std::string bytes;
        std::optional<WindowClass> expected;
    };
    // A class needs an instance and a class string, each ended by NUL, except that the last may
    // run to the end of the value; anything after the second string is ignored.
    const Case cases[] = {
        {std::string("xterm\0XTerm\0", 12), WindowClass{"xterm", "XTerm"}},
        {std::string("gimp\0Gimp", 9), WindowClass{"gimp", "Gimp"}},  // no final terminator, as Xlib allows
        {std::string("a\0B\0trailing", 12), WindowClass{"a", "B"}},
        {std::string("\0\0", 2), WindowClass{"", ""}},
        {std::string("only\0", 5), std::nullopt},
        {"no terminator at all", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto decoded = decodeWindowClass(textValue(kStringAtom, c.bytes));
        ASSERT_EQ(decoded.has_value(), c.expected.has_value()) << c.bytes;
        if (decoded) {
            EXPECT_EQ(decoded->instance, c.expected->instance);
            EXPECT_EQ(decoded->className, c.expected->className);
        }
    }
    const std::string xterm("xterm\0XTerm\0", 12);
    // A bytesLeft of 1 means part of the value was not read, and such a class is rejected.
    EXPECT_FALSE(decodeWindowClass(textValue(kStringAtom, xterm, 1))) << "cut short by the read";
    EXPECT_FALSE(decodeWindowClass(textValue(kUtf8, xterm))) << "another type";
    PropertyValue wide = textValue(kStringAtom, xterm);
    wide.format = 16;
    EXPECT_FALSE(decodeWindowClass(wide)) << "another format";
    PropertyValue overcounted = textValue(kStringAtom, xterm);
    // Thirteen items claimed over twelve bytes.
    overcounted.itemCount = 13;
    EXPECT_FALSE(decodeWindowClass(overcounted)) << "more items than bytes";
}

TEST(WindowPropertyDecoders, NamesArePrintableUtf8) {
    const std::string utf8Name = "Terminal \xE2\x80\x93 caf\xC3\xA9";
    EXPECT_EQ(decodeWindowName(textValue(kUtf8, utf8Name), kUtf8), utf8Name);
    // A STRING value is Latin-1 and comes back as UTF-8: byte E9 becomes C3 A9.
    EXPECT_EQ(decodeWindowName(textValue(kStringAtom, "caf\xE9"), kUtf8), "caf\xC3\xA9") << "Latin-1";
    // ESC and BEL each become '?'.
    EXPECT_EQ(decodeWindowName(textValue(kUtf8, "a\x1B]0;owned\x07z"), kUtf8), "a?]0;owned?z");
    // The literal is split so the hex escape ends at 9B; written as one literal, "\x9B2J" would
    // take the 2 into the same escape.
    EXPECT_EQ(decodeWindowName(textValue(kUtf8, std::string("c1 \xC2\x9B") + "2J"), kUtf8), "c1 ?2J") << "a C1 control";
    EXPECT_EQ(decodeWindowName(textValue(kStringAtom, std::string("c1 \x9B") + "2J"), kUtf8), "c1 ?2J")
        << "a C1 control in Latin-1";
    // Each byte of an invalid sequence becomes one '?': two, three, five and two bytes here.
    EXPECT_EQ(decodeWindowName(textValue(kUtf8, "\xC0\xAF \xED\xA0\x80 \xF8\x88\x80\x80\x80 \xE2\x82"), kUtf8),
              "?? ??? ????? ??")
        << "overlong, surrogate, five-byte and cut sequences";
    // The name ends at the first NUL.
    EXPECT_EQ(decodeWindowName(textValue(kUtf8, std::string("first\0second", 12)), kUtf8), "first");
    // Any type other than the two text types gives an empty name.
    EXPECT_EQ(decodeWindowName(textValue(31 + 1, "compound text"), kUtf8), "") << "another type";
}

TEST(WindowPropertyDecoders, ResourceIdsAreOneItemOfTheirType) {
    // Format-32 items are unsigned longs, as Xlib hands them over, so the byte span is
    // items.size() * sizeof(long).
    const auto idValue = [](std::uint64_t type, const std::vector<unsigned long>& items, std::uint64_t left = 0) {
        return PropertyValue{type, 32, items.size(),
                             {reinterpret_cast<const unsigned char*>(items.data()), items.size() * sizeof(long)}, left};
    };
    const std::vector<unsigned long> one{0x00400001}, two{0x00400001, 0x00400002}, none, high{0xE0400001};
    EXPECT_EQ(decodeAnnouncedPixmap(idValue(kPixmapAtom, one)), 0x00400001u);
    EXPECT_EQ(decodeTransientFor(idValue(kWindowAtom, one)), 0x00400001u);
    EXPECT_EQ(decodeAnnouncedPixmap(idValue(kWindowAtom, one)), 0u) << "a window is no pixmap";
    EXPECT_EQ(decodeTransientFor(idValue(kPixmapAtom, one)), 0u) << "a pixmap is no window";
    EXPECT_EQ(decodeAnnouncedPixmap(idValue(kPixmapAtom, two)), 0u);
    // A bytesLeft of 4 means more of the property remained unread.
    EXPECT_EQ(decodeAnnouncedPixmap(idValue(kPixmapAtom, one, 4)), 0u) << "more than the one item read";
    EXPECT_EQ(decodeAnnouncedPixmap(idValue(kPixmapAtom, none)), 0u);
    // X resource ids keep their top three bits clear, and 0xE0400001 sets them.
    EXPECT_EQ(decodeAnnouncedPixmap(idValue(kPixmapAtom, high)), 0u) << "not a resource id";
    PropertyValue shortBytes = idValue(kPixmapAtom, one);
    shortBytes.bytes = shortBytes.bytes.first(4);
    EXPECT_EQ(decodeAnnouncedPixmap(shortBytes), 0u) << "fewer bytes than the item needs";
    PropertyValue bytes8 = idValue(kPixmapAtom, one);
    bytes8.format = 8;
    EXPECT_EQ(decodeAnnouncedPixmap(bytes8), 0u) << "format 8";
}

// What clients set, read back through the server.
TEST(WindowPropertyReader, ReadsWhatClientsSet) {
    // Default options: a 1024x768 server.
    test::VirtualDisplay server({});
    test::TestClient client(server.name());
    Display* display = client.display();
    const Window window = XCreateSimpleWindow(display, client.root(), 0, 0, 10, 10, 0, 0, 0);
    const Window owner = XCreateSimpleWindow(display, client.root(), 0, 0, 10, 10, 0, 0, 0);

    // XClassHint holds non-const char pointers, hence the casts.
    XClassHint hint{const_cast<char*>("dialog"), const_cast<char*>("Velmora")};
    XSetClassHint(display, window, &hint);
    XSetTransientForHint(display, window, owner);
    // The name is the Latin-1 byte E9, which XStoreName stores as a STRING; it is read back as
    // UTF-8.
    XStoreName(display, window, "caf\xE9");
    const Atom rootPixmap = XInternAtom(display, "_XROOTPMAP_ID", False);
    const Pixmap pixmap = XCreatePixmap(display, client.root(), 4, 4, 24);
    // Format-32 data is passed as longs, and a Pixmap is an unsigned long, so the address of one
    // pixmap is one item.
    XChangeProperty(display, client.root(), rootPixmap, XA_PIXMAP, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pixmap), 1);
    // Waits until the server has handled every change above, so the reads below see them.
    client.sync();

    const auto windowClass = readWindowClass(display, window);
    ASSERT_TRUE(windowClass.has_value());
    EXPECT_EQ(windowClass->instance, "dialog");
    EXPECT_EQ(windowClass->className, "Velmora");
    EXPECT_EQ(readTransientFor(display, window), owner);
    EXPECT_EQ(readWindowName(display, window), "caf\xC3\xA9");
    EXPECT_EQ(readAnnouncedPixmap(display, client.root(), rootPixmap), pixmap);
    // `owner` never got WM_TRANSIENT_FOR, so the reader gives None.
    EXPECT_EQ(readTransientFor(display, owner), static_cast<Window>(None)) << "no such property";

    // 3006 bytes: a 3000-byte instance, NUL, "Long", NUL.
    const std::string longClass = std::string(3000, 'a') + '\0' + "Long" + '\0';
    XChangeProperty(display, window, XA_WM_CLASS, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(longClass.data()), static_cast<int>(longClass.size()));
    // Twelve bytes with no NUL: a single string.
    XChangeProperty(display, owner, XA_WM_CLASS, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>("unterminated"), 12);
    client.sync();
    EXPECT_FALSE(readWindowClass(display, window).has_value()) << "longer than is read";
    EXPECT_FALSE(readWindowClass(display, owner).has_value()) << "one string without a terminator";
}

}  // namespace
}  // namespace velmora::x11

// Picture boxes, picture objects, the Clipboard and the Screen objects.
#include <windows.h>

#include <gtest/gtest.h>
#include <psapi.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "clipboard.h"
#include "dib_header.h"
#include "form.h"
#include "packed_bitmap.h"
#include "platform.h"
#include "runtime_error.h"
#include "screen.h"
#include "windows_test_helpers.h"

namespace {

using namespace velmora::runtime;

// Returns a screen-compatible bitmap of width x height filled with colour; the caller owns the
// handle. The bitmap is selected out of the memory DC before the DC is deleted, so it is free to
// be selected elsewhere later.
HBITMAP solidBitmap(int width, int height, COLORREF colour) {
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    const RECT all = {0, 0, width, height};
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(memory, &all, brush);
    DeleteObject(brush);
    SelectObject(memory, previous);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

// Reads one pixel through a memory DC compatible with the screen, then restores the DC's previous
// bitmap so the bitmap can be selected again; GetPixel gives CLR_INVALID outside the bitmap.
COLORREF bitmapPixel(HBITMAP bitmap, int x, int y) {
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    const COLORREF colour = GetPixel(memory, x, y);
    SelectObject(memory, previous);
    DeleteDC(memory);
    return colour;
}

// AddRef followed by Release leaves the count as it was and returns it, so this gives the current
// count without changing it.
ULONG referenceCount(IUnknown* object) {
    object->AddRef();
    return object->Release();
}

class PictureBoxTest : public testing::Test {
protected:
    void SetUp() override {
        form.load();
        form.Show();
    }
    // One picture box at 120, 240 twips, of 5415 x 4455 twips, inside a client area of 5685 x
    // 4935.
    Form form{FormDescription{.caption = L"Velmora picture box test",
                              .clientWidth = 5685,
                              .clientHeight = 4935,
                              .controls = {{.name = L"Picture1", .kind = ControlKind::PictureBox, .left = 120,
                                            .top = 240, .width = 5415, .height = 4455}}}};
    // The box is looked up by name on each use.
    PictureBox& box() { return form.pictureBox(L"Picture1"); }
};

TEST_F(PictureBoxTest, AnEmptyBoxHasAPictureWithoutImage) {
    // An empty box still hands back picture objects, each with handle 0.
    EXPECT_EQ(pictureHandle(box().Picture().get()), 0u);
    EXPECT_EQ(pictureHandle(box().Image().get()), 0u);
}

TEST_F(PictureBoxTest, HoldsItsPictureByReferenceAndReleasesTheOldOne) {
    PictureObject first = pictureOwningBitmap(solidBitmap(20, 10, RGB(255, 0, 0)));
    PictureObject second = pictureOwningBitmap(solidBitmap(20, 10, RGB(0, 0, 255)));
    // `alone` is the count while only `first` holds the object; `second` is taken to start at the
    // same count.
    const ULONG alone = referenceCount(first.get());

    // Setting the picture adds one reference, and Image shows the same handle as Picture.
    box().setPicture(first);
    EXPECT_EQ(referenceCount(first.get()), alone + 1);
    EXPECT_EQ(box().Picture().get(), first.get());
    EXPECT_EQ(pictureHandle(box().Image().get()), pictureHandle(first.get()));

    // Replacing the picture releases the old one, back to `alone`.
    box().setPicture(second);
    EXPECT_EQ(referenceCount(first.get()), alone);
    EXPECT_EQ(box().Picture().get(), second.get());

    // Setting nullptr releases `second` as well and leaves a picture with no image, handle 0.
    box().setPicture(nullptr);
    EXPECT_EQ(referenceCount(second.get()), alone);
    EXPECT_EQ(pictureHandle(box().Picture().get()), 0u);
}

TEST_F(PictureBoxTest, RefreshShowsThePictureAtOnce) {
    velmora::test::pumpMessages(std::chrono::milliseconds(300));  // until the window is mapped and painted
    // The temporary PictureObject goes at the end of this statement; the reference the box took
    // keeps the picture alive.
    box().setPicture(pictureOwningBitmap(solidBitmap(40, 30, RGB(200, 20, 90))));
    box().Refresh();
    velmora::test::pumpMessages(std::chrono::milliseconds(100));  // Wine shows window surfaces from its loop
    POINT inside = {5, 5};
    ClientToScreen(box().hWnd(), &inside);
    const auto pixels = velmora::test::readScreen({inside.x, inside.y, inside.x + 1, inside.y + 1});
    // Bytes come as blue, green, red, so RGB(200, 20, 90) reads back as 90, 20, 200.
    EXPECT_EQ(pixels.pixel(0, 0)[2], 200);
    EXPECT_EQ(pixels.pixel(0, 0)[1], 20);
    EXPECT_EQ(pixels.pixel(0, 0)[0], 90);
}

TEST(Picture, APictureObjectOwnsItsBitmap) {
    HBITMAP bitmap = solidBitmap(4, 4, RGB(1, 2, 3));
    PictureObject picture = pictureOwningBitmap(bitmap);
    // pictureBitmap gives back the very handle that was passed in.
    EXPECT_EQ(pictureBitmap(picture.get()), bitmap);
    picture.reset();
    BITMAP shape;
    // After reset, GetObjectW fails on the handle, because destroying the picture deleted the
    // bitmap.
    EXPECT_EQ(GetObjectW(bitmap, sizeof(shape), &shape), 0) << "the picture object owned the bitmap";
}

class ClipboardTest : public testing::Test {
protected:
    void putBitmap(HBITMAP bitmap) { put(CF_BITMAP, bitmap); }
    // A 32-bit bottom-up device-independent bitmap of one colour, in the
    // clipboard's form (header, then pixels), cut short after `keptBytes`.
    void putDib(int width, int height, COLORREF colour, std::size_t keptBytes = SIZE_MAX) {
        const BITMAPINFOHEADER header = dibHeader(width, height, 32).bmiHeader;
        // The block is a 40-byte BITMAPINFOHEADER followed by 4 bytes per pixel, cut to keptBytes:
        // 9 x 5 gives 40 + 180 = 220 bytes when nothing is cut.
        const std::size_t size = std::min(keptBytes, sizeof(header) + 4 * static_cast<std::size_t>(width) * height);
        HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE, size);
        auto* bytes = static_cast<std::uint8_t*>(GlobalLock(dib));
        // When the cut falls inside the header, only the kept part of the header is copied.
        std::memcpy(bytes, &header, std::min(size, sizeof(header)));
        for (std::size_t i = sizeof(header); i < size; ++i) {
            // Each 4-byte pixel is stored as blue, green, red, then 0; the channel follows from
            // the offset past the header, modulo 4.
            const std::size_t channel = (i - sizeof(header)) % 4;
            bytes[i] = channel == 0 ? GetBValue(colour) : channel == 1 ? GetGValue(colour)
                                                        : channel == 2 ? GetRValue(colour) : 0;
        }
        GlobalUnlock(dib);
        put(CF_DIB, dib);
    }
    void putPacked(const std::vector<std::uint8_t>& bytes, UINT format) {
        // The bytes are copied into a movable global block, the form in which the clipboard takes
        // data.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
        GlobalUnlock(block);
        put(format, block);
    }
    static double committedMegabytes() {
        PROCESS_MEMORY_COUNTERS counters{};
        GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
        // PagefileUsage is the process's committed private memory in bytes; dividing by 1024 *
        // 1024 gives megabytes.
        return static_cast<double>(counters.PagefileUsage) / (1024 * 1024);
    }

private:
    static void put(UINT format, HANDLE data) {
        // OpenClipboard(nullptr) ties the clipboard to no window. EmptyClipboard drops earlier
        // formats, so only this one is offered, and SetClipboardData hands the handle over to the
        // system.
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        SetClipboardData(format, data);
        CloseClipboard();
    }
};

TEST_F(ClipboardTest, GetDataGivesAPictureOwningACopyOfTheBitmap) {
    HBITMAP original = solidBitmap(12, 7, RGB(0, 160, 255));
    putBitmap(original);
    // Fetching CF_BITMAP must give a picture whose bitmap is a new handle, with the same size and
    // colour as the one placed.
    PictureObject picture = Clipboard::GetData(CF_BITMAP);
    const HBITMAP copy = pictureBitmap(picture.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, original);
    BITMAP shape{};
    ASSERT_NE(GetObjectW(copy, sizeof(shape), &shape), 0);
    EXPECT_EQ(shape.bmWidth, 12);
    EXPECT_EQ(shape.bmHeight, 7);
    // (11, 6) is the bottom-right pixel, so the whole 12 x 7 area must have been copied.
    EXPECT_EQ(bitmapPixel(copy, 11, 6), RGB(0, 160, 255));
    // The picture's handle is the bitmap handle itself, converted to OLE_HANDLE.
    EXPECT_EQ(pictureHandle(picture.get()), static_cast<OLE_HANDLE>(reinterpret_cast<UINT_PTR>(copy)));
}

TEST_F(ClipboardTest, GetDataMakesTheBitmapOfADeviceIndependentOne) {
    // Only a CF_DIB block is placed, yet CF_BITMAP is asked for, so the bitmap has to be built
    // from the DIB.
    putDib(9, 5, RGB(250, 20, 130));
    PictureObject picture = Clipboard::GetData(CF_BITMAP);
    const HBITMAP bitmap = pictureBitmap(picture.get());
    BITMAP shape{};
    ASSERT_NE(GetObjectW(bitmap, sizeof(shape), &shape), 0);
    EXPECT_EQ(shape.bmWidth, 9);
    EXPECT_EQ(shape.bmHeight, 5);
    EXPECT_EQ(shape.bmBits, nullptr) << "a device-dependent bitmap, as the clipboard's own would be";
    // (8, 4) is the bottom-right pixel.
    EXPECT_EQ(bitmapPixel(bitmap, 8, 4), RGB(250, 20, 130));
}

// Each fetch's copy belongs to its picture and goes with it: many fetches of
// a 4 MB image, in either form, leave the memory where it was.
TEST_F(ClipboardTest, FetchesKeepNoCopyOnceTheirPictureIsGone) {
    // 1024 x 1024 pixels at 4 bytes each is 4 MB, so forty kept copies would add 160 MB against
    // the allowed growth of 12.
    constexpr int kSide = 1024;
    for (const bool dib : {false, true}) {
        if (dib) {
            putDib(kSide, kSide, RGB(1, 2, 3));
        } else {
            putBitmap(solidBitmap(kSide, kSide, RGB(1, 2, 3)));
        }
        // The first fetch is left out of the measurement.
        Clipboard::GetData(CF_BITMAP);  // caches and heaps settle
        const double before = committedMegabytes();
        // Each returned picture is a temporary destroyed at the end of its statement, so its copy
        // must go with it.
        for (int i = 0; i < 40; ++i) Clipboard::GetData(CF_BITMAP);
        EXPECT_LT(committedMegabytes() - before, 12.0) << (dib ? "device-independent" : "device-dependent");
    }
}

// Another program's DIB may be shorter than its header says: it is refused,
// never read beyond its end.
TEST_F(ClipboardTest, GetDataRefusesADibShorterThanItsHeaderSays) {
    // 8 bytes cuts into the header, 40 keeps only the header, and 40 + 4096 keeps one row of 1024
    // pixels, all far short of the 40 bytes plus 4 MB the header describes.
    for (const std::size_t kept : {std::size_t{8}, sizeof(BITMAPINFOHEADER), sizeof(BITMAPINFOHEADER) + 4 * 1024}) {
        putDib(1024, 1024, RGB(1, 2, 3), kept);
        try {
            Clipboard::GetData(CF_BITMAP);
            ADD_FAILURE() << kept << " bytes: no error";
        } catch (const RuntimeError& error) {
            // 460 is the number raised for every refused block in this file.
            EXPECT_EQ(error.number(), 460) << kept << " bytes";
        }
    }
}

// Packed DIBs in the forms screen captures and painting programs place, 5 x 3
// pixels: the top row magenta, the rows below cyan (channels of 0 and 255,
// exact at every depth).
constexpr int kDibWidth = 5, kDibHeight = 3;
constexpr COLORREF kTopRow = RGB(255, 0, 255), kLowerRows = RGB(0, 255, 255);

// PROFILE_EMBEDDED, PROFILE_LINKED and LCS_sRGB, which the headers spell as
// multi-character constants.
constexpr DWORD kEmbeddedProfile = 0x4D424544, kLinkedProfile = 0x4C494E4B, kStandardRgb = 0x73524742;

struct DibForm {
    const char* name;
    DWORD headerBytes;  // 40, 108 or 124
    WORD bitCount;
    DWORD compression = BI_RGB;
    bool topDown = false;
    DWORD coloursUsed = 0;
    DWORD masks[3] = {};     // red, green, blue, for bit fields
    DWORD profileBytes = 0;  // an embedded profile after the pixels (V5)
};

struct PackedDib {
    std::vector<std::uint8_t> bytes;
    std::size_t pixelsOffset = 0;
    std::size_t pixelBytes = 0;
};

// A channel's whole mask is set when the channel is non-zero, which is exact because every channel
// used is 0 or 255: with 5-6-5 masks, magenta gives 0xF800 | 0x001F = 0xF81F. Without BI_BITFIELDS
// the defaults are 5-5-5 at 16 bits and 8-8-8 otherwise.
std::uint32_t directColour(const DibForm& form, COLORREF colour) {
    const DWORD defaults16[3] = {0x7C00, 0x03E0, 0x001F}, defaults32[3] = {0xFF0000, 0x00FF00, 0x0000FF};
    const DWORD* masks = form.compression == BI_BITFIELDS ? form.masks : form.bitCount == 16 ? defaults16 : defaults32;
    return (GetRValue(colour) ? masks[0] : 0) | (GetGValue(colour) ? masks[1] : 0) | (GetBValue(colour) ? masks[2] : 0);
}

// The form's block, laid out here from the documentation: header, the masks
// after a 40-byte header, colour table (entry 1 the top row's colour, entry
// 0 the others'), rows, profile.
PackedDib packedDib(const DibForm& form) {
    // An indexed form with no count of colours gets the full table: 2 entries at 1 bit, 16 at 4
    // bits, 256 at 8 bits.
    const bool indexed = form.bitCount <= 8;
    const std::size_t entries = indexed && form.coloursUsed == 0 ? std::size_t{1} << form.bitCount : form.coloursUsed;
    // Only a 40-byte header with bit fields carries its three 4-byte masks after it; the 108 and
    // 124-byte headers hold them inside.
    const bool masksAfterHeader = form.compression == BI_BITFIELDS && form.headerBytes == sizeof(BITMAPINFOHEADER);
    // Rows are padded to whole 32-bit words. Five pixels take 15 bytes at 24 bits, rounded up to
    // 16; at 1 bit they take 5 bits, rounded up to 4 bytes.
    const std::size_t rowBytes = (kDibWidth * form.bitCount + 31) / 32 * 4;
    PackedDib dib;
    // For example, 8 bits with a 40-byte header gives 40 + 4 * 256 = 1064, and 16-bit fields after
    // a 40-byte header give 40 + 12 = 52.
    dib.pixelsOffset = form.headerBytes + (masksAfterHeader ? 12 : 0) + 4 * entries;
    dib.pixelBytes = rowBytes * kDibHeight;
    // Every byte starts as 0x5A. The header, masks, table and rows are all overwritten below, so
    // the filler remains only in the profile.
    dib.bytes.assign(dib.pixelsOffset + dib.pixelBytes + form.profileBytes, 0x5A);

    BITMAPV5HEADER header{};
    header.bV5Size = form.headerBytes;
    header.bV5Width = kDibWidth;
    // A negative height marks the rows as stored top row first.
    header.bV5Height = form.topDown ? -kDibHeight : kDibHeight;
    header.bV5Planes = 1;
    header.bV5BitCount = form.bitCount;
    header.bV5Compression = form.compression;
    header.bV5SizeImage = static_cast<DWORD>(dib.pixelBytes);
    header.bV5ClrUsed = form.coloursUsed;
    header.bV5RedMask = form.masks[0];
    header.bV5GreenMask = form.masks[1];
    header.bV5BlueMask = form.masks[2];
    header.bV5CSType = form.profileBytes ? kEmbeddedProfile : kStandardRgb;
    // The profile offset counts from the start of the header, which is the start of the block, and
    // points just past the rows.
    header.bV5ProfileData = static_cast<DWORD>(dib.pixelsOffset + dib.pixelBytes);
    header.bV5ProfileSize = form.profileBytes;
    // Only headerBytes of the V5 structure are copied. A 40-byte header therefore drops the masks
    // and the colour-space fields, and a 108-byte one drops the profile fields.
    std::memcpy(dib.bytes.data(), &header, form.headerBytes);
    if (masksAfterHeader) std::memcpy(&dib.bytes[form.headerBytes], form.masks, sizeof form.masks);
    for (std::size_t entry = 0; entry < entries; ++entry) {
        // Entry 0 is cyan and entry 1 magenta; any further entries are grey and are never used by
        // a pixel.
        const COLORREF colour = entry == 0 ? kLowerRows : entry == 1 ? kTopRow : RGB(128, 128, 128);
        const RGBQUAD quad{GetBValue(colour), GetGValue(colour), GetRValue(colour), 0};
        std::memcpy(&dib.bytes[form.headerBytes + (masksAfterHeader ? 12 : 0) + 4 * entry], &quad, sizeof quad);
    }
    for (int y = 0; y < kDibHeight; ++y) {
        // A bottom-up block stores the top row last: y = 0 lands in the third of the three stored
        // rows.
        std::uint8_t* row = &dib.bytes[dib.pixelsOffset + rowBytes * (form.topDown ? y : kDibHeight - 1 - y)];
        std::fill(row, row + rowBytes, 0);
        const COLORREF colour = y == 0 ? kTopRow : kLowerRows;
        // Indexed pixels use entry 1 for the top row and entry 0 for the rows below.
        const unsigned index = y == 0 ? 1 : 0;
        for (int x = 0; x < kDibWidth; ++x) {
            if (indexed) {
                const int bit = x * form.bitCount;
                // Pixels pack from the high bits of each byte: at 4 bits, x = 0 shifts by 4 and x
                // = 1 by 0; at 1 bit, x = 0 shifts by 7.
                row[bit / 8] |= static_cast<std::uint8_t>(index << (8 - form.bitCount - bit % 8));
            } else if (form.bitCount == 24) {
                const std::uint8_t bgr[3] = {GetBValue(colour), GetGValue(colour), GetRValue(colour)};
                std::memcpy(row + 3 * x, bgr, 3);
            } else {
                const std::uint32_t value = directColour(form, colour);
                // 16 and 32-bit values are written in the machine's byte order, 2 or 4 bytes each.
                std::memcpy(row + x * form.bitCount / 8, &value, form.bitCount / 8);
            }
        }
    }
    return dib;
}

UINT clipboardFormatOf(const PackedDib& dib) {
    DWORD headerBytes;
    std::memcpy(&headerBytes, dib.bytes.data(), sizeof headerBytes);
    // The first field is the header size: a 124-byte header goes out as CF_DIBV5, while 40 and
    // 108-byte headers go out as CF_DIB.
    return headerBytes == sizeof(BITMAPV5HEADER) ? CF_DIBV5 : CF_DIB;
}

constexpr DWORD k565[3] = {0xF800, 0x07E0, 0x001F};
constexpr DWORD kRedInTheLowestByte[3] = {0x0000FF, 0x00FF00, 0xFF0000};

// The fields, in order, are name, header bytes, bit count, compression, top-down, colours used,
// masks and profile bytes. "24 bits, with a palette" holds a 2-entry table that the pixels never
// index.
const DibForm kPlacedForms[] = {
    {"1 bit", 40, 1},
    {"4 bits", 40, 4},
    {"4 bits, 2 colours", 40, 4, BI_RGB, false, 2},
    {"8 bits", 40, 8},
    {"8 bits, 3 colours, top-down", 40, 8, BI_RGB, true, 3},
    {"16 bits, 5-5-5", 40, 16},
    {"16 bits, 5-6-5 masks after the header", 40, 16, BI_BITFIELDS, false, 0, {k565[0], k565[1], k565[2]}},
    {"16 bits, 5-6-5 masks in a V5 header", 124, 16, BI_BITFIELDS, false, 0, {k565[0], k565[1], k565[2]}},
    {"24 bits", 40, 24},
    {"24 bits, top-down", 40, 24, BI_RGB, true},
    {"24 bits, with a palette", 40, 24, BI_RGB, false, 2},
    {"32 bits", 40, 32},
    {"32 bits, masks after the header",
     40, 32, BI_BITFIELDS, false, 0, {kRedInTheLowestByte[0], kRedInTheLowestByte[1], kRedInTheLowestByte[2]}},
    {"32 bits, masks in a V4 header, top-down",
     108, 32, BI_BITFIELDS, true, 0, {kRedInTheLowestByte[0], kRedInTheLowestByte[1], kRedInTheLowestByte[2]}},
    {"32 bits, V5 header, top-down", 124, 32, BI_RGB, true},
    {"24 bits, V5 header with an embedded profile", 124, 24, BI_RGB, false, 0, {}, 64},
};

TEST_F(ClipboardTest, GetDataTakesEveryUncompressedFormAndTheCheckLaysItOut) {
    for (const DibForm& form : kPlacedForms) {
        const PackedDib dib = packedDib(form);
        // checkPackedBitmap must accept each block and report the same header size, offsets and
        // sizes that packedDib laid out.
        const PackedBitmapCheck checked = checkPackedBitmap(dib.bytes.data(), dib.bytes.size());
        ASSERT_TRUE(checked.accepted()) << form.name << ": refused, reason " << static_cast<int>(checked.refusal);
        EXPECT_EQ(checked.layout.headerBytes, form.headerBytes) << form.name;
        EXPECT_EQ(checked.layout.pixelsOffset, dib.pixelsOffset) << form.name;
        EXPECT_EQ(checked.layout.pixelBytes, dib.pixelBytes) << form.name;
        EXPECT_EQ(checked.layout.profileBytes, form.profileBytes) << form.name;

        putPacked(dib.bytes, clipboardFormatOf(dib));
        PictureObject picture = Clipboard::GetData(CF_BITMAP);
        const HBITMAP bitmap = pictureBitmap(picture.get());
        BITMAP shape{};
        ASSERT_NE(GetObjectW(bitmap, sizeof(shape), &shape), 0) << form.name;
        EXPECT_EQ(shape.bmWidth, kDibWidth) << form.name;
        EXPECT_EQ(shape.bmHeight, kDibHeight) << form.name;
        // Reading (4, 0) and (4, 2) shows that the top row came out on top for both row orders.
        EXPECT_EQ(bitmapPixel(bitmap, kDibWidth - 1, 0), kTopRow) << form.name;
        EXPECT_EQ(bitmapPixel(bitmap, kDibWidth - 1, kDibHeight - 1), kLowerRows) << form.name;
    }
}

// Writes the bytes of value at offset with no alignment needed; offset plus the size of value must
// lie inside bytes.
template <typename Field>
void setField(std::vector<std::uint8_t>& bytes, std::size_t offset, Field value) {
    std::memcpy(&bytes[offset], &value, sizeof value);
}

struct SpoiledForm {
    const char* name;
    DibForm form;
    // spoil alters the block packedDib built, and refusal is the reason checkPackedBitmap must
    // give for the result.
    std::function<void(std::vector<std::uint8_t>&)> spoil;
    PackedBitmapRefusal refusal;
};

// Every form whose reads the block's size cannot bound, and every malformed
// one, is refused with "Invalid clipboard format".
TEST_F(ClipboardTest, GetDataRefusesWhatCannotBeBounded) {
    using R = PackedBitmapRefusal;
    using Bytes = std::vector<std::uint8_t>;
    // The base forms: 8 and 24 bits with 40-byte headers, 24 bits with a V5 header, and 16-bit
    // 5-6-5 fields after a 40-byte header.
    const DibForm bits8{"", 40, 8}, bits24{"", 40, 24}, v5{"", 124, 24};
    const DibForm bitFields{"", 40, 16, BI_BITFIELDS, false, 0, {k565[0], k565[1], k565[2]}};
    // header writes a single field; BITMAPINFOHEADER's offsets also hold for the start of the V4
    // and V5 headers.
    const auto header = [](std::size_t offset, auto value) { return [=](Bytes& b) { setField(b, offset, value); }; };
    const auto cutTo = [](std::size_t size) { return [=](Bytes& b) { b.resize(size); }; };
    // compressed changes the compression and the stated image size together.
    const auto compressed = [](DWORD compression, DWORD size) {
        return [=](Bytes& b) {
            setField(b, offsetof(BITMAPINFOHEADER, biCompression), compression);
            setField(b, offsetof(BITMAPINFOHEADER, biSizeImage), size);
        };
    };
    // masks overwrites the 12 bytes after a 40-byte header, so it fits only bitFields.
    const auto masks = [](DWORD red, DWORD green, DWORD blue) {
        return [=](Bytes& b) {
            const DWORD all[3] = {red, green, blue};
            std::memcpy(&b[sizeof(BITMAPINFOHEADER)], all, sizeof all);
        };
    };
    // profile writes the V5 colour-space fields, so it fits only v5.
    const auto profile = [](DWORD type, DWORD offset, DWORD size) {
        return [=](Bytes& b) {
            setField(b, offsetof(BITMAPV5HEADER, bV5CSType), type);
            setField(b, offsetof(BITMAPV5HEADER, bV5ProfileData), offset);
            setField(b, offsetof(BITMAPV5HEADER, bV5ProfileSize), size);
        };
    };
    // 0x0FE0 shares bit 11 with 0xF800, 0x15 is binary 10101 and not one run of bits, and 0xF8000
    // reaches past 16 bits. Cut to 140 bytes, the 8-bit table would end at 1064; cut to 44, the
    // masks would end at 52.
    const SpoiledForm spoiled[] = {
        {"three bytes", bits24, cutTo(3), R::truncatedHeader},
        {"cut inside the header", bits24, cutTo(30), R::truncatedHeader},
        {"a V5 header cut", v5, cutTo(100), R::truncatedHeader},
        {"a core header", bits24, header(0, DWORD{12}), R::unknownHeader},
        {"a header of 64 bytes", bits24, header(0, DWORD{64}), R::unknownHeader},
        {"a header of 2^32 - 1 bytes", bits24, header(0, DWORD{0xFFFFFFFF}), R::unknownHeader},
        {"two planes", bits24, header(offsetof(BITMAPINFOHEADER, biPlanes), WORD{2}), R::planes},
        {"0 bits", bits24, header(offsetof(BITMAPINFOHEADER, biBitCount), WORD{0}), R::bitCount},
        {"2 bits", bits24, header(offsetof(BITMAPINFOHEADER, biBitCount), WORD{2}), R::bitCount},
        {"64 bits", bits24, header(offsetof(BITMAPINFOHEADER, biBitCount), WORD{64}), R::bitCount},
        {"RLE8 of stated size 0", bits8, compressed(BI_RLE8, 0), R::compression},
        {"RLE8 of a size the block holds", bits8, compressed(BI_RLE8, 8), R::compression},
        {"RLE4 of stated size 0", DibForm{"", 40, 4}, compressed(BI_RLE4, 0), R::compression},
        {"JPEG", bits24, compressed(BI_JPEG, 16), R::compression},
        {"PNG", bits24, compressed(BI_PNG, 16), R::compression},
        {"bit fields at 24 bits", bits24, compressed(BI_BITFIELDS, 0), R::compression},
        {"alpha bit fields", bitFields, compressed(6, 0), R::compression},
        {"an empty mask", bitFields, masks(0xF800, 0, 0x1F), R::masks},
        {"overlapping masks", bitFields, masks(0xF800, 0x0FE0, 0x1F), R::masks},
        {"a scattered mask", bitFields, masks(0xF800, 0x07E0, 0x15), R::masks},
        {"a mask wider than the pixel", bitFields, masks(0xF8000, 0x07E0, 0x1F), R::masks},
        {"width 0", bits24, header(offsetof(BITMAPINFOHEADER, biWidth), LONG{0}), R::dimensions},
        {"a negative width", bits24, header(offsetof(BITMAPINFOHEADER, biWidth), LONG{-5}), R::dimensions},
        {"height 0", bits24, header(offsetof(BITMAPINFOHEADER, biHeight), LONG{0}), R::dimensions},
        {"height INT_MIN", bits24, header(offsetof(BITMAPINFOHEADER, biHeight), LONG{INT_MIN}), R::dimensions},
        {"8 bits, 257 colours", bits8, header(offsetof(BITMAPINFOHEADER, biClrUsed), DWORD{257}), R::palette},
        {"4 bits, 17 colours", DibForm{"", 40, 4}, header(offsetof(BITMAPINFOHEADER, biClrUsed), DWORD{17}),
         R::palette},
        {"8 bits, 2^32 - 1 colours", bits8, header(offsetof(BITMAPINFOHEADER, biClrUsed), DWORD{0xFFFFFFFF}),
         R::palette},
        {"24 bits, 257 colours", bits24, header(offsetof(BITMAPINFOHEADER, biClrUsed), DWORD{257}), R::palette},
        {"a linked profile", v5, profile(kLinkedProfile, 124, 8), R::colourSpace},
        {"a profile beyond the block", v5, profile(kEmbeddedProfile, 124, 0x7FFFFFFF), R::colourSpace},
        {"a profile at 2^32 - 1", v5, profile(kEmbeddedProfile, 0xFFFFFFFF, 1), R::colourSpace},
        {"a profile inside the header", v5, profile(kEmbeddedProfile, 0, 8), R::colourSpace},
        {"an unknown colour space", v5, profile(0x41424344, 0, 0), R::colourSpace},
        {"an embedded profile in a V4 header", DibForm{"", 108, 24},
         header(offsetof(BITMAPV5HEADER, bV5CSType), kEmbeddedProfile), R::colourSpace},
        {"a palette beyond the block", bits8, cutTo(40 + 100), R::truncatedPixels},
        {"masks beyond the block", bitFields, cutTo(44), R::truncatedPixels},
        {"one byte short of its rows", bits24, [](Bytes& b) { b.pop_back(); }, R::truncatedPixels},
        {"an image size beyond the block", bits24,
         [](Bytes& b) { setField(b, offsetof(BITMAPINFOHEADER, biSizeImage), static_cast<DWORD>(b.size())); },
         R::truncatedPixels},
        {"2^31 - 1 by 2^31 - 1 pixels", bits24,
         [](Bytes& b) {
             // INT_MAX by INT_MAX at 24 bits states rows far larger than the block holds.
             setField(b, offsetof(BITMAPINFOHEADER, biWidth), LONG{INT_MAX});
             setField(b, offsetof(BITMAPINFOHEADER, biHeight), LONG{INT_MAX});
         },
         R::truncatedPixels},
    };
    for (const SpoiledForm& form : spoiled) {
        PackedDib dib = packedDib(form.form);
        form.spoil(dib.bytes);
        // Each spoiled block is checked twice: by checkPackedBitmap for the exact reason, and
        // through the clipboard, where any reason gives 460.
        EXPECT_EQ(checkPackedBitmap(dib.bytes.data(), dib.bytes.size()).refusal, form.refusal) << form.name;
        // The block is placed as CF_DIB whatever its header size.
        putPacked(dib.bytes, CF_DIB);
        try {
            Clipboard::GetData(CF_BITMAP);
            ADD_FAILURE() << form.name << ": no error";
        } catch (const RuntimeError& error) {
            EXPECT_EQ(error.number(), 460) << form.name;
        }
    }
}

TEST_F(ClipboardTest, ClearLeavesNoBitmapToGet) {
    putBitmap(solidBitmap(3, 3, RGB(1, 1, 1)));
    // Clear empties the clipboard, so no format is left to fetch.
    Clipboard::Clear();
    try {
        Clipboard::GetData(CF_BITMAP);
        FAIL() << "no error";
    } catch (const RuntimeError& error) {
        EXPECT_EQ(error.number(), 460);
    }
}

TEST_F(ClipboardTest, OnlyTheBitmapFormatIsSupported) {
    // CF_TEXT is refused with a RuntimeError whatever the clipboard holds.
    EXPECT_THROW(Clipboard::GetData(CF_TEXT), RuntimeError);
}

TEST(Screen, SizeInTwipsAtTheScreensResolution) {
    ASSERT_EQ(Screen::TwipsPerPixelX(), 15.0f) << "these tests assume 96 dots per inch";
    EXPECT_EQ(Screen::TwipsPerPixelY(), 15.0f);
    EXPECT_EQ(Screen::Width(), GetSystemMetrics(SM_CXSCREEN) * 15.0f);
    EXPECT_EQ(Screen::Height(), GetSystemMetrics(SM_CYSCREEN) * 15.0f);
    // The substitute answers 1366 for SM_CXSCREEN and 768 for every other index, so SM_CYSCREEN
    // gets 768.
    ScopedSubstitute metrics(user32::GetSystemMetrics, [](int index) { return index == SM_CXSCREEN ? 1366 : 768; });
    // 1366 * 15 = 20490 and 768 * 15 = 11520.
    EXPECT_EQ(Screen::Width(), 20490.0f);
    EXPECT_EQ(Screen::Height(), 11520.0f);
    // 5685 / 15 = 379 and 4935 / 15 = 329, the pixel size of the form tests' client area.
    EXPECT_EQ(Screen::pixelsFromTwipsX(5685), 379);
    EXPECT_EQ(Screen::pixelsFromTwipsY(4935), 329);
}

}  // namespace

#include "clipboard.h"

#include <windows.h>

#include <cstdint>

#include "handles.h"
#include "message_loop.h"
#include "packed_bitmap.h"
#include "platform.h"
#include "runtime_error.h"

namespace velmora::runtime::Clipboard {
namespace {

void closeClipboard(bool) { CloseClipboard(); }

// The clipboard, held open (true) until the owner goes.
using OpenedClipboard = UniqueHandle<bool, &closeClipboard>;

// Opens the clipboard for the program's main form.
OpenedClipboard openClipboard() {
    if (!OpenClipboard(mainFormWindow())) throw RuntimeError::numbered(kCannotOpenClipboard);
    return OpenedClipboard(true);
}

RuntimeError invalidFormat() { return RuntimeError::numbered(kInvalidClipboardFormat); }

// The image format the clipboard's owner put there: the clipboard lists the
// formats placed first and those it can make from them after. 0 for none.
UINT placedImageFormat() {
    for (UINT format = EnumClipboardFormats(0); format != 0; format = EnumClipboardFormats(format)) {
        if (format == CF_BITMAP || format == CF_DIB || format == CF_DIBV5) return format;
    }
    return 0;
}

// A device-dependent copy of the clipboard's bitmap.
HBITMAP copyOfBitmap() {
    const HANDLE bitmap = GetClipboardData(CF_BITMAP);
    if (!bitmap) throw invalidFormat();
    return static_cast<HBITMAP>(user32::CopyImage(bitmap, IMAGE_BITMAP, 0, 0, 0));
}

// A device-dependent bitmap made from the clipboard's device-independent one,
// directly: asking for CF_BITMAP would have the clipboard make one first and
// then copy it. Another program wrote the block: one whose reads cannot be
// bounded by its size (shorter than its header says, compressed, ...) is
// refused, never handed on.
HBITMAP bitmapFromDib(UINT format) {
    const HANDLE dib = GetClipboardData(format);
    const auto* packed = static_cast<const BYTE*>(dib ? GlobalLock(dib) : nullptr);
    if (!packed) throw invalidFormat();
    const ScopeExit unlock([dib] { GlobalUnlock(dib); });
    const PackedBitmapCheck checked = checkPackedBitmap(packed, GlobalSize(dib));
    if (!checked.accepted()) throw invalidFormat();
    const auto* info = reinterpret_cast<const BITMAPINFO*>(packed);
    const BYTE* pixels = packed + checked.layout.pixelsOffset;
    return gdi32::CreateDIBitmap(WindowDC::screen().get(), &info->bmiHeader, CBM_INIT, pixels, info, DIB_RGB_COLORS);
}

}  // namespace

void Clear() {
    const OpenedClipboard clipboard = openClipboard();
    EmptyClipboard();
}

PictureObject GetData(std::int32_t format) {
    if (format != CF_BITMAP) throw invalidFormat();
    HBITMAP copy = nullptr;
    {
        const OpenedClipboard clipboard = openClipboard();
        const UINT placed = placedImageFormat();
        if (placed == 0) throw invalidFormat();
        copy = placed == CF_BITMAP ? copyOfBitmap() : bitmapFromDib(placed);
    }
    if (!copy) throw RuntimeError::outOfMemory();
    return pictureOwningBitmap(copy);
}

}  // namespace velmora::runtime::Clipboard

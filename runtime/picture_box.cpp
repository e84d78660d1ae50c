/*
 * Registers and drives a window class that draws a picture's bitmap at the client area's top-left
 * corner and fills the rest with the button-face colour. The constructor stores the object in the
 * window's user data, and `procedure` reads it back for WM_PAINT and WM_ERASEBKGND. Until then,
 * those messages go to DefWindowProcW. Setting a picture invalidates the window, so the next paint
 * shows it.
 */
#include "picture_box.h"

#include <cstdlib>

#include "handles.h"

namespace velmora::runtime {

PictureBox::PictureBox(HWND window) : window_(window) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

const wchar_t* PictureBox::windowClass() {
    // The class is registered once, on the first call; later calls return the same name.
    static const wchar_t* const name = [] {
        static constexpr wchar_t kName[] = L"VelmoraPictureBox";
        WNDCLASSEXW box{};
        box.cbSize = sizeof(box);
        box.style = CS_DBLCLKS;
        box.lpfnWndProc = procedure;
        box.hInstance = GetModuleHandleW(nullptr);
        box.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        box.lpszClassName = kName;
        RegisterClassExW(&box);
        return kName;
    }();
    return name;
}

LRESULT CALLBACK PictureBox::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* box = reinterpret_cast<PictureBox*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // The pointer is null until the constructor stores it.
    if (message == WM_PAINT && box) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        RECT client;
        GetClientRect(window, &client);
        box->paint(dc, client);
        EndPaint(window, &paint);
        return 0;
    }
    // Returning non-zero reports the background as erased, so it is not painted before the
    // picture.
    if (message == WM_ERASEBKGND && box) return 1;  // paint() fills what the picture leaves
    return DefWindowProcW(window, message, wParam, lParam);
}

// With no picture set, each call returns a new empty picture rather than null.
PictureObject PictureBox::Picture() const { return picture_ ? picture_ : emptyPicture(); }

void PictureBox::setPicture(const PictureObject& picture) {
    picture_ = picture;
    InvalidateRect(window_, nullptr, TRUE);
}

PictureObject PictureBox::Image() const { return Picture(); }

void PictureBox::Refresh() { RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); }

void PictureBox::paint(HDC dc, const RECT& clientArea) const {
    HBITMAP bitmap = pictureBitmap(picture_.get());
    BITMAP shape{};
    if (bitmap && GetObjectW(bitmap, sizeof(shape), &shape)) {
        const MemoryDC source(gdi32::CreateCompatibleDC(dc));
        // Declared after `source`, this is destroyed first, so the bitmap is selected back out
        // before the memory device context is deleted.
        const SelectedObject selected(source.get(), bitmap);
        // A negative height marks a top-down bitmap; its row count is the absolute value.
        gdi32::BitBlt(dc, 0, 0, shape.bmWidth, std::abs(shape.bmHeight), source.get(), 0, 0, SRCCOPY);
        // For a 100×50 bitmap in a 300×200 client area, the fill then covers everything except
        // (0,0)–(100,50).
        ExcludeClipRect(dc, 0, 0, shape.bmWidth, std::abs(shape.bmHeight));
    }
    FillRect(dc, &clientArea, GetSysColorBrush(COLOR_BTNFACE));
}

}  // namespace velmora::runtime

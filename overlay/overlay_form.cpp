/*
 * Describes a borderless form that shows the screen in gray. On every tick of a 1 ms timer, it
 * copies the screen into a 24-bit DIB section, converts it to gray in place and draws it onto the
 * form's own device context. Form_Load maximises the form and makes it layered, click-through and
 * topmost. The gray copy therefore covers the screen while mouse input passes to the windows
 * beneath. Since the form takes no input, it closes by its hot key or its taskbar button.
 */
#include "overlay_form.h"

#include "handles.h"
#include "platform.h"
#include "conversions.h"
#include "dib_header.h"
#include "runtime_error.h"
#include "screen.h"

namespace velmora::overlay {

using namespace runtime;

FormDescription form1Description() {
    return {.caption = L"Creating &  Using VC++ DLLs",
            .border = BorderStyle::None,
            .clientWidth = 720,
            .clientHeight = 645,
            .controls = {{.name = L"tmrRefresh", .kind = ControlKind::Timer, .left = 120, .top = 120, .interval = 1,
                          .enabled = true}},
            .closeHotKey = kCloseOverlayHotKey};
}

Form1::Form1() : Form(form1Description()) {
    onTimer(L"tmrRefresh", [this] { tmrRefresh_Timer(); });
}

void Form1::Form_Load() {
    setWindowState(kWindowStateMaximized);
    const LONG extendedStyle = user32::GetWindowLongA(hWnd(), GWL_EXSTYLE);
    // WS_EX_LAYERED is needed for SetLayeredWindowAttributes. WS_EX_TRANSPARENT makes the overlay
    // pass mouse input through to the windows below.
    user32::SetWindowLongA(hWnd(), GWL_EXSTYLE, extendedStyle | WS_EX_LAYERED | WS_EX_TRANSPARENT);
    // Alpha 255 keeps the layered window fully opaque.
    user32::SetLayeredWindowAttributes(hWnd(), 0, 255, LWA_ALPHA);
    user32_dll::SetWindowPos(hWnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
}

void Form1::tmrRefresh_Timer() {
    // Screen size in twips divided by twips per pixel, rounded, gives the capture size in pixels.
    const std::int32_t w = roundToLong(divideSingles(Screen::Width(), Screen::TwipsPerPixelX()));
    const std::int32_t h = roundToLong(divideSingles(Screen::Height(), Screen::TwipsPerPixelY()));
    const BITMAPINFO description = dibHeader(w, h, 24);

    DibSectionDC memory(nullptr);
    if (!memory) return;
    void* const pixels = memory.selectNewSection(description);
    if (!pixels) return;
    {
        // The screen DC lives only in this block, so it is released before the converted copy is
        // drawn.
        const WindowDC screen = WindowDC::screen();
        if (!screen) return;
        gdi32::BitBlt(memory.get(), 0, 0, w, h, screen.get(), 0, 0, SRCCOPY);
    }
    grayscale_dll::ConvertToGray(static_cast<std::uint8_t*>(pixels), w, h);
    gdi32::BitBlt(hDC(), 0, 0, w, h, memory.get(), 0, 0, SRCCOPY);
}

}  // namespace velmora::overlay

/*
 * Builds the capture window: the description lays out a picture box, two command buttons, a label
 * and five option buttons, and the constructor binds each button's click to a member. Command1
 * puts a screenshot into Picture1 through the clipboard, turns it gray and writes it back. Each
 * option button starts, or retimes, an endless repeat of that capture, with a pause before and
 * after each one.
 */
#include "snapshot_form.h"

#include "adjust_hsl.h"
#include "application.h"
#include "byte_grid.h"
#include "clipboard.h"
#include "error_handling.h"
#include "handles.h"
#include "message_loop.h"
#include "picture_pixel_reader.h"
#include "picture_pixel_writer.h"
#include "platform.h"
#include "runtime_error.h"

namespace velmora::snapshot {

using namespace runtime;
using engine::ByteGrid;
using engine::PixelBufferInfo;

namespace {

// The option buttons stand in one row along the top edge, after Label1 in
// tab order: Option1 is third.
ControlDescription optionButton(int number, const wchar_t* caption, int left, int width) {
    return {.name = L"Option" + std::to_wstring(number), .kind = ControlKind::OptionButton, .caption = caption,
            .left = left, .top = 0, .width = width, .height = 255, .tabIndex = 2 + number};
}

}  // namespace

FormDescription form1Description() {
    return {.caption = L"Velmora",
            .border = BorderStyle::Sizable,
            .clientWidth = 5685,
            .clientHeight = 4935,
            .controls = {
                {.name = L"Picture1", .kind = ControlKind::PictureBox, .left = 120, .top = 240, .width = 5415,
                 .height = 4455, .tabIndex = 0},
                {.name = L"Command1", .kind = ControlKind::CommandButton, .caption = L"Command1", .left = 5280,
                 .top = 4080, .width = 975, .height = 495, .tabIndex = 1},
                {.name = L"Label1", .kind = ControlKind::Label, .caption = L"Sleep value:", .left = 120, .top = 0,
                 .width = 975, .height = 255, .tabIndex = 2},
                optionButton(1, L"0", 1080, 735),
                optionButton(2, L"10", 1680, 615),
                optionButton(3, L"25", 2400, 615),
                optionButton(4, L"50", 3120, 615),
                optionButton(5, L"100", 3840, 615),
                {.name = L"Command2", .kind = ControlKind::CommandButton, .caption = L"&Close", .left = 4680,
                 .top = 0, .width = 855, .height = 255, .tabIndex = 8},
            }};
}

Form1::Form1() : Form(form1Description()) {
    onClick(L"Command1", [this] { Command1_Click(); });
    onClick(L"Option1", [this] { Option1_Click(); });
    onClick(L"Option2", [this] { Option2_Click(); });
    onClick(L"Option3", [this] { Option3_Click(); });
    onClick(L"Option4", [this] { Option4_Click(); });
    onClick(L"Option5", [this] { Option5_Click(); });
    onClick(L"Command2", [this] { Command2_Click(); });
}

void Form1::Form_Load() {
    // A sizing border is added to the picture box's own style bits. Frame changes take effect only
    // after SetWindowPos with SWP_FRAMECHANGED, and the other flags keep its size, place and
    // z-order.
    const LONG style = user32::GetWindowLongA(pictureBox(L"Picture1").hWnd(), GWL_STYLE);
    user32::SetWindowLongA(pictureBox(L"Picture1").hWnd(), GWL_STYLE, style | WS_THICKFRAME);
    user32::SetWindowPos(pictureBox(L"Picture1").hWnd(), hWnd(), 0, 0, 0, 0,
                         SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
    Show();
}

void Form1::CaptureScreen() {
    // The steps run in order through resumeNext: the clipboard is emptied, a Print Screen key
    // press is sent, doEvents runs, and then the clipboard's bitmap becomes Picture1's picture.
    resumeNext([] { Clipboard::Clear(); },
               [] { user32::keybd_event(VK_SNAPSHOT, 0, 0, 0); },
               [] { doEvents(); },
               [this] { pictureBox(L"Picture1").setPicture(Clipboard::GetData(CF_BITMAP)); });
}

void Form1::Command1_Click() {
    PixelBufferInfo info{};
    // The buffers live at function scope, so they last through AdjustHSL and WritePicturePixels
    // after the block has released the image.
    ByteGrid pixelCopy;
    ByteGrid dibBuffer;
    CaptureScreen();
    {
        HRESULT viewed = S_OK;
        const ComPtr<IPicture> image = pictureBox(L"Picture1").Image().as<IPicture>(&viewed);
        raiseOnFailure(viewed);
        engine::ReadPicturePixels(image.get(), info, pixelCopy, dibBuffer, kFalse, kFalse);
    }
    // Hue and lightness at -1 keep those components, and saturation 0 makes each pixel the gray of
    // its lightness, as the kernel tests show.
    engine::AdjustHSL(&info, -1.0f, 0.0f, -1.0f);
    engine::WritePicturePixels(pictureBox(L"Picture1"), info.TargetBitmap, kFalse);
}

void Form1::loopCycles(DWORD pause) {
    loopPause_ = pause;
    // A call while the loop runs, such as an option click handled during a capture, only changes
    // loopPause_, which the running loop reads before each Sleep.
    if (loopRunning_) return;
    loopRunning_ = true;
    // The loop has no exit of its own; the ScopeExit clears loopRunning_ if an error unwinds out
    // of it.
    const ScopeExit stopped([this] { loopRunning_ = false; });
    for (;;) {
        kernel32::Sleep(loopPause_);
        Command1_Click();
        kernel32::Sleep(loopPause_);
    }
}

void Form1::Option1_Click() { loopCycles(1); }
void Form1::Option2_Click() { loopCycles(10); }
void Form1::Option3_Click() { loopCycles(25); }
void Form1::Option4_Click() { loopCycles(50); }
void Form1::Option5_Click() { loopCycles(100); }

void Form1::Command2_Click() { endProgram(); }

}  // namespace velmora::snapshot

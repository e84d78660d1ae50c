// sorvel.exe as a user meets it: started as its own process over a colourful
// scene, its window read back, clicked through, looked at, and closed.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "colour_scene_layout.h"
#include "gray_model.h"
#include "live_program_test.h"
#include "windows_test_helpers.h"

namespace {

using namespace std::chrono_literals;
using velmora::test::ChildProcess;
using velmora::test::waitForWindow;

// The exact caption the overlay's window must carry; startProgram and waitForWindow find the
// window by this caption together with the class name.
const std::wstring kOverlayCaption = L"Creating &  Using VC++ DLLs";

// The primary screen's full area from its origin, so readScreen and EqualRect work on the whole
// screen the overlay should cover.
RECT screenRect() { return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

// Returns true on an empty read, since the loop never runs.
bool everyPixelIsGray(const velmora::test::ScreenPixels& pixels) {
    // Steps four bytes at a time, so each pixel is taken as four bytes; only the first three must
    // match, and the fourth byte is never looked at.
    for (std::size_t i = 0; i < pixels.bytes.size(); i += 4) {
        if (pixels.bytes[i] != pixels.bytes[i + 1] || pixels.bytes[i + 1] != pixels.bytes[i + 2]) return false;
    }
    return true;
}

// A window of the test's own that counts the clicks it gets.
class ClickTarget {
public:
    ClickTarget() {
        // The function-local static registers the class once per process, so a second ClickTarget
        // reuses the atom instead of registering the same class name again.
        static const ATOM windowClass = [] {
            WNDCLASSW description{};
            description.lpfnWndProc = procedure;
            description.hInstance = GetModuleHandleW(nullptr);
            description.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
            description.lpszClassName = L"VelmoraClickTarget";
            return RegisterClassW(&description);
        }();
        // The window is placed at (100,100) and is 300 by 200, so the point (250,200) used by the
        // click test lies inside it.
        window = CreateWindowExW(0, MAKEINTATOM(windowClass), L"Click target", WS_POPUP | WS_VISIBLE, 100, 100, 300,
                                 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    ~ClickTarget() { DestroyWindow(window); }
    HWND window;
    // Static, because procedure is a static callback with no object to count into; tests therefore
    // compare against the value before the click, not against zero.
    static inline int clicks = 0;

private:
    static LRESULT CALLBACK procedure(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
        // Only the button-down message counts, so one down/up pair adds exactly one.
        if (message == WM_LBUTTONDOWN) ++clicks;
        return DefWindowProcW(w, message, wParam, lParam);
    }
};

// SendInput is given no coordinates or move flag, so both events act at the cursor position set
// first.
void clickAt(int x, int y) {
    SetCursorPos(x, y);
    INPUT clicks[2] = {};
    clicks[0].type = clicks[1].type = INPUT_MOUSE;
    clicks[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, clicks, sizeof(INPUT));
}

class OverlayLive : public velmora::test::LiveProgramTest {
protected:
    // The base fixture's scene is given half a second to draw, then checked for colour before the
    // overlay starts; a gray scene would let the gray test pass without the overlay doing
    // anything.
    void SetUp() override {
        LiveProgramTest::SetUp();
        velmora::test::pumpMessages(500ms);
        ASSERT_FALSE(everyPixelIsGray(velmora::test::readScreen(screenRect())))
            << "the scene beneath the overlay must be colourful";
        window = startProgram(L"sorvel.exe", L"VelmoraForm", kOverlayCaption);
        ASSERT_NE(window, nullptr);
        // One second for the overlay to show and tick a few times before any test looks at the
        // screen.
        velmora::test::pumpMessages(1000ms);
    }

    HWND window = nullptr;
};

// WS_EX_TRANSPARENT together with WS_EX_LAYERED is what lets clicks pass through; no caption,
// thick frame or border may be set.
TEST_F(OverlayLive, IsABorderlessTopMostClickThroughWindowCoveringTheScreen) {
    EXPECT_EQ(velmora::test::windowText(window), kOverlayCaption);
    const LONG_PTR extended = GetWindowLongPtrW(window, GWL_EXSTYLE);
    EXPECT_EQ(extended & (WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOPMOST),
              WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOPMOST);
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    EXPECT_EQ(style & (WS_CAPTION | WS_THICKFRAME | WS_BORDER), 0);
    COLORREF key = 1;
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(window, &key, &alpha, &flags));
    // Alpha 255 with only LWA_ALPHA means the window is fully opaque and uses no colour key.
    EXPECT_EQ(alpha, 255);
    EXPECT_EQ(flags, static_cast<DWORD>(LWA_ALPHA));
    RECT placed;
    GetWindowRect(window, &placed);
    const RECT screen = screenRect();
    // On failure the rectangle the window actually has is printed.
    EXPECT_TRUE(EqualRect(&placed, &screen)) << placed.left << "," << placed.top << "," << placed.right << ","
                                             << placed.bottom;
}

// Reads the whole screen, so any coloured pixel left anywhere fails the test.
TEST_F(OverlayLive, EveryPixelItShowsIsGray) {
    EXPECT_TRUE(everyPixelIsGray(velmora::test::readScreen(screenRect())));
}

// The grays a colour takes on over ticks: its gray, then, where the copy of
// the screen holds the overlay's own picture (under Wine, without a
// compositor), the gray of that gray, and so on.
std::vector<int> graysOverTicks(COLORREF colour) {
    // Starts with the colour's own gray, then keeps taking the gray of the last gray until it maps
    // to itself; if 100 gave 99, then 99 is added and the loop goes on, so every value a
    // repeatedly copied screen can show is accepted.
    std::vector<int> grays{velmora::test::modelGray(GetRValue(colour), GetGValue(colour), GetBValue(colour))};
    for (int next = velmora::test::modelGray(grays.back(), grays.back(), grays.back()); next != grays.back();
         next = velmora::test::modelGray(grays.back(), grays.back(), grays.back())) {
        grays.push_back(next);
    }
    return grays;
}

TEST_F(OverlayLive, ShowsTheExactGrayOfEachColourBarBeneath) {
    const RECT screen = screenRect();
    const auto shown = velmora::test::readScreen(screen);
    using namespace velmora::test::colour_scene;
    for (int bar = 0; bar < kBarCount; ++bar) {
        const POINT at = plainPointOfBar(bar, screen.right, screen.bottom);
        // The first byte is enough, since the screen is expected to be gray in every channel.
        const int gray = shown.pixel(at.x, at.y)[0];
        const std::vector<int> expected = graysOverTicks(kBars[bar].colour);
        EXPECT_NE(std::find(expected.begin(), expected.end(), gray), expected.end())
            << "bar " << bar << " shows " << gray << ", not the gray of its colour (" << expected.front() << ")";
    }
}

TEST_F(OverlayLive, AClickReachesTheWindowBeneath) {
    ClickTarget target;
    velmora::test::pumpMessages(300ms);
    // Checks first that the point hits the target rather than the overlay above it, so a missing
    // click cannot come from the target being covered.
    EXPECT_EQ(WindowFromPoint(POINT{250, 200}), target.window);
    const int before = ClickTarget::clicks;
    clickAt(250, 200);
    velmora::test::pumpMessages(300ms);
    // Exactly one more click means the overlay passed the click on and nothing doubled it.
    EXPECT_EQ(ClickTarget::clicks, before + 1);
}

TEST_F(OverlayLive, ClosesFromItsTaskbarButton) {
    // Exit code 0 is expected for an orderly close.
    PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);  // what the taskbar button's Close sends
    ASSERT_EQ(program->waitForExit(5s), 0);
}

TEST_F(OverlayLive, ClosesOnItsHotKey) {
    // Ctrl+Alt+Q must end the program with exit code 0.
    velmora::test::pressKey('Q', {VK_CONTROL, VK_MENU});
    ASSERT_EQ(program->waitForExit(5s), 0);
}

// Without Grayscale.dll beside it the overlay starts, shows its window, and
// its first tick raises the missing-library error; a Grayscale.dll in the
// current directory is not taken instead.
void expectMissingLibraryAtFirstTick(const std::wstring& workingDirectory, const std::wstring& programFolder) {
    // The working directory and the folder holding the executable are passed separately, so the
    // two tests can make them the same or different.
    ChildProcess overlay(programFolder + L"\\sorvel.exe", L"", workingDirectory);
    ASSERT_TRUE(overlay.started());
    EXPECT_NE(waitForWindow(overlay.id(), L"VelmoraForm", kOverlayCaption, 10s), nullptr);
    const auto box = velmora::test::waitForMessageBox(overlay.id(), 10s);
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->caption, L"sorvel");
    EXPECT_EQ(box->text, L"Run-time error '53':\n\nFile not found: Grayscale.dll");
    // Dismissing the box with OK lets the default handling end the program with exit code 1.
    PostMessageW(box->window, WM_COMMAND, IDOK, 0);
    ASSERT_EQ(overlay.waitForExit(5s), 1);
}

TEST(OverlayWithoutLibrary, FirstTickRaisesTheMissingLibraryError) {
    velmora::test::TemporaryDirectory folder;
    // Only the executable is copied, so neither its folder nor the working directory holds
    // Grayscale.dll.
    ASSERT_TRUE(CopyFileW(velmora::test::besideTheTests(L"sorvel.exe").c_str(), folder.file(L"sorvel.exe").c_str(), FALSE));
    expectMissingLibraryAtFirstTick(folder.path(), folder.path());
}

TEST(OverlayWithoutLibrary, ALibraryPlantedInTheCurrentDirectoryIsNotLoaded) {
    velmora::test::TemporaryDirectory programFolder;
    velmora::test::TemporaryDirectory plantedFolder;
    ASSERT_TRUE(CopyFileW(velmora::test::besideTheTests(L"sorvel.exe").c_str(), programFolder.file(L"sorvel.exe").c_str(), FALSE));
    ASSERT_TRUE(CopyFileW(velmora::test::besideTheTests(L"Grayscale.dll").c_str(), plantedFolder.file(L"Grayscale.dll").c_str(), FALSE));
    // The working directory holds the library but the program's folder does not; the error must
    // still appear.
    expectMissingLibraryAtFirstTick(plantedFolder.path(), programFolder.path());
}

}  // namespace

// Forms from a stored description: geometry from twips, captions, controls
// and their events, timers that never overlap, the form's device context.
#include <gtest/gtest.h>

#include <vector>

#include "form.h"
#include "message_loop.h"
#include "platform.h"
#include "screen.h"
#include "windows_test_helpers.h"

namespace {

using namespace velmora::runtime;

// A control at (left, top) of width x height twips, `tabIndex` in tab order.
ControlDescription control(const wchar_t* name, ControlKind kind, const wchar_t* caption, int left, int top,
                           int width, int height, int tabIndex) {
    // Designated initializers set the geometry in twips; any field not named keeps its default.
    return {.name = name, .kind = kind, .caption = caption, .left = left, .top = top, .width = width,
            .height = height, .tabIndex = tabIndex};
}

// Command2 comes first but is last in tab order.
FormDescription testFormDescription() {
    // At 15 twips per pixel the client area of 5685 x 4935 twips is 379 x 329 pixels. Label1's tab
    // index 2 lies between Command1 and Option1, but tabbing passes over it. The timer has no
    // geometry, an interval of 1, and starts disabled.
    return {.caption = L"Velmora test form",
            .clientWidth = 5685,
            .clientHeight = 4935,
            .controls = {
                control(L"Command2", ControlKind::CommandButton, L"&Close", 4680, 0, 855, 255, 8),
                control(L"Picture1", ControlKind::PictureBox, L"", 120, 240, 5415, 4455, 0),
                control(L"Command1", ControlKind::CommandButton, L"Command1", 5280, 4080, 975, 495, 1),
                control(L"Label1", ControlKind::Label, L"Sleep value:", 120, 0, 975, 255, 2),
                control(L"Option1", ControlKind::OptionButton, L"0", 1080, 0, 735, 255, 3),
                control(L"Option2", ControlKind::OptionButton, L"10", 1680, 0, 615, 255, 4),
                {.name = L"tmrTest", .kind = ControlKind::Timer, .interval = 1, .enabled = false},
            }};
}

class TestForm : public Form {
public:
    // Handlers are attached by control name in the constructor, before SetUp loads and shows the
    // form.
    TestForm() : Form(testFormDescription()) {
        onClick(L"Command1", [this] { ++command1Clicks; });
        onClick(L"Command2", [this] { ++command2Clicks; });
        onClick(L"Option1", [this] { ++option1Clicks; });
        onClick(L"Option2", [this] { ++option2Clicks; });
        // The tick handler raises depth, then pumps messages for 3 ms and calls doEvents while
        // still inside. If the runtime delivered another tick in that time, depth would reach 2
        // and maxDepth would record it.
        onTimer(L"tmrTest", [this] {
            ++ticks;
            ++depth;
            maxDepth = std::max(maxDepth, depth);
            velmora::test::pumpMessages(std::chrono::milliseconds(3));  // lets further WM_TIMERs arrive
            doEvents();
            --depth;
        });
    }

    int loads = 0, command1Clicks = 0, command2Clicks = 0, option1Clicks = 0, option2Clicks = 0;
    int clicks() const { return command1Clicks + command2Clicks + option1Clicks + option2Clicks; }
    int ticks = 0, depth = 0, maxDepth = 0;

protected:
    // Counts Load events; one load() in SetUp must give exactly one.
    void Form_Load() override { ++loads; }
};

RECT placeInParent(HWND control) {
    RECT rect;
    GetWindowRect(control, &rect);
    // GetWindowRect gives screen coordinates; mapping the rectangle's two corners as two POINTs
    // into the parent's client coordinates gives the control's place in the form.
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

class FormTest : public testing::Test {
protected:
    void SetUp() override {
        // The expected pixel values below divide twips by 15, the ratio at 96 dots per inch; at
        // any other scale SetUp fails the test here.
        ASSERT_EQ(Screen::TwipsPerPixelX(), 15.0f) << "these tests assume 96 dots per inch";
        form.load();
        form.Show();
    }
    TestForm form;
};

TEST_F(FormTest, LoadRaisesTheLoadEventOnce) { EXPECT_EQ(form.loads, 1); }

TEST_F(FormTest, ClientAreaAndControlsArePlacedInPixelsFromTwips) {
    // 5685 / 15 = 379 and 4935 / 15 = 329.
    EXPECT_EQ(velmora::test::clientSize(form.hWnd()), (std::pair{379, 329}));
    struct Expected {
        const wchar_t* name;
        RECT rect;
    };
    // Each rectangle is the control's twips divided by 15. For example, Picture1 at 120, 240, of
    // 5415 x 4455 twips, becomes 8, 16, of 361 x 297 pixels, and Command2's 4680 and 855 become
    // 312 and 57.
    const Expected expected[] = {
        {L"Picture1", {8, 16, 8 + 361, 16 + 297}}, {L"Command1", {352, 272, 352 + 65, 272 + 33}},
        {L"Label1", {8, 0, 8 + 65, 17}},          {L"Option1", {72, 0, 72 + 49, 17}},
        {L"Option2", {112, 0, 112 + 41, 17}},     {L"Command2", {312, 0, 312 + 57, 17}},
    };
    for (const Expected& e : expected) {
        const RECT actual = placeInParent(form.controlWindow(e.name));
        // On a mismatch, the message gives the length of the control's text and the actual
        // rectangle.
        EXPECT_TRUE(EqualRect(&actual, &e.rect))
            << velmora::test::windowText(form.controlWindow(e.name)).size() << " " << actual.left << ","
            << actual.top << "," << actual.right << "," << actual.bottom;
    }
}

TEST_F(FormTest, CaptionsAndTabOrderFollowTheDescription) {
    EXPECT_EQ(velmora::test::windowText(form.hWnd()), L"Velmora test form");
    EXPECT_EQ(velmora::test::windowText(form.controlWindow(L"Command2")), L"&Close");
    EXPECT_EQ(velmora::test::windowText(form.controlWindow(L"Label1")), L"Sleep value:");
    // Tab moves the focus in tab order, whatever the drawing order.
    SetFocus(form.controlWindow(L"Picture1"));
    // Starting from Picture1 at tab index 0, Tab visits indexes 1, 3, 4 and 8, then wraps back to
    // 0; Label1 at index 2 is passed over.
    const wchar_t* order[] = {L"Command1", L"Option1", L"Option2", L"Command2", L"Picture1"};
    for (const wchar_t* next : order) {
        form.focusNextControl(true);
        EXPECT_EQ(GetFocus(), form.controlWindow(next)) << velmora::test::windowText(GetFocus()).size();
    }
    // From Picture1, one step backwards wraps to Command2, the last in tab order.
    form.focusNextControl(false);
    EXPECT_EQ(GetFocus(), form.controlWindow(L"Command2"));
}

TEST_F(FormTest, WhereControlsOverlapTheLaterInTabOrderIsOnTop) {
    // Command1 overlaps the picture box's lower right corner.
    POINT overlap = {360, 290};
    // Command1 spans 352..417 x 272..305 and Picture1 spans 8..369 x 16..313, so (360, 290) lies
    // in both; Command1 has tab index 1 and Picture1 has 0.
    EXPECT_EQ(ChildWindowFromPointEx(form.hWnd(), overlap, CWP_SKIPINVISIBLE), form.controlWindow(L"Command1"));
}

TEST_F(FormTest, ButtonClicksRaiseClickEvents) {
    // BM_CLICK makes the button send its click notification, and the form turns each notification
    // into a Click: two clicks give two.
    SendMessageW(form.controlWindow(L"Command1"), BM_CLICK, 0, 0);
    SendMessageW(form.controlWindow(L"Command1"), BM_CLICK, 0, 0);
    EXPECT_EQ(form.command1Clicks, 2);
}

TEST_F(FormTest, OptionButtonsFormOneGroupWithNoneSelectedAtFirst) {
    const HWND option1 = form.controlWindow(L"Option1");
    const HWND option2 = form.controlWindow(L"Option2");
    // After load no option is checked, though the two form one group.
    EXPECT_EQ(SendMessageW(option1, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageW(option2, BM_GETCHECK, 0, 0), BST_UNCHECKED);

    SendMessageW(option1, BM_CLICK, 0, 0);
    EXPECT_EQ(form.option1Clicks, 1);
    EXPECT_EQ(SendMessageW(option1, BM_GETCHECK, 0, 0), BST_CHECKED);
    SendMessageW(option1, BM_CLICK, 0, 0);  // already selected: no new Click
    EXPECT_EQ(form.option1Clicks, 1);

    // Selecting Option2 clears Option1, which shows that the two share one group.
    SendMessageW(option2, BM_CLICK, 0, 0);
    EXPECT_EQ(form.option2Clicks, 1);
    EXPECT_EQ(SendMessageW(option1, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageW(option2, BM_GETCHECK, 0, 0), BST_CHECKED);
}

// Keys as a user presses them, processed by the runtime's message loop.
class FormKeyboardTest : public FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        // Synthesized key presses go to the foreground window, so the form is brought to the
        // foreground before any key is pressed.
        SetForegroundWindow(form.hWnd());
        settle();
    }
    void press(WORD key, std::initializer_list<WORD> modifiers = {}) {
        velmora::test::pressKey(key, modifiers);
        settle();
    }
    void focus(const wchar_t* control) {
        SetFocus(form.controlWindow(control));
        settle();
    }
    HWND focused() const { return GetFocus(); }
    // settle runs the runtime's doEvents for 150 ms, sleeping 5 ms between passes, so input from
    // pressKey or SetFocus is handled by the runtime's loop before the next check.
    static void settle() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
        while (std::chrono::steady_clock::now() < end) {
            doEvents();
            Sleep(5);
        }
    }
};

TEST_F(FormKeyboardTest, EscapeClicksNothing) {
    // Escape is pressed with each of four controls focused in turn; none of them may click.
    for (const wchar_t* control : {L"Command1", L"Option1", L"Picture1", L"Command2"}) {
        focus(control);
        press(VK_ESCAPE);
    }
    EXPECT_EQ(form.clicks(), 0);
}

TEST_F(FormKeyboardTest, EnterClicksTheCommandButtonThatHasTheFocusAndNothingElse) {
    focus(L"Command1");
    press(VK_RETURN);
    EXPECT_EQ(form.command1Clicks, 1);
    // With the focus on an option button or on the picture box, Enter adds no click.
    for (const wchar_t* control : {L"Option1", L"Picture1"}) {
        focus(control);
        press(VK_RETURN);
    }
    EXPECT_EQ(form.clicks(), 1);
    focus(L"Option2");
    press(VK_SPACE);
    EXPECT_EQ(form.option2Clicks, 1) << "Space clicks the option button that has the focus";
}

TEST_F(FormKeyboardTest, AccessKeysNeedAlt) {
    for (const wchar_t* control : {L"Command1", L"Option1", L"Picture1"}) {
        focus(control);
        // 'C' is the access key of "&Close"; pressed without Alt while each of three other
        // controls has the focus, it must not click Command2.
        press('C');
    }
    EXPECT_EQ(form.clicks(), 0) << "a plain letter is no access key";
    press('C', {VK_MENU});
    EXPECT_EQ(form.command2Clicks, 1) << "Alt+C clicks \"&Close\"";
}

// On Windows an option button reports a click when it gets the focus and is
// not selected; Wine's do not, so the tests' option buttons are made to.
LRESULT CALLBACK clickOnFocus(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The original procedure, saved as a window property before subclassing, handles the message
    // first.
    const auto original = reinterpret_cast<WNDPROC>(GetPropW(window, L"VelmoraOriginalProcedure"));
    const LRESULT result = CallWindowProcW(original, window, message, wParam, lParam);
    // After WM_SETFOCUS, a button that is not checked sends BN_CLICKED to its parent with its
    // control ID, as a real click would.
    if (message == WM_SETFOCUS && SendMessageW(window, BM_GETCHECK, 0, 0) != BST_CHECKED) {
        SendMessageW(GetParent(window), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), BN_CLICKED),
                     reinterpret_cast<LPARAM>(window));
    }
    return result;
}

TEST_F(FormKeyboardTest, TabAndShiftTabMoveTheFocusInTabOrderAndClickNothing) {
    for (const wchar_t* option : {L"Option1", L"Option2"}) {
        const HWND window = form.controlWindow(option);
        // Each option button's procedure is saved as a property and replaced by clickOnFocus, so
        // the form gets a BN_CLICKED whenever either button takes the focus while unchecked.
        SetPropW(window, L"VelmoraOriginalProcedure", reinterpret_cast<HANDLE>(GetWindowLongPtrW(window, GWLP_WNDPROC)));
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(clickOnFocus));
    }
    focus(L"Picture1");
    const std::vector<const wchar_t*> tabOrder = {L"Command1", L"Option1", L"Option2", L"Command2", L"Picture1"};
    for (std::size_t i = 0; i < tabOrder.size(); ++i) {
        press(VK_TAB);
        EXPECT_EQ(focused(), form.controlWindow(tabOrder[i])) << "after Tab number " << i + 1;
    }
    // The first test of i-- > 0 leaves i at 3, and the last passing test leaves it at 0. So four
    // Shift+Tabs go from Picture1 back through Command2, Option2 and Option1 to Command1.
    for (std::size_t i = tabOrder.size() - 1; i-- > 0;) {
        press(VK_TAB, {VK_SHIFT});
        EXPECT_EQ(focused(), form.controlWindow(tabOrder[i])) << "Shift+Tab back to stop " << i + 1;
    }
    // No clicks, although focusing each option sent BN_CLICKED: those notifications must not count
    // as Click events.
    EXPECT_EQ(form.clicks(), 0);
    SendMessageW(form.controlWindow(L"Option1"), BM_CLICK, 0, 0);
    EXPECT_EQ(form.option1Clicks, 1) << "a click still selects";
}

TEST_F(FormTest, TimerTicksNeverOverlap) {
    // tmrTest starts as described, with interval 1 and disabled; enabled for 300 ms of pumping, it
    // must tick at least three times.
    Timer& timer = form.timer(L"tmrTest");
    EXPECT_EQ(timer.Interval(), 1u);
    EXPECT_FALSE(timer.Enabled());
    timer.setEnabled(true);
    velmora::test::pumpMessages(std::chrono::milliseconds(300));
    timer.setEnabled(false);
    EXPECT_GE(form.ticks, 3);
    // maxDepth of 1 means no tick began while another was still running.
    EXPECT_EQ(form.maxDepth, 1);
}

TEST_F(FormTest, DrawingOnTheFormsDeviceContextShowsAtOnce) {
    velmora::test::pumpMessages(std::chrono::milliseconds(300));  // until the window is mapped and painted
    // Picture1 ends at x 369 and Command1 at y 305, so 370..378 x 315..328 lies under neither.
    const RECT square = {370, 315, 378, 328};  // a corner that no control covers
    HBRUSH brush = CreateSolidBrush(RGB(10, 200, 30));
    // The square is drawn straight onto the form's device context, with no paint message.
    FillRect(form.hDC(), &square, brush);
    DeleteObject(brush);
    velmora::test::pumpMessages(std::chrono::milliseconds(100));  // Wine shows window surfaces from its loop
    POINT corner = {374, 320};
    ClientToScreen(form.hWnd(), &corner);
    // readScreen gives each pixel as blue, green, red, so RGB(10, 200, 30) reads back as 30, 200,
    // 10.
    const auto pixels = velmora::test::readScreen({corner.x, corner.y, corner.x + 1, corner.y + 1});
    EXPECT_EQ(pixels.pixel(0, 0)[0], 30);
    EXPECT_EQ(pixels.pixel(0, 0)[1], 200);
    EXPECT_EQ(pixels.pixel(0, 0)[2], 10);
}

TEST(FormWindowState, AMaximisedFormShowsMaximised) {
    // A form with no controls, 720 x 645 twips, which is 48 x 43 pixels.
    Form form(FormDescription{.caption = L"Velmora maximised form", .clientWidth = 720, .clientHeight = 645});
    form.load();
    // The state is set after load but before Show, and WindowState reports it at once.
    form.setWindowState(kWindowStateMaximized);
    EXPECT_EQ(form.WindowState(), kWindowStateMaximized);
    form.Show();
    velmora::test::pumpMessages(std::chrono::milliseconds(200));
    EXPECT_TRUE(IsZoomed(form.hWnd()));
}

TEST(FormHotKey, TheCloseKeyClosesTheForm) {
    Form form(FormDescription{.caption = L"Velmora hot key form", .clientWidth = 720, .clientHeight = 645,
                              .closeHotKey = HotKey{MOD_CONTROL | MOD_ALT, 'Q'}});
    form.load();
    form.Show();
    const HWND window = form.hWnd();
    // Ctrl+Alt+Q is the form's close key; pressing it and then pumping for 300 ms must destroy the
    // window.
    velmora::test::pressKey('Q', {VK_CONTROL, VK_MENU});
    velmora::test::pumpMessages(std::chrono::milliseconds(300));
    EXPECT_FALSE(IsWindow(window));
    // Once closed, the form no longer holds a window handle.
    EXPECT_EQ(form.hWnd(), nullptr);
}

// Registering the close key where the system refuses MOD_NOREPEAT (before
// Windows 7), and where another program holds the key.
struct HotKeyRegistration {
    UINT modifiers;
    UINT key;
};

class RefusedHotKeys {
public:
    explicit RefusedHotKeys(DWORD refusal, bool refuseOnlyNoRepeat)
        : binding_(user32::RegisterHotKey, [=, this](HWND window, int id, UINT modifiers, UINT key) {
              calls.push_back({modifiers, key});
              // With refuseOnlyNoRepeat set, calls without kNoRepeatModifier pass through to the
              // real RegisterHotKey; every other call fails, with `refusal` as the last error.
              if (refuseOnlyNoRepeat && !(modifiers & kNoRepeatModifier)) {
                  return user32::RegisterHotKey.real()(window, id, modifiers, key);
              }
              SetLastError(refusal);
              return FALSE;
          }) {}
    std::vector<HotKeyRegistration> calls;

private:
    ScopedSubstitute<decltype(user32::RegisterHotKey)> binding_;
};

TEST(FormHotKey, WhereTheSystemRefusesNoRepeatTheKeyIsRegisteredWithoutIt) {
    RefusedHotKeys system(ERROR_INVALID_PARAMETER, true);
    Form form(FormDescription{.caption = L"Velmora hot key form", .clientWidth = 720, .clientHeight = 645,
                              .closeHotKey = HotKey{MOD_CONTROL | MOD_ALT, 'Q'}});
    form.load();
    form.Show();
    // Two calls: the first, with MOD_NOREPEAT added, is refused with ERROR_INVALID_PARAMETER; the
    // second, without it, is passed to the system.
    ASSERT_EQ(system.calls.size(), 2u);
    EXPECT_EQ(system.calls[0].modifiers, MOD_CONTROL | MOD_ALT | kNoRepeatModifier);
    EXPECT_EQ(system.calls[1].modifiers, static_cast<UINT>(MOD_CONTROL | MOD_ALT));
    const HWND window = form.hWnd();
    velmora::test::pressKey('Q', {VK_CONTROL, VK_MENU});
    velmora::test::pumpMessages(std::chrono::milliseconds(300));
    EXPECT_FALSE(IsWindow(window)) << "the key registered without MOD_NOREPEAT closes the form";
}

TEST(FormHotKey, AKeyHeldByAnotherProgramLeavesTheFormRunningAndClosableFromItsTaskbarButton) {
    // Every registration is refused as already registered, so the form holds no close key at all.
    RefusedHotKeys system(ERROR_HOTKEY_ALREADY_REGISTERED, false);
    Form form(FormDescription{.caption = L"Velmora hot key form", .border = BorderStyle::None, .clientWidth = 720,
                              .clientHeight = 645, .closeHotKey = HotKey{MOD_CONTROL | MOD_ALT, 'Q'}});
    form.load();
    form.Show();
    // For this error the runtime does not try again without MOD_NOREPEAT, as it does for
    // ERROR_INVALID_PARAMETER.
    EXPECT_EQ(system.calls.size(), 1u) << "a key another program holds is not asked for again";
    const HWND window = form.hWnd();
    ASSERT_TRUE(IsWindowVisible(window));
    PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);  // what the taskbar button's Close sends
    velmora::test::pumpMessages(std::chrono::milliseconds(300));
    EXPECT_FALSE(IsWindow(window));
}

}  // namespace

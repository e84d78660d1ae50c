/*
 * Builds a top-level window and its child controls from a FormDescription, and routes their
 * messages back to the owning Form. The constructor puts the controls in tab order. load calls
 * createWindow, which registers the shared window class once, creates the window with `this` as
 * its creation parameter, then creates each control with id kFirstControlId plus its index.
 * windowProcedure stores the Form pointer in the window's user data at WM_NCCREATE and forwards
 * later messages to handleMessage. That function turns button clicks, timer ticks, the close hot
 * key and maximise limits into calls on the form. WM_DESTROY and WM_NCDESTROY undo the bindings.
 */
#include "form.h"

#include <algorithm>
#include <utility>

#include "error_handling.h"
#include "handles.h"
#include "message_loop.h"
#include "platform.h"
#include "screen.h"

namespace velmora::runtime {
namespace {

// fromWindow compares a window's class name with this string to recognise a form.
constexpr wchar_t kFormClass[] = L"VelmoraForm";
// The single hot-key id a form registers; WM_HOTKEY and UnregisterHotKey compare against it.
constexpr int kCloseHotKeyId = 1;
// Control ids start above the ones the dialog manager gives a meaning to
// (IDOK 1 for Enter, IDCANCEL 2 for Escape, up to IDCONTINUE 11), so that no
// key stands in for a click on a control.
constexpr int kFirstControlId = 100;

void registerFormClass(WNDPROC formProcedure) {
    // The static's initializer runs on the first call only. Later calls, even with another
    // procedure, change nothing.
    static const bool registered = [formProcedure] {
        HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSEXW form{};
        form.cbSize = sizeof(form);
        form.style = CS_OWNDC | CS_DBLCLKS;  // an own DC: hDC stays valid and shows at once
        form.lpfnWndProc = formProcedure;
        form.hInstance = instance;
        form.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        // Icon resource 1 of the executable. LoadIconW gives null when there is none, and the
        // class then has no icon.
        form.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
        // A system colour index plus one is how a class names a system-colour brush.
        form.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        form.lpszClassName = kFormClass;
        return RegisterClassExW(&form) != 0;
    }();
    (void)registered;
}

// The controls' font: 8-point MS Sans Serif at the screen's resolution.
HFONT controlFont() {
    // Created once for the process and kept. The negative height asks for character height: at 96
    // dpi, -MulDiv(8, 96, 72) = -11.
    static const HFONT font = [] {
        const int height = -MulDiv(8, GetDeviceCaps(WindowDC::screen().get(), LOGPIXELSY), 72);
        return CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"MS Sans Serif");
    }();
    return font;
}

DWORD formStyle(BorderStyle border) {
    // A borderless form keeps a system menu so that its taskbar button can close it.
    return border == BorderStyle::None ? WS_POPUP | WS_SYSMENU | WS_CLIPCHILDREN
                                       : WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
}

DWORD formExtendedStyle(BorderStyle border) {
    // WS_EX_CONTROLPARENT lets dialog-style navigation enter the child controls. WS_EX_APPWINDOW
    // gives a borderless popup its taskbar button.
    return WS_EX_CONTROLPARENT | (border == BorderStyle::None ? WS_EX_APPWINDOW : 0);
}

}  // namespace

Form::Form(FormDescription description)
    : description_(std::move(description)), windowState_(description_.windowState) {
    // stable_sort keeps controls of equal tabIndex in described order. That order fixes their ids
    // and which one is drawn on top.
    std::stable_sort(description_.controls.begin(), description_.controls.end(),
                     [](const ControlDescription& a, const ControlDescription& b) { return a.tabIndex < b.tabIndex; });
    for (const ControlDescription& control : description_.controls) controls_.emplace_back(control);
}

Form::~Form() {
    // DestroyWindow sends WM_DESTROY and WM_NCDESTROY to handleMessage while the object still
    // exists, so timers stop and the pointer is detached first.
    if (window_) DestroyWindow(window_);
}

void Form::load() {
    // A second load raises Form_Load again without creating a second window.
    if (!window_) createWindow();
    Form_Load();
}

void Form::createWindow() {
    registerFormClass(windowProcedure);
    const DWORD style = formStyle(description_.border);
    const DWORD extendedStyle = formExtendedStyle(description_.border);
    RECT frame = {0, 0, Screen::pixelsFromTwipsX(description_.clientWidth),
                  Screen::pixelsFromTwipsY(description_.clientHeight)};
    // The client size is converted from twips, and AdjustWindowRectEx grows it by this style's
    // frame, so the client area gets the described size.
    AdjustWindowRectEx(&frame, style, FALSE, extendedStyle);
    // Forms open in the middle of the screen.
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    // Centres the window on the primary screen. A window larger than the screen gets a negative
    // left or top.
    const int left = (user32::GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int top = (user32::GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    // window_ is set by windowProcedure during WM_NCCREATE, so the returned handle is not needed
    // here.
    CreateWindowExW(extendedStyle, kFormClass, description_.caption.c_str(), style, left, top, width, height, nullptr,
                    nullptr, GetModuleHandleW(nullptr), this);
    // Any creation failure is reported as out of memory.
    if (!window_) throw RuntimeError::outOfMemory();
    // The window's own device context (its class has CS_OWNDC): it lives as
    // long as the window and is never released.
    deviceContext_ = GetDC(window_);
    registerForm(window_);
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        // Ids are kFirstControlId plus the tab-order index, which controlById reverses. For
        // example, the third control gets id 102.
        createControl(controls_[i], kFirstControlId + static_cast<int>(i));
    }
    if (description_.closeHotKey) registerCloseHotKey(*description_.closeHotKey);
}

void Form::registerCloseHotKey(const HotKey& key) {
    // Without auto-repeat, so that holding the keys closes once; systems
    // before Windows 7 do not know that flag and refuse it. A key that another
    // program holds stays with it: the form then closes from its taskbar
    // button only.
    if (user32::RegisterHotKey(window_, kCloseHotKeyId, key.modifiers | kNoRepeatModifier, key.key)) return;
    // An occupied combination would fail again without the flag, so it is left to its holder.
    if (GetLastError() == ERROR_HOTKEY_ALREADY_REGISTERED) return;
    // Any other failure is taken to mean the flag is unknown, so the key is registered again
    // without it. The result of that second attempt is not examined.
    user32::RegisterHotKey(window_, kCloseHotKeyId, key.modifiers, key.key);
}

void Form::createControl(Control& control, int id) {
    const ControlDescription& d = control.description;
    if (d.kind == ControlKind::Timer) {
        // A timer has no window. Its timer id is the control id, so WM_TIMER on the form finds it
        // through controlById.
        control.timer = std::make_unique<Timer>(window_, static_cast<UINT_PTR>(id), d.interval, d.enabled);
        return;
    }
    DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
    DWORD extendedStyle = 0;
    const wchar_t* windowClass = L"BUTTON";
    // Only option buttons created earlier already have a window. This is therefore true only for
    // the first option button in tab order, which alone starts a group.
    const bool firstOption = d.kind == ControlKind::OptionButton &&
                             std::none_of(controls_.begin(), controls_.end(), [&](const Control& other) {
                                 return other.window && other.description.kind == ControlKind::OptionButton;
                             });
    switch (d.kind) {
        case ControlKind::CommandButton:
            style |= BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP;
            break;
        case ControlKind::OptionButton:
            // The runtime keeps the group itself (see optionClicked).
            style |= BS_RADIOBUTTON | WS_TABSTOP | (firstOption ? WS_GROUP : 0);
            break;
        case ControlKind::Label:
            windowClass = L"STATIC";
            style |= SS_LEFTNOWORDWRAP | WS_GROUP;
            break;
        case ControlKind::PictureBox:
            windowClass = PictureBox::windowClass();
            style |= WS_TABSTOP | WS_GROUP;
            extendedStyle = WS_EX_CLIENTEDGE;
            break;
        case ControlKind::Timer:
            break;
    }
    // Geometry is converted from twips, and the control id is passed in the menu parameter, as
    // child windows expect.
    control.window = CreateWindowExW(
        extendedStyle, windowClass, d.caption.c_str(), style, Screen::pixelsFromTwipsX(d.left),
        Screen::pixelsFromTwipsY(d.top), Screen::pixelsFromTwipsX(d.width), Screen::pixelsFromTwipsY(d.height),
        window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    if (!control.window) throw RuntimeError::outOfMemory();
    // Where controls overlap, the later one in tab order is drawn on top.
    SetWindowPos(control.window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Every control gets the shared font. FALSE skips a redraw, since the form is not shown yet.
    SendMessageW(control.window, WM_SETFONT, reinterpret_cast<WPARAM>(controlFont()), FALSE);
    // A non-null pictureBox is what tells pictureBox() that the form is loaded.
    if (d.kind == ControlKind::PictureBox) control.pictureBox = std::make_unique<PictureBox>(control.window);
}

void Form::Show() {
    // The state set before showing, for example by Form_Load, decides how the form first appears.
    ShowWindow(window_, windowState_ == kWindowStateMaximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    UpdateWindow(window_);
}

void Form::setWindowState(int state) {
    windowState_ = state;
    // Before the form is visible, only the state is stored, and Show applies it.
    if (window_ && IsWindowVisible(window_)) {
        const int command = state == kWindowStateMaximized   ? SW_MAXIMIZE
                            : state == kWindowStateMinimized ? SW_MINIMIZE
                                                             : SW_RESTORE;
        ShowWindow(window_, command);
    }
}

template <typename Controls>
auto* Form::findControl(Controls& controls, const std::wstring& name) {
    const auto found = std::find_if(controls.begin(), controls.end(),
                                    [&](const Control& control) { return control.description.name == name; });
    // Taking the vector as a template parameter serves both const and non-const callers; the
    // returned pointer's constness follows the vector's.
    return found == controls.end() ? nullptr : &*found;
}

Form::Control& Form::controlNamed(const std::wstring& name, ControlKind kind) {
    Control* control = findControl(controls_, name);
    // A missing name and a wrong kind raise the same internal error.
    if (!control || control->description.kind != kind) {
        throw RuntimeError(kInternalError, L"The form has no control " + name + L" of that kind");
    }
    return *control;
}

PictureBox& Form::pictureBox(const std::wstring& name) {
    Control& control = controlNamed(name, ControlKind::PictureBox);
    // Null until createWindow has made the control.
    if (!control.pictureBox) throw RuntimeError(kInternalError, L"The form is not loaded");
    return *control.pictureBox;
}

Timer& Form::timer(const std::wstring& name) {
    Control& control = controlNamed(name, ControlKind::Timer);
    if (!control.timer) throw RuntimeError(kInternalError, L"The form is not loaded");
    return *control.timer;
}

HWND Form::controlWindow(const std::wstring& name) const {
    const Control* control = findControl(controls_, name);
    // Timers have no window, so a timer's name gives null.
    return control ? control->window : nullptr;
}

void Form::onClick(const std::wstring& control, std::function<void()> handler) {
    Control* found = findControl(controls_, control);
    // Only command buttons and option buttons accept click handlers.
    if (!found || (found->description.kind != ControlKind::CommandButton &&
                   found->description.kind != ControlKind::OptionButton)) {
        throw RuntimeError(kInternalError, L"The form has no button " + control);
    }
    found->handler = std::move(handler);
}

void Form::onTimer(const std::wstring& timerName, std::function<void()> handler) {
    controlNamed(timerName, ControlKind::Timer).handler = std::move(handler);
}

Form::Control* Form::controlById(int id) {
    const int index = id - kFirstControlId;
    // Ids outside the controls' range give null, for example 99 or 100 plus the control count.
    return index >= 0 && static_cast<std::size_t>(index) < controls_.size() ? &controls_[index] : nullptr;
}

Form* Form::fromWindow(HWND window) {
    if (!window) return nullptr;
    wchar_t name[32];
    // The class check keeps the user data of other windows from being read as a Form.
    if (!GetClassNameW(window, name, 32) || std::wstring(name) != kFormClass) return nullptr;
    return reinterpret_cast<Form*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

void Form::optionClicked(Control& option) {
    // Click is raised when an option becomes the selected one, not when the
    // selected option is clicked again.
    if (selectedOption_ == &option) return;
    selectedOption_ = &option;
    for (Control& control : controls_) {
        if (control.description.kind == ControlKind::OptionButton) {
            // BS_RADIOBUTTON controls do not check themselves. This loop checks the chosen option
            // and unchecks every other one.
            SendMessageW(control.window, BM_SETCHECK, &control == &option ? BST_CHECKED : BST_UNCHECKED, 0);
        }
    }
    // selectedOption_ is set before the handler runs. A click on the same option raised from
    // within the handler therefore returns early.
    if (option.handler) runEventHandler(option.handler);
}

void Form::fitToMonitor(MINMAXINFO& limits) const {
    // A borderless form maximises over the whole monitor, not only its work area.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    // Falls back to the primary monitor. If no monitor information is available, the system limits
    // stay unchanged.
    if (!GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY), &monitor)) return;
    // The code expresses the position relative to the work area. For example, a 40-pixel taskbar
    // along the top gives 0 - 40 = -40.
    limits.ptMaxPosition = {monitor.rcMonitor.left - monitor.rcWork.left, monitor.rcMonitor.top - monitor.rcWork.top};
    limits.ptMaxSize = {monitor.rcMonitor.right - monitor.rcMonitor.left,
                        monitor.rcMonitor.bottom - monitor.rcMonitor.top};
}

LRESULT CALLBACK Form::windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // WM_NCCREATE carries the creation parameters. Messages sent before it, such as
    // WM_GETMINMAXINFO, find no form and get default handling.
    if (message == WM_NCCREATE) {
        auto* form = static_cast<Form*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        form->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto* form = reinterpret_cast<Form*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!form) return DefWindowProcW(window, message, wParam, lParam);
    return form->handleMessage(message, wParam, lParam);
}

LRESULT Form::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            if (HIWORD(wParam) == BN_CLICKED) {
                if (Control* control = controlById(LOWORD(wParam))) {
                    if (control->description.kind == ControlKind::OptionButton) {
                        // While movingFocus_ is set, BN_CLICKED from an option button is ignored,
                        // so moving focus does not select an option.
                        if (!movingFocus_) optionClicked(*control);
                    } else if (control->handler) {
                        runEventHandler(control->handler);
                    }
                }
                // Every BN_CLICKED is consumed, even one whose id matches no control.
                return 0;
            }
            break;
        case WM_TIMER:
            // Timer ids are control ids, so the lookup is the same as for buttons.
            if (Control* control = controlById(static_cast<int>(wParam)); control && control->timer) {
                control->timer->tick(control->handler);
                return 0;
            }
            break;
        case WM_HOTKEY:
            // Posting WM_CLOSE lets default handling destroy the window after this message
            // returns. Hot keys are consumed whatever their id.
            if (wParam == kCloseHotKeyId) PostMessageW(window_, WM_CLOSE, 0, 0);
            return 0;
        case WM_GETMINMAXINFO:
            // Sizable forms keep the system's maximise limits.
            if (description_.border == BorderStyle::None) {
                fitToMonitor(*reinterpret_cast<MINMAXINFO*>(lParam));
                return 0;
            }
            break;
        case WM_DESTROY:
            if (description_.closeHotKey) UnregisterHotKey(window_, kCloseHotKeyId);
            // Timers are released while the window still exists.
            for (Control& control : controls_) control.timer.reset();
            unregisterForm(window_);
            break;
        case WM_NCDESTROY: {
            // Clearing window_ keeps the destructor from destroying the window a second time.
            // Clearing the user data sends any later message to DefWindowProcW.
            const HWND window = std::exchange(window_, nullptr);
            deviceContext_ = nullptr;
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            return DefWindowProcW(window, message, wParam, lParam);
        }
        default:
            break;
    }
    // Messages not handled above get default handling for the form's window.
    return DefWindowProcW(window_, message, wParam, lParam);
}

}  // namespace velmora::runtime

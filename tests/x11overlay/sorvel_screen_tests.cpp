// What sorvel shows, checked on Xvfb with real X clients: every pixel the
// exact gray of the screen without it, changes shown without any further
// event, screen size changes followed, and input passing through; and the
// stacking order it keeps of the windows.
// GoogleTest first: Xlib defines None as a macro.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <csignal>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "gray_model.h"
#include "scene_client.h"
#include "sorvel_run.h"
#include "tracked_window.h"
#include "virtual_display.h"

namespace velmora::test {
namespace {

// Opaque 24-bit white, used only for the border of the window that hangs off the left edge in the
// first test.
constexpr Colour kWhite = 0xFFFFFF;

// Waits until two captures a moment apart agree: the clients have drawn.
ScreenImage settledScreen(const TestClient& client) {
    // Polls up to 100 times, 100 ms apart (about ten seconds in all), and accepts the first
    // capture that equals the one before it. On timeout it records a non-fatal failure and still
    // returns the last capture, so the caller goes on and reports its own mismatch.
    ScreenImage last = client.capture();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::this_thread::sleep_for(100ms);
        ScreenImage now = client.capture();
        if (now.pixels == last.pixels) return now;
        last = std::move(now);
    }
    ADD_FAILURE() << "the screen did not settle";
    return last;
}

// The screen of a desktop: a tiled background, windows of every kind, one
// of them a real X program (xlogo, which draws itself on every expose).
TEST(SorvelScreen, EveryPixelIsTheGrayOfTheScreenWithoutTheOverlay) {
    // The colour reference is captured before sorvel starts. Once sorvel covers the screen, the
    // only expectation is the gray of that capture.
    VirtualDisplay server({.width = 1920, .height = 1080});
    TestClient client(server.name());
    client.setRootBackground(61, 37, noise(1), false);
    Scene scene(client);
    scene.add({.x = 40, .y = 30, .width = 700, .height = 500, .content = noise(2)});
    scene.add({.x = 600, .y = 200, .width = 640, .height = 400, .borderWidth = 9, .border = 0xC08040,
               .content = gradient()});
    scene.add({.x = 300, .y = 650, .width = 520, .height = 300, .content = grayRamp()});
    // A 32-bit window with every alpha value, over the others.
    scene.add({.x = 500, .y = 480, .width = 400, .height = 256, .borderWidth = 2, .border = 0xFF2080F0,
               .content = [](int x, int y) { return static_cast<Colour>(y) << 24 | (noise(3)(x, y) & 0xFFFFFF); },
               .argb = true});
    SceneWindow& shaped = scene.add({.x = 1300, .y = 100, .width = 300, .height = 300,
                                     .content = stripes(0xFF0000, 0x00FF80, 7)});
    // A cross of two 100-pixel bars plus a lone 30 x 30 square. The rest of the 300 x 300 window
    // must show whatever lies beneath it.
    shaped.setBoundingShape({{100, 0, 100, 300}, {0, 100, 300, 100}, {20, 20, 30, 30}});
    scene.add({.x = 1250, .y = 350, .width = 200, .height = 120, .content = flat(0x3366CC), .overrideRedirect = true});
    // x = -60 puts the window, border included, partly off the left edge of the screen.
    scene.add({.x = -60, .y = 900, .width = 400, .height = 300, .borderWidth = 4, .border = kWhite,
               .content = noise(4)});
    SceneWindow& parent = scene.add({.x = 1000, .y = 700, .width = 400, .height = 300, .content = gradient()});
    // A subwindow made with plain Xlib, outside the Scene, at 40,30 inside its parent with a
    // 3-pixel border, so nested windows are covered too.
    const Window child = XCreateSimpleWindow(client.display(), parent.id(), 40, 30, 200, 120, 3, 0x00FF00, 0xAA3311);
    XMapWindow(client.display(), child);
    // Added and then unmapped: its magenta must appear nowhere on the screen.
    scene.add({.x = 10, .y = 10, .width = 300, .height = 300, .content = flat(0xFF00FF)}).unmap();
    // An InputOnly window over the whole screen draws nothing, so the reference capture must look
    // as if it were absent.
    const Window inputOnly = XCreateWindow(client.display(), client.root(), 0, 0, 1920, 1080, 0, 0, InputOnly,
                                           CopyFromParent, 0, nullptr);
    XMapWindow(client.display(), inputOnly);
    ChildProcess xlogo({"/usr/bin/xlogo", "-name", "logoapp", "-geometry", "260x260+1560+560", "-bg", "#e02020", "-fg", "#2040ff",
                        "-render", "-shape"},
                       server.name());
    // Sync, then give xlogo time to map and draw; settledScreen then waits until the pictures stop
    // changing.
    client.sync();
    std::this_thread::sleep_for(300ms);
    const ScreenImage colour = settledScreen(client);

    // startSorvel returns only after sorvel reports its first paint, and the gray picture must
    // then appear within kShowTimeout.
    auto sorvel = startSorvel(server.name());
    EXPECT_EQ(client.waitForScreen(grayOf(colour), kShowTimeout), "");

    // SIGTERM must end sorvel with exit status 0.
    sorvel->sendSignal(SIGTERM);
    EXPECT_EQ(sorvel->waitForExit(kShowTimeout), 0);
}

// A window as the test placed it, and whether it keeps its colours.
struct Placed {
    // Position and size in root coordinates; width and height include any border, as
    // shownWindowOfClass reports them.
    int x, y, width, height;
    bool kept;
};

// What sorvel shows with some windows kept in colour: the colour screen
// where the topmost window at a pixel is kept, its gray everywhere else.
ScreenImage keptInColour(const ScreenImage& colour, const std::vector<Placed>& bottomToTop) {
    // Scans each pixel against the windows from the topmost down. The first rectangle that
    // contains the pixel decides it: kept copies the colour pixel, otherwise the gray stays, and
    // the loop stops, so lower windows never count. Example from the second test: pixel (120,120)
    // lies in xlogo (asked for at +100+100, kept) and in the editor cover (50..199 by 50..169, not
    // kept). The cover is higher, so the pixel stays gray.
    ScreenImage expected = grayOf(colour);
    for (int y = 0; y < colour.height; ++y) {
        for (int x = 0; x < colour.width; ++x) {
            for (auto it = bottomToTop.rbegin(); it != bottomToTop.rend(); ++it) {
                if (x < it->x || y < it->y || x >= it->x + it->width || y >= it->y + it->height) continue;
                // Row-major index, widened before the multiply: pixel (x,y) sits at y * width + x.
                const std::size_t at = static_cast<std::size_t>(y) * colour.width + x;
                if (it->kept) expected.pixels[at] = colour.pixels[at];
                break;
            }
        }
    }
    return expected;
}

// Sets WM_CLASS. XClassHint takes non-const char pointers, hence the casts; the strings are only
// read.
void setClass(Display* display, Window window, const char* instance, const char* className) {
    XClassHint hint{const_cast<char*>(instance), const_cast<char*>(className)};
    XSetClassHint(display, window, &hint);
}

// The shown child of the root whose WM_CLASS class is `className`, with its
// place and size (border included); waits for it.
std::optional<Placed> shownWindowOfClass(const TestClient& client, const std::string& className, Window& found) {
    // Polls every 20 ms until kShowTimeout. Only direct children of the root are examined, and the
    // first viewable one whose class matches wins. On timeout it returns nullopt and leaves
    // `found` untouched.
    const auto deadline = std::chrono::steady_clock::now() + kShowTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        Window root = None, parent = None;
        Window* children = nullptr;
        unsigned count = 0;
        XQueryTree(client.display(), client.root(), &root, &parent, &children, &count);
        // The ids are copied before XFree releases the array that XQueryTree returned.
        const std::vector<Window> windows(children, children + count);
        if (children) XFree(children);
        for (Window window : windows) {
            XClassHint hint{};
            XWindowAttributes attributes;
            // Windows without WM_CLASS are skipped. Both returned strings are freed after the
            // comparison, whichever way it goes.
            if (!XGetClassHint(client.display(), window, &hint)) continue;
            // Compares the class (res_class), not the instance, case-sensitively. xlogo's class is
            // looked up as "XLogo".
            const bool wanted = className == hint.res_class;
            XFree(hint.res_name);
            XFree(hint.res_class);
            if (!wanted || !XGetWindowAttributes(client.display(), window, &attributes) ||
                attributes.map_state != IsViewable) {
                continue;
            }
            found = window;
            const int border = attributes.border_width;
            // X reports x and y at the outer corner of the border, but width and height without
            // it. Adding twice the border gives the full area the window covers on screen.
            return Placed{attributes.x, attributes.y, attributes.width + 2 * border, attributes.height + 2 * border,
                          true};
        }
        std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
}

// xlogo kept by its instance name, with a dialog of it, a popup of its
// class, a window of another class over both, and windows that change class
// or appear while sorvel runs.
TEST(SorvelKeptColours, KeptWindowsShowTheirColoursWithTheirMenusAndDialogs) {
    VirtualDisplay server({.width = 1024, .height = 768});
    TestClient client(server.name());
    Display* display = client.display();
    client.setRootBackground(40, 40, noise(31), false);
    ChildProcess xlogo({"/usr/bin/xlogo", "-name", "logoapp", "-geometry", "300x300+100+100", "-bg", "#e02020", "-fg", "#2040ff"},
                       server.name());
    Window logo = None;
    // xlogo must be mapped before the dialog below can name it in WM_TRANSIENT_FOR.
    const std::optional<Placed> logoPlace = shownWindowOfClass(client, "XLogo", logo);
    ASSERT_TRUE(logoPlace.has_value()) << "xlogo did not show";

    Scene scene(client);
    const SceneWindow& dialog = scene.add({.x = 300, .y = 150, .width = 250, .height = 200, .content = gradient()});
    setClass(display, dialog.id(), "dialog", "Dialog");
    XSetTransientForHint(display, dialog.id(), logo);
    const SceneWindow& popup = scene.add(
        {.x = 150, .y = 350, .width = 120, .height = 90, .content = flat(0x30C060), .overrideRedirect = true});
    setClass(display, popup.id(), "popup", "XLogo");
    const SceneWindow& cover = scene.add({.x = 50, .y = 50, .width = 150, .height = 120, .content = noise(32)});
    setClass(display, cover.id(), "editor", "Editor");
    const SceneWindow& menu = scene.add(
        {.x = 600, .y = 400, .width = 150, .height = 100, .content = flat(0xC0A020), .overrideRedirect = true});
    setClass(display, menu.id(), "menu", "Other");
    const SceneWindow& later = scene.add({.x = 650, .y = 100, .width = 200, .height = 150, .content = noise(33)});
    setClass(display, later.id(), "later", "Later");
    client.sync();
    ScreenImage colour = settledScreen(client);

    // Two names to keep, given by long and short option. Judging by the expectations, "LogoApp"
    // matches xlogo's instance "logoapp" regardless of case, while "Editorial" does not match the
    // class "Editor", so a prefix is not enough.
    auto sorvel = startSorvel(server.name(), {"--keep-colour", "Editorial", "-k", "LogoApp"});
    // Listed in the order the windows were created and stacked, bottom to top. The kept windows
    // are xlogo, its dialog (transient for xlogo) and the popup, whose class XLogo is xlogo's even
    // though neither of its names is LogoApp. Cover, menu and later stay gray.
    std::vector<Placed> placed{*logoPlace, {300, 150, 250, 200, true}, {150, 350, 120, 90, true},
                               {50, 50, 150, 120, false}, {600, 400, 150, 100, false},
                               {650, 100, 200, 150, false}};
    EXPECT_EQ(client.waitForScreen(keptInColour(colour, placed), kShowTimeout), "") << "at start";

    // The new instance "logoAPP" differs only in case from the given name, and `later` is expected
    // in colour from then on, without being remapped.
    setClass(display, later.id(), "logoAPP", "Later");
    placed[5].kept = true;
    client.sync();
    EXPECT_EQ(client.waitForScreen(keptInColour(colour, placed), kShowTimeout), "") << "a window's class changed";

    // With WM_TRANSIENT_FOR deleted, the dialog no longer belongs to xlogo and must turn gray.
    XDeleteProperty(display, dialog.id(), XA_WM_TRANSIENT_FOR);
    placed[1].kept = false;
    client.sync();
    EXPECT_EQ(client.waitForScreen(keptInColour(colour, placed), kShowTimeout), "") << "a dialog let go of xlogo";

    // A kept window that appears later, with a dialog of its own.
    const Window opened = XCreateSimpleWindow(display, client.root(), 700, 500, 150, 120, 0, 0, 0x2080E0);
    // Kept by its class "LOGOAPP", matched case-insensitively once again.
    setClass(display, opened, "viewer", "LOGOAPP");
    XMapWindow(display, opened);
    const Window ownDialog = XCreateSimpleWindow(display, client.root(), 780, 560, 120, 100, 0, 0, 0xE0C0A0);
    setClass(display, ownDialog, "question", "Question");
    XSetTransientForHint(display, ownDialog, opened);
    XMapWindow(display, ownDialog);
    client.sync();
    // Windows created after the colour capture are painted into `colour` by hand as flat
    // rectangles and appended to `placed` as topmost. Calls must therefore follow the order in
    // which the windows were mapped, and each one changes `colour` for the checks after it.
    const auto showFlat = [&colour, &placed](const Placed& place, std::uint32_t rgb) {
        for (int y = place.y; y < place.y + place.height; ++y) {
            for (int x = place.x; x < place.x + place.width; ++x) {
                colour.pixels[static_cast<std::size_t>(y) * colour.width + x] = rgb;
            }
        }
        placed.push_back(place);
    };
    // The new window is kept by its class; its dialog is kept because it is transient for a kept
    // window.
    showFlat({700, 500, 150, 120, true}, 0x2080E0);
    showFlat({780, 560, 120, 100, true}, 0xE0C0A0);
    EXPECT_EQ(client.waitForScreen(keptInColour(colour, placed), kShowTimeout), "") << "windows opened later";

    // A dialog of that dialog is kept too; two windows that are dialogs of
    // each other lead to no kept window and stay gray.
    const Window nested = XCreateSimpleWindow(display, client.root(), 860, 420, 100, 60, 0, 0, 0x40A040);
    // Transient for ownDialog, itself transient for a kept window: a two-step chain that is still
    // expected in colour.
    setClass(display, nested, "confirm", "Confirm");
    XSetTransientForHint(display, nested, ownDialog);
    const Window circleOne = XCreateSimpleWindow(display, client.root(), 40, 600, 90, 80, 0, 0, 0xA04080);
    const Window circleTwo = XCreateSimpleWindow(display, client.root(), 140, 600, 90, 80, 0, 0, 0x80A040);
    for (const Window window : {circleOne, circleTwo}) setClass(display, window, "circle", "Circle");
    // Each of the two windows is transient for the other. The lookup must come to an end, and both
    // are expected gray.
    XSetTransientForHint(display, circleOne, circleTwo);
    XSetTransientForHint(display, circleTwo, circleOne);
    for (const Window window : {nested, circleOne, circleTwo}) XMapWindow(display, window);
    client.sync();
    // Same order as the XMapWindow calls above; these three rectangles do not overlap anyway.
    showFlat({860, 420, 100, 60, true}, 0x40A040);
    showFlat({40, 600, 90, 80, false}, 0xA04080);
    showFlat({140, 600, 90, 80, false}, 0x80A040);
    EXPECT_EQ(client.waitForScreen(keptInColour(colour, placed), kShowTimeout), "") << "chains of dialogs";

    sorvel->sendSignal(SIGTERM);
    EXPECT_EQ(sorvel->waitForExit(kShowTimeout), 0);
}

class SorvelLive : public ::testing::Test {
protected:
    // Members are built in declaration order (server, then client, then scene), and each one uses
    // the one before it.
    SorvelLive() : server_({.width = 1366, .height = 768}), client_(server_.name()), scene_(client_) {
        client_.setRootBackground(50, 30, gradient(), false);
    }

    // Waits until the screen shows the gray of the scene's model, which
    // sorvel must paint without any further event.
    void expectGrayScene(const char* step) {
        // Time is measured around the whole wait. The slowest step is reported as a test property
        // in TearDown.
        const auto start = std::chrono::steady_clock::now();
        client_.sync();
        // The expected picture comes from the scene model at the current screen size, so it
        // follows resizes made by other tests.
        EXPECT_EQ(client_.waitForScreen(grayOf(scene_.model(client_.screenWidth(), client_.screenHeight())),
                                        kShowTimeout),
                  "")
            << step;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        slowest_ = std::max(slowest_, ms);
    }

    // Stored as a property of the test result, so the slowest step appears in GoogleTest's XML
    // output.
    void TearDown() override { RecordProperty("slowest_step_ms", static_cast<int>(slowest_.count())); }

    VirtualDisplay server_;
    TestClient client_;
    Scene scene_;
    // Largest wait seen across all expectGrayScene calls of one test.
    std::chrono::milliseconds slowest_{0};
};

TEST_F(SorvelLive, WindowsOpenedMovedRedrawnAndClosedShowInGray) {
    SceneWindow& first = scene_.add({.x = 100, .y = 100, .width = 400, .height = 300, .borderWidth = 3,
                                     .border = 0x10E0E0, .content = noise(3)});
    SceneWindow& second = scene_.add({.x = 300, .y = 250, .width = 500, .height = 200, .content = grayRamp()});
    client_.sync();
    // The model is right about the screen before sorvel runs.
    ASSERT_EQ(client_.waitForScreen(scene_.model(1366, 768), kShowTimeout), "");

    auto sorvel = startSorvel(server_.name());
    expectGrayScene("at start");

    SceneWindow& third = scene_.add({.x = 900, .y = 50, .width = 300, .height = 400, .content = noise(4),
                                     .overrideRedirect = true});
    expectGrayScene("a window opened");
    // This window has override-redirect set, so moves go straight to the server with no window
    // manager involved.
    third.moveTo(700, 300);
    expectGrayScene("a window moved");
    third.moveTo(-100, 600);
    expectGrayScene("a window moved partly off the screen");
    third.redraw(noise(5));
    expectGrayScene("a window redrawn");
    SceneWindow& shaped = scene_.add({.x = 1000, .y = 100, .width = 200, .height = 200, .borderWidth = 2,
                                      .border = 0xFFFF00, .content = stripes(0x0000FF, 0xFF4000, 5)});
    // The vertical bar spans -2 to 202, reaching past the 200-pixel interior into the 2-pixel
    // yellow border at top and bottom.
    shaped.setBoundingShape({{0, 60, 200, 80}, {60, -2, 80, 204}});
    expectGrayScene("a shaped window opened");
    shaped.moveTo(150, 380);
    expectGrayScene("a shaped window moved");
    shaped.setBoundingShape({{20, 20, 160, 160}});
    expectGrayScene("a window's shape changed");
    first.resize(600, 420);
    expectGrayScene("a window resized");
    // Raising and lowering go through the scene, so its model keeps the same stacking order as the
    // server.
    scene_.raise(first);
    expectGrayScene("a window raised");
    scene_.lower(first);
    expectGrayScene("a window lowered");
    second.unmap();
    expectGrayScene("a window hidden");
    second.map();
    expectGrayScene("a window shown again");
    SceneWindow& frame = scene_.add({.x = 820, .y = 420, .width = 320, .height = 260, .borderWidth = 1,
                                     .border = 0x000000, .content = flat(0xC0C0C8)});
    // The window goes into `frame` at 10,30 inside it, and keeps showing through the frame's
    // content.
    scene_.reparent(third, &frame, 10, 30);
    expectGrayScene("a window put into a frame, as window managers do");
    third.redraw(gradient());
    expectGrayScene("a window redrawn inside its frame");
    // A null parent returns the window to the root, at 40,500.
    scene_.reparent(third, nullptr, 40, 500);
    expectGrayScene("a window taken out of its frame");
    scene_.remove(third);
    expectGrayScene("a window closed");
    // The last argument is true here: the background is announced, unlike the calls passing false.
    client_.setRootBackground(40, 40, noise(9), true);
    expectGrayScene("a new desktop background announced");

    sorvel->sendSignal(SIGTERM);
    EXPECT_EQ(sorvel->waitForExit(kShowTimeout), 0);
}

// Every channel of every pixel moved `percent` of the way to its gray.
ScreenImage towardGrayOf(const ScreenImage& colour, int percent) {
    // Works on a copy. Each pixel's gray comes from the model's formula, and every channel is
    // moved toward it by modelTowardGray. Only the three low bytes are rebuilt, so any upper byte
    // is cleared.
    ScreenImage moved = colour;
    for (Colour& pixel : moved.pixels) {
        const int red = pixel >> 16 & 0xFF, green = pixel >> 8 & 0xFF, blue = pixel & 0xFF;
        const int gray = modelGray(red, green, blue);
        pixel = static_cast<Colour>(modelTowardGray(red, gray, percent) << 16 |
                                    modelTowardGray(green, gray, percent) << 8 | modelTowardGray(blue, gray, percent));
    }
    return moved;
}

TEST_F(SorvelLive, HalfStrengthMovesEveryColourHalfWayToItsGray) {
    scene_.add({.x = 100, .y = 80, .width = 600, .height = 400, .content = noise(41)});
    scene_.add({.x = 500, .y = 300, .width = 700, .height = 400, .borderWidth = 6, .border = 0x2090F0,
                .content = gradient()});
    client_.sync();
    // The expected colour picture comes from the model, and the screen must match it before sorvel
    // starts.
    const ScreenImage colour = scene_.model(1366, 768);
    ASSERT_EQ(client_.waitForScreen(colour, kShowTimeout), "");
    // With "--strength 50", every channel is expected halfway to its gray, as towardGrayOf models
    // it.
    auto sorvel = startSorvel(server_.name(), {"--strength", "50"});
    EXPECT_EQ(client_.waitForScreen(towardGrayOf(colour, 50), kShowTimeout), "");
    sorvel->sendSignal(SIGTERM);
    EXPECT_EQ(sorvel->waitForExit(kShowTimeout), 0);
}

// Programs that change the root's background without announcing it, as
// xsetroot does: the new background shows in gray at once, also a pattern
// whose pixmap xsetroot frees as soon as the root has it, and the server's
// default.
TEST_F(SorvelLive, BackgroundsSetWithoutAnnouncementAreFollowed) {
    // Removed again before xsetroot runs, so that afterwards the whole screen is root background.
    SceneWindow& window = scene_.add({.x = 200, .y = 100, .width = 500, .height = 300, .content = noise(43)});
    auto sorvel = startSorvel(server_.name());
    expectGrayScene("at start");
    client_.setRootBackground(23, 17, noise(44), false);
    expectGrayScene("a new tile set on the root");

    scene_.remove(window);
    ChildProcess xsetroot({"/usr/bin/xsetroot", "-solid", "#3060c0"}, server_.name());
    ASSERT_EQ(xsetroot.waitForExit(kShowTimeout), 0) << xsetroot.errors();
    // Multiplying the gray byte by 0x010101 copies it into red, green and blue. For example, a
    // gray of 0x50 gives 0x505050.
    const Colour gray = static_cast<Colour>(modelGray(0x30, 0x60, 0xC0)) * 0x010101u;
    const ScreenImage solid{1366, 768, std::vector<Colour>(1366 * 768, gray)};
    EXPECT_EQ(client_.waitForScreen(solid, kShowTimeout), "") << "after xsetroot -solid";

    // -mod 4 5: a tile of 16 x 16 with every fourth column and every fifth
    // row from its corner in the foreground.
    ChildProcess grid({"/usr/bin/xsetroot", "-mod", "4", "5", "-fg", "#c03020", "-bg", "#2090a0"}, server_.name());
    ASSERT_EQ(grid.waitForExit(kShowTimeout), 0) << grid.errors();
    const Colour lines = static_cast<Colour>(modelGray(0xC0, 0x30, 0x20)) * 0x010101u;
    const Colour cells = static_cast<Colour>(modelGray(0x20, 0x90, 0xA0)) * 0x010101u;
    ScreenImage pattern{1366, 768, std::vector<Colour>(1366 * 768)};
    for (int y = 0; y < pattern.height; ++y) {
        for (int x = 0; x < pattern.width; ++x) {
            // The tile is anchored at the screen's corner. Columns 0, 4, 8 and 12 and rows 0, 5,
            // 10 and 15 of each 16 x 16 tile are lines. Example: x = 20 gives 20 % 16 = 4, then 4
            // % 4 = 0, so it is a line; y = 31 gives 15, which is a multiple of 5.
            const bool line = x % 16 % 4 == 0 || y % 16 % 5 == 0;
            pattern.pixels[static_cast<std::size_t>(y * pattern.width + x)] = line ? lines : cells;
        }
    }
    EXPECT_EQ(client_.waitForScreen(pattern, kShowTimeout), "") << "after xsetroot -mod";

    // -def gives the root the server's default background: black on Xvfb.
    ChildProcess reset({"/usr/bin/xsetroot", "-def"}, server_.name());
    ASSERT_EQ(reset.waitForExit(kShowTimeout), 0) << reset.errors();
    // Black stays black in gray, so a zero picture is expected.
    const ScreenImage black{1366, 768, std::vector<Colour>(1366 * 768, 0)};
    EXPECT_EQ(client_.waitForScreen(black, kShowTimeout), "") << "after xsetroot -def";

    sorvel->sendSignal(SIGTERM);
    EXPECT_EQ(sorvel->waitForExit(kShowTimeout), 0);
}

// Xvfb's screen may shrink below its start size and grow back: the output
// is switched off, the screen resized, and the output set to a mode again.
void setScreenSize(const TestClient& client, int width, int height) {
    // The first CRTC is switched off first, so the screen size can change freely. The size in
    // millimetres is pixels * 254 / 960, which is 96 dpi: 1366 gives 361. Each mode of exactly the
    // new size is applied in turn to the first output, and if none exists the output stays off. A
    // failed ASSERT here returns from this function only.
    Display* display = client.display();
    XRRScreenResources* resources = XRRGetScreenResources(display, client.root());
    ASSERT_NE(resources, nullptr);
    ASSERT_GE(resources->ncrtc, 1);
    XRRSetCrtcConfig(display, resources, resources->crtcs[0], CurrentTime, 0, 0, None, RR_Rotate_0, nullptr, 0);
    XRRSetScreenSize(display, client.root(), width, height, width * 254 / 960, height * 254 / 960);
    for (int m = 0; m < resources->nmode; ++m) {
        if (static_cast<int>(resources->modes[m].width) == width && static_cast<int>(resources->modes[m].height) == height) {
            XRRSetCrtcConfig(display, resources, resources->crtcs[0], CurrentTime, 0, 0, resources->modes[m].id,
                             RR_Rotate_0, resources->outputs, 1);
        }
    }
    XRRFreeScreenResources(resources);
    client.sync();
}

// sorvel starts on a smaller screen, which then grows (the overlay's
// buffers with it) and shrinks again.
TEST_F(SorvelLive, ScreenSizeChangesAreFollowed) {
    scene_.add({.x = 700, .y = 400, .width = 600, .height = 300, .borderWidth = 5, .border = 0xFF8000,
                .content = noise(7)});
    // The odd width of 1023, below the 1366 the display started with, tests starting small.
    setScreenSize(client_, 1023, 700);
    ASSERT_EQ(client_.screenWidth(), 1023);
    auto sorvel = startSorvel(server_.name());
    // sorvel's own output is expected to name the screen size it started on.
    EXPECT_NE(sorvel->output().find("(1023 x 700)"), std::string::npos) << sorvel->output();
    expectGrayScene("at start, 1023 x 700");

    // Growing past the start size exercises the overlay's buffers growing with the screen.
    setScreenSize(client_, 1366, 768);
    ASSERT_EQ(client_.screenWidth(), 1366);
    expectGrayScene("grown to 1366 x 768");
    client_.setRootBackground(37, 29, noise(8), false);
    expectGrayScene("a background set without announcement on the grown screen");
    setScreenSize(client_, 800, 600);
    expectGrayScene("shrunk to 800 x 600");

    sorvel->sendSignal(SIGTERM);
    EXPECT_EQ(sorvel->waitForExit(kShowTimeout), 0);
}

// Waits for an event of `type` on `window`.
std::optional<XEvent> nextEvent(const TestClient& client, Window window, int type) {
    // Polls the queue without blocking, every 5 ms until kShowTimeout. Events of other types or
    // windows stay queued.
    const auto deadline = std::chrono::steady_clock::now() + kShowTimeout;
    XEvent event;
    while (std::chrono::steady_clock::now() < deadline) {
        if (XCheckTypedWindowEvent(client.display(), window, type, &event)) return event;
        std::this_thread::sleep_for(5ms);
    }
    return std::nullopt;
}

TEST_F(SorvelLive, ClicksAndKeysReachTheWindowsBeneath) {
    SceneWindow& target = scene_.add({.x = 200, .y = 150, .width = 300, .height = 200, .content = noise(11)});
    Display* display = client_.display();
    // Input selected before sorvel starts and before any click is sent.
    XSelectInput(display, target.id(), ButtonPressMask | KeyPressMask);
    XSelectInput(display, client_.root(), ButtonPressMask);
    auto sorvel = startSorvel(server_.name());
    expectGrayScene("at start");

    client_.click(260, 190);
    const std::optional<XEvent> onWindow = nextEvent(client_, target.id(), ButtonPress);
    ASSERT_TRUE(onWindow.has_value()) << "the click on the window did not reach it";
    // Coordinates relative to the window: 260 - 200 = 60 and 190 - 150 = 40. The target has no
    // border.
    EXPECT_EQ(onWindow->xbutton.x, 60);
    EXPECT_EQ(onWindow->xbutton.y, 40);

    client_.click(900, 600);
    const std::optional<XEvent> onDesktop = nextEvent(client_, client_.root(), ButtonPress);
    ASSERT_TRUE(onDesktop.has_value()) << "the click on the desktop did not reach the root window";
    // A click on bare desktop must reach the root at the same root coordinate.
    EXPECT_EQ(onDesktop->xbutton.x_root, 900);

    // Focus is set explicitly so the key press goes to the target wherever the pointer is.
    XSetInputFocus(display, target.id(), RevertToParent, CurrentTime);
    client_.pressKeys({"a"});
    const std::optional<XEvent> key = nextEvent(client_, target.id(), KeyPress);
    ASSERT_TRUE(key.has_value()) << "the key did not reach the focused window";
    XEvent pressed = *key;
    // Keysym index 0, with no modifiers, must be the one sent.
    EXPECT_EQ(XLookupKeysym(&pressed.xkey, 0), static_cast<KeySym>(XStringToKeysym("a")));

    sorvel->sendSignal(SIGTERM);
    EXPECT_EQ(sorvel->waitForExit(kShowTimeout), 0);
}

// The stack of tracked windows against a plain list of ids, bottom to top,
// over random adds, removals and restacks (siblings known, unknown or none).
TEST(WindowStack, KeepsTheOrderOfAPlainList) {
    x11::WindowStack stack;
    std::vector<Window> model;
    // A fixed seed keeps the 5000 steps the same on every run.
    std::mt19937 random(17);
    const auto position = [&](Window id) { return std::find(model.begin(), model.end(), id); };
    const auto restack = [&](Window id, auto place) {
        if (position(id) == model.end()) return;
        model.erase(position(id));
        model.insert(place(), id);
    };
    for (int step = 0; step < 5000; ++step) {
        // Ids range from 1 to 12. Siblings range from 0 (None) to 13, and 13 is never added, to
        // test unknown siblings.
        const Window id = 1 + random() % 12, sibling = random() % 14;  // 0 is None, 13 never tracked
        switch (random() % 6) {
        case 0:
        case 1:
            // Adding an id already tracked is skipped, so the stack never holds duplicates.
            if (position(id) != model.end()) break;
            stack.addOnTop(std::make_unique<x11::TrackedWindow>(nullptr, id, x11::WindowGeometry{}, true));
            model.push_back(id);
            break;
        case 2:
            // remove must return a window exactly when the id is tracked.
            EXPECT_EQ(stack.remove(id) != nullptr, position(id) != model.end());
            if (position(id) != model.end()) model.erase(position(id));
            break;
        case 3:
            // Called even when id equals sibling or is untracked; the model changes neither the
            // list nor the stack expectation in those cases.
            stack.placeAbove(id, sibling);
            if (sibling == id) break;  // a window is never reported above itself
            restack(id, [&] {
                // No sibling means the bottom. A sibling that is not tracked sends the window to
                // the top in the model.
                if (sibling == None) return model.begin();
                const auto below = position(sibling);
                return below == model.end() ? model.end() : below + 1;
            });
            break;
        case 4:
            stack.placeOnTop(id);
            restack(id, [&] { return model.end(); });
            break;
        default:
            stack.placeAtBottom(id);
            restack(id, [&] { return model.begin(); });
            break;
        }
        std::vector<Window> fromTop;
        // Every window added here is expected in shownFromTop, matching the model read from its
        // end.
        for (const x11::TrackedWindow* window : stack.shownFromTop()) fromTop.push_back(window->id());
        ASSERT_EQ(fromTop, std::vector<Window>(model.rbegin(), model.rend())) << "step " << step;
        // find must agree with the model for the id just handled, whether it was added, removed or
        // moved.
        const x11::TrackedWindow* found = stack.find(id);
        ASSERT_EQ(found != nullptr, position(id) != model.end()) << "step " << step;
        if (found) {
            EXPECT_EQ(found->id(), id);
        }
    }
}

}  // namespace
}  // namespace velmora::test

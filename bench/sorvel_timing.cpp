// sorvel on its own Xvfb at 1920 x 1080, over a desktop-like scene:
//  - a full-screen refresh in this process, stage by stage, against a
//    memcpy of the frame, and the gray conversion's share of it;
//  - the program itself: latency from a client's change to the gray picture,
//    frames shown and CPU used (sorvel and the X server) while a window
//    moves, while an area is redrawn, and while the screen is still;
//  - the choices: a full frame with one window kept in colour and with the
//    colours toggled on against an all-gray one, the strength converter
//    against the gray converter of each instruction set, and sorvel with
//    them at work;
//  - picom with a grayscale shader on the same scene, where it runs.
// Every ratio compares figures measured in this one run.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "compositor.h"
#include "gray_conversion_bgrx.h"
#include "gray_conversion_strength.h"
#include "in_place_floor.h"
#include "scene_client.h"
#include "virtual_display.h"
#include "x_connection.h"

namespace {

using namespace velmora;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The virtual display's size. Every buffer, image and copy in this file assumes it.
constexpr int kWidth = 1920, kHeight = 1080;
// Used both as the sample count for medians and as the divisor that turns summed stage times into
// means.
constexpr int kFrames = 100;
// One refresh at 60 per second, 16.667 ms. paintedRefreshesWhile makes one screen change per
// interval of this length.
constexpr auto kRefresh = std::chrono::microseconds(16667);
// Length of each live phase. Refreshes per second are the painted count divided by it, so 150
// painted refreshes give 50.
constexpr auto kPhase = 3s;

// Measured on the steady clock, so a change of the wall clock cannot skew a figure.
double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// What a desktop shows: a photo-like background, a document of dark text on
// white, a picture, a terminal of light text on dark.
test::Pattern documentText() {
    // Rows 18 pixels tall with 12 of them inked, between x 30 and 1000. Two modular tests on x and
    // y thin the ink into broken strokes; everything else is white.
    return [](int x, int y) -> test::Colour {
        const bool line = y % 18 < 12 && x > 30 && x < 1000;
        const bool ink = line && (x / 7 + y / 18) % 5 != 0 && (x * 31 + y * 17) % 11 < 4;
        return ink ? 0x202020 : 0xFFFFFF;
    };
}

// The same scheme with 16-pixel rows and light ink on a dark ground. Every eighth column stays
// blank, which separates the characters.
test::Pattern terminalText() {
    return [](int x, int y) -> test::Colour {
        const bool ink = y % 16 < 11 && (x * 13 + y * 7) % 9 < 3 && x % 8 != 0;
        return ink ? 0xD0F0D0 : 0x101418;
    };
}

// The class given to the picture window, passed both to "-k" and to keptClasses. Every
// kept-in-colour figure therefore refers to that one window.
constexpr const char* kKeptClass = "Viewer";

struct Scene {
    // Builds the desktop once for the whole run: background, document, picture and terminal. The
    // final sync ensures the server holds all of it before anything is measured.
    Scene(test::TestClient& client) : windows(client) {
        client.setRootBackground(kWidth, kHeight, test::gradient(), false);
        windows.add({.x = 80, .y = 60, .width = 1100, .height = 800, .borderWidth = 1, .border = 0x808080,
                     .content = documentText()});
        // The picture is the application kept in colour where that is timed.
        const test::SceneWindow& picture =
            windows.add({.x = 1150, .y = 300, .width = 640, .height = 480, .content = test::gradient()});
        // Instance "viewer", class kKeptClass. The const_casts only satisfy XClassHint's char*
        // fields.
        XClassHint hint{const_cast<char*>("viewer"), const_cast<char*>(kKeptClass)};
        XSetClassHint(client.display(), picture.id(), &hint);
        windows.add({.x = 400, .y = 620, .width = 800, .height = 400, .content = terminalText()});
        client.sync();
    }
    // Owns the windows for as long as the Scene lives, which in main is until exit.
    test::Scene windows;
};

// ---- the full-screen refresh, in this process ----------------------------

struct ConversionFigure {
    std::string routine;
    double ms = 0;  // median over kFrames
};

// Milliseconds of each step of a paint, summed.
struct StageTimes {
    // Each field sums its step over every watched paint. The printers divide by kFrames to get a
    // mean.
    double composeMs = 0, fetchMs = 0, convertMs = 0, putMs = 0;
};

// Adds the time of each step of the compositor's paints to `times`, waiting
// for the server to finish the steps that leave work to it.
class StageTimer : public x11::PaintObserver {
public:
    StageTimer(Display* display, StageTimes& times) : display_(display), times_(times) {}
    void stepStarted(x11::PaintStep) override { start_ = Clock::now(); }
    // Compose and Put leave work to the server, so XSync waits for that work before the time is
    // read. Without the sync it would spill into a later step or go uncounted. Fetch and Convert
    // end in this process and are read directly.
    void stepEnded(x11::PaintStep step) override {
        switch (step) {
        case x11::PaintStep::Compose:
            XSync(display_, False);
            times_.composeMs += millisecondsSince(start_);
            break;
        case x11::PaintStep::Fetch:
            times_.fetchMs += millisecondsSince(start_);
            break;
        case x11::PaintStep::Convert:
            times_.convertMs += millisecondsSince(start_);
            break;
        case x11::PaintStep::Put:
            XSync(display_, False);
            times_.putMs += millisecondsSince(start_);
            break;
        }
    }

private:
    Display* display_;
    StageTimes& times_;
    // Set by stepStarted and read by the next stepEnded, so steps must not overlap.
    Clock::time_point start_;
};

struct RefreshFigures {
    StageTimes stages;  // summed over kFrames, each stage waited for
    double wholeMs = 0;      // per frame, the stages not waited for
    std::vector<ConversionFigure> conversions;  // of one colour frame alone, memcpy first
};

// The screen's colour frame as the overlay fetches it: 32-bit pixels.
std::vector<std::uint8_t> colourFrame(Display* display) {
    // Reads the whole root window as the server has composed it, in ZPixmap form, 32 bits a pixel
    // as the copy below assumes.
    XImage* image = XGetImage(display, DefaultRootWindow(display), 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
    std::vector<std::uint8_t> pixels(4 * static_cast<std::size_t>(kWidth) * kHeight);
    // Copied row by row because bytes_per_line can exceed 4 * kWidth. The result is packed at
    // exactly 4 * kWidth bytes a row, the pitch that grayOfFrame passes on.
    for (int y = 0; y < kHeight; ++y) {
        std::memcpy(&pixels[4 * static_cast<std::size_t>(y) * kWidth],
                    image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line,
                    4 * static_cast<std::size_t>(kWidth));
    }
    XDestroyImage(image);
    return pixels;
}

using FrameRoutine = std::function<void(std::uint8_t* pixels)>;

// Sorts a copy and takes the upper middle: for 100 samples that is element 50 of 0 to 99.
double median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The median time of a memcpy of the frame and of each routine over kFrames
// rounds, each round running every routine once on a fresh memcpy of the
// frame (the memcpy timed): a change of the machine's load falls on all of
// them alike, so that their ratios hold.
struct InterleavedMedians {
    double memcpyMs = 0;
    std::vector<double> routineMs;
};

// Rounds go through every routine in turn, so a slow stretch of the machine affects each routine
// in the same rounds. Each routine also starts from fresh colour pixels, never from the previous
// routine's output.
InterleavedMedians interleavedMedians(const std::vector<std::uint8_t>& frame,
                                      const std::vector<FrameRoutine>& routines) {
    std::vector<std::uint8_t> pixels(frame.size());
    std::vector<double> copyTimes;
    std::vector<std::vector<double>> times(routines.size());
    for (int round = 0; round < kFrames; ++round) {
        for (std::size_t r = 0; r < routines.size(); ++r) {
            // Every routine's run is preceded by its own timed memcpy. copyTimes therefore holds
            // kFrames times the routine count samples, and its median is the memcpy figure.
            auto start = Clock::now();
            std::memcpy(pixels.data(), frame.data(), frame.size());
            // An empty asm that takes the buffer pointer and clobbers memory. The compiler must
            // treat the copy as used, so it cannot drop it or move it past the clock read.
            asm volatile("" : : "r"(pixels.data()) : "memory");
            copyTimes.push_back(millisecondsSince(start));
            start = Clock::now();
            routines[r](pixels.data());
            asm volatile("" : : "r"(pixels.data()) : "memory");
            times[r].push_back(millisecondsSince(start));
        }
    }
    // The memcpy median first, then one median per routine, in the order the routines were given.
    InterleavedMedians medians{median(copyTimes), {}};
    for (const std::vector<double>& routineTimes : times) medians.routineMs.push_back(median(routineTimes));
    return medians;
}

// Wraps a row converter into a whole-frame routine with a packed pitch of 4 * kWidth, the layout
// colourFrame produces.
FrameRoutine grayOfFrame(gray::RowConverter convert) {
    return [convert](std::uint8_t* pixels) {
        gray::convertBgrxImage(pixels, kWidth, kHeight, 4 * static_cast<std::size_t>(kWidth), convert);
    };
}

// Each 32-bit-pixel variant this CPU runs, the dispatched one and the
// in-place floor, on fresh copies of the frame, after the memcpy that made them.
std::vector<ConversionFigure> measureConversions(const std::vector<std::uint8_t>& frame) {
    std::vector<std::string> names;
    std::vector<FrameRoutine> routines;
    for (const Variant<gray::RowConverter>& variant : gray::bgrxRowConverterVariants()) {
        if (!variant.supportedByThisCpu) continue;
        names.push_back(variant.name);
        routines.push_back(grayOfFrame(variant.function));
    }
    // The dispatched converter is timed as well, so its time can be read against the variant it
    // picked.
    names.push_back("dispatched");
    routines.push_back(grayOfFrame(gray::bgrxRowConverterDispatch().chosen()));
    names.push_back("floor");
    // 4 * kWidth * kHeight is computed in int and comes to 8,294,400, the size of the frame.
    routines.push_back([](std::uint8_t* pixels) { bench::inPlaceFloorPass(pixels, 4 * kWidth * kHeight); });
    const InterleavedMedians medians = interleavedMedians(frame, routines);
    // memcpy first. printRefresh reads front() as the memcpy and at(1) as the first supported
    // variant.
    std::vector<ConversionFigure> figures{{"memcpy", medians.memcpyMs}};
    for (std::size_t i = 0; i < names.size(); ++i) figures.push_back({names[i], medians.routineMs[i]});
    return figures;
}

RefreshFigures measureRefresh(const std::string& display) {
    x11::DisplayConnection connection(display.c_str());
    const x11::Extensions extensions = x11::requireExtensions(connection.get());
    RefreshFigures figures;
    // The conversions are measured before any Compositor exists, on the screen exactly as the
    // client drew it.
    figures.conversions = measureConversions(colourFrame(connection.get()));
    x11::Compositor compositor(connection.get(), extensions);
    // catchUp, then ten unmeasured repaints, so that setup costs are not timed.
    compositor.catchUp();
    for (int i = 0; i < 10; ++i) compositor.repaintScreen();
    XSync(connection.get(), False);

    // Paints with the observer attached give the per-step sums. It is detached before the
    // whole-frame loop so that its XSync calls do not add to that figure.
    StageTimer timer(connection.get(), figures.stages);
    compositor.watchPaints(&timer);
    for (int i = 0; i < kFrames; ++i) compositor.repaintScreen();
    compositor.watchPaints(nullptr);
    const auto start = Clock::now();
    // One XSync per frame waits for the server only at the end, so the server's steps may overlap
    // this process's work. That makes this figure differ from the sum of the waited stages.
    for (int i = 0; i < kFrames; ++i) {
        compositor.repaintScreen();
        XSync(connection.get(), False);
    }
    figures.wholeMs = millisecondsSince(start) / kFrames;
    return figures;
}

// ---- the choices ------------------------------------------------------------

struct ChoiceFigures {
    double grayMs = 0, keptMs = 0, colourMs = 0;  // a whole frame, median of kFrames
    StageTimes colourStages;                      // summed over kFrames with the colours shown
    std::vector<std::pair<std::string, std::pair<double, double>>> converters;  // gray ms, strength ms
};

// Alternations of an all-gray and a kept compositor. Sorting five medians picks the third.
constexpr int kChoiceTurns = 5;

// Ten warm-up repaints, then kFrames timed repaints. Each repaint is followed by XSync so the
// server's share counts; the result is the upper middle of the sorted times.
double medianWholeFrameMs(x11::Compositor& compositor, Display* display) {
    for (int i = 0; i < 10; ++i) compositor.repaintScreen();
    XSync(display, False);
    std::vector<double> times;
    for (int i = 0; i < kFrames; ++i) {
        const auto start = Clock::now();
        compositor.repaintScreen();
        XSync(display, False);
        times.push_back(millisecondsSince(start));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Each instruction set's gray and strength converters on fresh copies of the frame.
std::vector<std::pair<std::string, std::pair<double, double>>> measureConverters(
    const std::vector<std::uint8_t>& frame) {
    std::vector<std::string> names;
    std::vector<FrameRoutine> routines;
    const auto grays = gray::bgrxRowConverterVariants();
    const auto strengths = gray::strengthRowConverterVariants();
    // The gray and strength lists are paired by position and the loop stops at the shorter one.
    // Support is checked on the gray entry of each pair.
    for (std::size_t i = 0; i < grays.size() && i < strengths.size(); ++i) {
        if (!grays[i].supportedByThisCpu) continue;
        const gray::StrengthRowConverter strengthRow = strengths[i].function;
        names.push_back(grays[i].name);
        routines.push_back(grayOfFrame(grays[i].function));
        routines.push_back([strengthRow](std::uint8_t* pixels) {
            // Strength 70, the value printChoices reports as "70 %".
            gray::convertBgrxImageTowardGray(pixels, kWidth, kHeight, 4 * static_cast<std::size_t>(kWidth), 70,
                                             strengthRow);
        });
    }
    // The routines alternate gray and strength for each name, so medians 2i and 2i + 1 belong to
    // names[i].
    const std::vector<double> medians = interleavedMedians(frame, routines).routineMs;
    std::vector<std::pair<std::string, std::pair<double, double>>> figures;
    for (std::size_t i = 0; i < names.size(); ++i) {
        figures.emplace_back(names[i], std::make_pair(medians[2 * i], medians[2 * i + 1]));
    }
    return figures;
}

ChoiceFigures measureChoices(const std::string& display) {
    x11::DisplayConnection connection(display.c_str());
    const x11::Extensions extensions = x11::requireExtensions(connection.get());
    ChoiceFigures figures;
    figures.converters = measureConverters(colourFrame(connection.get()));
    {
        // Scoped so this colours-on compositor is destroyed before the turn compositors are built
        // on the same connection.
        x11::Compositor compositor(connection.get(), extensions);
        compositor.catchUp();
        compositor.showColours(true);
        // The median whole frame is taken first, then the stages are summed over kFrames further
        // paints with the observer attached.
        figures.colourMs = medianWholeFrameMs(compositor, connection.get());
        StageTimer timer(connection.get(), figures.colourStages);
        compositor.watchPaints(&timer);
        for (int i = 0; i < kFrames; ++i) compositor.repaintScreen();
        compositor.watchPaints(nullptr);
    }
    // All gray and one window kept, in turns, so that a change of the
    // machine's load falls on both alike; the medians of the turns.
    std::vector<double> grayTimes, keptTimes;
    // Each turn builds a fresh compositor for each choice, all gray first and then kept, each time
    // after a catchUp.
    for (int turn = 0; turn < kChoiceTurns; ++turn) {
        for (const bool keep : {false, true}) {
            x11::ShowingChoices choices;
            if (keep) choices.keptClasses = {kKeptClass};
            x11::Compositor compositor(connection.get(), extensions, choices);
            compositor.catchUp();
            (keep ? keptTimes : grayTimes).push_back(medianWholeFrameMs(compositor, connection.get()));
        }
    }
    std::sort(grayTimes.begin(), grayTimes.end());
    std::sort(keptTimes.begin(), keptTimes.end());
    figures.grayMs = grayTimes[grayTimes.size() / 2];
    figures.keptMs = keptTimes[keptTimes.size() / 2];
    return figures;
}

void printChoices(const ChoiceFigures& figures) {
    std::printf("The choices: a whole frame (median of %d, waited for; gray and kept: median of %d turns)\n",
                kFrames, kChoiceTurns);
    std::printf("  %-52s %9s %9s\n", "frame", "ms", "x gray");
    // Every row's ratio is against all gray, so all gray itself prints 1.00.
    const auto row = [&figures](const char* name, double ms) {
        std::printf("  %-52s %9.3f %9.2f\n", name, ms, ms / figures.grayMs);
    };
    row("all gray", figures.grayMs);
    row("one window kept in colour (640 x 480)", figures.keptMs);
    row("colours toggled on (Ctrl+Alt+G)", figures.colourMs);
    const StageTimes& t = figures.colourStages;
    std::printf("  colours toggled on, by stage (mean ms): compose %.3f, fetch %.3f, convert %.3f, put %.3f\n\n",
                t.composeMs / kFrames, t.fetchMs / kFrames, t.convertMs / kFrames, t.putMs / kFrames);
    std::printf("Strength converter (70 %%) against the gray converter, colour frame alone (median of %d, in turns)\n",
                kFrames);
    std::printf("  %-12s %9s %12s %18s\n", "routine", "gray ms", "strength ms", "strength / gray");
    // strength / gray above 1 means the strength converter is slower: 3.0 ms against 2.0 ms prints
    // 1.50.
    for (const auto& [name, times] : figures.converters) {
        std::printf("  %-12s %9.3f %12.3f %18.2f\n", name.c_str(), times.first, times.second,
                    times.second / times.first);
    }
    std::printf("\n");
}

// ---- a compositing manager at work ---------------------------------------

// Watches the composite overlay window, where a compositing manager paints,
// for what it paints.
class OverlayWatch {
public:
    // Takes the composite overlay and a damage object on it that reports non-empty damage. An
    // event comes when the damage region goes from empty to non-empty, so the region must be
    // emptied again to get the next one.
    OverlayWatch(test::TestClient& client, int damageEventBase) : client_(client), damageEventBase_(damageEventBase) {
        Display* display = client_.display();
        overlay_ = XCompositeGetOverlayWindow(display, client_.root());
        damage_ = XDamageCreate(display, overlay_, XDamageReportNonEmpty);
        client_.sync();
    }
    // Undoes the constructor in reverse order. It syncs so the server has dropped both before
    // another watch is made.
    ~OverlayWatch() {
        XDamageDestroy(client_.display(), damage_);
        XCompositeReleaseOverlayWindow(client_.display(), client_.root());
        client_.sync();
    }

    // Empties the damage region so the next paint raises a fresh event, then drains any events
    // already queued. Later waits then see only paints that come after this call.
    void forgetPaints() {
        XDamageSubtract(client_.display(), damage_, None, None);
        client_.sync();
        XEvent event;
        while (XCheckTypedEvent(client_.display(), damageEventBase_ + XDamageNotify, &event)) {
        }
    }

    // Waits until the overlay has been painted; false after `timeout`.
    bool waitForPaint(std::chrono::milliseconds timeout) {
        Display* display = client_.display();
        const auto deadline = Clock::now() + timeout;
        for (;;) {
            XEvent event;
            // One event counts as a paint. Subtracting right away empties the region so the next
            // paint can report again.
            if (XCheckTypedEvent(display, damageEventBase_ + XDamageNotify, &event)) {
                XDamageSubtract(display, damage_, None, None);
                return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return false;
            // Sleeps on the connection's socket for at most the time left. XFlush sends pending
            // requests first, and the next pass's XCheckTypedEvent reads whatever arrived.
            pollfd wait{ConnectionNumber(display), POLLIN, 0};
            XFlush(display);
            poll(&wait, 1, static_cast<int>(left.count()));
        }
    }

    // Counts the refreshes in which the overlay was painted, until `until`,
    // while `step` changes the screen once a refresh.
    int paintedRefreshesWhile(Clock::time_point until, const std::function<void(int)>& step) {
        int painted = 0;
        for (int frame = 0; Clock::now() < until; ++frame) {
            // The refresh's end is fixed before step runs, so a slow step uses up its own refresh
            // rather than stretching it.
            const auto next = Clock::now() + kRefresh;
            step(frame);
            client_.sync();
            bool paintedThisRefresh = false;
            // Keeps waiting after a paint until the refresh ends, so a refresh counts at most once
            // and the screen still changes only once per refresh.
            while (Clock::now() < next) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now());
                paintedThisRefresh |= waitForPaint(left);
            }
            painted += paintedThisRefresh;
        }
        return painted;
    }

private:
    test::TestClient& client_;
    int damageEventBase_;
    Window overlay_ = None;
    Damage damage_ = None;
};

// Reads a single pixel of the root and keeps its low 24 bits, the RGB part.
test::Colour pixelAt(const test::TestClient& client, int x, int y) {
    XImage* image = XGetImage(client.display(), client.root(), x, y, 1, 1, AllPlanes, ZPixmap);
    const test::Colour colour = static_cast<test::Colour>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
    XDestroyImage(image);
    return colour;
}

// Gray means the three 8-bit channels are equal.
bool isGray(test::Colour colour) {
    return (colour & 0xFF) == ((colour >> 8) & 0xFF) && (colour & 0xFF) == ((colour >> 16) & 0xFF);
}

struct LiveFigures {
    std::string name{};
    bool ran = false;
    std::string note{};
    double latencyMedianMs = 0, latencyMaxMs = 0;
    double movingFps = 0, redrawFps = 0;
    double movingCpu = 0, movingServerCpu = 0;   // per cent of one core
    double redrawCpu = 0, redrawServerCpu = 0;
    double stillCpu = 0, stillServerCpu = 0;
};

// Records both processes' CPU seconds when built. percent divides their growth by the wall time
// since then: 0.6 s of CPU over 3 s gives 20.
struct CpuMeter {
    pid_t program, server;
    double programStart, serverStart;
    Clock::time_point start;
    CpuMeter(pid_t program, pid_t server)
        : program(program), server(server), programStart(test::cpuSecondsOf(program)),
          serverStart(test::cpuSecondsOf(server)), start(Clock::now()) {}
    std::pair<double, double> percent() const {
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        return {100 * (test::cpuSecondsOf(program) - programStart) / seconds,
                100 * (test::cpuSecondsOf(server) - serverStart) / seconds};
    }
};

LiveFigures measureLive(const std::string& name, const std::vector<std::string>& command, const char* readyText,
                        test::VirtualDisplay& server, test::TestClient& client, int damageEventBase) {
    LiveFigures figures;
    figures.name = name;
    Display* display = client.display();
    // Override-redirect, so no window manager places or frames it. The pixel at (1650, 140) lies
    // inside it and serves as the probe for every check below.
    test::SceneWindow ticker(client, {.x = 1500, .y = 40, .width = 300, .height = 200,
                                      .content = test::flat(0x3060C0), .overrideRedirect = true});
    ticker.map();
    client.sync();

    test::ChildProcess program(command, server.name());
    // When readyText is given, readiness is that text in the program's output. Otherwise the code
    // polls up to 10 s for an owner of the screen-0 compositing-manager selection, then allows one
    // more second to paint.
    if (readyText != nullptr) {
        if (!program.waitForOutput(readyText, 10s)) {
            figures.note = "did not start: " + program.errors();
            return figures;
        }
    } else {
        const Atom selection = XInternAtom(display, "_NET_WM_CM_S0", False);
        for (int i = 0; i < 100 && XGetSelectionOwner(display, selection) == None; ++i) std::this_thread::sleep_for(100ms);
        std::this_thread::sleep_for(1s);
        // Gives up when the selection is still unowned or the program has already exited, and
        // records its errors in the note.
        if (XGetSelectionOwner(display, selection) == None || program.waitForExit(0ms)) {
            figures.note = "did not start: " + program.errors();
            return figures;
        }
    }
    // A program that runs but leaves the probe in colour is not measured further, and ran stays
    // false.
    if (!isGray(pixelAt(client, 1650, 140))) {
        figures.note = "does not show the screen in gray";
        return figures;
    }
    figures.ran = true;
    {
        OverlayWatch watch(client, damageEventBase);
        const GC gc = XCreateGC(display, ticker.id(), 0, nullptr);
        const test::Colour colours[] = {0xE02020, 0x20C040, 0x2040F0, 0xF0C000};

        // Latency: one change at a time on a still screen, until its gray shows.
        std::vector<double> latencies;
        test::Colour shown = pixelAt(client, 1650, 140);
        // Sixty changes, each after a 40 ms pause so the screen is still. forgetPaints clears
        // earlier damage, so the first paint examined follows this change.
        for (int i = 0; i < 60; ++i) {
            std::this_thread::sleep_for(40ms);
            watch.forgetPaints();
            XSetForeground(display, gc, colours[i % 4]);
            XFillRectangle(display, ticker.id(), gc, 0, 0, 300, 200);
            client.sync();
            const auto changed = Clock::now();
            // A paint may still show the old value. Only a gray different from the last one shown
            // counts; if no paint comes for one second, that change is abandoned and counted as
            // not seen.
            while (watch.waitForPaint(1000ms)) {
                const test::Colour now = pixelAt(client, 1650, 140);
                if (now != shown && isGray(now)) {
                    latencies.push_back(millisecondsSince(changed));
                    shown = now;
                    break;
                }
            }
        }
        std::sort(latencies.begin(), latencies.end());
        if (!latencies.empty()) {
            figures.latencyMedianMs = latencies[latencies.size() / 2];
            figures.latencyMaxMs = latencies.back();
        }
        // Every change that produced no new gray within the waits is reported in the note.
        if (latencies.size() < 60) figures.note = std::to_string(60 - latencies.size()) + " changes not seen";

        // A window moving, one step a refresh.
        {
            const CpuMeter meter(program.pid(), server.pid());
            // The ticker moves 12 pixels right and 5 down each refresh, wrapping within 600 and
            // 300. Frame 51, for example, puts it at (1012, 295).
            const int paints = watch.paintedRefreshesWhile(Clock::now() + kPhase, [&](int frame) {
                ticker.moveTo(1000 + (frame * 12) % 600, 40 + (frame * 5) % 300);
            });
            std::tie(figures.movingCpu, figures.movingServerCpu) = meter.percent();
            figures.movingFps = paints / std::chrono::duration<double>(kPhase).count();
        }
        // Back at its start, so the redraw phase paints where the probe and the first phase began.
        ticker.moveTo(1500, 40);
        // An area redrawn every refresh, as a video would be.
        {
            const CpuMeter meter(program.pid(), server.pid());
            const int paints = watch.paintedRefreshesWhile(Clock::now() + kPhase, [&](int frame) {
                XSetForeground(display, gc, colours[frame % 4]);
                XFillRectangle(display, ticker.id(), gc, 0, 0, 300, 200);
            });
            std::tie(figures.redrawCpu, figures.redrawServerCpu) = meter.percent();
            figures.redrawFps = paints / std::chrono::duration<double>(kPhase).count();
        }
        XFreeGC(display, gc);
    }
    // The screen still.
    std::this_thread::sleep_for(300ms);
    // The 300 ms pause lets the redraw phase's paints settle before the still screen's CPU is
    // metered.
    const CpuMeter meter(program.pid(), server.pid());
    std::this_thread::sleep_for(kPhase);
    std::tie(figures.stillCpu, figures.stillServerCpu) = meter.percent();

    // The program is asked to stop and given five seconds, so the next program measured has the
    // screen to itself.
    program.sendSignal(SIGTERM);
    program.waitForExit(5s);
    return figures;
}

// A grayscale shader for picom's GLX backend: the same weights, in the
// GPU's single precision and rounding rather than truncated doubles.
constexpr const char* kPicomGrayShader = R"(
uniform sampler2D tex;
uniform float opacity;
void main() {
    vec4 c = texture2D(tex, gl_TexCoord[0].xy);
    float y = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    gl_FragColor = vec4(y, y, y, c.a) * opacity;
}
)";

std::optional<std::string> picomProgram() {
    // Looks for an executable at two fixed install paths and takes the first found.
    for (const char* path : {"/usr/bin/picom", "/usr/local/bin/picom"}) {
        if (access(path, X_OK) == 0) return std::string(path);
    }
    return std::nullopt;
}

void printRefresh(const RefreshFigures& figures) {
    const StageTimes& t = figures.stages;
    const double compose = t.composeMs / kFrames, fetch = t.fetchMs / kFrames, convert = t.convertMs / kFrames,
                 put = t.putMs / kFrames;
    // Shares are of this sum of waited stages, not of the whole-frame time measured without waits.
    const double staged = compose + fetch + convert + put;
    const double memcpyMs = figures.conversions.front().ms;
    std::printf("Full-screen refresh, %d x %d, mean of %d frames in this process\n", kWidth, kHeight, kFrames);
    std::printf("  %-44s %9s %8s\n", "stage (each waited for)", "ms", "share");
    const auto row = [staged](const char* stage, double ms) {
        std::printf("  %-44s %9.3f %7.1f %%\n", stage, ms, 100 * ms / staged);
    };
    row("compose the windows in the server (RENDER)", compose);
    row("fetch into shared memory (MIT-SHM)", fetch);
    row("gray conversion (32-bit rows, dispatched)", convert);
    row("put on the overlay window (MIT-SHM)", put);
    row("all stages", staged);
    std::printf("  %-44s %9.3f\n", "a whole frame, stages not waited for", figures.wholeMs);
    std::printf("  %-44s %9.3f\n", "memcpy of the frame (8,294,400 bytes, median)", memcpyMs);
    std::printf("  %-44s %9.2f\n", "whole frame / memcpy", figures.wholeMs / memcpyMs);
    std::printf("  %-44s %9.2f\n", "gray conversion / memcpy", convert / memcpyMs);
    std::printf("  %-44s %8.1f %%\n\n", "gray conversion's share of a whole frame", 100 * convert / figures.wholeMs);

    std::printf("Gray conversion of the colour frame alone (median of %d, the routines in turns)\n", kFrames);
    std::printf("  %-12s %9s %10s %14s\n", "routine", "ms", "x memcpy", "plain / this");
    // at(1) is the first supported variant after the memcpy; it is the baseline of the "plain /
    // this" column.
    const double plainMs = figures.conversions.at(1).ms;
    for (const ConversionFigure& c : figures.conversions) {
        std::printf("  %-12s %9.3f %10.2f %14.2f\n", c.routine.c_str(), c.ms, c.ms / memcpyMs, plainMs / c.ms);
    }
    std::printf("\n");
}

void printLive(const std::vector<LiveFigures>& all) {
    std::printf("A compositing manager at work on the same scene (CPU in %% of one core: program + X server)\n");
    std::printf("  %-10s %14s %14s %20s %20s %16s\n", "program", "latency ms", "refreshes/s", "CPU moving %",
                "CPU redrawing %", "CPU still %");
    std::printf("  %-10s %14s %14s %20s %20s %16s\n", "", "median (max)", "moving/redraw", "", "", "");
    for (const LiveFigures& f : all) {
        if (!f.ran) {
            std::printf("  %-10s not measured: %s\n", f.name.c_str(), f.note.c_str());
            continue;
        }
        char latency[32], fps[32], moving[32], redraw[32], still[32];
        std::snprintf(latency, sizeof latency, "%.1f (%.1f)", f.latencyMedianMs, f.latencyMaxMs);
        std::snprintf(fps, sizeof fps, "%.0f / %.0f", f.movingFps, f.redrawFps);
        std::snprintf(moving, sizeof moving, "%.1f + %.1f", f.movingCpu, f.movingServerCpu);
        std::snprintf(redraw, sizeof redraw, "%.1f + %.1f", f.redrawCpu, f.redrawServerCpu);
        std::snprintf(still, sizeof still, "%.1f + %.1f", f.stillCpu, f.stillServerCpu);
        std::printf("  %-10s %14s %14s %20s %20s %16s%s%s\n", f.name.c_str(), latency, fps, moving, redraw, still,
                    f.note.empty() ? "" : "  ", f.note.c_str());
    }
    // Every later entry is compared with the first, the program run without options, but only when
    // both ran.
    for (std::size_t i = 1; i < all.size(); ++i) {
        if (!all[0].ran || !all[i].ran) continue;
        std::printf("  %s / %s: latency %.2f, CPU moving %.2f, CPU redrawing %.2f (program + server)\n",
                    all[i].name.c_str(), all[0].name.c_str(), all[i].latencyMedianMs / all[0].latencyMedianMs,
                    (all[i].movingCpu + all[i].movingServerCpu) / (all[0].movingCpu + all[0].movingServerCpu),
                    (all[i].redrawCpu + all[i].redrawServerCpu) / (all[0].redrawCpu + all[0].redrawServerCpu));
    }
}

}  // namespace

int main() {
    test::VirtualDisplay server({.width = kWidth, .height = kHeight});
    test::TestClient client(server.name());
    Scene scene(client);
    // A short pause before the first measurement, after the scene's final sync.
    std::this_thread::sleep_for(200ms);

    // The in-process measurements come before any external program starts, so nothing else
    // composites during them.
    printRefresh(measureRefresh(server.name()));
    printChoices(measureChoices(server.name()));

    int damageEventBase = 0, damageErrorBase = 0;
    // The damage event base lets OverlayWatch recognise XDamageNotify events among all the others.
    XDamageQueryExtension(client.display(), &damageEventBase, &damageErrorBase);
    std::vector<LiveFigures> live;
    live.push_back(measureLive("sorvel", {SORVEL_PROGRAM}, "sorvel: showing", server, client, damageEventBase));
    live.push_back(measureLive("sorvel -k", {SORVEL_PROGRAM, "-k", kKeptClass},
                               "sorvel: showing", server, client, damageEventBase));
    // The third program is measured only when found; otherwise its row records why it was not.
    if (const auto picom = picomProgram()) {
        live.push_back(measureLive("picom", {*picom, "--backend", "glx", "--glx-fshader-win", kPicomGrayShader},
                                   nullptr, server, client, damageEventBase));
    } else {
        LiveFigures missing;
        missing.name = "picom";
        missing.note = "not installed (Debian package picom)";
        live.push_back(missing);
    }
    printLive(live);
    return 0;
}

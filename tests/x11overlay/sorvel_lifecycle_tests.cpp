// How sorvel ends and how it refuses to start, what it costs while the
// screen is still, and what it holds after many refreshes: on Xvfb, with
// the tests' windows and xlogo, a real X program that redraws itself.
// GoogleTest first: Xlib defines None as a macro.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XRes.h>
#include <X11/extensions/Xcomposite.h>
#include <dirent.h>

#include <csignal>
#include <fstream>
#include <map>
#include <random>
#include <thread>

#include "scene_client.h"
#include "sorvel_run.h"
#include "virtual_display.h"

namespace velmora::test {
namespace {

// Exit statuses the tests expect: 0 after an ordered end, 1 when sorvel cannot run at all (no
// display, a missing extension), 2 for bad arguments, 3 when the screen is already composited.
enum ExitCode { kEnded = 0, kCannotRun = 1, kUsage = 2, kOtherCompositor = 3 };

// Each test gets its own 800×600 virtual display with a tiled noise background and two overlapping
// windows, and checks that the screen shows them in colour before sorvel starts; colour_ keeps
// that first model. Members are built in declaration order, which matters: the client connects by
// the server's name and the scene draws through the client.
class SorvelLifecycle : public ::testing::Test {
protected:
    SorvelLifecycle() : server_({.width = 800, .height = 600}), client_(server_.name()), scene_(client_) {
        client_.setRootBackground(32, 32, noise(21), false);
        scene_.add({.x = 50, .y = 60, .width = 300, .height = 200, .borderWidth = 2, .border = 0x00FF00,
                    .content = gradient()});
        scene_.add({.x = 250, .y = 180, .width = 400, .height = 300, .content = noise(22)});
        client_.sync();
        colour_ = scene_.model(800, 600);
        EXPECT_EQ(client_.waitForScreen(colour_, kShowTimeout), "") << "the scene before sorvel";
    }

    // waitForScreen yields an empty string once the screen matches the model within kShowTimeout,
    // and otherwise a description printed with `when`; the model is rebuilt each time, so windows
    // added since construction are counted.
    void expectGray(const char* when) {
        client_.sync();
        EXPECT_EQ(client_.waitForScreen(grayOf(scene_.model(800, 600)), kShowTimeout), "") << when;
    }
    void expectColoursBack(const char* when) {
        EXPECT_EQ(client_.waitForScreen(scene_.model(800, 600), kShowTimeout), "") << when;
    }

    VirtualDisplay server_;
    TestClient client_;
    Scene scene_;
    ScreenImage colour_;
};

TEST_F(SorvelLifecycle, CtrlAltQEndsItAndTheColoursComeBack) {
    auto sorvel = startSorvel(server_.name());
    expectGray("while sorvel runs");
    client_.pressKeys({"Control_L", "Alt_L", "q"});
    EXPECT_EQ(sorvel->waitForExit(kShowTimeout), kEnded) << sorvel->errors();
    expectColoursBack("after Ctrl+Alt+Q");
}

// Each signal gets a fresh sorvel, started only after the previous one has ended and the colours
// are back.
TEST_F(SorvelLifecycle, SigtermAndSigintEndItAndTheColoursComeBack) {
    for (const int signal : {SIGTERM, SIGINT}) {
        auto sorvel = startSorvel(server_.name());
        expectGray("while sorvel runs");
        sorvel->sendSignal(signal);
        EXPECT_EQ(sorvel->waitForExit(kShowTimeout), kEnded) << strsignal(signal);
        expectColoursBack(strsignal(signal));
    }
}

// Killed, sorvel can do nothing: the server frees its redirection and its
// overlay window, and a program that draws on Expose draws again.
TEST_F(SorvelLifecycle, WhenKilledTheServerGivesTheWindowsBack) {
    ChildProcess xlogo({"/usr/bin/xlogo", "-geometry", "200x200+550+20", "-bg", "#10a0f0", "-fg", "#f0e000"},
                       server_.name());
    ScreenImage withXlogo;
    // Up to 100 tries of 50 ms for (650, 120), the centre of xlogo's 200×200 window at 550, 20, to
    // differ from the scene without it.
    for (int attempt = 0; attempt < 100 && withXlogo.pixels.empty(); ++attempt) {
        std::this_thread::sleep_for(50ms);
        ScreenImage now = client_.capture();
        if (now.at(650, 120) != colour_.at(650, 120)) withXlogo = std::move(now);
    }
    ASSERT_FALSE(withXlogo.pixels.empty()) << "xlogo did not show";
    // The reference is taken again after a pause, so it shows xlogo after it has had time to
    // finish drawing rather than the first frame that differed.
    std::this_thread::sleep_for(200ms);
    withXlogo = client_.capture();

    auto sorvel = startSorvel(server_.name());
    EXPECT_EQ(client_.waitForScreen(grayOf(withXlogo), kShowTimeout), "");
    sorvel->sendSignal(SIGKILL);
    // waitForExit is expected to report death by a signal as 128 plus its number, so this shows
    // SIGKILL ended it; that signal cannot be caught, so sorvel ran no code of its own on the way
    // out.
    EXPECT_EQ(sorvel->waitForExit(kShowTimeout), 128 + SIGKILL);
    EXPECT_EQ(client_.waitForScreen(withXlogo, kShowTimeout), "") << "after sorvel was killed";
}

TEST_F(SorvelLifecycle, CtrlAltGShowsTheColoursAndGrayAgain) {
    auto sorvel = startSorvel(server_.name());
    expectGray("at start");
    client_.pressKeys({"Control_L", "Alt_L", "g"});
    expectColoursBack("after the first Ctrl+Alt+G");
    // A window opened while the colours show must appear in colour, and then in gray once the
    // second toggle comes.
    scene_.add({.x = 500, .y = 350, .width = 200, .height = 150, .content = noise(24)});
    client_.sync();
    expectColoursBack("a window opened while the colours show");
    client_.pressKeys({"Control_L", "Alt_L", "g"});
    expectGray("after the second Ctrl+Alt+G");
    sorvel->sendSignal(SIGTERM);
    EXPECT_EQ(sorvel->waitForExit(kShowTimeout), kEnded) << sorvel->errors();
}

// Another program holds Ctrl+Alt+G: sorvel says so and runs; Ctrl+Alt+Q still ends it.
TEST_F(SorvelLifecycle, ATakenColourKeyIsReportedAndSorvelGoesOn) {
    // This client grabs Ctrl+Alt+G on the root before sorvel starts, so sorvel's own grab of that
    // key fails; Ctrl+Alt+Q stays free and ends it.
    Display* display = client_.display();
    XGrabKey(display, XKeysymToKeycode(display, XStringToKeysym("g")), ControlMask | Mod1Mask, client_.root(), False,
             GrabModeAsync, GrabModeAsync);
    client_.sync();
    auto sorvel = startSorvel(server_.name());
    expectGray("with the key taken");
    client_.pressKeys({"Control_L", "Alt_L", "q"});
    EXPECT_EQ(sorvel->waitForExit(kShowTimeout), kEnded);
    EXPECT_NE(sorvel->errors().find("Ctrl+Alt+G is taken by another program"), std::string::npos)
        << sorvel->errors();
    expectColoursBack("after Ctrl+Alt+Q");
}

// XQueryTree lists the root's children from the bottom of the stacking order up, so comparing two
// lists checks the stacking as well as which windows exist.
std::vector<Window> rootChildren(const TestClient& client) {
    Window root = None, parent = None;
    Window* children = nullptr;
    unsigned count = 0;
    XQueryTree(client.display(), client.root(), &root, &parent, &children, &count);
    std::vector<Window> result(children, children + count);
    if (children) XFree(children);
    return result;
}

TEST_F(SorvelLifecycle, ASecondInstanceRefusesAndChangesNothing) {
    auto first = startSorvel(server_.name());
    expectGray("with the first sorvel");
    // Taken while the first sorvel runs, so its own windows are included; equality afterwards
    // shows the second created none and left none behind.
    const std::vector<Window> windowsBefore = rootChildren(client_);

    ChildProcess second({kSorvelProgram}, server_.name());
    EXPECT_EQ(second.waitForExit(kShowTimeout), kOtherCompositor);
    EXPECT_NE(second.errors().find("another compositing manager runs on this screen (sorvel"), std::string::npos)
        << second.errors();
    EXPECT_EQ(rootChildren(client_), windowsBefore);

    // The first one goes on as before.
    scene_.add({.x = 500, .y = 400, .width = 200, .height = 150, .content = noise(23)});
    expectGray("a window opened after the second instance refused");
    first->sendSignal(SIGTERM);
    EXPECT_EQ(first->waitForExit(kShowTimeout), kEnded);
    expectColoursBack("after the first sorvel ended");
}

TEST_F(SorvelLifecycle, AnotherCompositingManagerIsRefused) {
    Display* display = client_.display();
    // Owning the selection _NET_WM_CM_S0 is how a compositing manager of screen 0 announces
    // itself; owning it with a plain window is enough to look like one.
    const Atom selection = XInternAtom(display, "_NET_WM_CM_S0", False);
    const Window manager = XCreateSimpleWindow(display, client_.root(), 0, 0, 1, 1, 0, 0, 0);
    // Its name in Latin-1, with an escape sequence that would clear a terminal.
    XStoreName(display, manager, "another manager \x1B[2J caf\xE9");
    XSetSelectionOwner(display, selection, manager, CurrentTime);
    client_.sync();
    const std::vector<Window> windowsBefore = rootChildren(client_);
    {
        ChildProcess sorvel({kSorvelProgram}, server_.name());
        EXPECT_EQ(sorvel.waitForExit(kShowTimeout), kOtherCompositor);
        // The expected text shows the escape character printed as ? and the Latin-1 name converted
        // to UTF-8, so the other program's name cannot act on the terminal.
        EXPECT_NE(sorvel.errors().find("another compositing manager runs on this screen (another manager ?[2J "
                                       "caf\xC3\xA9, window"),
                  std::string::npos)
            << sorvel.errors();
    }
    // Refusing, sorvel must leave the selection with its owner, add no windows and leave the
    // screen in colour.
    EXPECT_EQ(XGetSelectionOwner(display, selection), manager);
    EXPECT_EQ(rootChildren(client_), windowsBefore);
    EXPECT_EQ(differences(client_.capture(), colour_), "");
    // Destroying the owner window ends its ownership, which is why the owner reads None further
    // down.
    XDestroyWindow(display, manager);

    // A program that redirects the windows without announcing itself.
    XCompositeRedirectSubwindows(display, client_.root(), CompositeRedirectManual);
    client_.sync();
    {
        ChildProcess sorvel({kSorvelProgram}, server_.name());
        EXPECT_EQ(sorvel.waitForExit(kShowTimeout), kOtherCompositor);
        EXPECT_NE(sorvel.errors().find("already composites this screen"), std::string::npos) << sorvel.errors();
    }
    // Refusing on the redirection, sorvel must not keep the selection that was free for it.
    EXPECT_EQ(XGetSelectionOwner(display, selection), static_cast<Window>(None));
    XCompositeUnredirectSubwindows(display, client_.root(), CompositeRedirectManual);
    expectColoursBack("after the other program let go");
}

TEST_F(SorvelLifecycle, BadChoicesAreRefusedAndChangeNothing) {
    const std::vector<Window> windowsBefore = rootChildren(client_);
    // 150 is above 100, -5 below 0, x is no number, and a missing value is reported as an empty
    // one; -k is reported under its long name, and an empty class fails even after a valid one.
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"--strength", "150"}, "--strength needs a whole percentage from 0 to 100, not \"150\""},
        {{"--strength=x"}, "--strength needs a whole percentage from 0 to 100, not \"x\""},
        {{"--strength", "-5"}, "--strength needs a whole percentage from 0 to 100, not \"-5\""},
        {{"--strength"}, "--strength needs a whole percentage from 0 to 100, not \"\""},
        {{"--keep-colour"}, "--keep-colour needs a window class"},
        {{"-k", "xlogo", "-k", ""}, "--keep-colour needs a window class"},
    };
    for (const auto& [arguments, message] : cases) {
        std::vector<std::string> command{kSorvelProgram};
        command.insert(command.end(), arguments.begin(), arguments.end());
        ChildProcess sorvel(command, server_.name());
        EXPECT_EQ(sorvel.waitForExit(kShowTimeout), kUsage) << arguments[0];
        EXPECT_NE(sorvel.errors().find(message), std::string::npos) << sorvel.errors();
    }
    // Bad arguments are refused before sorvel claims the screen: no selection owner, no new
    // windows and an unchanged screen afterwards.
    EXPECT_EQ(XGetSelectionOwner(client_.display(), XInternAtom(client_.display(), "_NET_WM_CM_S0", False)),
              static_cast<Window>(None));
    EXPECT_EQ(rootChildren(client_), windowsBefore);
    EXPECT_EQ(differences(client_.capture(), colour_), "");
}

// A plain test: these runs need no display, or one of their own that lacks an extension.
TEST(SorvelRefusal, WithoutADisplayOrExtensionsItEndsWithAClearMessage) {
    {
        ChildProcess sorvel({kSorvelProgram}, std::nullopt);
        EXPECT_EQ(sorvel.waitForExit(kShowTimeout), kCannotRun);
        EXPECT_NE(sorvel.errors().find("DISPLAY is not set"), std::string::npos) << sorvel.errors();
    }
    {
        ChildProcess sorvel({kSorvelProgram, "--display", ":4999"}, std::nullopt);
        EXPECT_EQ(sorvel.waitForExit(kShowTimeout), kCannotRun);
        EXPECT_NE(sorvel.errors().find("cannot open the X display \":4999\""), std::string::npos) << sorvel.errors();
    }
    {
        // Even without a display an unknown argument gives the usage status, not 1, so arguments
        // are checked before any connection is tried.
        ChildProcess sorvel({kSorvelProgram, "--colour"}, std::nullopt);
        EXPECT_EQ(sorvel.waitForExit(kShowTimeout), kUsage);
        EXPECT_NE(sorvel.errors().find("unknown argument \"--colour\""), std::string::npos) << sorvel.errors();
    }
    for (const char* extension : {"Composite", "DAMAGE", "XFIXES", "RENDER", "RANDR", "MIT-SHM"}) {
        // Xvfb's -extension option turns the named extension off, so each server lacks one of the
        // six, and the message must name that one as missing.
        VirtualDisplay server({.width = 320, .height = 240, .extraArguments = {"-extension", extension}});
        ChildProcess sorvel({kSorvelProgram}, server.name());
        EXPECT_EQ(sorvel.waitForExit(kShowTimeout), kCannotRun) << extension;
        const std::string& errors = sorvel.errors();
        EXPECT_NE(errors.find("the X server lacks extensions that sorvel needs"), std::string::npos) << errors;
        EXPECT_NE(errors.find(std::string(extension) + " (missing)"), std::string::npos) << errors;
    }
}

// How often the process has given up the processor: every wait that ended.
long wakeupsOf(pid_t pid) {
    std::ifstream status(std::string("/proc/").append(std::to_string(pid)).append("/status"));
    long switches = 0;
    // Both voluntary_ctxt_switches and nonvoluntary_ctxt_switches contain the searched text, so
    // the result is their sum; a process that is gone gives 0.
    for (std::string line; std::getline(status, line);) {
        if (line.find("ctxt_switches:") != std::string::npos) switches += std::stol(line.substr(line.find(':') + 1));
    }
    return switches;
}

TEST_F(SorvelLifecycle, SleepsWhileNothingChanges) {
    auto sorvel = startSorvel(server_.name());
    expectGray("at start");
    // 300 ms pass first, so work left over from the start is not counted in the two measured
    // seconds.
    std::this_thread::sleep_for(300ms);
    const double cpuBefore = cpuSecondsOf(sorvel->pid());
    const long wakeupsBefore = wakeupsOf(sorvel->pid());
    std::this_thread::sleep_for(2s);
    const double cpu = cpuSecondsOf(sorvel->pid()) - cpuBefore;
    const long wakeups = wakeupsOf(sorvel->pid()) - wakeupsBefore;
    // RecordProperty puts the measured values into the test report, whether or not the limits
    // below hold.
    RecordProperty("cpu_ms_in_2_s", static_cast<int>(cpu * 1000));
    RecordProperty("wakeups_in_2_s", static_cast<int>(wakeups));
    // A process that polled, even on a timer that finds nothing to do, would
    // wake up hundreds of times.
    EXPECT_LE(wakeups, 4) << "sorvel woke up " << wakeups << " times in 2 s of a still screen";
    EXPECT_LE(cpu, 0.02) << "sorvel used " << cpu << " s of CPU in 2 s of a still screen";
}

// What the server holds for a client, by resource type, and the bytes of its
// pixmaps.
struct ServerHoldings {
    // Keyed by the atom name of each resource type; the defaulted == compares the whole map, so a
    // type that appears, vanishes or changes its count makes the holdings differ.
    std::map<std::string, int> resources;
    unsigned long pixmapBytes = 0;
    bool operator==(const ServerHoldings&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ServerHoldings& holdings) {
    for (const auto& [type, count] : holdings.resources) out << type << " " << count << ", ";
    return out << "pixmap bytes " << holdings.pixmapBytes;
}

// The owner of _NET_WM_CM_S0 is a window of sorvel, and XRes accepts any resource ID of a client,
// so that window stands for sorvel's connection; no owner or a failed query gives empty holdings.
ServerHoldings holdingsOfCompositingManager(const TestClient& client) {
    Display* display = client.display();
    const Window owner = XGetSelectionOwner(display, XInternAtom(display, "_NET_WM_CM_S0", False));
    ServerHoldings holdings;
    int count = 0;
    XResType* types = nullptr;
    if (owner == None || !XResQueryClientResources(display, owner, &count, &types)) return holdings;
    for (int i = 0; i < count; ++i) {
        char* name = XGetAtomName(display, types[i].resource_type);
        holdings.resources[name] = types[i].count;
        XFree(name);
    }
    XFree(types);
    XResQueryClientPixmapBytes(display, owner, &holdings.pixmapBytes);
    return holdings;
}

// What the process holds: open descriptors, attached shared memory, memory.
struct ProcessHoldings {
    int descriptors = 0;
    int sharedSegments = 0;
    long residentKb = 0;
};

ProcessHoldings holdingsOfProcess(pid_t pid) {
    ProcessHoldings holdings;
    const std::string proc = std::string("/proc/").append(std::to_string(pid));
    // Only "." and ".." start with a dot in /proc/<pid>/fd, so each other entry is one open
    // descriptor.
    if (DIR* fds = opendir((proc + "/fd").c_str())) {
        while (const dirent* entry = readdir(fds)) holdings.descriptors += entry->d_name[0] != '.';
        closedir(fds);
    }
    std::ifstream maps(proc + "/maps");
    // Attached System V shared memory, which MIT-SHM segments use, appears in maps as a line
    // naming SYSV.
    for (std::string line; std::getline(maps, line);) holdings.sharedSegments += line.find("SYSV") != std::string::npos;
    std::ifstream status(proc + "/status");
    for (std::string line; std::getline(status, line);) {
        // VmRSS is given in kB; std::stol skips the spaces after the colon and stops at the unit.
        if (line.rfind("VmRSS:", 0) == 0) holdings.residentKb = std::stol(line.substr(6));
    }
    return holdings;
}

// Windows opened, moved, redrawn, restacked and closed, each change given
// time for a refresh, windows destroyed before sorvel can look at them, and
// the root given a new background of the same size without announcing it.
void churn(Scene& scene, TestClient& client, int rounds, unsigned seed) {
    std::mt19937 random(seed);
    const auto coordinate = [&random](int limit) { return static_cast<int>(random() % static_cast<unsigned>(limit)); };
    const auto refresh = [] { std::this_thread::sleep_for(18ms); };
    for (int round = 0; round < rounds; ++round) {
        // Even rounds make override-redirect windows and odd rounds ordinary ones, so both kinds
        // are created and destroyed.
        SceneWindow& window = scene.add({.x = coordinate(700), .y = coordinate(500), .width = 20 + coordinate(300),
                                         .height = 20 + coordinate(200), .content = noise(random()),
                                         .overrideRedirect = round % 2 == 0});
        client.sync();
        refresh();
        window.moveTo(coordinate(700), coordinate(500));
        window.redraw(flat(random() & 0xFFFFFF));
        client.sync();
        refresh();
        scene.lower(window);
        const Window fleeting = XCreateSimpleWindow(client.display(), client.root(), coordinate(700),
                                                    coordinate(500), 50, 50, 1, 0, 0xFF0000);
        XMapWindow(client.display(), fleeting);
        XDestroyWindow(client.display(), fleeting);
        scene.remove(window);
        client.setRootBackground(19, 13, noise(random()), false);
        refresh();
    }
}

TEST_F(SorvelLifecycle, NothingGrowsOverManyRefreshes) {
    auto sorvel = startSorvel(server_.name());
    expectGray("at start");
    churn(scene_, client_, 10, 1);  // first allocations of every kind
    expectGray("after the first changes");
    // The baseline is taken only after ten rounds, so allocations made once and kept are in it and
    // only growth shows.
    const ServerHoldings serverBefore = holdingsOfCompositingManager(client_);
    const ProcessHoldings processBefore = holdingsOfProcess(sorvel->pid());
    // Empty holdings would mean no owner was found or the query failed, and the comparison below
    // would then pass whatever happened.
    ASSERT_FALSE(serverBefore.resources.empty());

    churn(scene_, client_, 120, 2);
    expectGray("after many changes");
    const ServerHoldings serverAfter = holdingsOfCompositingManager(client_);
    const ProcessHoldings processAfter = holdingsOfProcess(sorvel->pid());

    // The server must hold exactly the same resources and pixmap bytes after 120 more rounds;
    // resident memory may grow by up to 1024 kB.
    EXPECT_EQ(serverAfter, serverBefore);
    EXPECT_EQ(processAfter.descriptors, processBefore.descriptors);
    EXPECT_EQ(processAfter.sharedSegments, processBefore.sharedSegments);
    EXPECT_LE(processAfter.residentKb - processBefore.residentKb, 1024)
        << "resident memory grew from " << processBefore.residentKb << " kB to " << processAfter.residentKb << " kB";
    RecordProperty("resident_growth_kb", static_cast<int>(processAfter.residentKb - processBefore.residentKb));

    sorvel->sendSignal(SIGTERM);
    EXPECT_EQ(sorvel->waitForExit(kShowTimeout), kEnded) << sorvel->errors();
    // Sorvel must have written nothing to its error output over the whole run.
    EXPECT_EQ(sorvel->errors(), "");
}

}  // namespace
}  // namespace velmora::test

// sorvel: shows an X11 screen in gray, live, while the user goes on working
// with it. It acts as the screen's compositing manager and paints every
// window, exactly converted to gray, on the composite overlay window, which
// lets all input through to the windows beneath.
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "compositor.h"
#include "signal_watch.h"
#include "x_connection.h"

namespace {

using namespace velmora::x11;

// Printed to stdout for --help, and to stderr after every refused command line.
constexpr const char* kUsage =
    "Usage: sorvel [--display NAME] [--keep-colour CLASS]... [--strength PERCENT]\n"
    "\n"
    "Shows the X11 screen in gray, live: every pixel becomes the truncated\n"
    "0.299 red + 0.587 green + 0.114 blue of its colour. Clicks and keys reach\n"
    "the windows as usual. sorvel is the screen's compositing manager while it\n"
    "runs, so it needs an X11 session without another one.\n"
    "\n"
    "  -d, --display NAME       the X display to use (default: $DISPLAY)\n"
    "  -k, --keep-colour CLASS  windows whose WM_CLASS instance or class is CLASS\n"
    "                           (any case) keep their colours, and so do their\n"
    "                           menus, tooltips and dialogs; may be repeated.\n"
    "                           Example: sorvel -k gimp -k firefox\n"
    "  --strength PERCENT       how far colours go toward their gray, 0 to 100\n"
    "                           (default 100, all the way; 0 leaves them).\n"
    "                           Example: sorvel --strength 70\n"
    "  -h, --help               show this text\n"
    "\n"
    "Ctrl+Alt+G shows the screen in its own colours, and gray again when pressed\n"
    "once more. Ctrl+Alt+Q, Ctrl+C, SIGINT or SIGTERM end it and bring the\n"
    "colours back.\n"
    "\n"
    "Exit status: 0 ended as asked, 1 cannot run (no display, missing X\n"
    "extensions, unsupported screen, lost connection), 2 wrong command line,\n"
    "3 another compositing manager runs.\n";

// A null display leaves the choice to XOpenDisplay, which then uses $DISPLAY.
struct Options {
    const char* display = nullptr;
    bool help = false;
    ShowingChoices choices;
};

// Returns false so that parseOptions can end with `return refuse(...)` and main exits with
// kExitUsage.
bool refuse(const std::string& message) {
    std::fprintf(stderr, "sorvel: %s\n%s", message.c_str(), kUsage);
    return false;
}

// A whole number from 0 to 100, digits only.
std::optional<int> percentage(const std::string& text) {
    // At most three digits and digits only, so stoi can neither throw nor overflow: "070" gives
    // 70, while "-5", "1e2" and "1000" stop here.
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const int value = std::stoi(text);
    // "101" to "999" pass the digit check and are turned away here.
    if (value > 100) return std::nullopt;
    return value;
}

// The value of an option given as "--name VALUE", "-n VALUE" or "--name=VALUE";
// nothing when `argument` is not that option. Advances `i` past a separate value;
// a missing value is an empty one.
std::optional<std::string> optionValue(int argc, char** argv, int& i, const char* shortName, const char* longName) {
    const std::string argument = argv[i];
    const std::string withEquals = std::string(longName) + "=";
    // "--strength=" yields an empty value, which the caller rejects like a missing one.
    if (argument.rfind(withEquals, 0) == 0) return argument.substr(withEquals.size());
    // A null shortName means the option has only its long form.
    if (argument != longName && (shortName == nullptr || argument != shortName)) return std::nullopt;
    // When the option is the last argument, the value is empty and the caller refuses it.
    return i + 1 < argc ? std::string(argv[++i]) : std::string();
}

bool parseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // Help does not stop the parsing: a later unknown argument still refuses the whole command
        // line.
        if (argument == "-h" || argument == "--help") {
            options.help = true;
        } else if ((argument == "-d" || argument == "--display" || argument == "-display") && i + 1 < argc) {
            options.display = argv[++i];
        } else if (argument.rfind("--display=", 0) == 0) {
            // Points into argv, which lives as long as the process.
            options.display = argv[i] + std::strlen("--display=");
        } else if (const auto kept = optionValue(argc, argv, i, "-k", "--keep-colour")) {
            if (kept->empty()) return refuse("--keep-colour needs a window class (WM_CLASS instance or class name)");
            options.choices.keptClasses.push_back(*kept);
        } else if (const auto strength = optionValue(argc, argv, i, nullptr, "--strength")) {
            const std::optional<int> percent = percentage(*strength);
            if (!percent) {
                return refuse("--strength needs a whole percentage from 0 to 100, not \"" + *strength + "\"");
            }
            options.choices.strengthPercent = *percent;
        } else {
            return refuse("unknown argument \"" + argument + "\"");
        }
    }
    return true;
}

// Only a takeover by another compositing manager is reported; every other ending is silent.
void reportEnding(const Ending& ending) {
    if (ending.cause == Ending::Cause::Replaced) {
        std::fputs("sorvel: another compositing manager took over the screen; ending\n", stderr);
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, options)) return kExitUsage;
    // Help is answered before any X connection is tried.
    if (options.help) {
        std::fputs(kUsage, stdout);
        return kExitEnded;
    }
    // A closed terminal or pipe must not end the process before it has given
    // the windows back.
    signal(SIGPIPE, SIG_IGN);
    try {
        // Made first, so the signals are blocked before the connection and compositor exist, and
        // destroyed last, so they stay blocked while the compositor gives the windows back.
        SignalWatch signals;
        DisplayConnection connection(options.display);
        const Extensions extensions = requireExtensions(connection.get());

        Compositor compositor(connection.get(), extensions, options.choices);
        // Done before the ready line is printed.
        compositor.catchUp();
        std::printf("sorvel: showing %s in gray (%d x %d); Ctrl+Alt+Q ends it\n", connection.name().c_str(),
                    compositor.width(), compositor.height());
        // stdout is fully buffered when it is a pipe; without the flush a reader would not see the
        // line while sorvel runs.
        std::fflush(stdout);
        // A failed grab only warns; sorvel keeps running.
        if (!compositor.quitKeyGrabbed()) {
            std::fputs("sorvel: Ctrl+Alt+Q is taken by another program; end sorvel with Ctrl+C or SIGTERM\n",
                       stderr);
        }
        if (!compositor.colourKeyGrabbed()) {
            std::fputs("sorvel: Ctrl+Alt+G is taken by another program; the colours cannot be toggled\n", stderr);
        }
        reportEnding(compositor.run(signals));
    } catch (const StartupError& error) {
        std::fprintf(stderr, "sorvel: %s\n", error.what());
        return error.code();
    }
    return kExitEnded;
}

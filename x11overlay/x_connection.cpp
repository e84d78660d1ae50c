/*
 * Opens the X display and sends every protocol error through one handler: an error under an active
 * ErrorTrap is recorded in that trap, an error typical of a window that has vanished is dropped,
 * and any other is printed, up to a limit. Xlib gives the handler only the Display, so each open
 * DisplayConnection registers itself in a process-wide list where the handler finds it. ErrorTraps
 * nest: each notes the serial of its first request and the trap that was active before it, and
 * brings that trap back after a final sync. requireExtensions checks every needed extension
 * against a minimum version and reports all that fall short in one error.
 */
#include "x_connection.h"

#include <X11/Xproto.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/Xrender.h>
#include <X11/extensions/damagewire.h>
#include <X11/extensions/shape.h>
#include <X11/extensions/xfixeswire.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace velmora::x11 {
namespace {

// Once this many errors have been printed, later ones are dropped without a word for the rest of
// the connection.
constexpr int kMostErrorsReported = 20;

// The connections that are open, for the error handler, which Xlib calls
// with the display only.
std::vector<DisplayConnection*>& openConnections() {
    // A function-local static, built on first use.
    static std::vector<DisplayConnection*> connections;
    return connections;
}

// A base of zero means the extension is absent, and no code matches then; with base 150 and offset
// 1, only code 151 matches.
bool isExtensionError(int code, int errorBase, int offset) { return errorBase != 0 && code == errorBase + offset; }

int handleIoError(Display*) {
    std::fputs("sorvel: lost the connection to the X display\n", stderr);
    // The server gives the windows back by itself when a client goes away.
    _exit(kExitCannotRun);
}

struct VersionedExtension {
    const char* name;
    int requiredMajor, requiredMinor;
    bool present = false;
    int major = 0, minor = 0;

    bool recentEnough() const {
        // With 0.3 required: 0.3 and 0.4 pass, 1.0 passes, 0.2 fails.
        return present && (major > requiredMajor || (major == requiredMajor && minor >= requiredMinor));
    }
};

}  // namespace

int handleXError(Display* display, XErrorEvent* error) {
    DisplayConnection* connection = DisplayConnection::of(display);
    // Errors on a display that has no registered connection are ignored.
    if (connection == nullptr) return 0;
    ErrorTrap* trap = connection->activeTrap_;
    // Only errors from requests made at or after the trap's first request belong to it; an earlier
    // request's error takes the usual path.
    if (trap != nullptr && error->serial >= trap->firstSerial_) {
        // Only the first error code is kept.
        if (trap->errorCode_ == 0) trap->errorCode_ = error->error_code;
        return 0;
    }
    if (!connection->comesFromAVanishedWindow(*error)) connection->report(*error);
    return 0;
}

DisplayConnection::DisplayConnection(const char* name) : display_(XOpenDisplay(name)) {
    // The handlers are process-wide and are set before the open result is checked.
    XSetErrorHandler(handleXError);
    XSetIOErrorHandler(handleIoError);
    // XDisplayName gives the name asked for, or else $DISPLAY; when both are missing the message
    // explains DISPLAY.
    const char* shown = XDisplayName(name);
    name_ = shown != nullptr ? shown : "";
    if (display_ == nullptr) {
        if (name_.empty()) {
            throw StartupError("no X display to show: DISPLAY is not set (sorvel needs an X11 session)");
        }
        throw StartupError("cannot open the X display \"" + name_ + "\"");
    }
    int unusedEvent = 0;
    // A base of zero disables the matching in comesFromAVanishedWindow for an absent extension.
    if (!XDamageQueryExtension(display_, &unusedEvent, &damageErrorBase_)) damageErrorBase_ = 0;
    if (!XRenderQueryExtension(display_, &unusedEvent, &renderErrorBase_)) renderErrorBase_ = 0;
    if (!XFixesQueryExtension(display_, &unusedEvent, &fixesErrorBase_)) fixesErrorBase_ = 0;
    // Registered only once every throw is past: a constructor that throws runs no destructor, so
    // there would be nothing to unregister it.
    openConnections().push_back(this);
}

DisplayConnection::~DisplayConnection() {
    auto& connections = openConnections();
    connections.erase(std::remove(connections.begin(), connections.end(), this), connections.end());
    XCloseDisplay(display_);
}

DisplayConnection* DisplayConnection::of(Display* display) {
    for (DisplayConnection* connection : openConnections()) {
        if (connection->display_ == display) return connection;
    }
    return nullptr;
}

// Errors that requests about a window produce once the window is gone: its
// pixmap, picture, damage object or region went with it.
bool DisplayConnection::comesFromAVanishedWindow(const XErrorEvent& error) const {
    switch (error.error_code) {
    // These core errors, and BadMatch with them, are taken as the trace of a vanished window and
    // are never printed.
    case BadWindow:
    case BadDrawable:
    case BadPixmap:
    case BadMatch:
        return true;
    default:
        return isExtensionError(error.error_code, damageErrorBase_, BadDamage) ||
               isExtensionError(error.error_code, renderErrorBase_, BadPicture) ||
               isExtensionError(error.error_code, fixesErrorBase_, BadRegion);
    }
}

void DisplayConnection::report(const XErrorEvent& error) {
    if (reportedErrors_ >= kMostErrorsReported) return;
    ++reportedErrors_;
    char text[256];
    // The text is cut to fit the buffer.
    XGetErrorText(display_, error.error_code, text, sizeof text);
    std::fprintf(stderr, "sorvel: X error ignored: %s (request %d.%d, resource 0x%lx)\n", text, error.request_code,
                 error.minor_code, error.resourceid);
}

Extensions requireExtensions(Display* display) {
    Extensions found;
    int unusedEvent = 0, unusedError = 0;
    VersionedExtension composite{"Composite", 0, 3};
    VersionedExtension damage{"DAMAGE", 1, 1};
    VersionedExtension fixes{"XFIXES", 2, 0};
    VersionedExtension shape{"SHAPE", 1, 1};
    VersionedExtension render{"RENDER", 0, 6};
    VersionedExtension randr{"RANDR", 1, 3};
    VersionedExtension shm{"MIT-SHM", 1, 1};

    // && means the version is asked only when the extension exists.
    composite.present = XCompositeQueryExtension(display, &unusedEvent, &unusedError) &&
                        XCompositeQueryVersion(display, &composite.major, &composite.minor);
    damage.present = XDamageQueryExtension(display, &found.damageEventBase, &found.damageErrorBase) &&
                     XDamageQueryVersion(display, &damage.major, &damage.minor);
    fixes.present = XFixesQueryExtension(display, &found.fixesEventBase, &found.fixesErrorBase) &&
                    XFixesQueryVersion(display, &fixes.major, &fixes.minor);
    shape.present = XShapeQueryExtension(display, &found.shapeEventBase, &found.shapeErrorBase) &&
                    XShapeQueryVersion(display, &shape.major, &shape.minor);
    render.present = XRenderQueryExtension(display, &found.renderEventBase, &found.renderErrorBase) &&
                     XRenderQueryVersion(display, &render.major, &render.minor);
    randr.present = XRRQueryExtension(display, &found.randrEventBase, &found.randrErrorBase) &&
                    XRRQueryVersion(display, &randr.major, &randr.minor);
    Bool sharedPixmaps = False;
    shm.present = XShmQueryExtension(display) &&
                  XShmQueryVersion(display, &shm.major, &shm.minor, &sharedPixmaps);

    std::string missing;
    // Every extension is checked so that one message can list them all, e.g. "DAMAGE 1.0 (needs
    // 1.1), MIT-SHM (missing)".
    for (const VersionedExtension* extension : {&composite, &damage, &fixes, &shape, &render, &randr, &shm}) {
        if (extension->recentEnough()) continue;
        if (!missing.empty()) missing += ", ";
        missing += extension->name;
        char detail[64];
        if (extension->present) {
            std::snprintf(detail, sizeof detail, " %d.%d (needs %d.%d)", extension->major, extension->minor,
                          extension->requiredMajor, extension->requiredMinor);
        } else {
            std::snprintf(detail, sizeof detail, " (missing)");
        }
        missing += detail;
    }
    if (!missing.empty()) {
        throw StartupError("the X server lacks extensions that sorvel needs: " + missing);
    }
    return found;
}

// NextRequest is the serial the next request will get, so errors from requests sent before the
// trap stay outside it.
ErrorTrap::ErrorTrap(Display* display)
    : display_(display),
      connection_(DisplayConnection::of(display)),
      firstSerial_(NextRequest(display)),
      outer_(connection_ ? connection_->activeTrap_ : nullptr) {
    // When no connection is registered, the trap records nothing and firstError stays 0.
    if (connection_) connection_->activeTrap_ = this;
}

ErrorTrap::~ErrorTrap() {
    // Errors of requests made under this trap that arrive later are still
    // this trap's business: let them reach it before it goes.
    XSync(display_, False);
    if (connection_) connection_->activeTrap_ = outer_;
}

int ErrorTrap::firstError() {
    // The sync makes sure every request sent so far has been answered before the result is read; 0
    // means no error.
    XSync(display_, False);
    return errorCode_;
}

}  // namespace velmora::x11

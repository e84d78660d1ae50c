/*
 * Grabs one key pressed with Ctrl and Alt on the root window and recognises its presses. grab()
 * looks up the key's keycode and which of Mod1 to Mod5 carry Alt and Num Lock, then grabs the
 * combination once for each mix of Caps Lock and Num Lock. ungrab() releases the same masks, so
 * refresh() ungrabs before grab() reads the mapping again. matches() accepts a press only while
 * the grab holds.
 */
#include "hot_key.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "x_connection.h"

namespace velmora::x11 {
namespace {

// The modifier bit (Mod1 to Mod5) that holds one of the keys, or 0.
unsigned modifierHolding(Display* display, std::initializer_list<KeySym> keysyms) {
    XModifierKeymap* map = XGetModifierMapping(display);
    unsigned mask = 0;
    // The outer loop stops at the first modifier that holds any of the keys; each keycode is read
    // at group 0, level 0.
    for (int modifier = Mod1MapIndex; modifier <= Mod5MapIndex && mask == 0; ++modifier) {
        for (int k = 0; k < map->max_keypermod; ++k) {
            const KeyCode code = map->modifiermap[modifier * map->max_keypermod + k];
            if (code == 0) continue;
            for (KeySym keysym : keysyms) {
                if (XkbKeycodeToKeysym(display, code, 0, 0) == keysym) mask = 1u << modifier;
            }
        }
    }
    XFreeModifiermap(map);
    return mask;
}

}  // namespace

HotKeyGrab::HotKeyGrab(Display* display, Window root, KeySym key) : display_(display), root_(root), key_(key) {
    grab();
}

HotKeyGrab::~HotKeyGrab() { ungrab(); }

void HotKeyGrab::grab() {
    keycode_ = XKeysymToKeycode(display_, key_);
    // Mod1Mask, the default, stays when no modifier holds an Alt or Meta key.
    if (const unsigned alt = modifierHolding(display_, {XK_Alt_L, XK_Alt_R, XK_Meta_L}); alt != 0) {
        altMask_ = alt;
    }
    numLockMask_ = modifierHolding(display_, {XK_Num_Lock});
    // With no keycode for the keysym nothing is grabbed, and ungrab() does nothing either, as it
    // checks the same keycode.
    if (keycode_ == 0) {
        grabbed_ = false;
        return;
    }
    // Caps Lock and Num Lock change the state but not what the user means.
    const unsigned wanted = ControlMask | altMask_;
    ErrorTrap trap(display_);
    // When no modifier holds Num Lock, numLockMask_ is 0 and the last two masks repeat the first
    // two.
    for (unsigned locks : {0u, unsigned{LockMask}, numLockMask_, LockMask | numLockMask_}) {
        XGrabKey(display_, keycode_, wanted | locks, root_, False, GrabModeAsync, GrabModeAsync);
    }
    // One failed grab, such as one another client already holds, counts as failure, and the grabs
    // that did succeed are released.
    grabbed_ = trap.firstError() == 0;
    if (!grabbed_) ungrab();
}

void HotKeyGrab::ungrab() {
    if (keycode_ == 0) return;
    const unsigned wanted = ControlMask | altMask_;
    for (unsigned locks : {0u, unsigned{LockMask}, numLockMask_, LockMask | numLockMask_}) {
        XUngrabKey(display_, keycode_, wanted | locks, root_);
    }
}

bool HotKeyGrab::matches(const XKeyEvent& event) const {
    const unsigned relevant = ControlMask | ShiftMask | altMask_;
    // Ctrl and Alt must be down and Shift up; Caps Lock, Num Lock and the other modifiers do not
    // count. With altMask_ at Mod1Mask, Control|Mod1|Lock matches but Control|Mod1|Shift does not.
    return grabbed_ && event.keycode == keycode_ && (event.state & relevant) == (ControlMask | altMask_);
}

void HotKeyGrab::refresh() {
    ungrab();
    grab();
}

}  // namespace velmora::x11

// Which of the root's children keep their colours: those whose client
// window's WM_CLASS instance or class name is one the user named (ASCII
// case-insensitive), and their menus, tooltips and dialogs: override-redirect
// and transient windows of a kept window's class, and windows whose
// WM_TRANSIENT_FOR leads to a kept window.
#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "property_decoders.h"

namespace velmora::x11 {

class KeptWindows {
public:
    KeptWindows(Display* display, const std::vector<std::string>& classes);

    // Whether any class keeps its colours: otherwise nothing here does anything.
    bool active() const { return !classes_.empty(); }

    // Reads what decides whether the root's child `id` keeps its colours (the
    // class of its client window, which is the child itself or, under a window
    // manager, a window inside its frame; the window it is a dialog of; whether
    // it is override-redirect) and follows changes of it.
    void learn(Window id);
    void forget(Window id);

    // Whether `atom` is a property that decides it (WM_CLASS, WM_TRANSIENT_FOR).
    bool decides(Atom atom) const;
    // The root's child whose client window or frame is `window`, or None.
    Window topLevelOf(Window window) const;

    // Works out again which windows keep their colours; returns the windows
    // that changed.
    std::vector<Window> settle();
    bool kept(Window id) const;

private:
    struct Facts {
        Window client = None;
        std::optional<WindowClass> windowClass;  // in lower case
        Window transientFor = None;
        bool overrideRedirect = false;
        bool named = false;  // its class or instance is one the user named
        bool kept = false;
    };

    // What a settle has found of a window so far.
    enum class Decision { Walking, Kept, NotKept };

    bool isNamed(const std::string& name) const;
    bool isMenuOrDialogOf(const Facts& facts, const std::vector<std::string>& keptClassNames) const;
    // Whether `id` keeps its colours by itself or through the windows its
    // WM_TRANSIENT_FOR leads to.
    bool keptBySelfOrChain(Window id, const std::vector<std::string>& keptClassNames,
                           std::unordered_map<Window, Decision>& decided) const;

    Display* display_;
    std::vector<std::string> classes_;  // in lower case
    Atom classAtom_, transientForAtom_;
    std::unordered_map<Window, Facts> windows_;
    std::unordered_map<Window, Window> topLevelByClient_;
};

}  // namespace velmora::x11

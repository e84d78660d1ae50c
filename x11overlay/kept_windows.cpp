#include "kept_windows.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <deque>
#include <utility>

#include "window_properties.h"
#include "x_resources.h"

namespace velmora::x11 {
namespace {

// How deep inside a window manager's frame the client window is looked for,
// and how many of the frame's windows are read at most.
constexpr int kClientSearchDepth = 3;
constexpr int kMostWindowsSearched = 64;

std::string asciiLowerCase(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::vector<Window> childrenOf(Display* display, Window window) {
    Window root = None, parent = None;
    Window* list = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &list, &count)) return {};
    const XMemory<Window> children(list);
    return std::vector<Window>(children.get(), children.get() + count);
}

// The window that carries the client's WM_CLASS: `top` itself, or the first
// such window inside it, breadth first (a window manager's frame holds the
// client a level or two down). With its class; `top` and nothing when no
// window has one.
std::pair<Window, std::optional<WindowClass>> clientWithClass(Display* display, Window top) {
    std::deque<std::pair<Window, int>> waiting{{top, 0}};
    for (int searched = 0; !waiting.empty() && searched < kMostWindowsSearched; ++searched) {
        const auto [window, depth] = waiting.front();
        waiting.pop_front();
        if (std::optional<WindowClass> found = readWindowClass(display, window)) return {window, std::move(found)};
        if (depth == kClientSearchDepth) continue;
        for (Window child : childrenOf(display, window)) waiting.emplace_back(child, depth + 1);
    }
    return {top, std::nullopt};
}

}  // namespace

KeptWindows::KeptWindows(Display* display, const std::vector<std::string>& classes)
    : display_(display),
      classAtom_(XA_WM_CLASS),
      transientForAtom_(XA_WM_TRANSIENT_FOR) {
    for (const std::string& name : classes) classes_.push_back(asciiLowerCase(name));
}

void KeptWindows::learn(Window id) {
    if (!active()) return;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, id, &attributes)) {
        forget(id);
        return;
    }
    Facts facts;
    if (const auto known = windows_.find(id); known != windows_.end()) facts.kept = known->second.kept;
    forget(id);
    facts.overrideRedirect = attributes.override_redirect;
    auto [client, windowClass] = clientWithClass(display_, id);
    facts.client = client;
    if (windowClass) {
        facts.windowClass = WindowClass{asciiLowerCase(windowClass->instance), asciiLowerCase(windowClass->className)};
        facts.named = isNamed(facts.windowClass->instance) || isNamed(facts.windowClass->className);
    }
    facts.transientFor = readTransientFor(display_, client);
    // Both windows: the frame's client may change, the client's class too.
    XSelectInput(display_, id, PropertyChangeMask);
    if (client != id) XSelectInput(display_, client, PropertyChangeMask);
    topLevelByClient_[client] = id;
    windows_[id] = std::move(facts);
}

void KeptWindows::forget(Window id) {
    const auto found = windows_.find(id);
    if (found == windows_.end()) return;
    topLevelByClient_.erase(found->second.client);
    windows_.erase(found);
}

bool KeptWindows::decides(Atom atom) const { return atom == classAtom_ || atom == transientForAtom_; }

Window KeptWindows::topLevelOf(Window window) const {
    if (windows_.count(window)) return window;
    const auto found = topLevelByClient_.find(window);
    return found == topLevelByClient_.end() ? None : found->second;
}

bool KeptWindows::isNamed(const std::string& name) const { return contains(classes_, name); }

bool KeptWindows::isMenuOrDialogOf(const Facts& facts, const std::vector<std::string>& keptClassNames) const {
    return (facts.overrideRedirect || facts.transientFor != None) && facts.windowClass &&
           (contains(keptClassNames, facts.windowClass->className) ||
            contains(keptClassNames, facts.windowClass->instance));
}

bool KeptWindows::keptBySelfOrChain(Window id, const std::vector<std::string>& keptClassNames,
                                    std::unordered_map<Window, Decision>& decided) const {
    // Follows WM_TRANSIENT_FOR from `id` until a window that keeps its colours
    // by itself, one decided before, or the end of the chain; every window on
    // the way is then decided alike, so each is walked once in a settle. A
    // chain that runs in a circle meets a window it is still walking.
    std::vector<Window> walked;
    bool kept = false;
    for (Window at = id; at != None;) {
        if (const auto known = decided.find(at); known != decided.end()) {
            kept = known->second == Decision::Kept;
            break;
        }
        const auto found = windows_.find(at);
        if (found == windows_.end()) break;
        const Facts& facts = found->second;
        if (facts.named || isMenuOrDialogOf(facts, keptClassNames)) {
            kept = true;
            break;
        }
        decided[at] = Decision::Walking;
        walked.push_back(at);
        at = topLevelOf(facts.transientFor);  // None where it leads to no known window
    }
    for (Window window : walked) decided[window] = kept ? Decision::Kept : Decision::NotKept;
    return kept;
}

std::vector<Window> KeptWindows::settle() {
    std::vector<std::string> keptClassNames;
    for (const auto& [id, facts] : windows_) {
        if (facts.named && !contains(keptClassNames, facts.windowClass->className)) {
            keptClassNames.push_back(facts.windowClass->className);
        }
    }
    std::unordered_map<Window, Decision> decided;
    std::vector<Window> changed;
    for (auto& [id, facts] : windows_) {
        const bool kept = keptBySelfOrChain(id, keptClassNames, decided);
        if (kept != facts.kept) changed.push_back(id);
        facts.kept = kept;
    }
    return changed;
}

bool KeptWindows::kept(Window id) const {
    const auto found = windows_.find(id);
    return found != windows_.end() && found->second.kept;
}

}  // namespace velmora::x11

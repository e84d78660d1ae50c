/*
 * Keeps the open forms in one list and passes the thread's messages through `dispatch`, which
 * first offers each to keyboard navigation over those forms. `unregisterForm` posts a quit once
 * the list is empty, but only after `quitWhenLastFormCloses`. `runMessageLoop` then returns the
 * quit's code, while `doEvents` ends the program on it.
 */
#include "message_loop.h"

#include <algorithm>
#include <vector>

#include "application.h"
#include "navigation.h"

namespace velmora::runtime {
namespace {

// Set once the program runs: closing the last form then ends it.
bool quitOnLastForm = false;

// The list is made on the first call, before any form registers.
std::vector<HWND>& openForms() {
    static std::vector<HWND> forms;
    return forms;
}

void dispatch(MSG& message) {
    if (handleNavigationKey(message, openForms())) return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

}  // namespace

void doEvents() {
    const DWORD passStarted = GetTickCount();
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            endProgram(static_cast<UINT>(message.wParam));
            return;
        }
        dispatch(message);
        // The signed difference survives the tick count wrapping: with `passStarted` at 0xFFFFFFF0
        // and a message time of 0x10, it is 0x20, so the pass ends.
        if (static_cast<LONG>(message.time - passStarted) > 0) return;
    }
}

void quitWhenLastFormCloses() { quitOnLastForm = true; }

int runMessageLoop() {
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) dispatch(message);
    return static_cast<int>(message.wParam);
}

void registerForm(HWND form) { openForms().push_back(form); }

void unregisterForm(HWND form) {
    auto& forms = openForms();
    // Removes every copy of the handle, so a duplicate registration does not stay open.
    forms.erase(std::remove(forms.begin(), forms.end(), form), forms.end());
    if (forms.empty() && quitOnLastForm) PostQuitMessage(0);
}

HWND mainFormWindow() { return openForms().empty() ? nullptr : openForms().front(); }

}  // namespace velmora::runtime

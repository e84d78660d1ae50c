// The forms that are open and the messages of the user-interface thread:
// the program's message loop and one pass of message processing.
#pragma once

#include <windows.h>

namespace velmora::runtime {

// One pass of message processing: dispatches the messages that are waiting,
// events included, and returns. Messages that arrive while it runs are left
// for later, so a busy timer cannot keep it from returning. When the program
// has been asked to quit (its last form closed), the program ends here.
void doEvents();

// Dispatches messages until the program is asked to quit; returns the exit
// code it was asked to quit with.
int runMessageLoop();
// From now on, closing the last open form asks the program to quit.
void quitWhenLastFormCloses();

// The forms that are open, for keyboard navigation and for ending the
// program when the last one closes.
void registerForm(HWND form);
void unregisterForm(HWND form);
// The first form that is still open (message boxes are owned by it).
HWND mainFormWindow();

}  // namespace velmora::runtime

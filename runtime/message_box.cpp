/*
 * Shows an OK box owned by the first open form, or by no window when none is open.
 */
#include "message_box.h"

#include "application.h"
#include "message_loop.h"
#include "platform.h"

namespace velmora::runtime {

void messageBox(const std::wstring& text) {
    user32::MessageBoxW(mainFormWindow(), text.c_str(), applicationTitle().c_str(), MB_OK);
}

}  // namespace velmora::runtime

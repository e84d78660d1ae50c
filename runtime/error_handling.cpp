/*
 * Formats a run-time error that no handler caught. Handling it shows the text in a message box and
 * ends the process with exit code 1.
 */
#include "error_handling.h"

#include <cstdio>

#include "application.h"
#include "message_box.h"

namespace velmora::runtime {

std::wstring unhandledErrorText(const RuntimeError& error) {
    std::wstring number = std::to_wstring(error.number());
    // Negative numbers also show their hexadecimal bit pattern. With Windows' 32-bit unsigned
    // long, -1 reads "-1 (FFFFFFFF)".
    if (error.number() < 0) {
        wchar_t hex[16];
        swprintf(hex, 16, L" (%08lX)", static_cast<unsigned long>(error.number()));
        number += hex;
    }
    return L"Run-time error '" + number + L"':\n\n" + error.description();
}

void handleUnhandledError(const RuntimeError& error) {
    messageBox(unhandledErrorText(error));
    endProgram(1);
}

}  // namespace velmora::runtime

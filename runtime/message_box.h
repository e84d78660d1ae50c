// The runtime's message box.
#pragma once

#include <string>

namespace velmora::runtime {

// A message box with the text, an OK button and no icon, captioned with the
// application title and owned by the main form; waits until it is closed.
void messageBox(const std::wstring& text);

}  // namespace velmora::runtime

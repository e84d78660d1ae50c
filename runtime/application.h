// The program as a whole: its start, its application title and its
// immediate end.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

namespace velmora::runtime {

class Form;

void setApplicationTitle(std::wstring title);
const std::wstring& applicationTitle();

// Ends the program at once: no further event handler runs.
void endProgram(UINT exitCode = 0);

// Starts the program: creates the start-up form, raises its load event,
// shows it, and processes messages until the program ends. Returns the exit code.
int runProgram(const std::wstring& applicationTitle, const std::function<std::unique_ptr<Form>()>& createStartupForm);

}  // namespace velmora::runtime

/*
 * Keeps the application title in a function-local static and starts the program. runProgram sets
 * the title, arranges to quit when the last form closes and initializes OLE. It then creates,
 * loads and shows the start-up form, each step inside the event boundary, and finally enters the
 * message loop.
 */
#include "application.h"

#include <ole2.h>

#include "error_handling.h"
#include "form.h"
#include "message_loop.h"
#include "platform.h"

namespace velmora::runtime {
namespace {

std::wstring& title() {
    // Constructed on first use, so the title exists before any caller can read it.
    static std::wstring value;
    return value;
}

}  // namespace

void setApplicationTitle(std::wstring value) { title() = std::move(value); }
const std::wstring& applicationTitle() { return title(); }

void endProgram(UINT exitCode) { kernel32::ExitProcess(exitCode); }

int runProgram(const std::wstring& programTitle, const std::function<std::unique_ptr<Form>()>& createStartupForm) {
    setApplicationTitle(programTitle);
    quitWhenLastFormCloses();
    // Picture objects and the clipboard want OLE on the user-interface thread.
    OleInitialize(nullptr);
    std::unique_ptr<Form> startupForm;
    // An error raised while creating or loading the form goes to default handling, which ends the
    // process.
    runEventHandler([&] {
        startupForm = createStartupForm();
        startupForm->load();
    });
    if (!startupForm) return 1;
    runEventHandler([&] { startupForm->Show(); });
    return runMessageLoop();
}

}  // namespace velmora::runtime

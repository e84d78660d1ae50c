/*
 * Runs print_screen_service.exe as a child and watches it from outside. ready() opens the named
 * event the service sets once its hook is installed, and captures() reads the count from its
 * hidden window's title. The constructor polls ready() before returning, and waitForCaptures()
 * polls captures() while pumping the caller's messages.
 */
#include "print_screen_companion.h"

#include <string>

namespace velmora::test {

PrintScreenCompanion::PrintScreenCompanion(bool malformedFirst)
    : process_(executableDirectory() + L"\\print_screen_service.exe", malformedFirst ? L"--malformed-first" : L"") {
    // 100 tries of 50 ms make the five seconds; the constructor returns either way.
    for (int i = 0; i < 100 && !ready(); ++i) Sleep(50);
}

bool PrintScreenCompanion::ready() const {
    HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, L"VelmoraPrintScreenServiceReady");
    if (!event) return false;
    const bool set = WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
    CloseHandle(event);
    return set;
}

int PrintScreenCompanion::captures() const {
    // Its hidden window's title counts them: "PrintScreen service: N".
    const std::wstring title = windowText(FindWindowW(L"VelmoraPrintScreenService", nullptr));
    const auto space = title.rfind(L' ');
    return space == std::wstring::npos ? -1 : std::stoi(title.substr(space + 1));
}

bool PrintScreenCompanion::waitForCaptures(int count, std::chrono::milliseconds timeout) const {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (captures() < count) {
        if (std::chrono::steady_clock::now() > end) return false;
        // Finely: the live tests time the interval between two captures.
        pumpMessages(std::chrono::milliseconds(4));
    }
    return true;
}

}  // namespace velmora::test

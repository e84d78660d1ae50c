/*
 * Runs a program as a child process on Windows. The constructor starts it with CreateProcessW,
 * retrying, and keeps only the process handle and id. waitForExit waits on that handle and then
 * reads the exit code. terminate polls waitForExit with no wait and kills only a process that
 * still runs. The destructor calls terminate before closing the handle.
 */
#include "child_process.h"

#include <psapi.h>

namespace velmora::test {

ChildProcess::ChildProcess(const std::wstring& program, const std::wstring& arguments,
                           const std::wstring& workingDirectory, int attempts) {
    // The path is quoted as the first token so that spaces in it do not split it; arguments follow
    // after one space, and only when given.
    std::wstring commandLine = L"\"" + program + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    // Wine at times refuses to start a process right after others ended
    // (ERROR_INVALID_HANDLE); a moment later it starts.
    for (int attempt = 0; attempt < attempts; ++attempt) {
        // If every attempt fails, process_ stays null: started() is false and waitForExit returns
        // nullopt.
        if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                           workingDirectory.empty() ? nullptr : workingDirectory.c_str(), &startup, &info)) {
            CloseHandle(info.hThread);
            process_ = info.hProcess;
            id_ = info.dwProcessId;
            return;
        }
        Sleep(100);
    }
}

ChildProcess::~ChildProcess() {
    terminate();
    if (process_) CloseHandle(process_);
}

std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds timeout) {
    DWORD code = 0;
    // A timeout, a failed wait and an unreadable exit code all give nullopt.
    if (!process_ || WaitForSingleObject(process_, static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(process_, &code)) {
        return std::nullopt;
    }
    return static_cast<int>(code);
}

double ChildProcess::committedMegabytes() const {
    PROCESS_MEMORY_COUNTERS counters{};
    if (!process_ || !GetProcessMemoryInfo(process_, &counters, sizeof(counters))) return 0.0;
    // For example, 52428800 bytes gives 50.0.
    return static_cast<double>(counters.PagefileUsage) / (1024 * 1024);
}

void ChildProcess::terminate() {
    // A still-running process is killed with exit code 99, then waited for up to 5 s.
    if (process_ && !waitForExit(std::chrono::milliseconds(0))) {
        TerminateProcess(process_, 99);
        WaitForSingleObject(process_, 5000);
    }
}

}  // namespace velmora::test

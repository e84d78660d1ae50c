// A program the tests run beside the one under test. Waiting for it and
// ending it mean the same on every platform; how it is started, and what
// else can be asked of it, is the platform's.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/types.h>
#endif

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::test {

class ChildProcess {
public:
#ifdef _WIN32
    // Starts `program` (a path) with `arguments`, in `workingDirectory` when
    // given, trying up to `attempts` times.
    ChildProcess(const std::wstring& program, const std::wstring& arguments = L"",
                 const std::wstring& workingDirectory = L"", int attempts = 10);
#else
    // Runs `arguments` (the program first) with DISPLAY set to `display`,
    // or with no DISPLAY at all for nullopt; reads back its standard output
    // and error.
    ChildProcess(const std::vector<std::string>& arguments, const std::optional<std::string>& display);
#endif
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // Ends the program if it still runs.
    ~ChildProcess();

    // The program's exit code once it has ended (on Linux 128 + the signal
    // that ended it, for a signal); nullopt while it still runs after
    // `timeout`, and for a program that never started.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);
    // Ends the program at once if it still runs, and waits until it has.
    void terminate();

#ifdef _WIN32
    bool started() const { return process_ != nullptr; }
    DWORD id() const { return id_; }
    // The memory the process has committed, in megabytes.
    double committedMegabytes() const;
#else
    pid_t pid() const { return pid_; }
    // Waits until the standard output contains `text`; false on timeout or
    // when the program ended first.
    bool waitForOutput(std::string_view text, std::chrono::milliseconds timeout);
    void sendSignal(int signal) const;
    const std::string& output();
    const std::string& errors();
#endif

private:
#ifdef _WIN32
    HANDLE process_ = nullptr;
    DWORD id_ = 0;
#else
    void readAvailable(int waitMs);
    void readEverythingWritten();

    pid_t pid_ = -1;
    int outputFd_ = -1, errorFd_ = -1;
    std::string output_, errors_;
    std::optional<int> exitStatus_;
#endif
};

}  // namespace velmora::test

// An Xvfb server of its own for a test or benchmark; programs run on it as
// ChildProcess.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "child_process.h"

namespace velmora::test {

// Starts Xvfb on a free display and stops it again. The server picks the
// number itself, unless VELMORA_TEST_DISPLAYS names a range ("71-79") to
// take the first free number from.
class VirtualDisplay {
public:
    struct Options {
        int width = 1024;
        int height = 768;
        std::vector<std::string> extraArguments{};  // e.g. {"-extension", "Composite"}
    };

    explicit VirtualDisplay(const Options& options);
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    ~VirtualDisplay();

    const std::string& name() const { return name_; }  // ":N"
    pid_t pid() const { return pid_; }

private:
    bool tryToStart(const Options& options, std::optional<int> number);

    pid_t pid_ = -1;
    std::string name_;
};

// CPU time (user + system) the process has used so far, in seconds.
double cpuSecondsOf(pid_t pid);

}  // namespace velmora::test

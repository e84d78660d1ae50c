/*
 * Starts an Xvfb server for a test and runs programs as child processes with their output
 * captured. VirtualDisplay tries each number of a range from the environment that has no lock
 * file, or lets Xvfb choose, and learns the number from what Xvfb writes to an inherited pipe; it
 * stops the server with SIGTERM, then SIGKILL. ChildProcess forks and execs a program with DISPLAY
 * replaced, gathers stdout and stderr through pipes that readAvailable drains in pieces, and
 * caches the exit status once reaped, so later calls neither wait nor signal again. cpuSecondsOf
 * reads a process's CPU time from /proc.
 */
#include "virtual_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

// POSIX headers leave environ undeclared, so it is declared here; ChildProcess copies the parent's
// environment from it.
extern char** environ;

namespace velmora::test {
namespace {

using Clock = std::chrono::steady_clock;

// The pointers point into `strings`, which must stay alive and unchanged until exec; the trailing
// nullptr ends the list, as execvp and execve require.
std::vector<char*> pointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

void redirectToDevNull(int fd) {
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, fd);
        close(null);
    }
}

// Waits for `pid` without blocking longer than `timeout`; the wait status,
// or nullopt.
std::optional<int> reap(pid_t pid, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        int status = 0;
        // With WNOHANG, waitpid returns 0 while the child still runs; a timeout of zero makes a
        // single check.
        if (waitpid(pid, &status, WNOHANG) == pid) return status;
        if (Clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// SIGTERM first with up to five seconds to exit, then SIGKILL and up to five more; the child is
// reaped whenever it ends within those waits.
void stopAndReap(pid_t pid) {
    kill(pid, SIGTERM);
    if (!reap(pid, std::chrono::seconds(5))) {
        kill(pid, SIGKILL);
        reap(pid, std::chrono::seconds(5));
    }
}

std::optional<std::pair<int, int>> displayRange() {
    const char* range = std::getenv("VELMORA_TEST_DISPLAYS");
    int first = 0, last = 0;
    // "71-79" gives (71, 79); a missing variable, a lone number such as "71" (sscanf returns 1) or
    // a reversed range such as "79-71" gives nullopt.
    if (range == nullptr || std::sscanf(range, "%d-%d", &first, &last) != 2 || first > last) return std::nullopt;
    return std::make_pair(first, last);
}

}  // namespace

VirtualDisplay::VirtualDisplay(const Options& options) {
    if (const auto range = displayRange()) {
        for (int number = range->first; number <= range->second; ++number) {
            const std::string lock = std::string("/tmp/.X").append(std::to_string(number)).append("-lock");
            // A lock file means another server holds that number, so it is not tried.
            if (access(lock.c_str(), F_OK) == 0) continue;
            if (tryToStart(options, number)) return;
        }
        throw std::runtime_error("no free display in VELMORA_TEST_DISPLAYS");
    }
    // Without a range, Xvfb gets no display argument, chooses the number itself and reports it
    // through -displayfd.
    if (!tryToStart(options, std::nullopt)) throw std::runtime_error("Xvfb did not start");
}

bool VirtualDisplay::tryToStart(const Options& options, std::optional<int> number) {
    int ready[2];
    // O_CLOEXEC keeps both ends out of Xvfb's exec; the child clears the flag on the write end
    // alone.
    if (pipe2(ready, O_CLOEXEC) != 0) return false;
    std::vector<std::string> arguments = {"Xvfb"};
    if (number) arguments.push_back(std::string(":").append(std::to_string(*number)));
    for (const std::string& argument :
         {std::string("-displayfd"), std::to_string(ready[1]), std::string("-screen"), std::string("0"),
          std::to_string(options.width) + "x" + std::to_string(options.height) + "x24",
          std::string("-nolisten"), std::string("tcp"), std::string("-noreset")}) {
        arguments.push_back(argument);
    }
    arguments.insert(arguments.end(), options.extraArguments.begin(), options.extraArguments.end());

    const pid_t pid = fork();
    if (pid == 0) {
        fcntl(ready[1], F_SETFD, 0);  // the one descriptor Xvfb inherits
        redirectToDevNull(STDIN_FILENO);
        redirectToDevNull(STDOUT_FILENO);
        redirectToDevNull(STDERR_FILENO);
        std::vector<char*> argv = pointersTo(arguments);
        execvp("Xvfb", argv.data());
        // Reached only when exec fails; _exit skips the atexit handlers and stdio buffers copied
        // by fork, and 127 reports the program as not run.
        _exit(127);
    }
    // The parent's copy of the write end must close, or read would never see end-of-file once Xvfb
    // exits.
    close(ready[1]);
    if (pid < 0) {
        close(ready[0]);
        return false;
    }
    // Xvfb writes its display number once it accepts connections.
    std::string written;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (written.find('\n') == std::string::npos && Clock::now() < deadline) {
        pollfd wait{ready[0], POLLIN, 0};
        if (poll(&wait, 1, 100) <= 0) continue;
        char buffer[32];
        const ssize_t got = read(ready[0], buffer, sizeof buffer);
        if (got <= 0) break;  // Xvfb ended (the display is taken)
        written.append(buffer, static_cast<std::size_t>(got));
    }
    close(ready[0]);
    if (written.find('\n') == std::string::npos) {
        stopAndReap(pid);
        return false;
    }
    pid_ = pid;
    // Xvfb writing "73\n" gives the name ":73"; anything after the newline is dropped.
    name_ = std::string(":").append(written.substr(0, written.find('\n')));
    return true;
}

VirtualDisplay::~VirtualDisplay() {
    if (pid_ > 0) stopAndReap(pid_);
}

ChildProcess::ChildProcess(const std::vector<std::string>& arguments, const std::optional<std::string>& display) {
    int output[2], errors[2];
    if (pipe2(output, O_CLOEXEC) != 0 || pipe2(errors, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot make pipes");
    }
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        // Every inherited DISPLAY entry is removed, so without `display` the child runs with no
        // DISPLAY at all.
        if (std::strncmp(*variable, "DISPLAY=", 8) != 0) environment.emplace_back(*variable);
    }
    if (display) environment.push_back("DISPLAY=" + *display);
    std::vector<std::string> argumentCopy = arguments;

    pid_ = fork();
    if (pid_ == 0) {
        // The duplicates lose O_CLOEXEC and survive exec, while the original pipe descriptors
        // close with it.
        dup2(output[1], STDOUT_FILENO);
        dup2(errors[1], STDERR_FILENO);
        redirectToDevNull(STDIN_FILENO);
        std::vector<char*> argv = pointersTo(argumentCopy);
        std::vector<char*> envp = pointersTo(environment);
        // execve does not search PATH, so the first argument must be the program's path.
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // Closing the write ends in the parent lets reads reach end-of-file once the child exits.
    close(output[1]);
    close(errors[1]);
    outputFd_ = output[0];
    errorFd_ = errors[0];
    if (pid_ < 0) throw std::runtime_error(std::string("cannot start ").append(arguments.front()));
}

ChildProcess::~ChildProcess() {
    terminate();
    close(outputFd_);
    close(errorFd_);
}

void ChildProcess::terminate() {
    if (exitStatus_ || pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitForExit(std::chrono::seconds(5));
}

void ChildProcess::readAvailable(int waitMs) {
    pollfd fds[] = {{outputFd_, POLLIN, 0}, {errorFd_, POLLIN, 0}};
    if (poll(fds, 2, waitMs) <= 0) return;
    char buffer[4096];
    // POLLHUP is included so the last bytes are still read after the child closes its end; a read
    // of zero adds nothing.
    if (fds[0].revents & (POLLIN | POLLHUP)) {
        const ssize_t got = read(outputFd_, buffer, sizeof buffer);
        if (got > 0) output_.append(buffer, static_cast<std::size_t>(got));
    }
    if (fds[1].revents & (POLLIN | POLLHUP)) {
        const ssize_t got = read(errorFd_, buffer, sizeof buffer);
        if (got > 0) errors_.append(buffer, static_cast<std::size_t>(got));
    }
}

bool ChildProcess::waitForOutput(std::string_view text, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (output_.find(text) == std::string::npos) {
        if (Clock::now() >= deadline) return false;
        // The optional counts as true for any exit status, zero included; after the exit, one
        // non-blocking read decides.
        if (exitStatus_ || (waitForExit(std::chrono::milliseconds(0)))) {
            readAvailable(0);
            return output_.find(text) != std::string::npos;
        }
        readAvailable(20);
    }
    return true;
}

std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds timeout) {
    if (!exitStatus_) {
        const auto deadline = Clock::now() + timeout;
        for (;;) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                // A killed child gets 128 plus the signal number, as shells report it: SIGKILL (9)
                // gives 137.
                exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            if (Clock::now() >= deadline) return std::nullopt;
            // Reading while waiting lets a child that fills a pipe go on writing and reach its
            // exit.
            readAvailable(5);
        }
    }
    return exitStatus_;
}

void ChildProcess::sendSignal(int signal) const {
    // Once reaped, the pid may belong to another process, so no signal is sent after the exit is
    // known.
    if (!exitStatus_) kill(pid_, signal);
}

void ChildProcess::readEverythingWritten() {
    if (!exitStatus_) {
        readAvailable(0);
        return;
    }
    // Once the program has ended, all it wrote is in the pipes.
    for (;;) {
        // Each pass reads at most one buffer per pipe; the loop ends when a pass adds nothing.
        const std::size_t before = errors_.size() + output_.size();
        readAvailable(0);
        if (errors_.size() + output_.size() == before) return;
    }
}

const std::string& ChildProcess::output() {
    readEverythingWritten();
    return output_;
}

const std::string& ChildProcess::errors() {
    readEverythingWritten();
    return errors_;
}

double cpuSecondsOf(pid_t pid) {
    std::ifstream stat(std::string("/proc/").append(std::to_string(pid)).append("/stat"));
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields after the command name (which may hold spaces) start past ')'.
    const std::size_t end = text.rfind(')');
    if (end == std::string::npos) return -1;
    // The + 2 skips the ')' and the space before the state field.
    std::istringstream fields(text.substr(end + 2));
    std::string field;
    long long utime = 0, stime = 0;
    // Counting starts at 3, the state field; utime is the 14th field and stime the 15th, both in
    // clock ticks.
    for (int index = 3; fields >> field; ++index) {
        if (index == 14) utime = std::stoll(field);
        if (index == 15) {
            stime = std::stoll(field);
            break;
        }
    }
    // For example, utime 150 and stime 50 at 100 ticks per second give 2.0 seconds.
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace velmora::test

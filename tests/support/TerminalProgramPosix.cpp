// A program of the build run on a pseudo-terminal of its own, typed at as a person would (Linux).
#include "ChildEnvironment.h"
#include "TerminalProgram.h"

#include <cerrno>
#include <csignal>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

// Kills and reaps only while pid_ is positive; Wait sets pid_ to -1, so a program already waited
// for is left alone.
TerminalProgram::~TerminalProgram()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

bool TerminalProgram::Start(const std::string& program, const std::vector<std::string>& arguments,
                            const std::vector<std::string>& environment)
{
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> envp = MergedEnvironment(environment);
    // Appended after the merged environment, so the program sees a terminal type for its 80-column
    // screen.
    envp.push_back("TERM=xterm");
    // The argument and environment pointers are built before the fork, so the child has only to
    // reset signals and exec.
    std::vector<char*> argvPointers = Pointers(argv), envpPointers = Pointers(envp);
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    int master = -1;
    // The child gets the terminal's other side as its standard input, output and error. master
    // receives this process's side, sized 24 rows by 80 columns.
    pid_ = ::forkpty(&master, nullptr, nullptr, &size);
    // Done before checking pid_, so master_ holds whatever forkpty returned, including -1 on
    // failure.
    master_.Reset(master);
    if (pid_ < 0)
        return false;
    if (pid_ == 0) {
        // Every signal with its default action, as a shell would start the program.
        for (int s = 1; s < NSIG; ++s)
            std::signal(s, SIG_DFL);
        ::execve(program.c_str(), argvPointers.data(), envpPointers.data());
        ::_exit(127);
    }
    return true;
}

bool TerminalProgram::Type(const std::string& keys)
{
    // A short write counts as failure, like a write on a closed terminal.
    return master_.IsValid() && ::write(master_.Get(), keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
}

bool TerminalProgram::Pump(std::chrono::milliseconds timeout)
{
    if (!master_.IsValid())
        return false;
    pollfd fd{master_.Get(), POLLIN, 0};
    const int ready = ::poll(&fd, 1, static_cast<int>(timeout.count()));
    if (ready < 0 && errno != EINTR)
        return false;
    // A timeout or EINTR returns true with nothing read, so WaitFor works out the time left and
    // tries again.
    if (ready <= 0)
        return true;
    char buffer[4096];
    const ssize_t n = ::read(master_.Get(), buffer, sizeof buffer);
    if (n > 0) {
        screen_.append(buffer, static_cast<size_t>(n));
        return true;
    }
    master_.Reset(); // the program has gone: the terminal hangs up (EIO)
    return false;
}

bool TerminalProgram::WaitFor(const std::regex& pattern, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        std::smatch match;
        // Only the text after matched_ is searched, and matched_ moves to the end of the match.
        // For example, with "abc> " and pattern ">", matched_ goes from 0 to 4, so the next
        // WaitFor sees only what follows.
        const std::string unmatched = screen_.substr(matched_);
        if (std::regex_search(unmatched, match, pattern)) {
            matched_ += static_cast<size_t>(match.position(0) + match.length(0));
            return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !Pump(left))
            return false;
    }
}

int TerminalProgram::Wait(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Reads until the terminal hangs up or the time runs out; the master side staying open is what
    // marks a program still running.
    while (master_.IsValid()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        Pump(left);
    }
    int status = 0;
    if (pid_ <= 0)
        return -1;
    if (master_.IsValid()) { // still running: it did not end in time
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
        return -1;
    }
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

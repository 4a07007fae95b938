// A program of the build running as a child process that a test can watch, signal and wait for (Linux).
#include "ChildEnvironment.h"
#include "RunningProgram.h"

#include <cerrno>
#include <csignal>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// Kills and reaps only while pid_ is positive; Wait sets pid_ to -1 after reaping, so a program
// already waited for is not signalled or reaped twice.
RunningProgram::~RunningProgram()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

bool RunningProgram::Start(const std::string& program, const std::vector<std::string>& arguments,
                           const std::vector<std::string>& environment)
{
    int outPipe[2], errPipe[2];
    // Both pipes are close-on-exec. The child keeps only the copies dup2 makes on descriptors 1
    // and 2, and a program spawned later holds no end that would keep these pipes open.
    if (::pipe2(outPipe, O_CLOEXEC) != 0)
        return false;
    CFileDescriptor outRead(outPipe[0]), outWrite(outPipe[1]);
    if (::pipe2(errPipe, O_CLOEXEC) != 0)
        return false;
    CFileDescriptor errRead(errPipe[0]), errWrite(errPipe[1]);
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> envp = MergedEnvironment(environment);
    std::vector<char*> argvPointers = Pointers(argv), envpPointers = Pointers(envp);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input reads /dev/null, so a program that reads it meets end of file at once rather
    // than the test runner's own input.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outWrite.Get(), 1);
    posix_spawn_file_actions_adddup2(&actions, errWrite.Get(), 2);
    // A test runner that ignores SIGPIPE or SIGHUP would hand that on: the program must show
    // what it does about them itself.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    // A full set together with POSIX_SPAWN_SETSIGDEF puts every signal back to its default action
    // in the child.
    sigfillset(&defaults);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    // Taken just before the spawn, so the elapsed time in Wait includes starting the program.
    started_ = std::chrono::steady_clock::now();
    const int spawned =
        posix_spawn(&pid_, program.c_str(), &actions, &attributes, argvPointers.data(), envpPointers.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    outWrite.Reset(); // only the program's copies are left, so the pipes end when it closes them
    errWrite.Reset();
    out_ = std::move(outRead);
    err_ = std::move(errRead);
    // After a failed spawn pid_ goes back to -1, so Signal returns false and the destructor does
    // nothing.
    if (spawned != 0)
        pid_ = -1;
    return spawned == 0;
}

bool RunningProgram::Pump(std::chrono::milliseconds timeout)
{
    // In all three arrays index 0 is standard output and index 1 standard error, so each
    // descriptor's data goes to its own string and its own end is the one reset.
    pollfd fds[2] = {{out_.Get(), POLLIN, 0}, {err_.Get(), POLLIN, 0}};
    std::string* sinks[2] = {&result_.out, &result_.err};
    CFileDescriptor* owners[2] = {&out_, &err_};
    if (!out_.IsValid() && !err_.IsValid())
        return false;
    // Both pipes are watched at once, so a program that fills one pipe while a test waits on the
    // other is not left blocked on its write. A closed end has fd -1, which poll skips.
    const int ready = ::poll(fds, 2, static_cast<int>(timeout.count()));
    if (ready < 0 && errno != EINTR)
        return false;
    for (int i = 0; i < 2; ++i) {
        // POLLHUP and POLLERR also lead to a read, whose 0 or -1 result then closes that end. On
        // EINTR revents stays zero, so that round reads nothing and returns true.
        if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        char buffer[4096];
        const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
        if (n > 0) {
            sinks[i]->append(buffer, static_cast<size_t>(n));
        } else {
            // Once an end is closed, later polls skip it, and Wait stops when both are closed.
            owners[i]->Reset();
        }
    }
    return true;
}

bool RunningProgram::WaitForLine(const std::regex& pattern, std::chrono::milliseconds timeout)
{
    return WaitForLineIn(result_.out, scanned_, out_, pattern, timeout);
}

bool RunningProgram::WaitForErrorLine(const std::regex& pattern, std::chrono::milliseconds timeout)
{
    return WaitForLineIn(result_.err, scannedError_, err_, pattern, timeout);
}

bool RunningProgram::WaitForLineIn(const std::string& text, size_t& scanned, const CFileDescriptor& stream,
                                   const std::regex& pattern, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Whole lines only: a line still being written is looked at again once it is complete.
        for (size_t end; (end = text.find('\n', scanned)) != std::string::npos; scanned = end + 1) {
            // Each complete line is matched whole, and the loop step moves scanned past lines that
            // fail, so no line is tried twice. For example, "a\nready\n" with pattern "ready"
            // skips "a", matches "ready" and leaves scanned at 8.
            if (std::regex_match(text.substr(scanned, end - scanned), pattern)) {
                scanned = end + 1;
                return true;
            }
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Stops at the deadline, when this stream has closed, or when both have. Otherwise Pump
        // waits at most the time left, and it may fill the other stream's text as well.
        if (left.count() <= 0 || !stream.IsValid() || !Pump(left))
            return false;
    }
}

void RunningProgram::CloseOutput()
{
    // After this, WaitForLine still scans lines already read but then returns false, and Wait
    // collects standard error only.
    out_.Reset();
}

bool RunningProgram::Signal(int signalNumber)
{
    // Returns false after Wait or a failed Start, since both leave pid_ at -1.
    return pid_ > 0 && ::kill(pid_, signalNumber) == 0;
}

ProgramResult RunningProgram::Wait(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool killed = false;
    // Pipes reach end of file only once the program and anything else holding its ends have closed
    // them.
    while (out_.IsValid() || err_.IsValid()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Out of time: the program is killed and the waitpid below reaps it; the output read so
        // far stays in result_.
        if (left.count() <= 0) {
            ::kill(pid_, SIGKILL);
            killed = true;
            break;
        }
        Pump(left);
    }
    int status = 0;
    if (pid_ > 0)
        ::waitpid(pid_, &status, 0);
    pid_ = -1;
    result_.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started_);
    // A program that calls exit(3) gives finished true and exitCode 3. One that dies of SIGINT
    // gives finished false and exitCode -1, just like one killed here.
    result_.finished = !killed && WIFEXITED(status);
    result_.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result_;
}

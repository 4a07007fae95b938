// A program of the build running as a child process that a test can watch, signal and wait for (Linux).
#pragma once
#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include <sys/types.h>

#include "ProgramRun.h"
#include "platform/OwnedHandlesPosix.h"

// Started with its standard input empty, its output on pipes and every signal's default action
// (whatever this process ignores), so a test can wait for a line
// (never for a fixed time) and then act, for example send the signal Ctrl+C would. The process is
// killed and reaped if the object goes away first.
class RunningProgram {
public:
    RunningProgram() = default;
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    // Same arguments as RunProgram. False when the program cannot be started.
    bool Start(const std::string& program, const std::vector<std::string>& arguments,
               const std::vector<std::string>& environment = {});
    // Reads standard output until a whole line matches `pattern`; false when the time is up or
    // the program closed its output first.
    bool WaitForLine(const std::regex& pattern, std::chrono::milliseconds timeout);
    // The same on standard error.
    bool WaitForErrorLine(const std::regex& pattern, std::chrono::milliseconds timeout);
    bool Signal(int signalNumber);
    // Closes this end of the program's standard output, as a reader that goes away does
    // (`| head -3`): what the program writes there from now on is lost, and its writes fail.
    void CloseOutput();
    // Collects the rest of the output and the exit status; kills the program after `timeout`.
    ProgramResult Wait(std::chrono::milliseconds timeout);

private:
    // Reads what is ready on either pipe within `timeout`; false once both are closed.
    bool Pump(std::chrono::milliseconds timeout);

    pid_t pid_ = -1;
    CFileDescriptor out_; // this end of the program's standard output
    CFileDescriptor err_;
    bool WaitForLineIn(const std::string& text, size_t& scanned, const CFileDescriptor& stream,
                       const std::regex& pattern, std::chrono::milliseconds timeout);

    size_t scanned_ = 0;      // standard output up to here has been matched already
    size_t scannedError_ = 0; // and standard error up to here
    std::chrono::steady_clock::time_point started_;
    ProgramResult result_;
};

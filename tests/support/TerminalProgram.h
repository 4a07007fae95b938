// A program of the build run on a pseudo-terminal of its own, typed at as a person would (Linux).
#pragma once
#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include <sys/types.h>

#include "platform/OwnedHandlesPosix.h"

// Its standard input, output and error are the terminal (80 columns); a test types bytes and
// waits for text on the screen, never for a fixed time. Killed and reaped if the object goes first.
class TerminalProgram {
public:
    TerminalProgram() = default;
    ~TerminalProgram();
    TerminalProgram(const TerminalProgram&) = delete;
    TerminalProgram& operator=(const TerminalProgram&) = delete;

    // `environment` ("NAME=VALUE") is added to this process's. False when it cannot be started.
    bool Start(const std::string& program, const std::vector<std::string>& arguments,
               const std::vector<std::string>& environment = {});
    // Writes the bytes as typed keys (Ctrl+D is "\x04").
    bool Type(const std::string& keys);
    // Reads what the program writes until everything written since the last wait matches `pattern`
    // somewhere; false when the time is up or the program closed the terminal first.
    bool WaitFor(const std::regex& pattern, std::chrono::milliseconds timeout);
    // Everything the program has written so far, escape sequences and all.
    const std::string& Screen() const { return screen_; }
    // Reads the rest and the exit status; -1 when it did not end within `timeout` (then killed).
    int Wait(std::chrono::milliseconds timeout);

private:
    bool Pump(std::chrono::milliseconds timeout);

    pid_t pid_ = -1;
    CFileDescriptor master_; // the terminal's master side
    std::string screen_;
    size_t matched_ = 0; // what came before this has been matched already
};

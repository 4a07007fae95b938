// Runs a program of the build as a child process and collects its exit code and output (Linux).
#include "ProgramRun.h"
#include "RunningProgram.h"

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment, std::chrono::milliseconds timeout)
{
    RunningProgram running;
    if (!running.Start(program, arguments, environment))
        return {};
    return running.Wait(timeout);
}

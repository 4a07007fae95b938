// mt6402util's entry point off Windows: the words of the command line as UTF-8.
#include "cli/CliCommand.h"
#include "platform/TextConversion.h"

#include <csignal>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // A reader that goes away (`mt6402util load ... | head -3`) must not end a load half-way and
    // leave the module in its bootstrap loader: writes to a closed output just fail, and are let be.
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<std::wstring> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(FromUtf8(argv[i]));
    return RunCli(args);
}

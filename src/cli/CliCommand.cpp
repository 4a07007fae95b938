// The tool's front door: the global options, the table of subcommands and the help text.
#include "cli/CliCommand.h"

#include <cstdio>

#include "cli/CheckCommand.h"
#include "cli/ConsoleText.h"
#include "cli/FetchCommand.h"
#include "cli/FilesCommand.h"
#include "cli/LoadCommand.h"
#include "cli/PortsCommand.h"
#include "cli/SendCommand.h"
#include "cli/SettingsCommand.h"
#include "cli/TerminalCommand.h"
#include "cli/TestCommand.h"
#include "model/Format.h"
#include "model/StringTable.h"

#include "ProgramVersion.h"

namespace {

// The check subcommand reads no settings, so the context is dropped here and only the words after
// "check" are passed on.
int RunCheck(const CliContext& /*context*/, const std::vector<std::wstring>& args) { return RunCheckCommand(args); }

// A new subcommand is a file of its own and one line here.
const CliCommand kCommands[] = {
    {L"ports", RunPortsCommand, IDS_CLI_HELP_PORTS},
    {L"test", RunTestCommand, IDS_CLI_HELP_TEST},
    {L"settings", RunSettingsCommand, IDS_CLI_HELP_SETTINGS},
    {L"check", RunCheck, IDS_CLI_HELP_CHECK},
    {L"files", RunFilesCommand, IDS_CLI_HELP_FILES},
    {L"load", RunLoadCommand, IDS_CLI_HELP_LOAD},
    {L"fetch", RunFetchCommand, IDS_CLI_HELP_FETCH},
    {L"send", RunSendCommand, IDS_CLI_HELP_SEND},
    {L"terminal", RunTerminalCommand, IDS_CLI_HELP_TERMINAL},
};

// Prints the usage, a blank line, the command heading, then one help line per kCommands entry in
// table order, and the options text. RunCli sends this to standard output when help is asked for
// (exit 0) and to standard error when no command is given (exit 2).
void PrintHelp(std::FILE* stream)
{
    WriteLine(stream, LoadStringResource(IDS_CLI_USAGE));
    WriteLine(stream, L"");
    WriteLine(stream, LoadStringResource(IDS_CLI_COMMANDS));
    for (const CliCommand& command : kCommands)
        WriteLine(stream, LoadStringResource(command.helpId));
    WriteLine(stream, L"");
    WriteLine(stream, LoadStringResource(IDS_CLI_OPTIONS));
}

bool IsHelp(const std::wstring& word) { return word == L"--help" || word == L"-h" || word == L"help"; }

} // namespace

// A refusal wins over --help: words that both ask for help and contain an unknown option print the
// error and the usage on standard error and give 2. std::nullopt tells the subcommand to go on
// with its work.
std::optional<int> UsageExit(bool understood, bool help, const std::wstring& error, uint32_t usageId)
{
    if (!understood) {
        WriteLine(stderr, error);
        WriteLine(stderr, LoadStringResource(usageId));
        return CLI_EXIT_USAGE;
    }
    if (help) {
        WriteLine(stdout, LoadStringResource(usageId));
        return CLI_EXIT_OK;
    }
    return std::nullopt;
}

int RunCli(const std::vector<std::wstring>& args)
{
    CliContext context;
    // `i` outlives the option loop: afterwards it indexes the first word not starting with "-",
    // which is taken as the command name. Global options count only before the command; everything
    // after it belongs to the subcommand.
    size_t i = 0;
    for (; i < args.size() && args[i].starts_with(L"-"); ++i) {
        const std::wstring& word = args[i];
        if (IsHelp(word)) {
            PrintHelp(stdout);
            return CLI_EXIT_OK;
        }
        if (word == L"--version") {
            WriteLine(stdout, Format(StringId{IDS_CLI_VERSION}, StringId{IDS_APP_TITLE}, MT_VERSION_WIDE_TEXT));
            return CLI_EXIT_OK;
        }
        if (word == L"--settings" || word.starts_with(L"--settings=")) {
            if (word == L"--settings") {
                // The next word is taken as the path whatever it looks like, so "--settings
                // --version" names a settings file "--version". When there is no next word, the
                // value is missing.
                if (++i == args.size()) {
                    WriteLine(stderr, Format(StringId{IDS_CLI_MISSING_VALUE}, word));
                    return CLI_EXIT_USAGE;
                }
                context.settingsLocation = args[i];
            } else {
                // 11 is the length of "--settings=", so "--settings=/tmp/a.conf" gives
                // "/tmp/a.conf" and "--settings=" gives an empty value, refused just below.
                context.settingsLocation = word.substr(11);
            }
            // Catches both "--settings=" and an empty next word. The message always names
            // "--settings", whichever spelling was used.
            if (context.settingsLocation.empty()) {
                WriteLine(stderr, Format(StringId{IDS_CLI_MISSING_VALUE}, L"--settings"));
                return CLI_EXIT_USAGE;
            }
            continue;
        }
        // The first unrecognised global option ends the run; a lone "-" also lands here, since it
        // starts with "-".
        WriteLine(stderr, Format(StringId{IDS_CLI_UNKNOWN_OPTION}, word, L"mt6402util"));
        return CLI_EXIT_USAGE;
    }
    if (i == args.size()) {
        PrintHelp(stderr);
        return CLI_EXIT_USAGE;
    }
    if (IsHelp(args[i])) {
        PrintHelp(stdout);
        return CLI_EXIT_OK;
    }
    // Exact, case-sensitive match against the table in order. The subcommand receives a new vector
    // holding only the words after its name.
    for (const CliCommand& command : kCommands) {
        if (args[i] == command.name)
            return command.run(context, std::vector<std::wstring>(args.begin() + static_cast<long>(i) + 1, args.end()));
    }
    WriteLine(stderr, Format(StringId{IDS_CLI_UNKNOWN_COMMAND}, args[i]));
    return CLI_EXIT_USAGE;
}

// The `test` subcommand of mt6402util: Test Communications from the console.
#include "cli/TestCommand.h"

#include <cstdio>

#include "cli/CliOptions.h"
#include "cli/CliSettings.h"
#include "cli/ConsoleAnswers.h"
#include "cli/ConsoleText.h"
#include "cli/ModuleSession.h"
#include "model/ErrorText.h"
#include "model/Format.h"
#include "model/StatusCodes.h"
#include "model/StringTable.h"
#include "platform/LastError.h"
#include "ui/FrameRules.h"

namespace {

constexpr uint32_t kLongestTimeout = 3600;

constexpr CliOption kTestOptions[] = {
    {L"--help", L"-h", false},  {L"--verbose", L"-v", false}, {L"--trace", nullptr, false},
    {L"--port", nullptr, true}, {L"--timeout", nullptr, true},
};

void PrintStatus(CModuleSession& session)
{
    CModel& model = session.Model();
    WriteActivityLine(stdout, FirmwareStatusText(model.FirmwareStatus.Get(), model.SerialPort().IsOpen(),
                                                 model.InstalledRevision.Get(), model.PortSpeed.Get()));
}

// The device status after the contact: 0 when the firmware runs, 3 when the port did not open,
// else 1 with the conversation's error and, for a waiting bootstrap loader, what `load` will do.
int Outcome(CModuleSession& session)
{
    CModel& model = session.Model();
    if (model.FirmwareStatus.Get() == FirmwareStatusRunning) {
        PrintStatus(session);
        return CLI_EXIT_OK;
    }
    if (session.TimedOut()) {
        PrintStatus(session);
        return CLI_EXIT_FAILED;
    }
    if (model.PortOpen.Get() == 0)
        return session.ExplainNoAnswer();
    const uint32_t result = session.Machine().Result();
    if (IsFailure(result))
        WriteActivityLine(stdout, Format(StringId{IDS_ERROR_CODE}, result, ErrorText(result)));
    PrintStatus(session);
    // The poll answered but "V" did not: a bootstrap loader waits, which `load` loads again.
    if (session.ModuleAnswers())
        WriteActivityLine(stdout, Format(StringId{IDS_CLI_TEST_LOADER_WAITING}, StringId{IDS_DEVICE_NAME}));
    return CLI_EXIT_FAILED;
}

} // namespace

bool ParseTestOptions(const std::vector<std::wstring>& args, TestOptions& options, std::wstring& error)
{
    const auto take = [&options](const std::wstring& option, const std::wstring& value, std::wstring& message) {
        if (TakeSharedFlag(option, options))
            return true;
        if (option == L"--port") {
            options.port = value;
        } else if (!ParseWholeNumber(value, 1, kLongestTimeout, options.timeoutSeconds)) {
            message = Format(StringId{IDS_CLI_BAD_TIMEOUT}, value);
            return false;
        }
        return true;
    };
    return ReadCliWords(args, L"test", kTestOptions, take, nullptr, error);
}

int RunTestCommand(const CliContext& context, const std::vector<std::wstring>& args)
{
    TestOptions options;
    std::wstring error;
    const bool understood = ParseTestOptions(args, options, error);
    if (const std::optional<int> exitCode = UsageExit(understood, options.help, error, IDS_CLI_TEST_USAGE))
        return *exitCode;
    CDefaultAnswers answers;
    // Without a settings store the run goes on with the defaults, as the Windows program does.
    CModuleSession session({options.port, options.timeoutSeconds, options.verbose, options.trace, stdout},
                           OpenCliSettings(context));
    if (!session.Contact()) {
        const uint32_t code = GetLastErrorCode();
        WriteLine(stderr, Format(StringId{IDS_ERROR_CODE}, code, ErrorText(code)));
        return CLI_EXIT_FAILED;
    }
    const int exitCode = session.StopRequested() ? CLI_EXIT_ABANDONED : Outcome(session);
    session.Finish();
    return exitCode;
}

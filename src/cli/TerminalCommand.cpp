// The `terminal` subcommand of mt6402util: typed commands to the module, its replies as they arrive.
#include "cli/TerminalCommand.h"

#include <cstdio>
#include <memory>

#include "cli/CliOptions.h"
#include "cli/CliSettings.h"
#include "cli/ConsoleAnswers.h"
#include "cli/ConsoleText.h"
#include "cli/LineInput.h"
#include "cli/ModuleSession.h"
#include "cli/TerminalDisplay.h"
#include "cli/TypedText.h"
#include "model/ErrorText.h"
#include "model/Format.h"
#include "model/StringTable.h"
#include "platform/LastError.h"
#include "ui/CommandTesterRules.h"

namespace {

constexpr uintptr_t kQuietTimer = 2;       // beside the session's 1 and the contact machine's 23
constexpr uint32_t kLastReplyWaitMs = 1000; // after piped input ends, the last reply may still come

constexpr CliOption kTerminalOptions[] = {
    {L"--help", L"-h", false}, {L"--verbose", L"-v", false}, {L"--trace", nullptr, false}, {L"--port", nullptr, true}};

struct TerminalOptions {
    std::wstring port;
    bool verbose = false;
    bool trace = false;
    bool help = false;
};

// After the contact: the page's part, with standard input for the command box.
class CTerminal : private ILineInputClient {
public:
    explicit CTerminal(CModuleSession& session) : session_(session)
    {
        session_.SetHandler([this](uint32_t message, uintptr_t wParam, intptr_t) { OnMessage(message, wParam); });
    }

    // Runs until the input ends, Ctrl+C, or the port goes away; the exit code.
    int Run()
    {
        input_ = CreateLineInput(session_.Loop(), session_.Target(), *this, L"> ");
        if (!input_->Start()) {
            const uint32_t code = GetLastErrorCode();
            WriteLine(stderr, Format(StringId{IDS_ERROR_CODE}, code, ErrorText(code)));
            return CLI_EXIT_FAILED;
        }
        display_ = std::make_unique<CTerminalDisplay>(stdout, PrepareTerminalOutput(stdout),
                                                      input_->ShowsTypedLine() ? input_.get() : nullptr);
        display_->Note(Format(StringId{IDS_CLI_TERMINAL_HINT}, StringId{IDS_DEVICE_NAME},
                              session_.Model().Port.Get()));
        session_.Loop().Run();
        session_.Loop().KillTimer(session_.Target(), kQuietTimer);
        display_->Close();
        input_.reset(); // the terminal's own settings back before anything else is printed
        return portLost_ ? CLI_EXIT_FAILED : CLI_EXIT_OK;
    }

private:
    ISerialPort& Port() { return session_.Model().SerialPort(); }

    void OnCommand(const std::wstring& command) override
    {
        const TerminalWord word = ReadTerminalWord(command);
        switch (word.kind) {
        case TerminalWord::Kind::ListMacros:
            for (uint32_t n = 1; n <= kMacroCount; ++n)
                display_->Note(Format(StringId{IDS_CLI_TERMINAL_MACRO}, n, session_.Model().CommandCaption.Get(n - 1),
                                      session_.Model().CommandText.Get(n - 1)));
            return;
        case TerminalWord::Kind::Unknown:
            display_->Note(Format(StringId{IDS_CLI_TERMINAL_UNKNOWN_WORD}, command));
            return;
        case TerminalWord::Kind::Macro:
            Send(session_.Model().CommandText.Get(word.macro - 1), word.macro);
            return;
        case TerminalWord::Kind::Text:
            Send(command, 0);
            return;
        }
    }

    void Send(const std::wstring& text, uint32_t macro)
    {
        if (!Port().IsOpen())
            return LosePort();
        if (!CanSend(text, session_.Model().FirmwareStatus.Get())) {
            if (macro)
                display_->Note(Format(StringId{IDS_CLI_TERMINAL_MACRO_EMPTY}, macro, macro));
            return;
        }
        TransmitCommand(text, Port(), *display_);
        sentAny_ = true;
    }

    void OnInputEnd() override
    {
        inputOver_ = true;
        // Typed at a terminal, Ctrl+D ends at once; from a pipe the last reply may still be coming.
        if (!sentAny_ || input_->ShowsTypedLine())
            session_.Loop().Quit(0);
        else
            session_.Loop().SetTimer(session_.Target(), kQuietTimer, kLastReplyWaitMs);
    }

    void OnMessage(uint32_t message, uintptr_t wParam)
    {
        if (message == WM_COMM_EVENT) {
            if (ShowReceivedBytes(Port(), *display_) != 0 && inputOver_)
                session_.Loop().SetTimer(session_.Target(), kQuietTimer, kLastReplyWaitMs);
            if (!Port().IsOpen())
                LosePort();
        } else if (message == WM_STATE_TIMER && wParam == kQuietTimer) {
            session_.Loop().Quit(0);
        }
    }

    // The device went away (the port has reported why): nothing more can be sent.
    void LosePort()
    {
        portLost_ = true;
        session_.Loop().Quit(0);
    }

    CModuleSession& session_;
    std::unique_ptr<ILineInput> input_;
    std::unique_ptr<CTerminalDisplay> display_;
    bool sentAny_ = false;
    bool inputOver_ = false;
    bool portLost_ = false;
};

bool ParseTerminalOptions(const std::vector<std::wstring>& args, TerminalOptions& options, std::wstring& error)
{
    const auto take = [&options](const std::wstring& option, const std::wstring& value, std::wstring&) {
        if (!TakeSharedFlag(option, options))
            options.port = value;
        return true;
    };
    return ReadCliWords(args, L"terminal", kTerminalOptions, take, nullptr, error);
}

} // namespace

int RunTerminalCommand(const CliContext& context, const std::vector<std::wstring>& args)
{
    TerminalOptions options;
    std::wstring error;
    const bool understood = ParseTerminalOptions(args, options, error);
    if (const std::optional<int> exitCode = UsageExit(understood, options.help, error, IDS_CLI_TERMINAL_USAGE))
        return *exitCode;
    CDefaultAnswers answers;
    CModuleSession session({options.port, 10, options.verbose, options.trace, stdout}, OpenCliSettings(context));
    // Ctrl+C ends the terminal with 0 at any time, also while it is still looking for the module.
    if (const std::optional<int> exitCode = session.ContactForCommands(CLI_EXIT_OK))
        return *exitCode;
    CTerminal terminal(session);
    return terminal.Run();
}

// The `send` subcommand of mt6402util: commands written to the module and its replies printed.
#include "cli/SendCommand.h"

#include <cstdio>

#include "cli/CliOptions.h"
#include "cli/CliSettings.h"
#include "cli/ConsoleAnswers.h"
#include "cli/ConsoleText.h"
#include "cli/ModuleSession.h"
#include "cli/ReplyCollector.h"
#include "model/Format.h"
#include "model/StringTable.h"
#include "ui/CommandTesterRules.h"

namespace {

constexpr uint32_t kLongestWaitMs = 600000;
constexpr uintptr_t kQuietTimer = 2; // beside the session's 1 and the contact machine's 23
// The module's replies are a few dozen bytes; one that runs on without its ";" (a module sending
// garbage without a pause) is cut here, so that a script always ends.
constexpr size_t kLongestReply = 4096;

constexpr CliOption kSendOptions[] = {
    {L"--help", L"-h", false},  {L"--verbose", L"-v", false}, {L"--trace", nullptr, false},
    {L"--port", nullptr, true}, {L"--wait", nullptr, true},   {L"--macro", nullptr, true},
};

// After the contact: one text at a time, each reply gathered and printed before the next text goes.
class CSendExchange {
public:
    CSendExchange(CModuleSession& session, const SendOptions& options, std::vector<std::wstring> texts)
        : session_(session), options_(options), texts_(std::move(texts))
    {
        session_.SetHandler([this](uint32_t message, uintptr_t wParam, intptr_t) { OnMessage(message, wParam); });
    }

    // Sends every text; false when one got no answer.
    bool Run()
    {
        SendNext();
        if (!done_)
            session_.Loop().Run();
        session_.Loop().KillTimer(session_.Target(), kQuietTimer);
        return allAnswered_;
    }

private:
    void SendNext()
    {
        if (next_ == texts_.size() || session_.StopRequested() || !session_.Model().SerialPort().IsOpen()) {
            allAnswered_ = allAnswered_ && next_ == texts_.size();
            done_ = true;
            session_.Loop().Quit(0);
            return;
        }
        reply_.Clear();
        const std::wstring& text = texts_[next_++];
        // A failed write is reported by the port itself; the text then waits in vain like one unanswered.
        session_.Model().SerialPort().WriteText(text);
        session_.Loop().SetTimer(session_.Target(), kQuietTimer, options_.waitMs);
    }

    void OnMessage(uint32_t message, uintptr_t wParam)
    {
        if (done_)
            return;
        if (message == WM_COMM_EVENT) {
            if (ShowReceivedBytes(session_.Model().SerialPort(), reply_) == 0)
                return;
            if (reply_.IsComplete()) {
                EndReply();
            } else if (reply_.Length() >= kLongestReply) {
                allAnswered_ = false;
                WriteLine(stderr, Format(StringId{IDS_CLI_SEND_REPLY_TOO_LONG}, texts_[next_ - 1],
                                         static_cast<uint32_t>(kLongestReply)));
                EndReply();
            } else { // the quiet time counts from the last byte
                session_.Loop().SetTimer(session_.Target(), kQuietTimer, options_.waitMs);
            }
        } else if (message == WM_STATE_TIMER && wParam == kQuietTimer) {
            EndReply();
        }
    }

    void EndReply()
    {
        session_.Loop().KillTimer(session_.Target(), kQuietTimer);
        WriteLine(stdout, reply_.Line());
        if (reply_.IsEmpty()) {
            allAnswered_ = false;
            WriteLine(stderr, Format(StringId{IDS_CLI_SEND_NO_ANSWER}, texts_[next_ - 1], options_.waitMs));
        }
        SendNext();
    }

    CModuleSession& session_;
    const SendOptions& options_;
    const std::vector<std::wstring> texts_;
    size_t next_ = 0;
    CReplyCollector reply_;
    bool allAnswered_ = true;
    bool done_ = false;
};

// The texts to send, macros looked up in the loaded settings; false (with the message printed) when
// a macro has no text, so that a script never gets half of its conversation.
bool ResolveTexts(const SendOptions& options, CModel& model, std::vector<std::wstring>& texts)
{
    for (const SendItem& item : options.items) {
        const std::wstring text = item.macro ? model.CommandText.Get(item.macro - 1) : item.text;
        if (text.empty()) {
            WriteLine(stderr, Format(StringId{IDS_CLI_MACRO_EMPTY}, item.macro, item.macro));
            return false;
        }
        texts.push_back(text);
    }
    return true;
}

} // namespace

bool ParseSendOptions(const std::vector<std::wstring>& args, SendOptions& options, std::wstring& error)
{
    const auto take = [&options](const std::wstring& option, const std::wstring& value, std::wstring& message) {
        if (TakeSharedFlag(option, options))
            return true;
        if (option == L"--port") {
            options.port = value;
        } else if (option == L"--wait") {
            if (!ParseWholeNumber(value, 1, kLongestWaitMs, options.waitMs)) {
                message = Format(StringId{IDS_CLI_BAD_NUMBER}, option, 1u, kLongestWaitMs, value);
                return false;
            }
        } else {
            SendItem item;
            if (!ParseWholeNumber(value, 1, kMacroCount, item.macro)) {
                message = Format(StringId{IDS_CLI_BAD_NUMBER}, option, 1u, static_cast<uint32_t>(kMacroCount), value);
                return false;
            }
            options.items.push_back(item);
        }
        return true;
    };
    const auto text = [&options](const std::wstring& word, std::wstring& message) {
        if (word.empty()) {
            message = LoadStringResource(IDS_CLI_SEND_EMPTY_TEXT);
            return false;
        }
        options.items.push_back({word, 0});
        return true;
    };
    if (!ReadCliWords(args, L"send", kSendOptions, take, text, error))
        return false;
    if (options.items.empty() && !options.help) {
        error = LoadStringResource(IDS_CLI_SEND_NOTHING);
        return false;
    }
    return true;
}

int RunSendCommand(const CliContext& context, const std::vector<std::wstring>& args)
{
    SendOptions options;
    std::wstring error;
    const bool understood = ParseSendOptions(args, options, error);
    if (const std::optional<int> exitCode = UsageExit(understood, options.help, error, IDS_CLI_SEND_USAGE))
        return *exitCode;
    CDefaultAnswers answers;
    // Standard output is for the replies alone: every other line goes to standard error.
    CModuleSession session({options.port, 10, options.verbose, options.trace, stderr}, OpenCliSettings(context));
    if (const std::optional<int> exitCode = session.ContactForCommands(CLI_EXIT_ABANDONED))
        return *exitCode;
    std::vector<std::wstring> texts;
    if (!ResolveTexts(options, session.Model(), texts))
        return CLI_EXIT_FAILED;
    CSendExchange exchange(session, options, std::move(texts));
    const bool answered = exchange.Run();
    if (session.StopRequested())
        return CLI_EXIT_ABANDONED;
    return answered ? CLI_EXIT_OK : CLI_EXIT_FAILED;
}

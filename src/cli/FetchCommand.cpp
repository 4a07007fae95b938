// The `fetch` subcommand of mt6402util: the copy dialog's work on a console, over the same copy sequence.
#include "cli/FetchCommand.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "cli/CliOptions.h"
#include "cli/CliSettings.h"
#include "cli/ConsoleProgress.h"
#include "cli/ConsoleText.h"
#include "cli/StopRequest.h"
#include "firmware/FileServerCopy.h"
#include "firmware/FirmwareFiles.h"
#include "firmware/FirmwareFolder.h"
#include "firmware/FtpClient.h"
#include "firmware/ServerAddress.h"
#include "model/ErrorText.h"
#include "model/Format.h"
#include "model/Model.h"
#include "model/StringTable.h"
#include "platform/Directories.h"
#include "platform/EventLoop.h"
#include "platform/LastError.h"
#include "platform/TextConversion.h"
#include "serial/SerialPort.h"

namespace {

constexpr uint32_t WM_STOP_REQUEST = 0x8100;  // Ctrl+C, posted by CStopRequests
constexpr uint32_t WM_COPY_STALLED = 0x8101;  // the copy waits for a Cancel: posted, so it ends outside its own call
// Timer id that OnMessage matches with WM_STATE_TIMER. At 200 ms the progress line is redrawn five
// times a second.
constexpr uintptr_t kProgressTimer = 1;
constexpr uint32_t kProgressIntervalMs = 200;

struct FetchOptions {
    std::wstring folder;
    std::wstring server;
    bool verbose = false;
    bool trace = false;
    bool help = false;
};

constexpr CliOption kFetchOptions[] = {
    {L"--help", L"-h", false},    {L"--verbose", L"-v", false}, {L"--trace", nullptr, false},
    {L"--folder", nullptr, true}, {L"--server", nullptr, true},
};

bool ParseFetchOptions(const std::vector<std::wstring>& args, FetchOptions& options, std::wstring& error)
{
    // ReadCliWords passes only names from kFetchOptions, so any name TakeSharedFlag does not take
    // is --folder or --server. A repeated option keeps its last value. Operands are not accepted,
    // so any plain word is refused.
    const auto take = [&options](const std::wstring& option, const std::wstring& value, std::wstring&) {
        if (!TakeSharedFlag(option, options))
            (option == L"--folder" ? options.folder : options.server) = value;
        return true;
    };
    return ReadCliWords(args, L"fetch", kFetchOptions, take, nullptr, error);
}

// The folder exists, or exists now: asked once on a terminal, created without asking otherwise.
bool PrepareFolder(const std::wstring& folder)
{
    if (IsExistingDirectory(folder))
        return true;
    // Only a terminal on standard input is asked, with the question on standard error. The answer
    // must be exactly y, Y, yes or Yes; anything else, an empty line or the end of input included,
    // declines.
    if (IsTerminalStream(stdin)) {
        std::fputs(ToDisplayUtf8(Format(StringId{IDS_CLI_FETCH_CREATE_FOLDER}, folder)).c_str(), stderr);
        std::fflush(stderr);
        std::string answer;
        std::getline(std::cin, answer);
        if (answer != "y" && answer != "Y" && answer != "yes" && answer != "Yes") {
            WriteLine(stderr, Format(StringId{IDS_CLI_FOLDER_DECLINED}, folder));
            return false;
        }
    }
    // Creation must both report success and leave a directory behind. Otherwise the last-error
    // code at this point is reported.
    if (CreateFolderPath(folder) && IsExistingDirectory(folder))
        return true;
    const uint32_t code = GetLastErrorCode();
    WriteLine(stderr, Format(StringId{IDS_CLI_FOLDER_NOT_CREATED}, folder, code, ErrorText(code)));
    return false;
}

// The copy dialog's part: its lines on standard output, the end of the copy ends the loop.
class CFetchSession : public IFileServerCopyOwner {
public:
    // target_ routes the loop's messages to OnMessage. model_ is declared last, so it is built
    // after the loop, the target and the progress line it needs. The folder provider runs only
    // when the model asks for it, and uses the model's notify window.
    CFetchSession(const FetchOptions& options, std::unique_ptr<ISettingsStore> settings)
        : options_(options),
          target_(loop_, [this](uint32_t message, uintptr_t wParam, intptr_t lParam) {
              return OnMessage(message, wParam, lParam);
          }),
          progress_(stderr, IsTerminalStream(stderr)),
          model_(loop_, CreateSerialPort(), std::move(settings))
    {
        model_.SetFirmwareFolderProvider([this] { return GetDefaultFirmwareFolder(model_.NotifyWindow()); });
    }

    int Run()
    {
        if (!loop_.IsValid() || !target_.IsValid())
            return Failed(GetLastErrorCode());
        // Settings are loaded first, so the FirmwareFolder and FileServer settings are known when
        // no option overrides them.
        model_.LoadSettings();
        ReportSettingsProblems(model_);
        const std::wstring folder = options_.folder.empty() ? model_.FirmwareFolder.Get() : options_.folder;
        const std::wstring serverText = options_.server.empty() ? model_.FileServer.Get() : options_.server;
        std::wstring host;
        uint16_t port = 0;
        // A bad address gives the usage exit and names where it came from: "--server" when given,
        // otherwise the FileServer setting.
        if (!ParseServerAddress(serverText, host, port)) {
            WriteLine(stderr, Format(StringId{IDS_CLI_BAD_SERVER}, options_.server.empty() ? L"FileServer" : L"--server",
                                     serverText));
            return CLI_EXIT_USAGE;
        }
        if (!PrepareFolder(folder))
            return CLI_EXIT_FAILED;
        CFirmwareFiles files(&model_);
        files.Scan(folder);
        client_ = CreateFtpClient();
        // Trace is on with --trace or with a nonzero Trace setting.
        CFileServerCopy copy(*client_, *this, files, folder, host, port, options_.trace || model_.Trace.Get() != 0);
        // copy_ points to this stack object and is read by OnMessage and the owner callbacks. It
        // must be cleared before Run returns, which happens at the end of this method.
        copy_ = &copy;
        CStopRequests stopRequests(target_, WM_STOP_REQUEST);
        if (progress_.IsTerminal())
            loop_.SetTimer(target_, kProgressTimer, kProgressIntervalMs);
        copy.Begin(&target_);
        // Begin can end the copy before it returns (End sets over_), and then the loop is not
        // entered.
        if (!over_)
            loop_.Run();
        loop_.KillTimer(target_, kProgressTimer);
        progress_.Clear();
        // Abandon runs on every path once the loop is left. Only after that is the client, which
        // the copy uses by reference, released.
        copy.Abandon();
        copy_ = nullptr;
        client_.reset();
        // A stall ends with code 3 and leaves cancelled_ false, so the two outcomes never overlap:
        // the stall exits 1, Ctrl+C exits 5.
        if (stalled_) {
            PrintLine(LoadStringResource(IDS_CLI_FETCH_STALLED));
            return CLI_EXIT_FAILED;
        }
        if (cancelled_) {
            PrintLine(LoadStringResource(IDS_CLI_FETCH_ABANDONED));
            return CLI_EXIT_ABANDONED;
        }
        // Success needs all four conditions. For example, end code 1 with one file not copied
        // still exits 1.
        const bool copied = endCode_ == 1 && !copy.AnyStepFailed() && copy.FilesNotCopied() == 0 &&
                            copy.LastError() == 0;
        return copied ? CLI_EXIT_OK : CLI_EXIT_FAILED;
    }

    void OnCopyLine(CopyLine kind, const std::wstring& text) override
    {
        // Verbose lines are shown only with --verbose. Every line shown goes through PrintLine,
        // which clears the progress line first.
        if (kind == CopyLine::Verbose && !options_.verbose)
            return;
        // The dialog's prompt to press its button has no place on a console.
        if (text == LoadStringResource(IDS_CLICK_CLOSE))
            return;
        PrintLine(text);
    }
    void OnBusy(bool) override {}
    // With Trace on (or after a failure) the dialog would wait for "Close"; here the copy is over
    // and ends as "Close" would end it.
    void OnShowClose() override { End(copy_ ? copy_->CloseCode() : 3); }
    // The copy's own end code goes to End, which records it and leaves the loop.
    void OnEnd(int code) override { End(code); }
    // The dialog would wait for its user to press Cancel; a console has nobody to wait for.
    void OnWaitingForCancel() override { target_.Post(WM_COPY_STALLED, 0, 0); }

private:
    // Code 2 counts as cancelled. Quit ends loop_.Run, and Run goes on with its cleanup and the
    // exit code.
    void End(int code)
    {
        endCode_ = code;
        cancelled_ = code == 2;
        over_ = true;
        loop_.Quit(0);
    }

    intptr_t OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam)
    {
        // Ctrl+C asks the copy to cancel. Only when Cancel returns false does the session end at
        // once with code 2; otherwise the copy is left to end itself through OnEnd. With no copy,
        // the request is ignored.
        if (message == WM_STOP_REQUEST) {
            if (copy_ && !copy_->Cancel())
                End(2);
            return 0;
        }
        // Handled here, outside the copy's own call, because the copy is abandoned before the
        // session ends with code 3. stalled_ then makes Run print the stalled line and exit 1.
        if (message == WM_COPY_STALLED) {
            stalled_ = true;
            if (copy_)
                copy_->Abandon();
            End(3);
            return 0;
        }
        // This timer exists only when standard error is a terminal; see Run.
        if (message == WM_STATE_TIMER && wParam == kProgressTimer) {
            ShowProgress();
            return 0;
        }
        // Every other message goes to the copy as a notice from its transfer.
        if (copy_)
            copy_->OnNotice(message, wParam, lParam);
        return 0;
    }

    // On a terminal: the file being fetched and how much of it has come.
    void ShowProgress()
    {
        // Nothing is drawn while no file is in transfer. The byte count comes from the FTP client,
        // not the copy.
        const std::wstring name = copy_ ? copy_->FileInTransfer() : std::wstring();
        if (!name.empty() && client_)
            progress_.Show(Format(StringId{IDS_CLI_FETCH_PROGRESS}, name, std::to_wstring(client_->TransferredBytes())));
    }

    // Clearing first keeps the activity line from being written over the progress line; the next
    // timer tick draws the progress again.
    void PrintLine(const std::wstring& text)
    {
        progress_.Clear();
        WriteActivityLine(stdout, text);
    }

    int Failed(uint32_t code)
    {
        WriteLine(stderr, Format(StringId{IDS_ERROR_CODE}, code, ErrorText(code)));
        return CLI_EXIT_FAILED;
    }

    const FetchOptions options_;
    CEventLoop loop_;
    CEventLoop::CTarget target_;
    CConsoleProgress progress_;
    // Owned here and used by the copy by reference; reset in Run only after the copy has been
    // abandoned.
    std::unique_ptr<IFtpClient> client_;
    CFileServerCopy* copy_ = nullptr;
    bool over_ = false;
    bool cancelled_ = false;
    bool stalled_ = false;
    // Stays 0 until End sets it, so success is decided only after the copy has reported an end.
    int endCode_ = 0;
    // Declared last: goes first, while the loop still exists.
    CModel model_;
};

} // namespace

int RunFetchCommand(const CliContext& context, const std::vector<std::wstring>& args)
{
    FetchOptions options;
    std::wstring error;
    const bool understood = ParseFetchOptions(args, options, error);
    if (const std::optional<int> exitCode = UsageExit(understood, options.help, error, IDS_CLI_FETCH_USAGE))
        return *exitCode;
    // The settings store is opened only after the words have been accepted, so wrong words or
    // --help never touch it.
    CFetchSession session(options, OpenCliSettings(context));
    return session.Run();
}

// Commands typed for `mt6402util terminal` on Windows: plain lines read by a thread of their own.
#include "cli/LineInput.h"

#include <windows.h>

#include <io.h>

#include <memory>
#include <string>
#include <utility>

#include "cli/ConsoleProgress.h"
#include "cli/TypedText.h"
#include "platform/EventLoop.h"
#include "platform/LastError.h"
#include "platform/OwnedHandlesWin32.h"
#include "platform/TextConversion.h"

namespace {

constexpr uint32_t WM_TYPED_TEXT = 0x8110; // lParam: std::wstring*, which the receiver deletes
constexpr uint32_t WM_INPUT_END = 0x8111;
constexpr wchar_t kCtrlD = 0x04;
constexpr wchar_t kCtrlZ = 0x1A;

// Hands text to the loop; the window may be gone already, and then the text is dropped.
void PostText(HWND window, std::wstring text)
{
    auto* posted = new std::wstring(std::move(text));
    if (!::PostMessageW(window, WM_TYPED_TEXT, 0, reinterpret_cast<LPARAM>(posted)))
        delete posted;
}

// The reading thread: it touches nothing but its own copies and the window's message queue, so it
// may outlive the input object (it is left blocked in its read when the tool ends).
void ReadStandardInput(HWND window)
{
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (::GetConsoleMode(input, &mode)) {
        // The console edits the line itself; Ctrl+D or Ctrl+Z alone on a line (then Enter) ends.
        wchar_t buffer[1024];
        DWORD count = 0;
        while (::ReadConsoleW(input, buffer, 1024, &count, nullptr) && count > 0) {
            std::wstring text(buffer, count);
            const size_t end = text.find_last_not_of(L"\r\n");
            if (end == 0 && (text[0] == kCtrlD || text[0] == kCtrlZ))
                break;
            PostText(window, std::move(text));
        }
    } else {
        // A file or a pipe: only whole commands are converted, so a character split between reads stays whole.
        std::string raw;
        char buffer[4096];
        DWORD count = 0;
        while (::ReadFile(input, buffer, sizeof(buffer), &count, nullptr) && count > 0) {
            raw.append(buffer, count);
            const size_t lastEnd = raw.find_last_of("\n;");
            if (lastEnd != std::string::npos) {
                PostText(window, FromUtf8(raw.substr(0, lastEnd + 1)));
                raw.erase(0, lastEnd + 1);
            }
        }
        if (!raw.empty()) // a last command without a line end is sent as Enter would send it
            PostText(window, FromUtf8(raw) + L"\n");
    }
    ::PostMessageW(window, WM_INPUT_END, 0, 0);
}

class CLineInputWin32 : public ILineInput {
public:
    CLineInputWin32(CEventLoop& loop, ILineInputClient& client)
        : client_(client), target_(loop, [this](uint32_t message, uintptr_t, intptr_t lParam) {
              return OnMessage(message, lParam);
          })
    {
    }

    ~CLineInputWin32() override
    {
        // A console read is not always cancelled by this; the thread is then left blocked, which
        // is harmless: it touches nothing of this object's.
        if (reader_)
            ::CancelSynchronousIo(reader_.Get());
    }

    bool Start() override
    {
        if (!target_.IsValid())
            return false;
        reader_.Reset(::CreateThread(nullptr, 0, &CLineInputWin32::ReaderThread, target_.NativeHandle(), 0, nullptr));
        if (!reader_) {
            SetLastErrorCode(::GetLastError());
            return false;
        }
        return true;
    }

    bool ShowsTypedLine() const override { return false; }
    void Hide() override {}
    void Show() override {}

private:
    static DWORD WINAPI ReaderThread(void* window)
    {
        ReadStandardInput(static_cast<HWND>(window));
        return 0;
    }

    intptr_t OnMessage(uint32_t message, intptr_t lParam)
    {
        if (message == WM_TYPED_TEXT) {
            std::unique_ptr<std::wstring> text(reinterpret_cast<std::wstring*>(lParam));
            for (const std::wstring& command : TakeTypedCommands(pending_, *text))
                client_.OnCommand(command);
        } else if (message == WM_INPUT_END) {
            if (!pending_.empty())
                client_.OnCommand(std::exchange(pending_, std::wstring()));
            client_.OnInputEnd();
        }
        return 0;
    }

    ILineInputClient& client_;
    CEventLoop::CTarget target_;
    CKernelHandle reader_; // the reading thread, left to end with the process
    std::wstring pending_;
};

} // namespace

std::unique_ptr<ILineInput> CreateLineInput(CEventLoop& loop, IMessageTarget&, ILineInputClient& client,
                                            const std::wstring&)
{
    return std::make_unique<CLineInputWin32>(loop, client);
}

bool PrepareTerminalOutput(std::FILE* stream)
{
    if (!IsTerminalStream(stream))
        return false;
    const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
    DWORD mode = 0;
    return ::GetConsoleMode(handle, &mode) && ::SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

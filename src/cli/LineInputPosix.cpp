// Commands typed for `mt6402util terminal` on Linux: GNU readline on a terminal, plain lines otherwise.
#include "cli/LineInput.h"

#include <readline/history.h>
#include <readline/readline.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "cli/TypedText.h"
#include "platform/EventLoop.h"
#include "platform/LastError.h"
#include "platform/ReadinessWatch.h"
#include "platform/TextConversion.h"

namespace {

constexpr int kStandardInput = 0;
constexpr int kDefaultColumns = 80;

class CLineInputPosix;
CLineInputPosix* g_editing = nullptr; // readline keeps one line editor per process

class CLineInputPosix : public ILineInput, private IReadinessClient {
public:
    CLineInputPosix(IMessageTarget& target, ILineInputClient& client, const std::wstring& prompt)
        : target_(target), client_(client), prompt_(ToUtf8(prompt))
    {
    }

    ~CLineInputPosix() override
    {
        if (watch_)
            watch_->Unwatch(*this);
        if (editing_) {
            rl_prep_term_function = rl_prep_terminal;
            rl_deprep_term_function = rl_deprep_terminal;
            rl_callback_handler_remove(); // gives the terminal its settings back
            // The editor's last line (its prompt, and a command not sent) goes: the shell's starts there.
            std::fputs("\r\x1b[K", stdout);
            std::fflush(stdout);
            g_editing = nullptr;
        }
    }

    bool Start() override
    {
        watch_ = target_.ReadinessWatch();
        if (!watch_) {
            SetLastErrorCode(ERROR_CODE_INVALID_HANDLE); // a loop that cannot wait on standard input
            return false;
        }
        editing_ = ::isatty(kStandardInput) && ::isatty(STDOUT_FILENO) && !g_editing;
        if (editing_) {
            g_editing = this;
            rl_catch_signals = 0; // Ctrl+C is the tool's stop request, not the editor's
            rl_getc_function = &CLineInputPosix::ReadKey;
            rl_variable_bind("enable-bracketed-paste", "off"); // a pasted ";" ends a command as a typed one does
            rl_callback_handler_install(prompt_.c_str(), &CLineInputPosix::OnEditedLine);
            rl_bind_key(';', &CLineInputPosix::AcceptWithSemicolon);
            // The terminal stays in the editor's mode until the input ends. The editor would hand it
            // back to the line discipline while each finished line is handled: keys typed in that
            // moment would be edited by the terminal instead, and a Ctrl+D there is an end of file
            // that no one reads, lost once the editor's mode comes back.
            rl_prep_term_function = &CLineInputPosix::KeepTerminal;
            rl_deprep_term_function = &CLineInputPosix::KeepTerminalSettings;
        }
        if (!watch_->Watch(kStandardInput, *this)) {
            watch_ = nullptr;
            return false;
        }
        return true;
    }

    bool ShowsTypedLine() const override { return editing_; }

    void Hide() override
    {
        if (editing_ && !inLineHandler_)
            rl_clear_visible_line();
    }

    void Show() override
    {
        if (editing_ && !inLineHandler_) {
            rl_on_new_line();
            rl_redisplay();
        }
    }

private:
    bool WantsReadiness(ReadinessWish&) override { return true; }
    void OnWatchEnded() override { watch_ = nullptr; }

    void OnReadiness(short) override
    {
        if (editing_) {
            rl_callback_read_char(); // one key; a finished line comes back through OnEditedLine
            return;
        }
        char buffer[4096];
        const ssize_t count = ::read(kStandardInput, buffer, sizeof(buffer));
        if (count < 0 && (errno == EINTR || errno == EAGAIN))
            return;
        if (count <= 0) {
            EndOfInput();
            return;
        }
        raw_.append(buffer, static_cast<size_t>(count));
        // Only whole commands are converted, so that a character split between two reads stays whole.
        const size_t lastEnd = raw_.find_last_of("\n;");
        if (lastEnd == std::string::npos)
            return;
        const std::wstring complete = FromUtf8(raw_.substr(0, lastEnd + 1));
        raw_.erase(0, lastEnd + 1);
        std::wstring pending;
        for (const std::wstring& command : TakeTypedCommands(pending, complete))
            client_.OnCommand(command);
    }

    void EndOfInput()
    {
        if (watch_)
            watch_->Unwatch(*this);
        watch_ = nullptr;
        if (!raw_.empty()) // a last command without a line end is sent as Enter would send it
            client_.OnCommand(FromUtf8(raw_));
        raw_.clear();
        client_.OnInputEnd();
    }

    // Takes the finished line off the screen: the display shows it again as sent text.
    void EraseAcceptedLine(const char* line) const
    {
        int rows = 0;
        int columns = 0;
        rl_get_screen_size(&rows, &columns);
        if (columns <= 0)
            columns = kDefaultColumns;
        const size_t width = prompt_.size() + FromUtf8(line).size();
        const size_t lines = width / static_cast<size_t>(columns) + 1;
        std::printf("\x1b[%zuA\r\x1b[J", lines);
    }

    static void OnEditedLine(char* line)
    {
        CLineInputPosix* self = g_editing;
        if (!self)
            return;
        if (!line) { // Ctrl+D on an empty line
            self->EndOfInput();
            return;
        }
        self->inLineHandler_ = true;
        self->EraseAcceptedLine(line);
        const std::wstring command = FromUtf8(line);
        if (*line)
            add_history(line);
        std::free(line);
        if (!command.empty())
            self->client_.OnCommand(command);
        self->inLineHandler_ = false;
    }

    // The editor's key reader. The loop calls the editor once standard input is readable, but Ctrl+C
    // makes the terminal discard what was typed, so the key may be gone by the time it is read, even
    // between a poll and the read. A wait here would hold the loop, and with it the stop request, until
    // the next key: so the read never blocks, and a key that does not come within the editor's time
    // for the rest of a key sequence ends the wait with Ctrl+@, which changes nothing.
    static int ReadKey(FILE*)
    {
        constexpr int kKeyThatDoesNothing = 0;
        constexpr int kKeySequenceMs = 500;
        for (;;) {
            pollfd input{kStandardInput, POLLIN, 0};
            const int ready = ::poll(&input, 1, kKeySequenceMs);
            if (ready == 0 || (ready < 0 && errno == EINTR))
                return kKeyThatDoesNothing;
            if (ready < 0)
                return EOF;
            unsigned char key = 0;
            const ssize_t count = ReadWithoutWaiting(&key);
            if (count == 1)
                return key;
            if (count == 0)
                return EOF;
            if (errno != EAGAIN && errno != EINTR)
                return EOF;
        }
    }

    // One byte if one is there. The terminal is shared with the shell, so its blocking mode is
    // changed for this read only.
    static ssize_t ReadWithoutWaiting(unsigned char* byte)
    {
        const int flags = ::fcntl(kStandardInput, F_GETFL);
        if (flags < 0 || ::fcntl(kStandardInput, F_SETFL, flags | O_NONBLOCK) < 0)
            return ::read(kStandardInput, byte, 1);
        const ssize_t count = ::read(kStandardInput, byte, 1);
        const int readError = errno;
        ::fcntl(kStandardInput, F_SETFL, flags);
        errno = readError;
        return count;
    }

    static void KeepTerminal(int) {}
    static void KeepTerminalSettings() {}

    static int AcceptWithSemicolon(int count, int key)
    {
        rl_insert(count, key);
        return rl_newline(1, '\n');
    }

    IMessageTarget& target_;
    ILineInputClient& client_;
    const std::string prompt_;
    IReadinessWatch* watch_ = nullptr;
    bool editing_ = false;
    bool inLineHandler_ = false;
    std::string raw_; // plain input not yet ended by a line end or ";"
};

} // namespace

std::unique_ptr<ILineInput> CreateLineInput(CEventLoop&, IMessageTarget& target, ILineInputClient& client,
                                            const std::wstring& prompt)
{
    return std::make_unique<CLineInputPosix>(target, client, prompt);
}

bool PrepareTerminalOutput(std::FILE* stream) { return ::isatty(::fileno(stream)) != 0; }

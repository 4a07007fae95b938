// The Command Tester's output window on a console: sent text in green, received text as it arrives.
#include "cli/TerminalDisplay.h"

#include "platform/TextConversion.h"

namespace {

constexpr std::string_view kGreen = "\x1b[32m";
constexpr std::string_view kPlain = "\x1b[0m";
constexpr wchar_t kControlPictures = 0x2400; // U+2400 SYMBOL FOR NULL, then one for each control
constexpr wchar_t kDeletePicture = 0x2421;

// The length of the text after its last line end.
size_t TailLength(std::wstring_view text)
{
    const size_t lastEnd = text.rfind(L'\n');
    return lastEnd == std::wstring_view::npos ? text.size() : text.size() - lastEnd - 1;
}

} // namespace

std::wstring TerminalText(std::wstring_view text, bool terminal)
{
    std::wstring shown(text);
    if (!terminal)
        return shown;
    for (wchar_t& c : shown) {
        if (c < 0x20 && c != L'\n' && c != L'\t')
            c = static_cast<wchar_t>(kControlPictures + c);
        else if (c == 0x7F)
            c = kDeletePicture;
    }
    return shown;
}

void CTerminalDisplay::Write(std::wstring_view text)
{
    const std::string bytes = ToDisplayUtf8(std::wstring(text));
    std::fwrite(bytes.data(), 1, bytes.size(), stream_);
}

void CTerminalDisplay::EndOpenLine()
{
    // Under an editor the open line has been ended already, to make room for the typed line.
    if (openColumn_ != 0 && !typedLine_)
        std::fputc('\n', stream_);
    openColumn_ = 0;
}

void CTerminalDisplay::Append(std::wstring_view text, OutputKind kind)
{
    if (typedLine_)
        typedLine_->Hide();
    if (kind == OutputKind::Sent) {
        // The command as sent, then its own line end ("\r\n" from the rules): green on a terminal.
        if (text == L"\r\n") {
            std::fputc('\n', stream_);
        } else {
            EndOpenLine();
            if (terminal_)
                std::fwrite(kGreen.data(), 1, kGreen.size(), stream_);
            Write(TerminalText(text, terminal_));
            if (terminal_)
                std::fwrite(kPlain.data(), 1, kPlain.size(), stream_);
        }
    } else {
        if (openColumn_ != 0 && typedLine_) // back to the end of the unfinished line, above the typed one
            std::fprintf(stream_, "\x1b[A\x1b[%zuG", openColumn_ + 1);
        Write(TerminalText(text, terminal_));
        openColumn_ = text.find(L'\n') == std::wstring_view::npos ? openColumn_ + text.size() : TailLength(text);
        if (openColumn_ != 0 && typedLine_) // the typed line goes below
            std::fputc('\n', stream_);
    }
    std::fflush(stream_);
    if (typedLine_)
        typedLine_->Show();
}

void CTerminalDisplay::Note(std::wstring_view line)
{
    if (typedLine_)
        typedLine_->Hide();
    EndOpenLine();
    Write(TerminalText(line, terminal_));
    std::fputc('\n', stream_);
    std::fflush(stream_);
    if (typedLine_)
        typedLine_->Show();
}

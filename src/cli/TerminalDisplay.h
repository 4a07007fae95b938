// The Command Tester's output window on a console: sent text in green, received text as it arrives.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>

#include "ui/CommandTesterRules.h"

// The line being typed, where an editor shows one: taken off the screen before other output and
// put back after it.
class ITypedLine {
public:
    virtual ~ITypedLine() = default;
    virtual void Hide() = 0;
    virtual void Show() = 0;
};

// The text as the console shows it. On a terminal, sent text is green and every control character
// but the line end and the tab is shown as its picture (U+2400 on), so that bytes from the module
// can never drive the terminal; elsewhere the text goes out as it is. Either way received text
// keeps one character per byte, and a command starts on a line of its own.
std::wstring TerminalText(std::wstring_view text, bool terminal);

class CTerminalDisplay : public ICommandOutput {
public:
    // `typedLine` may be null (no editor on the screen). Nothing is owned.
    CTerminalDisplay(std::FILE* stream, bool terminal, ITypedLine* typedLine)
        : stream_(stream), terminal_(terminal), typedLine_(typedLine)
    {
    }

    void Append(std::wstring_view text, OutputKind kind) override;
    // A line of the tool's own (a hint, the macro list), in the terminal's colour.
    void Note(std::wstring_view line);
    // Ends a received line left open, so that what comes after the display starts on a line of its own.
    void Close() { EndOpenLine(); std::fflush(stream_); }

private:
    void Write(std::wstring_view text);
    void EndOpenLine();

    std::FILE* stream_;
    bool terminal_;
    ITypedLine* typedLine_;
    // The width of the received text on the last line shown, when that line has not ended: the
    // next received text continues it. 0 when the last line has ended.
    size_t openColumn_ = 0;
};

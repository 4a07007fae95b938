// Commands typed for `mt6402util terminal`, read from standard input and handed to the event loop.
#pragma once
#include <cstdio>
#include <memory>
#include <string>

#include "cli/TerminalDisplay.h"

class CEventLoop;
class IMessageTarget;

class ILineInputClient {
public:
    virtual ~ILineInputClient() = default;
    // A finished command (ended by the line end, or right after ";"), on the loop's thread.
    virtual void OnCommand(const std::wstring& command) = 0;
    // The end of the input (Ctrl+D, the end of a file or pipe) or a read that failed; no command follows.
    virtual void OnInputEnd() = 0;
};

// Reads standard input while the loop runs. On a Linux terminal a line editor (GNU readline, in
// its callback mode on the loop's own poll) gives editing and history, shows `prompt`, and takes
// a ";" as the end of the command, as the Command Tester's box sends by itself; elsewhere plain
// lines are read, split after every ";" the same way. As an ITypedLine it takes the line being
// typed off the screen around other output.
class ILineInput : public ITypedLine {
public:
    // Starts reading; false with the reason as the last error.
    virtual bool Start() = 0;
    // Whether the typed line is on the screen, under the editor's control.
    virtual bool ShowsTypedLine() const = 0;
};

// `target` is a target of `loop`, on whose thread the client is called. Neither is owned; both
// outlive the input.
std::unique_ptr<ILineInput> CreateLineInput(CEventLoop& loop, IMessageTarget& target, ILineInputClient& client,
                                            const std::wstring& prompt);

// Whether `stream` is a terminal that takes colours (on Windows, a console that was switched to
// take them).
bool PrepareTerminalOutput(std::FILE* stream);

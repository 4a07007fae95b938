// The `send` subcommand of mt6402util: the Command Tester for scripts.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "cli/CliCommand.h"

// One thing to send: a text given on the command line, or a stored macro (CommandText entry N-1).
struct SendItem {
    std::wstring text; // the text itself, when macro is 0
    uint32_t macro = 0; // 1 to 16
};

struct SendOptions {
    std::wstring port;           // --port P: stored in the Port setting, like a choice on the Port page
    uint32_t waitMs = 1000;      // --wait MS: how long a quiet line ends a reply that has no ";" yet
    std::vector<SendItem> items; // TEXT and --macro N, in the order given
    bool verbose = false;        // --verbose: also the contact's status lines (on standard error)
    bool trace = false;          // --trace: also the contact's trace lines (on standard error)
    bool help = false;
};

// Reads the words after "send". False with a message in `error` for an unknown option, a missing
// or wrong value, or nothing to send.
bool ParseSendOptions(const std::vector<std::wstring>& args, SendOptions& options, std::wstring& error);

// Contacts the module, then writes each text exactly as given (nothing added) and prints the reply
// on a line of its own: the bytes received until they end in ";" or the line has been quiet for
// the wait, one character per byte, carriage returns and line feeds left out. A text that got no
// byte at all gives an empty line, and a message on standard error. Standard output holds the
// replies and nothing else. Exit 0 when every text got an answer, 1 when one did not (or a macro
// has no text, before anything is sent), 2 for wrong words, 3 when the port cannot be opened,
// 4 when the module does not answer the contact, 5 on Ctrl+C.
int RunSendCommand(const CliContext& context, const std::vector<std::wstring>& args);

// What the user types in `mt6402util terminal`: where a command ends, and the tool's own words.
#include "cli/TypedText.h"

#include "cli/CliOptions.h"
#include "ui/CommandTesterRules.h"

// For example, with pending "AB" and chunk "C;D\r\nE": "ABC;" is taken at the ";", then "D" at the
// line end with its "\r" dropped, and "E" stays in pending.
std::vector<std::wstring> TakeTypedCommands(std::wstring& pending, std::wstring_view chunk)
{
    std::vector<std::wstring> commands;
    const auto take = [&commands, &pending] {
        if (!pending.empty())
            commands.push_back(pending);
        pending.clear();
    };
    for (wchar_t c : chunk) {
        if (c == L'\n') {
            if (!pending.empty() && pending.back() == L'\r')
                pending.pop_back();
            take();
        } else {
            pending.push_back(c);
            if (c == L';')
                take();
        }
    }
    return commands;
}

// A line without a leading ":" stays Text with macro 0. ":macros" lists the macros, and ":3" is
// Macro 3 within 1 to kMacroCount. Any other text after ":", such as ":abc", is Unknown.
TerminalWord ReadTerminalWord(std::wstring_view line)
{
    TerminalWord word;
    if (line.empty() || line[0] != L':')
        return word;
    const std::wstring rest(line.substr(1));
    if (rest == L"macros")
        word.kind = TerminalWord::Kind::ListMacros;
    else if (ParseWholeNumber(rest, 1, kMacroCount, word.macro))
        word.kind = TerminalWord::Kind::Macro;
    else
        word.kind = TerminalWord::Kind::Unknown;
    return word;
}

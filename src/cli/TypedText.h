// What the user types in `mt6402util terminal`: where a command ends, and the tool's own words.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Adds `chunk` to the text typed so far (`pending`) and takes out every command it completes: a
// command ends at a line end (which is not part of it; a carriage return before it neither) or
// right after a ";" (which is), as the Command Tester's box sends at Enter or by itself once its
// text ends with ";". What is left in `pending` waits for more. Empty commands are dropped.
std::vector<std::wstring> TakeTypedCommands(std::wstring& pending, std::wstring_view chunk);

// A line that starts with ":" is a word to the tool, not a command for the module.
struct TerminalWord {
    enum class Kind { Text, Macro, ListMacros, Unknown };
    Kind kind = Kind::Text;
    uint32_t macro = 0; // for Macro: 1 to 16
};
TerminalWord ReadTerminalWord(std::wstring_view line);

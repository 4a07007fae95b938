// The one reading of a subcommand's words: options in both spellings, operands, the shared flags.
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "model/WholeNumber.h" // the values of the options

// An option a subcommand accepts.
struct CliOption {
    const wchar_t* name;      // "--port"
    const wchar_t* shortName; // "-v", or nullptr
    bool takesValue;          // "--port P" and "--port=P"; a flag takes none
};

// Called for each option in the order given, with its long name and its value (empty for a flag).
// False with a message in `error` refuses the value.
using CliOptionHandler = std::function<bool(const std::wstring& name, const std::wstring& value, std::wstring& error)>;
// Called for each word that is not an option, in order among the options.
using CliOperandHandler = std::function<bool(const std::wstring& word, std::wstring& error)>;

// Reads the words after the subcommand `command`. A value is the next word, whatever it looks like,
// or what follows "=". After "--" every word is an operand. Without an operand handler, a word that
// is not an option is refused as an unknown option. False with a message in `error` for an unknown
// option, a missing or empty value, or a value or operand a handler refused.
bool ReadCliWords(const std::vector<std::wstring>& args, const wchar_t* command, std::span<const CliOption> options,
                  const CliOptionHandler& onOption, const CliOperandHandler& onOperand, std::wstring& error);

// Takes the flags most subcommands share, --help, --verbose and --trace, into the members of the
// same names; false for any other option.
template <class Options>
bool TakeSharedFlag(const std::wstring& name, Options& options)
{
    if (name == L"--help")
        options.help = true;
    else if (name == L"--verbose")
        options.verbose = true;
    else if (name == L"--trace")
        options.trace = true;
    else
        return false;
    return true;
}

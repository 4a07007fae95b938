// The one reading of a subcommand's words: options in both spellings, operands, the shared flags.
#include "cli/CliOptions.h"

#include "model/Format.h"
#include "model/StringTable.h"

namespace {

// Returns the first table entry whose long name, or short name when it has one, equals `word`. The
// pointer points into the caller's table.
const CliOption* FindOption(std::span<const CliOption> options, const std::wstring& word)
{
    for (const CliOption& option : options)
        if (word == option.name || (option.shortName && word == option.shortName))
            return &option;
    return nullptr;
}

} // namespace

bool ReadCliWords(const std::vector<std::wstring>& args, const wchar_t* command, std::span<const CliOption> options,
                  const CliOptionHandler& onOption, const CliOperandHandler& onOperand, std::wstring& error)
{
    // Set by "--"; from then on every word goes to the operand handler, even one starting with
    // "-".
    bool operandsOnly = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::wstring& word = args[i];
        // A lone "-" is one character long, so it is an operand, not an option.
        const bool looksLikeOption = !operandsOnly && word.size() > 1 && word[0] == L'-';
        if (!looksLikeOption) {
            if (!onOperand) {
                error = Format(StringId{IDS_CLI_UNKNOWN_OPTION}, word, command);
                return false;
            }
            if (!onOperand(word, error))
                return false;
            continue;
        }
        // "--" ends the options only when operands are accepted. Otherwise it is looked up like
        // any option and refused unless the table lists it.
        if (word == L"--" && onOperand) {
            operandsOnly = true;
            continue;
        }
        // Only long spellings split at "=": "--port=COM3" looks up "--port" with the value "COM3",
        // while "-p=COM3" is looked up whole and refused. "--verbose=1" is refused too, because a
        // flag takes no value.
        const size_t equals = word.starts_with(L"--") ? word.find(L'=') : std::wstring::npos;
        const CliOption* option = FindOption(options, word.substr(0, equals));
        if (!option || (equals != std::wstring::npos && !option->takesValue)) {
            error = Format(StringId{IDS_CLI_UNKNOWN_OPTION}, word, command);
            return false;
        }
        std::wstring value;
        // The next word is consumed as the value. At the end of the words, or with "--port=", the
        // value stays empty and is refused as missing.
        if (option->takesValue) {
            if (equals != std::wstring::npos)
                value = word.substr(equals + 1);
            else if (i + 1 < args.size())
                value = args[++i];
            if (value.empty()) {
                error = Format(StringId{IDS_CLI_MISSING_VALUE}, option->name);
                return false;
            }
        }
        // The handler always gets the long name, even when the short spelling was typed.
        if (!onOption(option->name, value, error))
            return false;
    }
    return true;
}

// The words of `mt6402util load`.
#include "cli/LoadOptions.h"

#include "cli/CliOptions.h"
#include "model/Format.h"
#include "model/StringTable.h"

namespace {

constexpr uint32_t kLongestTimeout = 3600;
// --retry-limit must lie between these two bounds, which are also quoted back in the error text
// when a value is refused.
constexpr uint32_t kFewestRetries = 5;
constexpr uint32_t kMostRetries = 25;

constexpr CliOption kLoadOptions[] = {
    {L"--help", L"-h", false},        {L"--verbose", L"-v", false}, {L"--trace", nullptr, false},
    {L"--port", nullptr, true},       {L"--folder", nullptr, true}, {L"--file", nullptr, true},
    {L"--retry-limit", nullptr, true}, {L"--timeout", nullptr, true},
};

} // namespace

bool ParseLoadOptions(const std::vector<std::wstring>& args, LoadOptions& options, std::wstring& error)
{
    // Called by ReadCliWords for each recognised word with its value; returning false with a
    // message rejects the whole command line.
    const auto take = [&options](const std::wstring& option, const std::wstring& value, std::wstring& message) {
        // Flags shared with other subcommands are settled first, so they never reach the chains
        // below.
        if (TakeSharedFlag(option, options))
            return true;
        if (option == L"--port") {
            options.port = value;
        } else if (option == L"--folder") {
            options.folder = value;
        } else if (option == L"--file") {
            options.file = value;
        } else if (option == L"--retry-limit") {
            if (!ParseWholeNumber(value, kFewestRetries, kMostRetries, options.retryLimit)) {
                message = Format(StringId{IDS_CLI_BAD_NUMBER}, option, kFewestRetries, kMostRetries, value);
                return false;
            }
        } else if (!ParseWholeNumber(value, 1, kLongestTimeout, options.timeoutSeconds)) {
            message = Format(StringId{IDS_CLI_BAD_TIMEOUT}, value);
            return false;
        }
        return true;
    };
    if (!ReadCliWords(args, L"load", kLoadOptions, take, nullptr, error))
        return false;
    // --file carries its own folder, so naming a folder as well is refused rather than one being
    // silently ignored.
    if (!options.folder.empty() && !options.file.empty()) {
        error = LoadStringResource(IDS_CLI_FOLDER_AND_FILE);
        return false;
    }
    return true;
}

// The `settings` subcommand of mt6402util: shows the saved settings, or changes one of them.
#include "cli/SettingsCommand.h"

#include <cstdint>
#include <cwctype>
#include <functional>
#include <memory>

#include "cli/CliOptions.h"
#include "cli/CliSettings.h"
#include "cli/ConsoleText.h"
#include "firmware/FirmwareFolder.h"
#include "firmware/ServerAddress.h"
#include "model/ErrorText.h"
#include "model/Format.h"
#include "model/Model.h"
#include "model/StringTable.h"
#include "platform/EventLoop.h"
#include "platform/LastError.h"
#include "serial/SerialPort.h"

namespace {

// Longer texts would make the settings hard to read back; no setting of the program needs them.
constexpr size_t kLongestText = 32767;
// ActivePage accepts 0 to 2.
constexpr uint32_t kLastPage = 2; // three pages: Port, Firmware, Command Tester

// One saved setting as the tool shows and changes it.
struct Setting {
    // Matched against the user's word without regard to case (see SameName).
    std::wstring name;
    IPersistentValue* value;                 // loaded and saved as a whole (an array with all entries)
    std::function<std::wstring()> show;
    // Checks and stores the text; false with the reason in `error`.
    std::function<bool(const std::wstring& text, std::wstring& error)> set;
};

template <class T>
Setting NumberSetting(CPersistentValue<T>& value, uint32_t lower, uint32_t upper)
{
    // The lambdas hold the value by reference, so a Setting must not outlive the model it came
    // from. Shown as an unsigned decimal whatever T is.
    return {value.Name(), &value, [&value] { return Format(L"%u", static_cast<uint32_t>(value.Get())); },
            [&value, lower, upper](const std::wstring& text, std::wstring& error) {
                uint32_t number = 0;
                // E.g. Trace with "2" fails the 0..1 range, and the message names Trace, 0, 1 and
                // "2"; nothing is stored.
                if (!ParseWholeNumber(text, lower, upper, number)) {
                    error = Format(StringId{IDS_CLI_BAD_NUMBER}, value.Name(), lower, upper, text);
                    return false;
                }
                value.Set(static_cast<T>(number));
                return true;
            }};
}

bool CheckText(const std::wstring& name, const std::wstring& text, std::wstring& error)
{
    // The limit is inclusive: 32767 characters pass, 32768 fail.
    if (text.size() <= kLongestText)
        return true;
    error = Format(StringId{IDS_CLI_TEXT_TOO_LONG}, name, static_cast<uint32_t>(kLongestText));
    return false;
}

Setting TextSetting(CPersistentValue<std::wstring>& value)
{
    return {value.Name(), &value, [&value] { return value.Get(); },
            [&value](const std::wstring& text, std::wstring& error) {
                if (!CheckText(value.Name(), text, error))
                    return false;
                value.Set(text);
                return true;
            }};
}

// "host" or "host:port".
Setting ServerSetting(CPersistentValue<std::wstring>& value)
{
    Setting setting = TextSetting(value);
    // Name, value and show come from TextSetting; only set is replaced. The host and port are
    // parsed only to check the text, then dropped, and the text is stored as typed, without
    // CheckText's length limit.
    setting.set = [&value](const std::wstring& text, std::wstring& error) {
        std::wstring host;
        uint16_t port = 0;
        if (!ParseServerAddress(text, host, port)) {
            error = Format(StringId{IDS_CLI_BAD_SERVER}, value.Name(), text);
            return false;
        }
        value.Set(text);
        return true;
    };
    return setting;
}

void AddArraySettings(std::vector<Setting>& settings, CPersistentArray<std::wstring, 16>& array)
{
    // One Setting for each entry, each named by EntryName(i) and all pointing at the same array,
    // so setting one entry loads and saves every entry. i and name are captured by copy because
    // the loop changes them.
    for (size_t i = 0; i < array.Size; ++i) {
        const std::wstring name = array.EntryName(i);
        settings.push_back({name, &array, [&array, i] { return array.Get(i); },
                            [&array, i, name](const std::wstring& text, std::wstring& error) {
                                if (!CheckText(name, text, error))
                                    return false;
                                array.Set(i, text);
                                return true;
                            }});
    }
}

// The saved settings in the order the program saves them.
std::vector<Setting> SavedSettings(CModelBase& model)
{
    // This order is the order ShowSettings prints and the order Names lists.
    std::vector<Setting> settings;
    settings.push_back(NumberSetting(model.ActivePage, 0, kLastPage));
    // No range: any 32-bit value is accepted, as for LoaderFlags below.
    settings.push_back(NumberSetting(model.AdvancedMode, 0, UINT32_MAX));
    AddArraySettings(settings, model.CommandCaption);
    AddArraySettings(settings, model.CommandText);
    settings.push_back(TextSetting(model.FirmwareFolder));
    // The bounds come from the value itself rather than from this file.
    settings.push_back(NumberSetting(model.FirmwareLoadRetryLimit, model.FirmwareLoadRetryLimit.Lower(),
                                     model.FirmwareLoadRetryLimit.Upper()));
    settings.push_back(NumberSetting(model.LoaderFlags, 0, UINT32_MAX));
    settings.push_back(TextSetting(model.Port));
    settings.push_back(NumberSetting(model.Trace, 0, 1));
    settings.push_back(NumberSetting(model.VerboseLogging, 0, 1));
    settings.push_back(ServerSetting(model.FileServer));
    return settings;
}

bool SameName(const std::wstring& a, const std::wstring& b)
{
    // Different lengths fail at once; otherwise towlower of each character pair is compared, so
    // "PORT" matches "Port".
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::towlower(a[i]) != std::towlower(b[i]))
            return false;
    return true;
}

std::wstring Names(const std::vector<Setting>& settings)
{
    std::wstring names;
    // Comma-separated, e.g. "ActivePage, AdvancedMode, …".
    for (const Setting& setting : settings)
        names += (names.empty() ? L"" : L", ") + setting.name;
    return names;
}

int Usage(bool asked)
{
    // Help that was asked for goes to standard output with exit 0; wrong words go to standard
    // error with the usage exit.
    WriteLine(asked ? stdout : stderr, LoadStringResource(IDS_CLI_SETTINGS_USAGE));
    return asked ? CLI_EXIT_OK : CLI_EXIT_USAGE;
}

int ShowSettings(CModelBase& model)
{
    model.LoadSettings();
    ReportSettingsProblems(model);
    for (const Setting& setting : SavedSettings(model))
        WriteLine(stdout, Format(StringId{IDS_CLI_SETTING_LINE}, setting.name, setting.show()));
    return CLI_EXIT_OK;
}

int SetSetting(CModelBase& model, const std::wstring& name, const std::wstring& text)
{
    // The list is rebuilt for each call, and the first name that matches wins.
    std::vector<Setting> settings = SavedSettings(model);
    for (Setting& setting : settings) {
        if (!SameName(setting.name, name))
            continue;
        // This setting alone is read and written, so defaults the program fills in at its start
        // are not written on its behalf.
        setting.value->Load(model.AppInfo());
        std::wstring error;
        if (!setting.set(text, error)) {
            WriteLine(stderr, error);
            return CLI_EXIT_USAGE;
        }
        // A nonzero result is the failure code, printed with its text; the value is then left
        // changed in memory but not saved.
        const uint32_t result = setting.value->Save(model.AppInfo());
        if (result != 0) {
            WriteLine(stderr, Format(StringId{IDS_CLI_SAVE_FAILED}, setting.name, result, ErrorText(result)));
            return CLI_EXIT_FAILED;
        }
        // The line is read back through show, so it prints what was stored.
        WriteLine(stdout, Format(StringId{IDS_CLI_SETTING_LINE}, setting.name, setting.show()));
        return CLI_EXIT_OK;
    }
    // The message lists every known name for an unknown one.
    WriteLine(stderr, Format(StringId{IDS_CLI_UNKNOWN_SETTING}, name, Names(settings)));
    return CLI_EXIT_USAGE;
}

} // namespace

int RunSettingsCommand(const CliContext& context, const std::vector<std::wstring>& args)
{
    // Only exact shapes are taken: no words shows the settings; "set NAME VALUE" changes one.
    // Anything else, e.g. "set Port" without a value, prints the usage.
    const bool show = args.empty();
    const bool set = args.size() == 3 && args[0] == L"set";
    if (!show && !set)
        return Usage(args.size() == 1 && (args[0] == L"--help" || args[0] == L"-h"));

    std::unique_ptr<ISettingsStore> store = OpenCliSettings(context);
    // A store that could not be opened leaves its reason as the last error.
    if (!store) {
        const uint32_t code = GetLastErrorCode();
        WriteLine(stderr, Format(StringId{IDS_CLI_SETTINGS_UNAVAILABLE}, code, ErrorText(code)));
        return CLI_EXIT_FAILED;
    }
    CEventLoop timers; // the model wants a timer host; nothing runs here
    CModel model(timers, CreateSerialPort(), std::move(store));
    // There is no window here, so the default folder is looked up with none.
    model.SetFirmwareFolderProvider([] { return GetDefaultFirmwareFolder(nullptr); });
    return show ? ShowSettings(model) : SetSetting(model, args[1], args[2]);
}

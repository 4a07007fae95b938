// The settings store the tool works on: the program's own, or the one named by --settings.
#include "cli/CliSettings.h"

#include <cstdio>

#include "cli/ConsoleText.h"
#include "model/ErrorText.h"
#include "model/Format.h"
#include "model/Model.h"
#include "model/StringTable.h"

std::unique_ptr<ISettingsStore> OpenCliSettings(const CliContext& context)
{
    if (context.settingsLocation.empty())
        return OpenApplicationSettings();
    return OpenSettingsAt(context.settingsLocation);
}

void ReportSettingsProblems(CModelBase& model)
{
    if (ISettingsStore* store = model.AppInfo().Key()) {
        std::wstring location;
        if (const uint32_t code = store->ReadProblem(location)) {
            WriteLine(stderr, Format(StringId{IDS_CLI_SETTINGS_FILE_UNREADABLE}, location, code, ErrorText(code)));
            return; // every value then has the same reason
        }
    }
    for (const SettingProblem& problem : model.SettingsProblems())
        WriteLine(stderr, Format(StringId{IDS_CLI_SETTING_UNREADABLE}, problem.name, problem.code, ErrorText(problem.code)));
}

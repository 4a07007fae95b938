// The `files` subcommand of mt6402util: scans the firmware folder the way the Firmware page does
// and shows the firmware file a load would send and the release notes.
#include "cli/FilesCommand.h"

#include <cstdio>

#include "cli/CliOptions.h"
#include "cli/CliSettings.h"
#include "cli/ConsoleText.h"
#include "firmware/FirmwareFiles.h"
#include "firmware/FirmwareFolder.h"
#include "model/ErrorText.h"
#include "model/Format.h"
#include "model/Model.h"
#include "model/StringTable.h"
#include "platform/EventLoop.h"
#include "platform/LastError.h"
#include "serial/SerialPort.h"
#include "ui/FirmwarePageRules.h"

namespace {

// The FirmwareFolder setting as the program sees it after loading (the default folder when empty).
bool LoadFirmwareFolder(const CliContext& context, std::wstring& folder)
{
    // A store that cannot be opened is an error (exit 1), reported with the last-error code,
    // whereas values that cannot be read are only warnings from ReportSettingsProblems.
    std::unique_ptr<ISettingsStore> settings = OpenCliSettings(context);
    if (!settings) {
        const uint32_t code = GetLastErrorCode();
        WriteLine(stderr, Format(StringId{IDS_CLI_SETTINGS_UNAVAILABLE}, code, ErrorText(code)));
        return false;
    }
    // The loop and the serial port are made because the model is constructed with them; the loop
    // is never run here.
    CEventLoop loop;
    CModel model(loop, CreateSerialPort(), std::move(settings));
    // Unlike fetch, the default folder is asked for without any window.
    model.SetFirmwareFolderProvider([] { return GetDefaultFirmwareFolder(nullptr); });
    model.LoadSettings();
    ReportSettingsProblems(model);
    folder = model.FirmwareFolder.Get();
    return true;
}

} // namespace

int RunFilesCommand(const CliContext& context, const std::vector<std::wstring>& args)
{
    std::wstring folder;
    bool help = false;
    static constexpr CliOption kFilesOptions[] = {{L"--help", L"-h", false}, {L"--folder", nullptr, true}};
    std::wstring error;
    // Only --help and --folder can reach the handler, so anything but --help is --folder; a
    // repeated --folder keeps its last value. Operands are refused.
    const bool understood = ReadCliWords(
        args, L"files", kFilesOptions,
        [&](const std::wstring& option, const std::wstring& value, std::wstring&) {
            if (option == L"--help")
                help = true;
            else
                folder = value;
            return true;
        },
        nullptr, error);
    // This has the same effect as UsageExit: a refusal goes to standard error with exit 2, help
    // goes to standard output with exit 0.
    if (!understood || help) {
        if (!understood)
            WriteLine(stderr, error);
        WriteLine(understood ? stdout : stderr, LoadStringResource(IDS_CLI_FILES_USAGE));
        return understood ? CLI_EXIT_OK : CLI_EXIT_USAGE;
    }
    // Settings are read only when --folder is not given, so a run with --folder never opens the
    // settings store.
    if (folder.empty() && !LoadFirmwareFolder(context, folder))
        return CLI_EXIT_FAILED;

    CFirmwareFiles files;
    files.Scan(folder);
    WriteLine(stdout, Format(StringId{IDS_CLI_FILES_FOLDER}, folder));
    if (files.HasFirmwareFile()) {
        const CRevisionedFileName& firmware = files.GetFirmwareFile();
        WriteLine(stdout, Format(StringId{IDS_CLI_FILES_FIRMWARE}, std::wstring(firmware.GetFileName()), AvailableRevisionText(firmware)));
    } else {
        WriteLine(stdout, LoadStringResource(IDS_CLI_FILES_NO_FIRMWARE));
    }
    // A missing notes file is reported but does not make the command fail.
    if (files.HasNotesFile())
        WriteLine(stdout, Format(StringId{IDS_CLI_FILES_NOTES}, std::wstring(files.GetNotesFile().GetFileName())));
    else
        WriteLine(stdout, LoadStringResource(IDS_CLI_FILES_NO_NOTES));
    // Without a firmware file, the folder and notes lines are still printed on standard output
    // before the error on standard error and exit 1.
    if (!files.HasFirmwareFile()) {
        WriteLine(stderr, Format(StringId{IDS_CLI_MISSING_FIRMWARE_FILE}, StringId{IDS_DEVICE_NAME}, StringId{IDS_DEVICE_NAME}));
        return CLI_EXIT_FAILED;
    }
    return CLI_EXIT_OK;
}

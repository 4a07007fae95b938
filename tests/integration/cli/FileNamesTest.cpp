// End-to-end runs on hostile files: names that are not UTF-8, FIFOs in a firmware file's place.
#include "HexText.h"
#include "ProgramRun.h"
#include "SimulatorProcess.h"
#include "TempFolder.h"

#include "platform/TextConversion.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

bool HasLine(const std::string& text, const std::string& line)
{
    std::istringstream in(text);
    for (std::string each; std::getline(in, each);)
        if (each == line)
            return true;
    return false;
}

// A firmware file a load would send: its stored word 0x3ADF makes the image sum to zero.
const std::string kSendable = HexData(0x0800, {0x3A, 0xDF, 0xFF, 0xFF}) + kHexEnd;
// What a console shows for a byte of a name that is not UTF-8.
const std::string kShown = "\xEF\xBF\xBD";

// The tool with private settings and data folders, so a run never touches a real user's files.
class HostileFiles : public testing::Test {
protected:
    ProgramResult Tool(std::vector<std::string> arguments, std::chrono::milliseconds timeout = 30s)
    {
        arguments.insert(arguments.begin(), {"--settings", ToUtf8(folder.Join(L"settings.conf"))});
        return RunProgram(MT_CLI_PROGRAM, arguments,
                          {"XDG_CONFIG_HOME=" + ToUtf8(folder.Join(L"config")),
                           "XDG_DATA_HOME=" + ToUtf8(folder.Join(L"data"))},
                          timeout);
    }

    std::string MakeFifo(const std::wstring& name)
    {
        const std::string path = ToUtf8(folder.Join(name));
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
        return path;
    }

    TempFolder folder;
};

TEST_F(HostileFiles, ANameThatIsNotUtf8IsCheckedListedLoadedAndKeptAsASetting)
{
    // Latin-1 bytes in both the folder's name and the file's, as an older system may have left them.
    const std::string base = ToUtf8(folder.Path());
    const std::string firmware = base + "/Firmware \xE9t\xE9";
    const std::string file = firmware + "/qmcu0112\xFF.hex";
    ASSERT_EQ(::mkdir(firmware.c_str(), 0700), 0);
    folder.WriteFile(FromUtf8(file.substr(base.size() + 1)), kSendable);
    const std::string shownFolder = base + "/Firmware " + kShown + "t" + kShown;

    const ProgramResult check = Tool({"check", file});
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    EXPECT_TRUE(HasLine(check.out, "Reconciliation: OK (word 0x3ADF)")) << check.out;
    EXPECT_TRUE(HasLine(check.out, "File: " + shownFolder + "/qmcu0112" + kShown + ".hex")) << check.out;

    const ProgramResult listed = Tool({"files", "--folder", firmware});
    EXPECT_EQ(listed.exitCode, 0) << listed.out << listed.err;
    EXPECT_TRUE(HasLine(listed.out, "Firmware file:   qmcu0112" + kShown + ".hex (revision 01.12)")) << listed.out;

    // The folder kept as the setting names the same folder when it is read back.
    const ProgramResult set = Tool({"settings", "set", "FirmwareFolder", firmware});
    ASSERT_EQ(set.exitCode, 0) << set.err;
    const ProgramResult fromSetting = Tool({"files"});
    EXPECT_EQ(fromSetting.exitCode, 0) << fromSetting.out << fromSetting.err;
    EXPECT_TRUE(HasLine(fromSetting.out, "Firmware folder: " + shownFolder)) << fromSetting.out;
    EXPECT_TRUE(HasLine(fromSetting.out, "Firmware file:   qmcu0112" + kShown + ".hex (revision 01.12)"))
        << fromSetting.out;

    // A load reads and checks the file before it opens the port: only the missing port stops it.
    for (const std::vector<std::string>& choice : {std::vector<std::string>{"--file", file}, {"--folder", firmware}, {}}) {
        std::vector<std::string> arguments = {"load", "--port", base + "/no-such-port"};
        arguments.insert(arguments.end(), choice.begin(), choice.end());
        const ProgramResult load = Tool(arguments);
        EXPECT_EQ(load.exitCode, 3) << load.out << load.err;
    }
}

TEST_F(HostileFiles, APortWhoseNameIsNotUtf8IsOpenedAndKept)
{
    SimulatorProcess simulator;
    std::string error;
    ASSERT_TRUE(simulator.Start(MT_SIMULATOR, {}, error)) << error;
    const std::string port = ToUtf8(folder.Path()) + "/port\xA7";
    ASSERT_EQ(::symlink(simulator.SlavePath().c_str(), port.c_str()), 0);

    ASSERT_EQ(Tool({"settings", "set", "Port", port}).exitCode, 0);
    const ProgramResult run = Tool({"test"});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("MT6402 revision 01.12."), std::string::npos) << run.out;
}

TEST_F(HostileFiles, AFifoIsRefusedAtOnceAndAScanPassesItOver)
{
    const std::string fifo = MakeFifo(L"qmcu0200.hex");
    MakeFifo(L"mt6402fwnotes.rtf");
    folder.WriteFile(L"qmcu0112.hex", kSendable);
    const std::string refusal = "Error code 0xE20007D1: This is not a file but a folder, a device or a pipe";

    // No writer ever opens the FIFO: a program that waited for one would be killed at the time-out.
    const ProgramResult check = Tool({"check", fifo}, 20s);
    ASSERT_TRUE(check.finished) << "check waited on the FIFO";
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_EQ(check.err, refusal + "\n");

    const ProgramResult load = Tool({"load", "--port", ToUtf8(folder.Join(L"no-such-port")), "--file", fifo}, 20s);
    ASSERT_TRUE(load.finished) << "load waited on the FIFO";
    EXPECT_EQ(load.exitCode, 1);
    EXPECT_TRUE(HasLine(load.err, refusal)) << load.err;

    // The scan skips the FIFOs, higher revision or not, and the load goes on with the file.
    const ProgramResult listed = Tool({"files", "--folder", ToUtf8(folder.Path())}, 20s);
    EXPECT_TRUE(HasLine(listed.out, "Firmware file:   qmcu0112.hex (revision 01.12)")) << listed.out;
    EXPECT_TRUE(HasLine(listed.out, "Release notes:   none")) << listed.out;
    const ProgramResult scanned =
        Tool({"load", "--port", ToUtf8(folder.Join(L"no-such-port")), "--folder", ToUtf8(folder.Path())}, 20s);
    ASSERT_TRUE(scanned.finished) << "load --folder waited on the FIFO";
    EXPECT_EQ(scanned.exitCode, 3) << scanned.out << scanned.err;

    // A FIFO in the settings file's place is never waited on: a saved setting is refused, and the
    // FIFO is left as it is.
    const std::string settings = MakeFifo(L"settings.fifo");
    const ProgramResult shown = RunProgram(MT_CLI_PROGRAM, {"--settings", settings, "settings"}, {}, 20s);
    ASSERT_TRUE(shown.finished) << "settings waited on the FIFO";
    const ProgramResult refused =
        RunProgram(MT_CLI_PROGRAM, {"--settings", settings, "settings", "set", "Trace", "1"}, {}, 20s);
    ASSERT_TRUE(refused.finished) << "settings set waited on the FIFO";
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err,
              "The setting Trace could not be saved. Error 0xE20007D1: This is not a file but a folder, a device or a "
              "pipe\n");
    struct stat info {};
    ASSERT_EQ(::stat(settings.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

} // namespace

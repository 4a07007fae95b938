// End-to-end runs of `mt6402util test` and `settings` against the module simulator on a pseudo-terminal.
#include "ProgramRun.h"
#include "SimulatorProcess.h"
#include "TempFolder.h"

#include "platform/TextConversion.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// "hh:mm:ss " before every activity line.
const std::string kStamp = R"(\d\d:\d\d:\d\d )";

// True when some line of text matches pattern as a whole, because std::regex_match anchors both
// ends; every pattern must therefore cover the entire line, time stamp included. An empty text has
// no lines and gives false.
bool HasLine(const std::string& text, const std::string& pattern)
{
    const std::regex re(pattern);
    for (const std::string& line : Lines(text))
        if (std::regex_match(line, re))
            return true;
    return false;
}

// Counts the lines that match pattern as a whole; each bool match adds 0 or 1. The tests use it to
// count polls and queries, and to count every "name = value" line of the settings listing.
size_t CountLines(const std::string& text, const std::string& pattern)
{
    const std::regex re(pattern);
    size_t n = 0;
    for (const std::string& line : Lines(text))
        n += std::regex_match(line, re);
    return n;
}

// Puts a backslash before each regex special character ($& is the matched character), so a port
// path or a literal value can be placed inside a pattern and match only itself: "a/b.c" becomes
// "a\/b\.c" and " N/A " becomes " N\/A ".
std::string Quoted(const std::string& text) { return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\/])"), R"(\$&)"); }

// The tool with private settings and data folders, so a run never touches a real user's files.
class CliRun : public testing::Test {
protected:
    // Puts --settings and the fixture's settingsFile before the caller's arguments, so the global
    // option always comes ahead of the command word. The argument vector is taken by value, so the
    // caller's copy is not changed. The private XDG homes point into the temporary folder, and
    // timeout is handed to RunProgram.
    ProgramResult Tool(std::vector<std::string> arguments, std::chrono::milliseconds timeout = std::chrono::seconds(60))
    {
        arguments.insert(arguments.begin(), {"--settings", settingsFile});
        return RunProgram(MT_CLI_PROGRAM, arguments,
                          {"XDG_CONFIG_HOME=" + ToUtf8(folder.Join(L"config")),
                           "XDG_DATA_HOME=" + ToUtf8(folder.Join(L"data"))},
                          timeout);
    }

    // Returns the simulator's slave pseudo-terminal path, which is the port name the tool is told
    // to open. It uses EXPECT rather than ASSERT because a fatal assertion cannot return from a
    // function that returns a value; a failed start is recorded and the test goes on.
    std::string StartSimulator(const std::vector<std::string>& options)
    {
        std::string error;
        EXPECT_TRUE(simulator.Start(MT_SIMULATOR, options, error)) << error;
        return simulator.SlavePath();
    }

    TempFolder folder;
    // folder is declared before this field and members are built in declaration order, so
    // folder.Join can be used here. This is a plain field, so a test may point it at another file,
    // and Tool picks the change up on its next call.
    std::string settingsFile = ToUtf8(folder.Join(L"settings.conf"));
    // One simulator per fixture; the tests that loop call Stop before the next Start.
    SimulatorProcess simulator;
};

TEST_F(CliRun, TheRevisionOfARunningModuleIsShownAndThePortKept)
{
    struct Case {
        std::vector<std::string> simulatorOptions;
        std::string revision;
    };
    // By default the simulator gives 01.12. Revision 5 is shown as 00.05. Revision 999 is shown as
    // " N/A " with its spaces, and Quoted keeps the slash literal.
    const Case cases[] = {{{}, "01.12"}, {{"--revision", "5"}, "00.05"}, {{"--revision", "999"}, " N/A "}};
    for (const Case& c : cases) {
        // Labels every failure inside the loop with the revision the case expects.
        SCOPED_TRACE(c.revision);
        const std::string port = StartSimulator(c.simulatorOptions);
        const ProgramResult run = Tool({"test", "--port", port});
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        const std::vector<std::string> lines = Lines(run.out);
        // Asserted so that lines.back() below is never called on an empty vector.
        ASSERT_FALSE(lines.empty());
        EXPECT_TRUE(std::regex_match(lines.back(), std::regex(kStamp + "MT6402 revision " + Quoted(c.revision) +
                                                              R"(\. RS-232 speed 9600 bit/s\.)")))
            << lines.back();
        EXPECT_TRUE(HasLine(run.out, kStamp + "Attempting to contact MT6402 on port " + Quoted(port) +
                                         " at 9600 bit/s"));
        // Status lines belong to the verbose log.
        EXPECT_FALSE(HasLine(run.out, kStamp + "Opening Serial Port .*"));
        // A normal run writes nothing to stderr.
        EXPECT_EQ(run.err, "");

        // A run that was given --port saves the port, so a later settings listing with no --port
        // still shows it.
        const ProgramResult settings = Tool({"settings"});
        EXPECT_TRUE(HasLine(settings.out, "Port = " + Quoted(port))) << settings.out;
        // Stopped so that the next case's StartSimulator launches a fresh simulator with that
        // case's options.
        simulator.Stop();
    }
}

TEST_F(CliRun, VerboseAndTraceAddTheirLinesForThisRunOnly)
{
    const std::string port = StartSimulator({});
    const ProgramResult run = Tool({"test", "--port", port, "--verbose", "--trace"});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::string expected[] = {
        "Opening Serial Port " + Quoted(port),
        "Serial Port " + Quoted(port) + " is open",
        "Attempting to contact MT6402 on port " + Quoted(port) + " at 9600 bit/s",
        R"(EstablishContactState Send ";")",
        R"(EstablishContactState Response ";" +\d+ ms)",
        R"(QueryRevisionState Send "V")",
        R"(QueryRevisionState Response "V1\.12;" +\d+ ms)",
        R"(MT6402 revision 01\.12\. RS-232 speed 9600 bit/s\.)",
    };
    const std::vector<std::string> lines = Lines(run.out);
    // Asserted equal first so that the indexed loop below stays in range. This also proves that
    // --verbose and --trace add exactly these eight lines, in this order, and nothing else.
    ASSERT_EQ(lines.size(), std::size(expected)) << run.out;
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(std::regex_match(lines[i], std::regex(kStamp + expected[i]))) << lines[i];

    // --trace is not a setting: the saved Trace stays off.
    EXPECT_TRUE(HasLine(Tool({"settings"}).out, "Trace = 0"));
}

TEST_F(CliRun, ASilentModuleIsPolledUntilTheTimeOutAndReportedAsNotResponding)
{
    const std::string port = StartSimulator({"--silent"});
    // The tool's own time-out is 2 s, while the harness allows 20 s, so a run that hung would show
    // up as finished being false.
    const ProgramResult run = Tool({"test", "--port", port, "--timeout", "2", "--trace"}, std::chrono::seconds(20));
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1);
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(std::regex_match(lines.back(), std::regex(kStamp + "MT6402 is not responding"))) << run.out;
    // 100 ms four times, 150 four times, 225 four times ... within two seconds: a dozen polls or so.
    EXPECT_GE(CountLines(run.out, kStamp + R"(EstablishContactState Send ";")"), 8u) << run.out;
    // Contact is never made, so the revision query is never sent.
    EXPECT_EQ(CountLines(run.out, kStamp + R"(QueryRevisionState Send "V")"), 0u);
}

TEST_F(CliRun, AModuleThatAnswersThePollButGivesNoRevisionIsAWaitingLoaderThatLoadReloads)
{
    // A bootstrap loader answers ";" and says nothing to "V"; a reply in the wrong form, or with
    // bytes before its "V", is no revision reply either, and a load treats all three alike.
    for (const char* option : {"--start-in-loader", "--bad-version", "--noise"}) {
        SCOPED_TRACE(option);
        const std::string port = StartSimulator({option});
        // The time-out is long enough that the 10 revision queries counted below run out before
        // it.
        const ProgramResult run = Tool({"test", "--port", port, "--timeout", "30", "--trace"});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(CountLines(run.out, kStamp + R"(QueryRevisionState Send "V")"), 10u) << run.out;
        const std::vector<std::string> lines = Lines(run.out);
        // At least three lines are required, so that lines.size() - 3 cannot wrap around, size_t
        // being unsigned.
        ASSERT_GE(lines.size(), 3u);
        EXPECT_TRUE(std::regex_match(lines[lines.size() - 3],
                                     std::regex(kStamp + R"(Error code 0xE200000D: No response to firmware revision query)")))
            << run.out;
        // The last three lines come in a fixed order: the query error, the not-responding line,
        // and the hint about the waiting loader.
        EXPECT_TRUE(std::regex_match(lines[lines.size() - 2], std::regex(kStamp + "MT6402 is not responding")));
        EXPECT_TRUE(std::regex_match(lines.back(),
                                     std::regex(kStamp + R"(The MT6402 answers ";" but not "V": its bootstrap loader is )"
                                                         R"(waiting for firmware\. mt6402util load will load it again\.)")))
            << run.out;
        // Stopped before the next option's simulator starts.
        simulator.Stop();
    }
}


TEST_F(CliRun, AHangUpIsReportedAndThePortClosed)
{
    // The simulator stays silent and then hangs up after 300 ms, so only the hang-up can end the
    // run before the tool's 30 s time-out.
    const std::string port = StartSimulator({"--silent", "--hangup-after-ms", "300"});
    const ProgramResult run = Tool({"test", "--port", port, "--timeout", "30"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1);
    // The port's own report names the failed call and the port, the conversation ends with it.
    EXPECT_TRUE(HasLine(run.out, kStamp + "[A-Za-z]+ failed on \"" + Quoted(port) + "\"")) << run.out;
    // In words that say what happened, not a refusal.
    EXPECT_TRUE(HasLine(run.out, "Error 0x0000048F: The device is not connected\\.")) << run.out;
    // The last line shows that the port is closed after the failure.
    EXPECT_TRUE(std::regex_match(Lines(run.out).back(), std::regex(kStamp + "Serial Port is closed")));
    EXPECT_LT(run.elapsed, std::chrono::seconds(30)) << "the hang-up went unnoticed until the time-out";
}

TEST_F(CliRun, APortThatCannotBeOpenedEndsAtOnceWithTheMachinesLine)
{
    const std::string port = ToUtf8(folder.Join(L"no-such-tty"));
    const ProgramResult run = Tool({"test", "--port", port, "--timeout", "30"});
    // Exit code 3 is the one the load runs in the other files also get for a port that does not
    // exist.
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_TRUE(HasLine(run.out, kStamp + "Unable to open serial port \"" + Quoted(port) +
                                     R"("\. Error 0x00000002: .+)"))
        << run.out;
    // A single output line, which shows that no contact attempt followed the failed open.
    EXPECT_EQ(Lines(run.out).size(), 1u) << run.out;
    EXPECT_LT(run.elapsed, std::chrono::seconds(30));
}

TEST_F(CliRun, WithoutAPortTheToolSaysHowToNameOne)
{
    const ProgramResult run = Tool({"test"});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_NE(run.err.find("Serial port name is missing: name one with --port P"), std::string::npos) << run.err;
    // The error must not contain "Port page", a phrase from a window's wording.
    EXPECT_EQ(run.err.find("Port page"), std::string::npos) << "a window's words: " << run.err;
}

TEST_F(CliRun, BadWordsAreUsageErrorsThatChangeNothing)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const Case cases[] = {
        {{"frobnicate"}, R"(Unknown command "frobnicate"\. See mt6402util --help\.)"},
        {{"test", "--timeout", "0"}, R"(The time-out must be a whole number of seconds from 1 to 3600, not "0"\.)"},
        {{"test", "--timeout", "10s"}, R"(The time-out must be .*, not "10s"\.)"},
        {{"test", "--port"}, R"(Option --port needs a value\.)"},
        {{"test", "--speed", "9600"}, R"(Unknown option "--speed" for test\.)"},
        {{"settings", "set", "FirmwareLoadRetryLimit", "26"},
         R"(FirmwareLoadRetryLimit takes a whole number from 5 to 25, not "26"\.)"},
        {{"settings", "set", "Trace", "-1"}, R"(Trace takes a whole number from 0 to 1, not "-1"\.)"},
        {{"settings", "set", "ActivePage", "99999999999"}, R"(ActivePage takes a whole number from 0 to 2, .*)"},
        {{"settings", "set", "FileServer", "host:70000"}, R"(FileServer takes a host name or address, .*, not "host:70000"\.)"},
        {{"settings", "set", "CommandText17", "x"}, R"(Unknown setting "CommandText17"\. The settings are: .*)"},
        {{"settings", "set", "Port"}, R"(Usage: mt6402util settings)"},
    };
    for (const Case& c : cases) {
        // The label is the first and last word of the case, such as "test 10s" or "settings x".
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments.back());
        const ProgramResult run = Tool(c.arguments);
        // Every case is a usage error with code 2, its message on stderr and nothing on stdout.
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(HasLine(run.err, c.message)) << run.err;
        EXPECT_EQ(run.out, "");
    }
    // Nothing was written: the settings file was never created.
    EXPECT_FALSE(std::filesystem::exists(settingsFile));
    // The default 10 still stands, so the refused 26 was not kept.
    EXPECT_TRUE(HasLine(Tool({"settings"}).out, "FirmwareLoadRetryLimit = 10"));
}

TEST_F(CliRun, SettingsSetWritesOnlyThatSettingAndTheRestKeepTheirDefaults)
{
    struct Case {
        std::string name;
        std::string value;
        std::string shown;
    };
    const Case cases[] = {
        {"firmwareloadretrylimit", "25", "FirmwareLoadRetryLimit = 25"},
        {"CommandCaption3", "Power on", "CommandCaption3 = Power on"},
        {"VerboseLogging", "1", "VerboseLogging = 1"},
        {"LoaderFlags", "4294967295", "LoaderFlags = 4294967295"},
        {"fileserver", "127.0.0.1:2121", "FileServer = 127.0.0.1:2121"},
    };
    for (const Case& c : cases) {
        // The names are matched without regard to case: "firmwareloadretrylimit" is echoed and
        // listed as FirmwareLoadRetryLimit.
        const ProgramResult run = Tool({"settings", "set", c.name, c.value});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        // Each set prints exactly the one line it stored. 4294967295 is 2^32 - 1, the largest
        // unsigned 32-bit value.
        EXPECT_EQ(run.out, c.shown + "\n");
    }
    const ProgramResult shown = Tool({"settings"});
    EXPECT_EQ(shown.exitCode, 0);
    for (const Case& c : cases)
        EXPECT_TRUE(HasLine(shown.out, Quoted(c.shown))) << c.shown;
    // Settings that were never set show their defaults.
    EXPECT_TRUE(HasLine(shown.out, "CommandCaption1 = Macro 1"));
    EXPECT_TRUE(HasLine(shown.out, "Trace = 0"));
    EXPECT_EQ(CountLines(shown.out, ".* = .*"), 41u); // 9 single settings and two arrays of 16
}

TEST_F(CliRun, HelpListsEveryCommand)
{
    const ProgramResult run = Tool({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    for (const char* command : {"ports", "test", "settings", "check", "files", "load", "fetch"})
        EXPECT_TRUE(HasLine(run.out, std::string("  ") + command + " .*")) << command;
}

TEST_F(CliRun, VersionNamesTheToolAndTheProjectVersionAndEndsTheRun)
{
    // --version is a global option: it ends the run before any command, as --help does.
    const std::vector<std::string> cases[] = {{"--version"}, {"--version", "test", "--port", "/dev/null"},
                                              {"--version", "frobnicate"}};
    for (const std::vector<std::string>& arguments : cases) {
        // The label is the last argument of each case.
        SCOPED_TRACE(arguments.back());
        const ProgramResult run = Tool(arguments);
        EXPECT_EQ(run.exitCode, 0);
        // The exact line is required: the tool's name and MT_PROJECT_VERSION, as the build defines
        // it, then one newline. It holds even when a command or an unknown word follows.
        EXPECT_EQ(run.out, std::string("mt6402util (Norvanta MT6402 Utility) ") + MT_PROJECT_VERSION + "\n");
        EXPECT_EQ(run.err, "");
    }
    EXPECT_TRUE(HasLine(Tool({"--help"}).out, "  --version +.+"));
    // After a command it is that command's word, and the command does not know it.
    const ProgramResult late = Tool({"test", "--version"});
    // After a command word, --version is that command's option, so the run is a usage error with
    // code 2.
    EXPECT_EQ(late.exitCode, 2);
    EXPECT_TRUE(HasLine(late.err, R"(Unknown option "--version" for test\.)")) << late.err;
    // Neither the version runs nor the refused run created the settings file.
    EXPECT_FALSE(std::filesystem::exists(settingsFile));
}

TEST_F(CliRun, FilesShowsTheHighestRevisionAndTheNotesOfTheSettingsFolder)
{
    const std::wstring firmware = folder.MakeFolder(L"firmware");
    // Every file holds only an end-of-file record. The listing still chooses qmcu0112 over
    // qmcu0110 and passes over qmcu0113B, and notes.txt is not taken as the notes.
    for (const wchar_t* name : {L"qmcu0110.hex", L"qmcu0112.hex", L"qmcu0113B.hex", L"MT6402FWNotes.RTF", L"notes.txt"})
        folder.WriteFile(std::wstring(L"firmware/") + name, ":00000001FF\n");
    // The folder comes from the saved setting, not from a --folder option.
    ASSERT_EQ(Tool({"settings", "set", "FirmwareFolder", ToUtf8(firmware)}).exitCode, 0);

    const ProgramResult run = Tool({"files"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(HasLine(run.out, "Firmware folder: " + Quoted(ToUtf8(firmware))));
    EXPECT_TRUE(HasLine(run.out, Quoted("Firmware file:   qmcu0112.hex (revision 01.12)")));
    EXPECT_TRUE(HasLine(run.out, Quoted("Release notes:   MT6402FWNotes.RTF")));
}

TEST_F(CliRun, FilesInAFolderWithoutFirmwareSaysWhatIsMissing)
{
    const std::wstring empty = folder.MakeFolder(L"empty");
    // The only hex file has a letter after its revision, and such files are not offered as
    // firmware (compare qmcu0113B above).
    folder.WriteFile(L"empty/qmcu0200B.hex", ":00000001FF\n");
    const ProgramResult run = Tool({"files", "--folder", ToUtf8(empty)});
    // A folder with no usable firmware file gives exit code 1, not 0.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(HasLine(run.out, Quoted("Firmware file:   Missing")));
    EXPECT_TRUE(HasLine(run.out, Quoted("Release notes:   none")));
    EXPECT_TRUE(HasLine(run.err, "Firmware folder does not contain required MT6402 firmware file.*"));
    // The way out in the tool's own words, not the window's button.
    EXPECT_TRUE(HasLine(run.err, "Copy new files with \"mt6402util fetch\".*")) << run.err;
    // --folder without a value is a usage error.
    EXPECT_EQ(Tool({"files", "--folder"}).exitCode, 2);
}

// A settings file the tool cannot read is named with the reason, and no write replaces it.
TEST_F(CliRun, ASettingsFileThatCannotBeReadIsNamedAndLeftAlone)
{
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
    };
    const Case cases[] = {
        {"a folder", [](const std::string& path) { ASSERT_EQ(::mkdir(path.c_str(), 0700), 0); }},
        // Sparse, so the test writes nothing: larger than any settings file the tool reads.
        {"a file too large",
         [](const std::string& path) {
             // The stream is a temporary, so it is flushed and closed at the end of this
             // statement, before truncate runs. The truncate then extends the file to 65 << 20 =
             // 68,157,440 bytes (65 MiB).
             std::ofstream(path) << "\"Trace\"=dword:00000001\n";
             ASSERT_EQ(::truncate(path.c_str(), 65ll << 20), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // c.name + 2 skips the leading "a ", which gives "settings-folder.conf" and "settings-file
        // too large.conf". The reassignment redirects every following Tool call to that file.
        settingsFile = ToUtf8(folder.Join(FromUtf8(std::string("settings-") + (c.name + 2) + ".conf")));
        c.make(settingsFile);
        struct stat before {};
        ASSERT_EQ(::stat(settingsFile.c_str(), &before), 0);

        // An unreadable settings file is only a warning: the listing still exits 0 and shows the
        // defaults.
        const ProgramResult shown = Tool({"settings"});
        EXPECT_EQ(shown.exitCode, 0);
        EXPECT_TRUE(HasLine(shown.err, "Warning: the settings file \"" + Quoted(settingsFile) +
                                           "\" cannot be read\\. Error 0x[0-9A-F]{8}: .+"))
            << shown.err;
        EXPECT_TRUE(HasLine(shown.out, "Trace = 0")) << "the defaults: " << shown.out;

        // A set must fail here rather than write a new file in place of the old one. The stat
        // comparison below checks that mode, size and modification time are unchanged.
        EXPECT_NE(Tool({"settings", "set", "Trace", "1"}).exitCode, 0);
        struct stat after {};
        ASSERT_EQ(::stat(settingsFile.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_size, before.st_size);
        EXPECT_EQ(after.st_mtime, before.st_mtime);
    }
}

TEST_F(CliRun, AValueThatCannotBeReadIsNamedAndTheOthersStillCount)
{
    struct Case {
        std::string line;
        const char* name;
    };
    const Case cases[] = {
        {"\"Trace\"=\"yes\"", "Trace"},                                               // text for a number
        {"\"FirmwareFolder\"=\"" + std::string(1500000, 'f') + "\"", "FirmwareFolder"}, // longer than a read takes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before the tool reads it. The good Port line comes after the bad line, to show that
        // reading goes on past the bad one.
        std::ofstream(settingsFile) << c.line << "\n\"Port\"=\"ttyS7\"\n";
        const ProgramResult shown = Tool({"settings"});
        EXPECT_EQ(shown.exitCode, 0);
        EXPECT_TRUE(HasLine(shown.err, std::string("Warning: the setting ") + c.name +
                                           " cannot be read\\. Error 0x[0-9A-F]{8}: .+"))
            << shown.err.substr(0, 300);
        // Only the bad setting is warned about.
        EXPECT_FALSE(HasLine(shown.err, ".*Port.*"));
        EXPECT_TRUE(HasLine(shown.out, "Port = ttyS7"));
    }
}

} // namespace

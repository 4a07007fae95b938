// `mt6402util fetch` against a real FTP server on 127.0.0.1: what is copied, what is refused, and what is left behind.
#include "ProgramRun.h"
#include "RunningProgram.h"
#include "SimulatorProcess.h"
#include "TempFolder.h"

#include "platform/TextConversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each activity line starts with a "hh:mm:ss " time stamp.
const std::string kStamp = R"(\d\d:\d\d:\d\d )";

// A small firmware file whose image the loader accepts (its check needs no more).
const std::string kGoodHex = ":020800001234B0\r\n:00000001FF\r\n";
// A single record line with no end record. The tool's check rejects it, and the three-failures
// test relies on that.
const std::string kDamagedHex = ":0208000012\r\n";
const std::string kNotes = "{\\rtf1 Release notes}";

// Whole-line regex match, as in the other test files, reading the lines with getline.
bool HasLine(const std::string& text, const std::string& pattern)
{
    const std::regex re(pattern);
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (std::regex_match(line, re))
            return true;
    return false;
}

// Maps each entry's name to its full contents, read in binary. Two std::map values compare by
// sorted keys, so directory order does not matter when a test compares with an expected map.
std::map<std::string, std::string> FilesIn(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

// The names only: a failure message with a file of megabytes in it would be unreadable.
std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Sorted because directory_iterator gives no fixed order.
    std::sort(names.begin(), names.end());
    return names;
}

void Write(const fs::path& path, const std::string& bytes)
{
    // Missing parent folders are made first, so sub-folders such as served/older can be written in
    // one call. Binary mode keeps the \r\n line ends byte for byte.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

class FetchTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The server serves root. The tool looks in root/MT6402/firmware (the trace test shows it
        // going there), and local is the folder that fetch copies into.
        root = fs::path(ToUtf8(folder.Path())) / "server";
        served = root / "MT6402" / "firmware";
        local = fs::path(ToUtf8(folder.Path())) / "firmware";
        fs::create_directories(served);
        fs::create_directories(local);
    }

    // The test's FTP server over `root`, with the faults of its options.
    void StartServer(std::vector<std::string> options = {})
    {
        // The FTP script and root go in front of the fault options, and the whole line runs under
        // MT_DEBIAN_PYTHON.
        options.insert(options.begin(), {MT_FTP_SERVER, root.string()});
        std::string error;
        ASSERT_TRUE(server.Start(MT_DEBIAN_PYTHON, options, error)) << error;
        port = server.SlavePath(); // its first line: the port it listens on
    }
    std::vector<std::string> FetchArguments(std::vector<std::string> extra = {})
    {
        // --settings comes before the command word "fetch". The extra options go after --server,
        // so they are read as fetch's own options.
        std::vector<std::string> arguments{"--settings", ToUtf8(folder.Join(L"settings.conf")), "fetch",
                                           "--folder", local.string(), "--server", "127.0.0.1:" + port};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return arguments;
    }
    ProgramResult Fetch(std::vector<std::string> extra = {})
    {
        return RunProgram(MT_CLI_PROGRAM, FetchArguments(std::move(extra)), Environment());
    }
    // Shared by Fetch and by the Ctrl-C test, which starts the tool through RunningProgram
    // instead.
    std::vector<std::string> Environment() const
    {
        return {"XDG_CONFIG_HOME=" + ToUtf8(folder.Join(L"config")), "XDG_DATA_HOME=" + ToUtf8(folder.Join(L"data"))};
    }

    TempFolder folder;
    fs::path root, served, local;
    SimulatorProcess server;
    std::string port;
};

TEST_F(FetchTest, TheNotesAndTheNewerFirmwareAreCopiedAndChecked)
{
    // qmcu0111 is older than the local qmcu0112, so it is not copied.
    Write(served / "qmcu0111.hex", kGoodHex);
    Write(served / "qmcu0113.hex", kGoodHex);
    Write(served / "mt6402fwnotes.rtf", kNotes);
    // Its revision is higher than any other, but the expected file map below leaves it out.
    Write(served / "older" / "qmcu0199.hex", kGoodHex); // in a sub-folder: not a file of the folder
    Write(local / "qmcu0112.hex", "local");
    ASSERT_NO_FATAL_FAILURE(StartServer());
    const ProgramResult run = Fetch();
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    for (const std::string& line : std::vector<std::string>{"Opening connection to 127\\.0\\.0\\.1", "Copying files to " + local.string(),
                                    ".*/qmcu0113\\.hex verification succeeded", "Copied qmcu0113\\.hex from Norvanta",
                                    "Copied mt6402fwnotes\\.rtf from Norvanta",
                                    "Copied 2 files from Norvanta to " + local.string()})
        EXPECT_TRUE(HasLine(run.out, kStamp + line)) << line << "\n" << run.out;
    EXPECT_FALSE(HasLine(run.out, ".*Click .*")) << "the dialog's prompt has no place here";
    // The local file keeps its "local" contents, and the copied files match the server's bytes
    // exactly.
    EXPECT_EQ(FilesIn(local), (std::map<std::string, std::string>{
                                  {"qmcu0112.hex", "local"}, {"qmcu0113.hex", kGoodHex}, {"mt6402fwnotes.rtf", kNotes}}));
}

TEST_F(FetchTest, NothingNewerOrOnlyNewerNotesCopiesNothing)
{
    Write(served / "qmcu0113.hex", kGoodHex);
    Write(served / "mt6402fwnotes.rtf", kNotes);
    // A local file of the same revision means the firmware is not copied, and the local notes keep
    // their old text even though the server's notes differ.
    Write(local / "qmcu0113.hex", "local");
    Write(local / "mt6402fwnotes.rtf", "old notes");
    ASSERT_NO_FATAL_FAILURE(StartServer());
    const ProgramResult run = Fetch();
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_FALSE(HasLine(run.out, kStamp + "Copied .*")) << run.out;
    EXPECT_EQ(FilesIn(local),
              (std::map<std::string, std::string>{{"qmcu0113.hex", "local"}, {"mt6402fwnotes.rtf", "old notes"}}));
}

TEST_F(FetchTest, AFirmwareFileThatFailsItsCheckThreeTimesIsNotKept)
{
    Write(served / "qmcu0113.hex", kDamagedHex);
    Write(local / "qmcu0112.hex", "local");
    ASSERT_NO_FATAL_FAILURE(StartServer());
    const ProgramResult run = Fetch();
    EXPECT_EQ(run.exitCode, 1) << run.out;
    std::istringstream in(run.out);
    int failures = 0;
    for (std::string line; std::getline(in, line);)
        failures += std::regex_match(line, std::regex(kStamp + "Verification of firmware file .*qmcu0113\\.hex failed"));
    // The file is checked exactly three times before it is given up.
    EXPECT_EQ(failures, 3);
    EXPECT_TRUE(HasLine(run.out, kStamp + "Unable to copy file qmcu0113\\.hex"));
    EXPECT_TRUE(HasLine(run.out, kStamp + "Copied 1 files from Norvanta to .*"));
    // Nothing of the damaged file stays in the local folder.
    EXPECT_EQ(FilesIn(local), (std::map<std::string, std::string>{{"qmcu0112.hex", "local"}}));
}

TEST_F(FetchTest, TraceShowsEveryStep)
{
    Write(served / "qmcu0113.hex", kGoodHex);
    ASSERT_NO_FATAL_FAILURE(StartServer());
    const ProgramResult run = Fetch({"--trace"});
    EXPECT_EQ(run.exitCode, 0) << run.out;
    for (const char* line : {"Navigating to MT6402/firmware", "FtpFindFile started", "Found file \"qmcu0113\\.hex\"",
                             "FtpGetFile started", "CFtpDlg::Finish Session Closed State 7 .*"})
        EXPECT_TRUE(HasLine(run.out, kStamp + line)) << line << "\n" << run.out;
}

// What the server does wrong: the copy says what, ends with 1, and leaves the folder as it was.
TEST_F(FetchTest, AServerThatFailsLeavesTheFolderAsItWas)
{
    Write(local / "qmcu0112.hex", "local");
    struct Case {
        const char* name;
        std::vector<std::string> options; // empty name: no server at all
        bool firmwareFolder;               // MT6402/firmware is on the server
        size_t fileBytes;                   // qmcu0113.hex's size there
        std::string line;
    } cases[] = {
        {"login refused", {"--refuse-login"}, true, 0, "InternetConnect completed with error 0x00002EEF: The login request was denied"},
        {"folder missing", {}, false, 0,
         "FtpSetCurrentDirectory completed with error 0x00002EE3: An extended error was returned from the "
         "server"},
        {"dropped mid-transfer", {"--drop-after", "40000"}, true, 200000, "FtpGetFile completed with error 0x.*"},
        {"gone when fetched", {"--vanishing", "qmcu0113.hex"}, true, 0, "FtpGetFile completed with error 0x00002EE3: .*"},
        // The copy waits for a Cancel after a failed listing, which a console has no button for.
        {"listing refused", {"--refuse-listing"}, true, 0, "FtpFindFile completed with error 0x00002EE3: .*"},
        {"too large", {}, true, (16u << 20) + 1, "FtpGetFile completed with error 0x000000DF: .*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rebuilds the server tree from nothing, so one case's files or folders never
        // reach the next.
        fs::remove_all(root);
        if (c.firmwareFolder) {
            fs::create_directories(served);
            std::string bytes = kGoodHex;
            if (c.fileBytes > bytes.size())
                bytes += std::string(c.fileBytes - bytes.size(), ';');
            Write(served / "qmcu0113.hex", bytes);
        } else {
            // Only the upper folder exists, so changing into the firmware folder fails.
            fs::create_directories(root / "MT6402");
        }
        // The previous server is stopped, so that the new one starts with this case's fault
        // options.
        server.Stop();
        ASSERT_NO_FATAL_FAILURE(StartServer(c.options));
        const ProgramResult run = Fetch();
        EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
        EXPECT_TRUE(HasLine(run.out, kStamp + c.line)) << run.out;
        // Whatever failed, the local folder holds only its own file.
        EXPECT_EQ(Names(local), std::vector<std::string>{"qmcu0112.hex"}) << run.out;
    }
    // No server at all.
    server.Stop();
    const ProgramResult run = Fetch();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(HasLine(run.out, kStamp + "InternetConnect completed with error 0x00002EFD: .*")) << run.out;
}

// The release notes are the one file a copy replaces (a firmware file of the same name is never newer):
// a transfer of the server's notes that is cut off mid-way or finds them gone leaves the local notes
// as they were, byte for byte, and no temporary file.
TEST_F(FetchTest, ANotesTransferThatFailsNeverReplacesTheLocalNotes)
{
    // Past the server's first 64 KiB send, so that the cut comes with part of the file delivered.
    const std::string newNotes = "{\\rtf1 New release notes" + std::string(200000, ' ') + "}";
    const std::string oldNotes = "{\\rtf1 Old release notes}";
    struct Case {
        const char* name;
        std::vector<std::string> options;
    } cases[] = {
        {"dropped mid-way", {"--drop-after", "100000"}},
        {"gone when fetched", {"--vanishing", "mt6402fwnotes.rtf"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both folders are rebuilt on every pass, so the old notes and the new ones start out the
        // same for each case.
        fs::remove_all(local);
        Write(local / "qmcu0112.hex", kGoodHex);
        Write(local / "mt6402fwnotes.rtf", oldNotes);
        fs::remove_all(root);
        Write(served / "mt6402fwnotes.rtf", newNotes);
        Write(served / "qmcu0113.hex", kGoodHex);
        server.Stop();
        ASSERT_NO_FATAL_FAILURE(StartServer(c.options));
        const ProgramResult run = Fetch();
        EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
        EXPECT_TRUE(HasLine(run.out, kStamp + "FtpGetFile completed with error 0x.*")) << run.out;
        EXPECT_FALSE(HasLine(run.out, kStamp + "Copied mt6402fwnotes\\.rtf from Norvanta")) << run.out;
        // A mutable copy, so that the optional firmware file can be erased before the count below.
        std::map<std::string, std::string> files = FilesIn(local);
        // The firmware file, when the listing put it first, came whole before the notes failed.
        if (files.count("qmcu0113.hex")) {
            EXPECT_EQ(files["qmcu0113.hex"], kGoodHex);
            EXPECT_TRUE(HasLine(run.out, kStamp + "Copied qmcu0113\\.hex from Norvanta")) << run.out;
            files.erase("qmcu0113.hex");
        }
        // Exactly two files remain, the old firmware and the old notes, so no partial or temporary
        // file of the notes was left behind.
        EXPECT_EQ(files.size(), 2u) << "names: " << testing::PrintToString(Names(local));
        EXPECT_EQ(files["qmcu0112.hex"], kGoodHex);
        // Compared as a Boolean: new notes in their place would print 200 000 bytes.
        EXPECT_TRUE(files["mt6402fwnotes.rtf"] == oldNotes)
            << "the local notes changed: " << files["mt6402fwnotes.rtf"].size() << " bytes now";
    }
}

TEST_F(FetchTest, CtrlCDuringASlowTransferStopsAtOnceAndKeepsNothingOfIt)
{
    // About 200,000 bytes, which the --slow option makes slow enough to send that the interrupt
    // arrives mid-transfer.
    Write(served / "qmcu0113.hex", kGoodHex + std::string(200000, ';'));
    ASSERT_NO_FATAL_FAILURE(StartServer({"--slow", "20000"}));
    RunningProgram fetch;
    // --trace is needed, because the line awaited below is a trace line.
    ASSERT_TRUE(fetch.Start(MT_CLI_PROGRAM, FetchArguments({"--trace"}), Environment()));
    ASSERT_TRUE(fetch.WaitForLine(std::regex(kStamp + "FtpGetFile started"), std::chrono::seconds(20)));
    // SIGINT stands in for Ctrl-C, and it is sent only once the transfer has started.
    ASSERT_TRUE(fetch.Signal(SIGINT));
    const ProgramResult run = fetch.Wait(std::chrono::seconds(10));
    EXPECT_TRUE(run.finished) << "it did not stop";
    // Exit code 5 sets an interrupted run apart from a failed one (code 1).
    EXPECT_EQ(run.exitCode, 5) << run.out << run.err;
    EXPECT_TRUE(HasLine(run.out, kStamp + "Cancel Button completed with error 0x000004C7: .*")) << run.out;
    // local was made empty in SetUp, so an empty listing means nothing at all of the interrupted
    // file was written.
    EXPECT_TRUE(Names(local).empty()) << "nothing of the file in progress is kept";
}

TEST_F(FetchTest, AMissingFolderIsCreatedAndWrongWordsAreRefused)
{
    Write(served / "qmcu0113.hex", kGoodHex);
    ASSERT_NO_FATAL_FAILURE(StartServer());
    // The local folder is removed, so the fetch has to create it.
    fs::remove_all(local);
    const ProgramResult created = Fetch();
    EXPECT_EQ(created.exitCode, 0) << created.out << created.err;
    EXPECT_EQ(FilesIn(local), (std::map<std::string, std::string>{{"qmcu0113.hex", kGoodHex}}));

    // A folder that cannot be made (its parent is a file): the reason, and nothing else happens.
    Write(local / "blocker", "a file");
    const ProgramResult blocked =
        RunProgram(MT_CLI_PROGRAM, {"--settings", ToUtf8(folder.Join(L"settings.conf")), "fetch", "--folder",
                                    (local / "blocker" / "firmware").string(), "--server", "127.0.0.1:" + port},
                   Environment());
    EXPECT_EQ(blocked.exitCode, 1);
    EXPECT_TRUE(HasLine(blocked.err, "The folder \".*\" could not be created\\. Error 0x[0-9A-F]{8}: .+")) << blocked.err;

    struct Case {
        std::vector<std::string> words;
        const char* message;
    } cases[] = {
        {{"fetch", "--server"}, "Option --server needs a value\\."},
        {{"fetch", "--server", "host:99999"}, "--server takes a host name or address, .*"},
        {{"fetch", "--speed"}, "Unknown option \"--speed\" for fetch\\."},
    };
    for (const Case& c : cases) {
        // No --settings is given here: usage errors end the run with code 2 before anything else
        // happens.
        const ProgramResult run = RunProgram(MT_CLI_PROGRAM, c.words, Environment());
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(HasLine(run.err, c.message)) << run.err;
    }
}

} // namespace

// End-to-end runs of `mt6402util send` and `terminal` against the module simulator on a pseudo-terminal.
#include "ProgramRun.h"
#include "PtyPair.h"
#include "RunningProgram.h"
#include "TempFolder.h"
#include "TerminalProgram.h"

#include "platform/TextConversion.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The tool with private settings and data folders, against a simulator whose log tells what it
// received; the simulator's port is a link in the test's folder.
class CommandTester : public testing::Test {
protected:
    ProgramResult Tool(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), {"--settings", settingsFile});
        return RunProgram(MT_CLI_PROGRAM, arguments, Environment(), 60s);
    }

    std::vector<std::string> Environment() const
    {
        return {"XDG_CONFIG_HOME=" + ToUtf8(folder.Join(L"config")), "XDG_DATA_HOME=" + ToUtf8(folder.Join(L"data"))};
    }

    void StartSimulator(const std::vector<std::string>& options = {})
    {
        std::vector<std::string> arguments{"--log", "--linger-ms", "200", "--link", port};
        arguments.insert(arguments.end(), options.begin(), options.end());
        ASSERT_TRUE(simulator.Start(MT_SIMULATOR, arguments));
        ASSERT_TRUE(simulator.WaitForLine(std::regex("/dev/pts/.*"), 5s));
    }

    // Everything the module received, in order, once the simulator has ended after the tool.
    std::string Received()
    {
        const ProgramResult run = simulator.Wait(10s);
        std::string received;
        const std::regex rx(R"re(mt6402sim: rx "(.*)")re");
        for (const std::string& line : Lines(run.err)) {
            std::smatch match;
            if (std::regex_match(line, match, rx))
                received += match[1].str();
        }
        return received;
    }

    TempFolder folder;
    std::string settingsFile = ToUtf8(folder.Join(L"settings.conf"));
    std::string port = ToUtf8(folder.Join(L"port"));
    RunningProgram simulator;
};

TEST_F(CommandTester, SendPrintsOneReplyALineInTheOrderGivenAndNothingElse)
{
    ASSERT_EQ(Tool({"settings", "set", "CommandText2", "V"}).exitCode, 0);
    StartSimulator();
    const ProgramResult run = Tool({"send", "--port", port, "V", "--macro", "2", "FA;", "--wait", "300", "X"});
    ASSERT_TRUE(run.finished);
    // The simulator answers "V" with its revision and every ";" with ";", and ignores X.
    EXPECT_EQ(run.out, "V1.12;\nV1.12;\n;\n\n");
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("No answer to \"X\" within 300 ms."), std::string::npos) << run.err;
    // Each text exactly as given, nothing added, after the contact's poll and "V".
    const std::string received = Received();
    EXPECT_TRUE(received.ends_with(";VVVFA;X")) << received;
}

TEST_F(CommandTester, SendEndsZeroWhenEveryTextWasAnswered)
{
    StartSimulator();
    const ProgramResult run = Tool({"send", "--port", port, "--", ";", "V"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, ";\nV1.12;\n");
}

// Plays a module on a pseudo-terminal: it answers the contact as the firmware does, and once it gets
// any other byte it sends garbage without end, a little at a time, until the test is over.
class CChatteringModule {
public:
    CChatteringModule() : thread_([this] { Run(); }) {}
    ~CChatteringModule()
    {
        stop_ = true;
        thread_.join();
    }
    const std::string& Port() const { return pty_.SlavePath(); }

private:
    void Run()
    {
        bool chattering = false;
        while (!stop_) {
            for (char byte : pty_.Receive(64, 5ms, 1ms)) {
                if (chattering)
                    continue; // from now on it only talks
                if (byte == ';')
                    pty_.Send(";");
                else if (byte == 'V')
                    pty_.Send("V1.12;");
                else
                    chattering = true;
            }
            if (chattering)
                pty_.Send(std::string(64, '~')); // about 13 KB a second: faster than 115200 bit/s
        }
    }

    PtyPair pty_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST_F(CommandTester, AReplyThatNeverEndsIsCutAndTheRunStillEnds)
{
    CChatteringModule module;
    ASSERT_FALSE(module.Port().empty());
    const ProgramResult run = Tool({"send", "--port", module.Port(), "--wait", "60000", "X", "V"});
    ASSERT_TRUE(run.finished) << "a module that never stops talking held the run";
    EXPECT_EQ(run.exitCode, 1) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 2u) << run.out.substr(0, 200);
    for (const std::string& line : lines) {
        EXPECT_GE(line.size(), 4096u);
        EXPECT_EQ(line.find_first_not_of('~'), std::string::npos) << "the garbage as received, nothing added";
    }
    EXPECT_NE(run.err.find("The reply to \"X\" went on past 4096 bytes without a \";\""), std::string::npos) << run.err;
}

TEST_F(CommandTester, SendSendsNothingWhenItCannotGoAllTheWay)
{
    struct Case {
        const char* name;
        std::vector<std::string> simulatorOptions;
        std::vector<std::string> words;
        int exitCode;
        std::string message;
    };
    const Case cases[] = {
        {"a silent module", {"--silent"}, {"V"}, 4, "MT6402 is not responding"},
        {"an empty macro", {}, {"V", "--macro", "5"}, 1, "Macro 5 has no text to send; nothing was sent."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartSimulator(c.simulatorOptions);
        std::vector<std::string> words{"send", "--port", port};
        words.insert(words.end(), c.words.begin(), c.words.end());
        const ProgramResult run = Tool(words);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        const std::string received = Received();
        EXPECT_EQ(received.find_first_not_of(";V"), std::string::npos) << "only the contact's polls: " << received;
    }
}

TEST_F(CommandTester, SendRefusesWrongWordsAndAPortThatCannotBeOpened)
{
    struct Case {
        std::vector<std::string> words;
        int exitCode;
        std::string message;
    };
    const Case cases[] = {
        {{"send"}, 2, "Nothing to send"},
        {{"send", "--macro", "17"}, 2, "--macro takes a whole number from 1 to 16, not \"17\""},
        {{"send", "--wait", "0", "V"}, 2, "--wait takes a whole number from 1 to 600000"},
        {{"send", ""}, 2, "An empty text sends nothing"},
        {{"send", "-V"}, 2, "Unknown option \"-V\" for send"},
        {{"send", "--port", "/nonexistent/tty", "V"}, 3, "Unable to open serial port"},
        {{"terminal", "V"}, 2, "Unknown option \"V\" for terminal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.back());
        const ProgramResult run = Tool(c.words);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_NE((run.err + run.out).find(c.message), std::string::npos) << run.err << run.out;
    }
}

TEST_F(CommandTester, CtrlCDuringTheContactEndsAtOnce)
{
    struct Case {
        const char* command;
        int exitCode; // the terminal is ended by Ctrl+C as by Ctrl+D; the others were stopped short
    };
    const Case cases[] = {{"test", 5}, {"send", 5}, {"terminal", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        StartSimulator({"--silent"});
        RunningProgram tool;
        std::vector<std::string> words{"--settings", settingsFile, c.command, "--port", port};
        if (std::string(c.command) == "send")
            words.push_back("V");
        ASSERT_TRUE(tool.Start(MT_CLI_PROGRAM, words, Environment()));
        const std::regex attempting(".*Attempting to contact MT6402.*");
        // `send` keeps its standard output for the replies: its other lines go to standard error.
        const bool send = std::string(c.command) == "send";
        ASSERT_TRUE(send ? tool.WaitForErrorLine(attempting, 20s) : tool.WaitForLine(attempting, 20s));
        ASSERT_TRUE(tool.Signal(SIGINT));
        const ProgramResult run = tool.Wait(5s);
        ASSERT_TRUE(run.finished) << "Ctrl+C did not end the contact";
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
        EXPECT_EQ(Received().find_first_not_of(';'), std::string::npos) << "only polls reached the module";
    }
}

TEST_F(CommandTester, TheTerminalSendsATypedLineShowsTheReplyAndEndsOnCtrlD)
{
    ASSERT_EQ(Tool({"settings", "set", "CommandText3", "V"}).exitCode, 0);
    StartSimulator();
    TerminalProgram terminal;
    ASSERT_TRUE(terminal.Start(MT_CLI_PROGRAM, {"--settings", settingsFile, "terminal", "--port", port}, Environment()));
    ASSERT_TRUE(terminal.WaitFor(std::regex("answers on .*Ctrl\\+D ends\\."), 20s)) << terminal.Screen();

    // Enter sends the line as typed; it shows in green, the reply as it comes.
    terminal.Type("V\r");
    EXPECT_TRUE(terminal.WaitFor(std::regex("\x1b\\[32mV\x1b\\[0m\r\n"), 10s)) << terminal.Screen();
    EXPECT_TRUE(terminal.WaitFor(std::regex("V1\\.12;"), 10s)) << terminal.Screen();
    // A ";" sends at once, without Enter; editing works on the way.
    terminal.Type("FX\x7f" "A;");
    EXPECT_TRUE(terminal.WaitFor(std::regex("\x1b\\[32mFA;\x1b\\[0m"), 10s)) << terminal.Screen();
    // The tool's words: a macro, and the list.
    terminal.Type(":3\r");
    EXPECT_TRUE(terminal.WaitFor(std::regex("V1\\.12;"), 10s)) << terminal.Screen();
    terminal.Type(":macros\r");
    EXPECT_TRUE(terminal.WaitFor(std::regex(":3  Macro 3  \"V\""), 10s)) << terminal.Screen();
    terminal.Type(":7\r");
    EXPECT_TRUE(terminal.WaitFor(std::regex("Macro 7 has no text to send"), 10s)) << terminal.Screen();

    terminal.Type("\x04");
    EXPECT_EQ(terminal.Wait(10s), 0) << terminal.Screen();
    EXPECT_TRUE(Received().ends_with(";VVFA;V")) << "an empty macro sends nothing";
}

TEST_F(CommandTester, TheTerminalEndsOnCtrlCWithThePortClosed)
{
    StartSimulator();
    TerminalProgram terminal;
    ASSERT_TRUE(terminal.Start(MT_CLI_PROGRAM, {"--settings", settingsFile, "terminal", "--port", port}, Environment()));
    ASSERT_TRUE(terminal.WaitFor(std::regex("Ctrl\\+D ends\\."), 20s)) << terminal.Screen();
    terminal.Type("FA");
    terminal.Type("\x03");
    EXPECT_EQ(terminal.Wait(10s), 0) << terminal.Screen();
    EXPECT_TRUE(Received().ends_with(";V")) << "a line not finished is not sent";
}

TEST_F(CommandTester, TheTerminalReadsCommandsFromAPipeAndWaitsForTheLastReply)
{
    StartSimulator();
    const std::string command = "printf 'V\\nFA;:x\\n' | '" + std::string(MT_CLI_PROGRAM) + "' --settings '" +
                                settingsFile + "' terminal --port '" + port + "'";
    const ProgramResult run = RunProgram("/bin/sh", {"-c", command}, Environment(), 60s);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Not a terminal: no colours, the commands each on a line, every reply received before the end.
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\nV\nFA;\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(":x: not a command of this tool"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("V1.12;;"), std::string::npos) << run.out;
    EXPECT_TRUE(Received().ends_with(";VVFA;")) << "\":x\" is a word to the tool, not a command";
}

} // namespace

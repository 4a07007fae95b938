// The module simulator played through the real CSerialPort: replies, options, hang-up, link and exit.
#include "serial/SerialPort.h"

#include "platform/LastError.h"
#include "platform/TextConversion.h"

#include "PortReading.h"
#include "ScriptedAnswers.h"
#include "SimulatorProcess.h"
#include "WaitingTarget.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

using namespace std::chrono_literals;

namespace {

class SimulatorOnPort : public ::testing::Test {
protected:
    // A failing ASSERT here returns only from this helper, not from the test that called it.
    void Start(const std::vector<std::string>& arguments)
    {
        std::string error;
        ASSERT_TRUE(simulator.Start(MT_SIMULATOR, arguments, error)) << error;
        port.SetMessageWindow(&window);
        ASSERT_TRUE(port.Open(FromUtf8(simulator.SlavePath())));
    }

    // Sends a command and collects the reply up to its last character `terminator`; empty when
    // nothing complete has come within `timeout`.
    std::string Ask(const std::string& command, char terminator = ';', std::chrono::milliseconds timeout = 3s)
    {
        // Only bytes arriving after Purge reach ReadReply. The latency test shows that a delayed
        // reply to an earlier question is among them.
        port.Purge();
        EXPECT_TRUE(port.WriteText(FromUtf8(command)));
        return ReadReply(port, window, terminator, timeout);
    }

    SimulatorProcess simulator;
    ScriptedAnswers answers{{}, ANSWER_OK};
    WaitingTarget window;
    CSerialPort port;
};

TEST_F(SimulatorOnPort, TheFirmwareAnswersPollsAndTheRevisionQuery)
{
    struct Case {
        std::vector<std::string> options;
        std::string poll;
        std::string revision;
    };
    // The revision number becomes digits with two decimals: 123 gives "V1.23;", 5 gives "V0.05;".
    // With --bad-version, the reply is the short "V1.2;".
    const Case cases[] = {
        {{}, ";", "V1.12;"},
        {{"--revision", "123"}, ";", "V1.23;"},
        {{"--revision", "5"}, ";", "V0.05;"},
        {{"--revision", "999"}, ";", "V9.99;"},
        {{"--bad-version"}, ";", "V1.2;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.empty() ? std::string("defaults") : c.options[0]);
        Start(c.options);
        EXPECT_EQ(Ask(";"), c.poll);
        EXPECT_EQ(Ask("V"), c.revision);
        // Each case closes the port and stops the simulator, so the next Start begins with a new
        // process and device.
        port.Close();
        simulator.Stop();
    }
}

TEST_F(SimulatorOnPort, NoisePrecedesEveryReply)
{
    Start({"--noise"});
    for (const char* command : {";", "V"}) {
        std::string reply = Ask(command);
        // The reply must end with the plain answer and be longer than it. Everything before it is
        // noise.
        std::string plain = command == std::string(";") ? ";" : "V1.12;";
        ASSERT_GT(reply.size(), plain.size()) << command;
        EXPECT_EQ(reply.substr(reply.size() - plain.size()), plain);
        // The noise contains none of these characters, in particular no ';', which would end the
        // reply early.
        EXPECT_EQ(reply.substr(0, reply.size() - plain.size()).find_first_of(";VDABN"), std::string::npos);
    }
}

TEST_F(SimulatorOnPort, ASilentModuleAnswersNothing)
{
    Start({"--silent"});
    EXPECT_EQ(Ask(";", ';', 300ms), "");
    EXPECT_EQ(Ask("V", ';', 300ms), "");
    // Besides the empty replies, no WM_COMM_EVENT at all shows that not a single byte came back.
    EXPECT_EQ(window.Count(WM_COMM_EVENT), 0u);
}

TEST_F(SimulatorOnPort, AReplyLatencyHoldsEachReplyBeforeItLeaves)
{
    Start({"--reply-latency-ms", "400"});
    // 150 ms is well under the 400 ms latency, so nothing complete can have arrived.
    EXPECT_EQ(Ask(";", ';', 150ms), "") << "the reply left before its latency";
    // It comes, late: the next question finds it first.
    EXPECT_EQ(Ask("V", ';', 3s), ";");
}

TEST_F(SimulatorOnPort, HangingUpEndsTheConversationAsADisconnectedDevice)
{
    // --silent means only the hang-up can end the conversation. The simulator exits with 0 after
    // 100 ms, and the port's waiter ends.
    Start({"--silent", "--hangup-after-ms", "100"});
    int status = -1;
    ASSERT_TRUE(simulator.WaitForExit(5s, status));
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(port.WaitForWaiterExit(5000));
    // The first transfer after the hang-up fails with DEVICE_NOT_CONNECTED, asks one question and
    // closes the port.
    EXPECT_FALSE(port.WriteText(L";"));
    EXPECT_EQ(GetLastErrorCode(), ERROR_CODE_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(answers.asked.size(), 1u);
    EXPECT_FALSE(port.IsOpen());
}

TEST_F(SimulatorOnPort, TheLinkLeadsToThePortAndGoesWithTheSimulator)
{
    // The process id in the name keeps test runs in parallel from sharing one link.
    std::filesystem::path link = std::filesystem::temp_directory_path() / ("mt6402sim-link-" + std::to_string(::getpid()));
    // A link already at the path checks that the simulator overwrites an existing one.
    std::filesystem::create_symlink("/nonexistent", link); // replaced in one step
    std::string error;
    ASSERT_TRUE(simulator.Start(MT_SIMULATOR, {"--link", link.string()}, error)) << error;
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), simulator.SlavePath());
    port.SetMessageWindow(&window);
    ASSERT_TRUE(port.Open(FromUtf8(link.string())));
    EXPECT_EQ(Ask("V"), "V1.12;");
    port.Close();
    simulator.Stop();
    // Stopping the simulator removes its link. The remove afterwards only cleans up if it did not;
    // a missing path just makes it return false.
    EXPECT_FALSE(std::filesystem::is_symlink(link));
    std::filesystem::remove(link);
}

TEST_F(SimulatorOnPort, TheSimulatorEndsOnceTheProgramHasBeenGoneForTheLingerTime)
{
    Start({"--linger-ms", "100"});
    EXPECT_EQ(Ask(";"), ";");
    int status = -1;
    // A zero wait on a running simulator returns false.
    EXPECT_FALSE(simulator.WaitForExit(0ms, status)); // still there while the port is open
    port.Close();
    // Once the port has closed, the simulator must exit with 0 after its 100 ms linger.
    ASSERT_TRUE(simulator.WaitForExit(5s, status));
    EXPECT_EQ(status, 0);
}

TEST(Simulator, RejectsBadOptions)
{
    // Each of these option sets must make Start fail.
    for (std::vector<std::string> options : {std::vector<std::string>{"--revision", "1000"},
                                             {"--revision", "x"}, {"--revision"}, {"--hangup-after-ms", "-5"},
                                             {"--link"}, {"--reply-latency-ms", "x"}, {"--frobnicate"}}) {
        SimulatorProcess simulator;
        std::string error;
        EXPECT_FALSE(simulator.Start(MT_SIMULATOR, options, error)) << options[0];
        int status = -1;
        // A process still ran for each rejected option set, and it exits with status 2, which
        // WaitForExit collects.
        ASSERT_TRUE(simulator.WaitForExit(5s, status));
        EXPECT_EQ(status, 2) << options[0];
    }
}

} // namespace

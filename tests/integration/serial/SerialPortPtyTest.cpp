// The real CSerialPort on Linux against a pseudo-terminal whose far end the test holds.
#include "serial/SerialPort.h"

#include "model/ErrorText.h"
#include "model/StatusCodes.h"
#include "platform/LastError.h"
#include "platform/TextConversion.h"

#include "PortReading.h"
#include "PtyPair.h"
#include "ScriptedAnswers.h"
#include "SerialPortContract.h"
#include "WaitingTarget.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

size_t OpenDescriptorCount()
{
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// The terminal settings of the device, as a second look at it sees them.
termios SettingsOf(const std::string& path)
{
    termios settings{};
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(fd, 0) << path;
    if (fd >= 0) {
        EXPECT_EQ(::tcgetattr(fd, &settings), 0);
        ::close(fd);
    }
    return settings;
}

std::wstring FailedOn(const wchar_t* operation, const std::wstring& port, uint32_t code)
{
    return Format(L"%s failed on \"%s\"\r\nError 0x%08X: %s", operation, port, code, ErrorText(code));
}

// The shared contract suite runs on a pseudo-terminal whose master end the test holds.
class PtyContractLine : public ISerialContractLine {
public:
    bool IsReady() const override { return far_.IsOpen(); }
    std::wstring PortName() const override { return FromUtf8(far_.SlavePath()); }
    std::wstring MissingPortName() const override { return L"/dev/mt6402-no-such-port"; }
    bool FarSend(const std::string& bytes) override { return far_.Send(bytes); }
    std::string FarReceive(size_t wanted) override { return far_.Receive(wanted, std::chrono::seconds(1)); }
    bool DeviceSpeed(uint32_t& bitsPerSecond) override
    {
        termios settings = SettingsOf(far_.SlavePath());
        const struct {
            speed_t constant;
            uint32_t speed;
        } speeds[] = {{B4800, 4800}, {B9600, 9600}, {B19200, 19200}, {B38400, 38400}};
        EXPECT_EQ(cfgetispeed(&settings), cfgetospeed(&settings));
        for (const auto& s : speeds)
            if (cfgetospeed(&settings) == s.constant) {
                bitsPerSecond = s.speed;
                return true;
            }
        bitsPerSecond = 0; // a speed the port never sets
        return true;
    }
    bool CountOpenHandles(size_t& count) const override
    {
        count = OpenDescriptorCount();
        return true;
    }

private:
    PtyPair far_;
};

const bool kContract = UseSerialContractLine([]() -> std::unique_ptr<ISerialContractLine> {
    return std::make_unique<PtyContractLine>();
});

class SerialPortOnPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(far.IsOpen());
        name = FromUtf8(far.SlavePath());
        port.SetMessageWindow(&window);
    }

    PtyPair far;
    std::wstring name;
    ScriptedAnswers answers{{}, ANSWER_OK};
    WaitingTarget window; // outlives the port, whose thread posts to it
    CSerialPort port;
};

TEST_F(SerialPortOnPty, OpensRaw9600EightNoneOneWithoutFlowControlAndCloses)
{
    ASSERT_TRUE(port.Open(name));
    EXPECT_TRUE(port.IsOpen());
    EXPECT_EQ(port.Name(), name);
    EXPECT_EQ(port.Speed(), 9600u);

    termios settings = SettingsOf(far.SlavePath());
    EXPECT_EQ(cfgetospeed(&settings), static_cast<speed_t>(B9600));
    EXPECT_EQ(cfgetispeed(&settings), static_cast<speed_t>(B9600));
    EXPECT_EQ(settings.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(settings.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(settings.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
    EXPECT_EQ(settings.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP), 0u);
    EXPECT_EQ(settings.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(settings.c_oflag & OPOST, 0u);
    EXPECT_EQ(settings.c_cc[VMIN], 0);
    EXPECT_EQ(settings.c_cc[VTIME], 0);

    port.Close();
    EXPECT_FALSE(port.IsOpen());
    EXPECT_TRUE(far.SlaveClosed());
    port.Close(); // closing a closed port is harmless
    ASSERT_TRUE(port.Open(name)); // and the device can be opened again
    EXPECT_TRUE(window.Texts(WM_REPORT_TEXT).empty());
    EXPECT_TRUE(answers.asked.empty());
}

TEST_F(SerialPortOnPty, ASecondOpenerIsDeniedAndTheFirstKeepsWorking)
{
    ASSERT_TRUE(port.Open(name));
    WaitingTarget otherWindow;
    CSerialPort other;
    other.SetMessageWindow(&otherWindow);
    EXPECT_FALSE(other.Open(name));
    EXPECT_EQ(GetLastErrorCode(), ERROR_CODE_ACCESS_DENIED);
    EXPECT_FALSE(other.IsOpen());
    EXPECT_TRUE(otherWindow.Messages().empty()); // the caller reports a port in use
    EXPECT_TRUE(answers.asked.empty());

    EXPECT_TRUE(port.WriteText(L"V"));
    EXPECT_EQ(far.Receive(1), "V");

    port.Close(); // once the first has let go, the device is free again
    EXPECT_TRUE(other.Open(name));
}

TEST_F(SerialPortOnPty, DevicesThatCannotBeOpenedFailWithoutAReport)
{
    struct Case {
        const wchar_t* name;
        uint32_t error;
    };
    const Case cases[] = {
        {L"/dev/mt6402-no-such-port", ERROR_CODE_FILE_NOT_FOUND},
        {L"mt6402-no-such-port", ERROR_CODE_FILE_NOT_FOUND}, // a bare name is looked up under /dev
        {L"/dev/null", ERROR_CODE_INVALID_PARAMETER},         // not a terminal
    };
    for (const Case& c : cases) {
        size_t descriptors = OpenDescriptorCount();
        EXPECT_FALSE(port.Open(c.name)) << c.name;
        EXPECT_EQ(GetLastErrorCode(), c.error) << c.name;
        EXPECT_FALSE(port.IsOpen());
        EXPECT_EQ(OpenDescriptorCount(), descriptors) << c.name;
    }
    EXPECT_TRUE(window.Messages().empty());
    EXPECT_TRUE(answers.asked.empty());
}

TEST_F(SerialPortOnPty, AFarEndHangUpEndsTheWaiterQuietlyAndTheNextTransferReportsAndCloses)
{
    enum class Transfer { Read, Write };
    for (Transfer transfer : {Transfer::Read, Transfer::Write}) {
        PtyPair line;
        ASSERT_TRUE(line.IsOpen());
        std::wstring lineName = FromUtf8(line.SlavePath());
        window.Clear();
        answers.asked.clear();
        ASSERT_TRUE(port.Open(lineName));

        line.HangUp();
        EXPECT_TRUE(port.WaitForWaiterExit(5000));
        EXPECT_TRUE(window.Messages().empty()); // quietly: nothing posted, nothing reported
        EXPECT_TRUE(answers.asked.empty());
        EXPECT_TRUE(port.IsOpen());

        uint8_t buffer[8];
        uint32_t count = 0;
        bool done = transfer == Transfer::Read ? port.Read(buffer, sizeof(buffer), count) : port.WriteText(L";");
        EXPECT_FALSE(done);
        EXPECT_EQ(GetLastErrorCode(), ERROR_CODE_DEVICE_NOT_CONNECTED);
        std::wstring expected =
            FailedOn(transfer == Transfer::Read ? L"ReadFile" : L"WriteFile", lineName, ERROR_CODE_DEVICE_NOT_CONNECTED);
        ASSERT_EQ(answers.asked.size(), 1u);
        EXPECT_EQ(answers.asked[0].text, expected);
        EXPECT_EQ(answers.asked[0].caption, L"COM Port Error");
        EXPECT_EQ(answers.asked[0].flags, MB_FLAG_ICONERROR);
        EXPECT_EQ(window.Texts(WM_REPORT_TEXT), std::vector<std::wstring>{expected});
        EXPECT_FALSE(port.IsOpen());
    }
}

TEST_F(SerialPortOnPty, ASpeedChangeTheDeviceRefusesIsReportedAndKeepsTheOldSpeed)
{
    PtyPair line;
    ASSERT_TRUE(line.IsOpen());
    const std::wstring lineName = FromUtf8(line.SlavePath());
    ASSERT_TRUE(port.Open(lineName));
    line.HangUp(); // from now on the terminal refuses every change of its settings
    ASSERT_TRUE(port.WaitForWaiterExit(5000));

    SetLastErrorCode(0);
    EXPECT_EQ(port.SetSpeed(19200), 0u);
    EXPECT_EQ(GetLastErrorCode(), ERROR_CODE_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(port.Speed(), 9600u) << "the stored speed stays the one the device runs at";
    const std::wstring expected = FailedOn(L"SetCommState", lineName, ERROR_CODE_DEVICE_NOT_CONNECTED);
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked[0].text, expected);
    EXPECT_EQ(answers.asked[0].caption, L"COM Port Error");
    EXPECT_EQ(window.Texts(WM_REPORT_TEXT), std::vector<std::wstring>{expected});
    EXPECT_FALSE(port.IsOpen()) << "a device that has gone is closed by the report";
}

// The waiter thread cannot show a message box; when its wait fails it hands the failure over: one
// WM_COMM_EVENT with mask 0, and the next Read or Write on the user-interface thread reports it.
TEST_F(SerialPortOnPty, AFailedWaitIsHandedOverAndReportedByTheNextRead)
{
    ASSERT_TRUE(port.Open(name));
    // poll() refuses more descriptors than the process may open: with the limit at 1 the
    // waiter's next wait (port and wake-up pipe) fails with EINVAL. Nothing else here opens a file
    // while the limit is down.
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    rlimit lowered = limit;
    lowered.rlim_cur = 1;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    // A byte wakes a waiter already in its wait; it may be announced before the failing wait.
    const bool sent = far.Send("x");
    const bool ended = port.WaitForWaiterExit(5000);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    ASSERT_TRUE(sent);
    ASSERT_TRUE(ended);

    std::vector<RecordedMessage> events;
    for (const RecordedMessage& m : window.Messages())
        if (m.message == WM_COMM_EVENT)
            events.push_back(m);
    ASSERT_FALSE(events.empty());
    ASSERT_LE(events.size(), 2u);
    EXPECT_EQ(events.back().wParam, 0u) << "the hand-over carries no event";
    EXPECT_TRUE(events.back().posted);
    if (events.size() == 2) {
        EXPECT_EQ(events[0].wParam, 0x0001u);
    }
    EXPECT_TRUE(answers.asked.empty()) << "nothing is reported from the waiter thread";
    EXPECT_TRUE(window.Texts(WM_REPORT_TEXT).empty());

    // The next read reports the failure once, and still reads: the device itself is fine.
    const std::wstring expected = FailedOn(L"WaitCommEvent", name, ERROR_CODE_INVALID_PARAMETER);
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    do {
        uint8_t buffer[8];
        uint32_t received = 0;
        ASSERT_TRUE(port.Read(buffer, sizeof(buffer), received));
        got.append(reinterpret_cast<const char*>(buffer), received);
        if (got.empty())
            std::this_thread::sleep_for(10ms); // no waiter is left to announce the byte
    } while (got.empty() && std::chrono::steady_clock::now() < deadline);
    EXPECT_EQ(got, "x");
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked[0].text, expected);
    EXPECT_EQ(answers.asked[0].caption, L"COM Port Error");
    EXPECT_EQ(window.Texts(WM_REPORT_TEXT), (std::vector<std::wstring>{expected, L"ClearCommError dwErrors 0x0000"}));
    EXPECT_TRUE(port.IsOpen());
    EXPECT_TRUE(port.WriteText(L";"));
    EXPECT_EQ(far.Receive(1), ";");
    EXPECT_EQ(answers.asked.size(), 1u) << "reported once";
}

TEST_F(SerialPortOnPty, DestroyingAnOpenPortLetsGoOfTheDeviceForTheFarEnd)
{
    {
        CSerialPort scoped;
        scoped.SetMessageWindow(&window);
        ASSERT_TRUE(scoped.Open(name));
        EXPECT_FALSE(far.SlaveClosed());
    }
    EXPECT_TRUE(far.SlaveClosed());
}

} // namespace

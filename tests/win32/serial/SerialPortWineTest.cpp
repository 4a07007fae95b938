// The real CSerialPort on Windows (under Wine) through COM ports linked to pseudo-terminals.
#include "serial/SerialPort.h"

#include "model/ErrorText.h"
#include "model/Format.h"
#include "model/StatusCodes.h"
#include "platform/LastError.h"
#include "serial/SerialRules.h"
#include "serial/ThreadStopWin32.h"

#include "PortReading.h"
#include "ScriptedAnswers.h"
#include "SerialPortContract.h"
#include "WaitingTarget.h"

#include <gtest/gtest.h>

#include <windows.h>

using namespace std::chrono_literals;

// The peers that scripts/wine-serial-peers.sh links into the prefix.
constexpr const wchar_t* kNear = L"COM7";    // one end of a pseudo-terminal pair
constexpr const wchar_t* kFar = L"COM8";     // its other end
constexpr const wchar_t* kModule = L"COM9";  // the simulator, revision 1.12
constexpr const wchar_t* kHangUp = L"COM10"; // the simulator, hanging up 300 ms after the first open

namespace {

bool RunningUnderWine()
{
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

std::wstring FailedOn(const wchar_t* operation, const std::wstring& port, uint32_t code)
{
    return Format(L"%s failed on \"%s\"\r\nError 0x%08X: %s", operation, port, code, ErrorText(code));
}

// The device-control record as a second handle on the port reads it. Windows refuses a second
// handle on an open COM port; Wine grants it, which lets the test look at what the port wrote.
bool ReadSettingsThroughSecondHandle(const wchar_t* name, DCB& dcb)
{
    std::wstring path = std::wstring(L"\\\\.\\") + name;
    HANDLE second = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (second == INVALID_HANDLE_VALUE)
        return false;
    dcb = DCB{};
    dcb.DCBlength = sizeof(DCB);
    bool read = GetCommState(second, &dcb) != FALSE;
    CloseHandle(second);
    return read;
}

// The shared contract suite runs on COM7, with COM8, the other end of its pseudo-terminal pair,
// as the far end.
class WineContractLine : public ISerialContractLine {
public:
    WineContractLine()
    {
        peer_.SetMessageWindow(&peerWindow_);
        ready_ = peer_.Open(kFar);
    }
    bool IsReady() const override { return ready_; }
    std::wstring PortName() const override { return kNear; }
    std::wstring MissingPortName() const override { return L"COM99"; }
    bool FarSend(const std::string& bytes) override
    {
        return peer_.Write(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
    }
    std::string FarReceive(size_t wanted) override
    {
        return ReadBytes(peer_, peerWindow_, wanted, std::chrono::seconds(1));
    }
    bool DeviceSpeed(uint32_t& bitsPerSecond) override
    {
        DCB dcb;
        const bool read = ReadSettingsThroughSecondHandle(kNear, dcb);
        EXPECT_TRUE(read || !RunningUnderWine()) << "Wine grants a second handle";
        bitsPerSecond = dcb.BaudRate;
        return read;
    }
    bool CountOpenHandles(size_t& count) const override
    {
        DWORD handles = 0;
        const bool counted = GetProcessHandleCount(GetCurrentProcess(), &handles) && handles > 0;
        EXPECT_TRUE(counted || RunningUnderWine()) << "Windows counts a process's handles";
        count = handles;
        return counted;
    }

private:
    WaitingTarget peerWindow_; // outlives the peer, whose thread posts to it
    CSerialPort peer_;
    bool ready_ = false;
};

const bool kContract = UseSerialContractLine([]() -> std::unique_ptr<ISerialContractLine> {
    return std::make_unique<WineContractLine>();
});

class SerialPortUnderWine : public ::testing::Test {
protected:
    void SetUp() override
    {
        port.SetMessageWindow(&window);
        peer.SetMessageWindow(&peerWindow);
    }

    ScriptedAnswers answers{{}, ANSWER_OK};
    WaitingTarget window; // the windows outlive the ports, whose threads post to them
    WaitingTarget peerWindow;
    CSerialPort port;
    CSerialPort peer;
};

TEST_F(SerialPortUnderWine, OpensAt9600EightNoneOneWithoutFlowControlAndCloses)
{
    ASSERT_TRUE(port.Open(kNear)) << GetLastErrorCode();
    EXPECT_TRUE(port.IsOpen());
    EXPECT_EQ(port.Name(), kNear);
    EXPECT_EQ(port.Speed(), 9600u);
    DCB dcb;
    bool readBack = ReadSettingsThroughSecondHandle(kNear, dcb);
    EXPECT_TRUE(readBack || !RunningUnderWine());
    if (readBack) {
        EXPECT_EQ(dcb.BaudRate, 9600u);
        EXPECT_EQ(dcb.ByteSize, 8);
        EXPECT_EQ(dcb.Parity, NOPARITY);
        EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
        EXPECT_FALSE(dcb.fOutxCtsFlow);
        EXPECT_FALSE(dcb.fOutxDsrFlow);
        EXPECT_FALSE(dcb.fOutX);
        EXPECT_FALSE(dcb.fInX);
        EXPECT_NE(dcb.fRtsControl, static_cast<DWORD>(RTS_CONTROL_HANDSHAKE));
    }
    port.Close();
    EXPECT_FALSE(port.IsOpen());
    port.Close();
    ASSERT_TRUE(port.Open(kNear));
    EXPECT_TRUE(window.Texts(WM_REPORT_TEXT).empty());
    EXPECT_TRUE(answers.asked.empty());
}

TEST_F(SerialPortUnderWine, ASecondOpenerIsDenied)
{
    ASSERT_TRUE(port.Open(kNear));
    if (RunningUnderWine())
        GTEST_SKIP() << "Wine grants a second handle on an open COM port; Windows answers access denied";
    CSerialPort other;
    other.SetMessageWindow(&peerWindow);
    EXPECT_FALSE(other.Open(kNear));
    EXPECT_EQ(GetLastErrorCode(), ERROR_CODE_ACCESS_DENIED);
    EXPECT_TRUE(peerWindow.Messages().empty());
}

TEST_F(SerialPortUnderWine, TheSimulatedModuleAnswersThroughThePort)
{
    ASSERT_TRUE(port.Open(kModule)) << GetLastErrorCode();
    for (const auto& [command, reply] : {std::pair{L";", ";"}, std::pair{L"V", "V1.12;"}}) {
        EXPECT_TRUE(port.Purge());
        EXPECT_TRUE(port.WriteText(command));
        EXPECT_EQ(ReadReply(port, window, ';'), reply);
    }
}

TEST_F(SerialPortUnderWine, AHangUpEndsTheThreadQuietlyAndTheNextReadReportsAndCloses)
{
    ASSERT_TRUE(port.Open(kHangUp)) << GetLastErrorCode();
    ASSERT_TRUE(port.WaitForWaiterExit(5000));
    EXPECT_TRUE(window.Messages().empty());
    EXPECT_TRUE(answers.asked.empty());
    EXPECT_TRUE(port.IsOpen());

    uint8_t buffer[8];
    uint32_t received = 0;
    EXPECT_FALSE(port.Read(buffer, sizeof(buffer), received));
    uint32_t code = GetLastErrorCode();
    EXPECT_TRUE(IsDeviceGoneError(code)) << code;
    // A read first asks how many bytes wait: that call is the one that fails, and it is named.
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked[0].text, FailedOn(L"ClearCommError", kHangUp, code));
    EXPECT_EQ(window.Texts(WM_REPORT_TEXT), std::vector<std::wstring>{FailedOn(L"ClearCommError", kHangUp, code)});
    EXPECT_FALSE(port.IsOpen());
}

} // namespace

namespace {

// A thread blocked in what it is given: a wait on an event that never comes, or a read of a pipe.
struct BlockedThread {
    HANDLE waitOn = nullptr; // an event: the thread waits on it; else the thread reads `pipe`
    HANDLE pipe = nullptr;
    static DWORD WINAPI Run(void* data)
    {
        auto* self = static_cast<BlockedThread*>(data);
        if (self->waitOn)
            return WaitForSingleObject(self->waitOn, INFINITE);
        OVERLAPPED overlapped{};
        overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        char byte;
        DWORD read = 0;
        if (!ReadFile(self->pipe, &byte, 1, &read, &overlapped) && GetLastError() == ERROR_IO_PENDING)
            GetOverlappedResult(self->pipe, &overlapped, &read, TRUE); // ends when the read is cancelled
        CloseHandle(overlapped.hEvent);
        return 0;
    }
};

} // namespace

// Closing the port waits for its comm-event thread with a limit: a thread stuck in I/O is freed by
// cancelling that I/O, and one that does not end is given up on instead of hanging the program.
TEST(WaitForThreadEnd, ANudgeEndsAThreadStuckInIoAndAHungThreadIsGivenUpOn)
{
    HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE server = CreateNamedPipeW(L"\\\\.\\pipe\\mt6402-thread-stop", PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                                     PIPE_TYPE_BYTE, 1, 64, 64, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    HANDLE client = CreateFileW(L"\\\\.\\pipe\\mt6402-thread-stop", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(client, INVALID_HANDLE_VALUE);
    struct Case {
        const char* name;
        BlockedThread blocked;
        bool ends;
    } cases[] = {
        {"stuck in a read of the device", {nullptr, server}, true},
        {"stuck elsewhere", {never, nullptr}, false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetEvent(never);
        HANDLE thread = CreateThread(nullptr, 0, BlockedThread::Run, &c.blocked, 0, nullptr);
        ASSERT_NE(thread, nullptr);
        Sleep(50); // the thread is in its wait
        // (Without its limit the second case would never return.)
        EXPECT_EQ(WaitForThreadEnd(thread, server, 100, 300), c.ends);
        EXPECT_EQ(WaitForSingleObject(thread, 0) == WAIT_OBJECT_0, c.ends);
        SetEvent(never); // the test's own clean-up
        WaitForSingleObject(thread, 5000);
        CloseHandle(thread);
    }
    CloseHandle(client);
    CloseHandle(server);
    CloseHandle(never);
}

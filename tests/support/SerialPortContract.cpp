// The serial-port contract suite: what both platforms' CSerialPort do the same way.
#include "SerialPortContract.h"

#include "model/ErrorText.h"
#include "model/Format.h"
#include "model/StatusCodes.h"
#include "platform/LastError.h"
#include "platform/TextConversion.h"
#include "serial/CommEventGate.h"
#include "serial/SerialPort.h"

#include "PortReading.h"
#include "ScriptedAnswers.h"
#include "WaitingTarget.h"

#include <gtest/gtest.h>

#include <optional>

using namespace std::chrono_literals;

namespace {

// Set by UseSerialContractLine and read in SetUp, which fails every test while it is still null.
SerialContractLineFactory chosenFactory = nullptr;

// The gate's time-out as the waiter sees it on its whole-millisecond clock.
constexpr auto kPacing = std::chrono::milliseconds(CCommEventGate::kRearmTimeoutMs - 1);

// Builds the text ReportError is expected to show in both the message box and the WM_REPORT_TEXT
// post. For example, code 31 on PurgeComm gives "PurgeComm failed on" followed by the quoted port
// name, a line end, "Error 0x0000001F: " and ErrorText(31).
std::wstring FailedOn(const wchar_t* operation, const std::wstring& port, uint32_t code)
{
    return Format(L"%s failed on \"%s\"\r\nError 0x%08X: %s", operation, port, code, ErrorText(code));
}

// Each test gets a fresh line from the chosen factory and a closed port that posts to window.
// Members are destroyed in reverse order, so port goes first, while window, answers and line still
// exist.
class SerialPortContract : public ::testing::Test {
protected:
    // An ASSERT here ends the test before its body runs, so no test starts without a ready line.
    void SetUp() override
    {
        ASSERT_NE(chosenFactory, nullptr) << "the test program chose no line";
        line = chosenFactory();
        ASSERT_TRUE(line && line->IsReady());
        name = line->PortName();
        port.SetMessageWindow(&window);
    }

    // The process's descriptors or handles, or nothing where the platform gives no count.
    std::optional<size_t> OpenHandles() const
    {
        // count is filled only when CountOpenHandles returns true; otherwise nullopt tells the
        // tests to leave their handle comparisons out.
        size_t count = 0;
        return line->CountOpenHandles(count) ? std::optional<size_t>(count) : std::nullopt;
    }

    std::unique_ptr<ISerialContractLine> line;
    std::wstring name;
    // The tests read every message-box request the port made from answers.asked; it must stay
    // empty wherever no report is expected.
    ScriptedAnswers answers{{}, ANSWER_OK};
    WaitingTarget window; // outlives the port, whose thread posts to it
    CSerialPort port;
};

// The handle count is taken before Open, so an equal count afterwards shows the failed Open left
// no descriptor or handle behind.
TEST_F(SerialPortContract, AnEmptyNameFailsAndCreatesNothing)
{
    const std::optional<size_t> handles = OpenHandles();
    // Cleared first, so the code checked next can only have come from Open.
    SetLastErrorCode(0);
    EXPECT_FALSE(port.Open(L""));
    EXPECT_EQ(GetLastErrorCode(), MSG_PORT_NAME_MISSING);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_TRUE(port.WaitForWaiterExit(0)); // no waiter thread
    if (handles) {
        EXPECT_EQ(OpenHandles(), handles);
    }
    EXPECT_TRUE(window.Messages().empty());
    EXPECT_TRUE(answers.asked.empty());
}

// Only the error code tells the caller what happened; neither a post to window nor a message box
// is allowed.
TEST_F(SerialPortContract, AMissingPortFailsWithoutAReportAndLeavesNothingOpen)
{
    const std::optional<size_t> handles = OpenHandles();
    EXPECT_FALSE(port.Open(line->MissingPortName()));
    EXPECT_EQ(GetLastErrorCode(), ERROR_CODE_FILE_NOT_FOUND);
    EXPECT_FALSE(port.IsOpen());
    if (handles) {
        EXPECT_EQ(OpenHandles(), handles);
    }
    EXPECT_TRUE(window.Messages().empty()); // the caller reports a missing port
    EXPECT_TRUE(answers.asked.empty());
}

TEST_F(SerialPortContract, OpenOnAnOpenPortSucceedsAndKeepsTheFirstName)
{
    ASSERT_TRUE(port.Open(name)) << GetLastErrorCode();
    // The second Open has a name that opens nothing yet returns true, which shows an open port is
    // kept as it is and is not reopened.
    EXPECT_TRUE(port.Open(line->MissingPortName()));
    EXPECT_EQ(port.Name(), name);
    EXPECT_TRUE(port.IsOpen());
    // 9600 is the speed a freshly opened port has; the speed tests below start from it.
    EXPECT_EQ(port.Speed(), 9600u);
}

TEST_F(SerialPortContract, SetSpeedTakesTheFourModuleSpeedsOnly)
{
    ASSERT_TRUE(port.Open(name));
    // The refused speeds lie both below and above the accepted ones, and after each refusal the
    // port and, where it can be seen, the device both stay at 9600.
    for (uint32_t refused : {0u, 1200u, 2400u, 57600u, 115200u}) {
        EXPECT_EQ(port.SetSpeed(refused), HRESULT_INVALID_ARGUMENT) << refused;
        EXPECT_EQ(port.Speed(), 9600u);
        uint32_t device = 0;
        if (line->DeviceSpeed(device)) {
            EXPECT_EQ(device, 9600u) << refused;
        }
    }
    // 38400 appears twice, so setting the current speed again must still return 1. The list ends
    // on 9600 to show the port can go back to its first speed.
    for (uint32_t accepted : {4800u, 19200u, 38400u, 38400u, 9600u}) {
        EXPECT_EQ(port.SetSpeed(accepted), 1u) << accepted;
        EXPECT_EQ(port.Speed(), accepted);
        uint32_t device = 0;
        if (line->DeviceSpeed(device)) {
            EXPECT_EQ(device, accepted);
        }
    }
    EXPECT_TRUE(answers.asked.empty());
}

TEST_F(SerialPortContract, OnAClosedPortEveryTransferFailsWithInvalidHandle)
{
    uint8_t buffer[16];
    uint32_t count = 99;
    // The braced initialiser evaluates its elements in order, so after it the last error code is
    // the one CancelIo left.
    const struct {
        const char* name;
        bool done;
    } cases[] = {
        {"Read", port.Read(buffer, sizeof(buffer), count)},
        {"WriteText", port.WriteText(L"V")},
        {"SetSpeed", port.SetSpeed(19200) != 0},
        {"Purge", port.Purge()},
        {"CancelIo", port.CancelIo()},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(c.done) << c.name;
    }
    // Read has to set count to 0 even when it fails; it was 99 before.
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(GetLastErrorCode(), ERROR_CODE_INVALID_HANDLE);
    // Each on its own, so that every one is seen to leave the code.
    SetLastErrorCode(0);
    EXPECT_EQ(port.SetSpeed(19200), 0u);
    EXPECT_EQ(GetLastErrorCode(), ERROR_CODE_INVALID_HANDLE);
    SetLastErrorCode(0);
    EXPECT_FALSE(port.Read(buffer, sizeof(buffer), count));
    EXPECT_EQ(GetLastErrorCode(), ERROR_CODE_INVALID_HANDLE);
    SetLastErrorCode(0);
    EXPECT_FALSE(port.Purge());
    EXPECT_EQ(GetLastErrorCode(), ERROR_CODE_INVALID_HANDLE);
    EXPECT_TRUE(answers.asked.empty());
    EXPECT_TRUE(window.Messages().empty());
}

TEST_F(SerialPortContract, ReadingWithNothingWaitingGivesNoBytesAtOnce)
{
    ASSERT_TRUE(port.Open(name));
    // The read is repeated three times so that a zero-byte read is shown to leave nothing behind
    // that changes the next one.
    for (int i = 0; i < 3; ++i) { // a read of nothing neither blocks nor stays pending
        uint8_t buffer[16];
        uint32_t received = 99;
        EXPECT_TRUE(port.Read(buffer, sizeof(buffer), received));
        EXPECT_EQ(received, 0u);
    }
    // CancelIo succeeds afterwards, with no read left outstanding.
    EXPECT_TRUE(port.CancelIo());
}

TEST_F(SerialPortContract, WriteTextPutsExactlyItsBytesOnTheFarEnd)
{
    ASSERT_TRUE(port.Open(name));
    EXPECT_TRUE(port.WriteText(L"V"));
    // Two bytes are asked for but only one is expected, so WriteText must send no line end or
    // other byte after the text.
    EXPECT_EQ(line->FarReceive(2), std::string("\x56"));

    const uint8_t block[] = {0x00, 0x0A, 0x0D, 0x11, 0x13, 0x1A, 0x3B, 0xFF}; // raw: no translation, no flow control
    EXPECT_TRUE(port.Write(block, sizeof(block)));
    EXPECT_EQ(line->FarReceive(sizeof(block)), std::string(reinterpret_cast<const char*>(block), sizeof(block)));

    // After Close the same write fails with the invalid-handle code and does not reopen the port.
    port.Close();
    EXPECT_FALSE(port.WriteText(L"V"));
    EXPECT_EQ(GetLastErrorCode(), ERROR_CODE_INVALID_HANDLE);
}

TEST_F(SerialPortContract, ArrivingBytesAreAnnouncedOnceAndRead)
{
    ASSERT_TRUE(port.Open(name));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(line->FarSend("V1.12;"));
    ASSERT_TRUE(window.WaitFor(WM_COMM_EVENT));
    // Held: nobody reads for several re-arm time-outs; the waiting bytes may be announced again
    // once per time-out, never more often.
    ASSERT_FALSE(window.WaitFor(WM_COMM_EVENT, 1000, 5 * kPacing));
    const std::vector<std::chrono::steady_clock::time_point> held = window.Arrivals(WM_COMM_EVENT);
    // Because nothing was read during the wait, every announcement recorded so far must keep the
    // pacing counted from start.
    EXPECT_EQ(FirstUnpacedArrival(start, held), -1) << held.size() << " announcements";

    const std::vector<RecordedMessage> messages = window.Messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0].message, static_cast<uint32_t>(WM_COMM_EVENT));
    EXPECT_TRUE(messages[0].posted);
    EXPECT_EQ(messages[0].wParam, 0x0001u); // a character received, no line errors
    EXPECT_EQ(messages[0].lParam, 0);

    // Read, nothing is left to announce: over the same window at most one announcement that was
    // already on its way when the read took the bytes.
    EXPECT_EQ(ReadBytes(port, window, 6), "V1.12;");
    // Allowing afterRead + 1 but failing on afterRead + 2 permits the one announcement already on
    // its way, and no more.
    const size_t afterRead = window.Count(WM_COMM_EVENT);
    EXPECT_FALSE(window.WaitFor(WM_COMM_EVENT, afterRead + 2, 5 * kPacing));

    // A later arrival is announced and read as usual.
    const size_t before = window.Count(WM_COMM_EVENT);
    ASSERT_TRUE(line->FarSend(";"));
    ASSERT_TRUE(window.WaitFor(WM_COMM_EVENT, before + 1));
    EXPECT_EQ(ReadBytes(port, window, 1), ";");
    EXPECT_TRUE(answers.asked.empty());
}

TEST_F(SerialPortContract, UnreadBytesAreAnnouncedAgainAfterTheTimeOutWithoutFlooding)
{
    ASSERT_TRUE(port.Open(name));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(line->FarSend("abc"));
    // This waits for the first announcement only; the repeats are checked next.
    ASSERT_TRUE(window.WaitFor(WM_COMM_EVENT, 1));
    // Nobody reads: the port announces the waiting bytes again, paced by the re-arm time-out.
    EXPECT_TRUE(window.WaitFor(WM_COMM_EVENT, 2, 2s));
    // The further 200 ms only gives more time for a flood to show; the pacing check below judges
    // what came.
    EXPECT_FALSE(window.WaitFor(WM_COMM_EVENT, 1000, 200ms));
    const std::vector<std::chrono::steady_clock::time_point> arrivals = window.Arrivals(WM_COMM_EVENT);
    EXPECT_EQ(FirstUnpacedArrival(start, arrivals), -1) << arrivals.size() << " announcements";
    EXPECT_EQ(ReadBytes(port, window, 3), "abc");
}

TEST_F(SerialPortContract, ReadTakesNoMoreThanAskedAndLeavesTheRest)
{
    ASSERT_TRUE(port.Open(name));
    ASSERT_TRUE(line->FarSend("0123456789"));
    ASSERT_TRUE(window.WaitFor(WM_COMM_EVENT));
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // The ten bytes may arrive in pieces, so the loop gathers four over several reads. An empty
    // read waits up to 1 s for the next announcement.
    while (got.size() < 4 && std::chrono::steady_clock::now() < deadline) { // the bytes may come in pieces
        uint8_t buffer[8] = {};
        uint32_t received = 0;
        // Each read asks only for what is still missing: after a first read of 3 bytes, the next
        // asks for 1. The 8-byte buffer is larger than any request, so taking too much would show
        // in ASSERT_LE.
        const uint32_t asked = static_cast<uint32_t>(4 - got.size());
        ASSERT_TRUE(port.Read(buffer, asked, received));
        ASSERT_LE(received, asked);
        got.append(reinterpret_cast<const char*>(buffer), received);
        if (received == 0)
            window.WaitFor(WM_COMM_EVENT, window.Count(WM_COMM_EVENT) + 1, 1s);
    }
    EXPECT_EQ(got, "0123");
    // The six bytes not asked for are still waiting after the reads above.
    EXPECT_EQ(ReadBytes(port, window, 6), "456789");
}

TEST_F(SerialPortContract, PurgeDiscardsWaitingBytesAndReArmsTheAnnouncements)
{
    ASSERT_TRUE(port.Open(name));
    ASSERT_TRUE(line->FarSend("junk;"));
    ASSERT_TRUE(window.WaitFor(WM_COMM_EVENT));
    // Purge must discard "junk;" even though it has already been announced; the read that follows
    // must get 0 bytes.
    EXPECT_TRUE(port.Purge());
    uint8_t buffer[16];
    uint32_t received = 99;
    EXPECT_TRUE(port.Read(buffer, sizeof(buffer), received));
    EXPECT_EQ(received, 0u);

    // The count is taken after the purge, so the wait needs a new announcement, and that shows
    // announcements still work after the purge.
    const size_t before = window.Count(WM_COMM_EVENT);
    ASSERT_TRUE(line->FarSend("V"));
    ASSERT_TRUE(window.WaitFor(WM_COMM_EVENT, before + 1));
    EXPECT_EQ(ReadBytes(port, window, 1), "V");
    EXPECT_TRUE(answers.asked.empty());
}

TEST_F(SerialPortContract, ReportErrorShowsFormat204AndClosesOnlyForAVanishedDevice)
{
    struct Case {
        const wchar_t* operation;
        uint32_t code;
        bool closes;
    };
    // The first two cases keep the port open, and the posts then show a second line with the
    // ClearCommError result. The last three close the port and post only the error text.
    const Case cases[] = {
        {L"SetCommState", ERROR_CODE_INVALID_PARAMETER, false},
        {L"PurgeComm", 31, false}, // a device that does not work
        {L"WriteFile", ERROR_CODE_ACCESS_DENIED, true},
        {L"ReadFile", ERROR_CODE_BROKEN_PIPE, true},
        {L"ReadFile", ERROR_CODE_DEVICE_NOT_CONNECTED, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The port is opened again on each pass after the Close at the end of the loop, and window
        // and answers are cleared so each case sees only its own report.
        ASSERT_TRUE(port.Open(name));
        window.Clear();
        answers.asked.clear();
        port.ReportError(c.operation, c.code);
        const std::wstring expected = FailedOn(c.operation, name, c.code);
        ASSERT_EQ(answers.asked.size(), 1u);
        EXPECT_EQ(answers.asked[0].text, expected);
        EXPECT_EQ(answers.asked[0].caption, L"COM Port Error");
        EXPECT_EQ(answers.asked[0].flags, MB_FLAG_ICONERROR);
        EXPECT_EQ(port.IsOpen(), !c.closes);
        if (c.closes) {
            EXPECT_EQ(window.Texts(WM_REPORT_TEXT), std::vector<std::wstring>{expected});
        } else {
            EXPECT_EQ(window.Texts(WM_REPORT_TEXT),
                      (std::vector<std::wstring>{expected, L"ClearCommError dwErrors 0x0000"}));
        }
        // ReportError leaves the reported code as the last error, whether or not it closes the
        // port.
        EXPECT_EQ(GetLastErrorCode(), c.code);
        port.Close();
    }
}

TEST_F(SerialPortContract, ClosingOrDestroyingAnOpenPortReleasesEverything)
{
    const std::optional<size_t> handles = OpenHandles();
    {
        // A separate port in its own scope, so its destructor can be seen to give back what its
        // Open took.
        CSerialPort scoped;
        scoped.SetMessageWindow(&window);
        ASSERT_TRUE(scoped.Open(name));
        if (handles) {
            // The count must rise while this port is open; this shows the count sees the port's
            // handles at all, and it keeps the equality checks below from passing on their own.
            EXPECT_GT(OpenHandles(), handles);
        }
    }
    if (handles) {
        EXPECT_EQ(OpenHandles(), handles);
    }
    ASSERT_TRUE(port.Open(name)); // nothing left behind that keeps the device
    port.Close();
    EXPECT_FALSE(port.IsOpen());
    if (handles) {
        EXPECT_EQ(OpenHandles(), handles);
    }
    // A second Close on a closed port must not report anything; the two checks at the end cover
    // both closes.
    port.Close(); // closing a closed port is harmless
    ASSERT_TRUE(port.Open(name)); // and the device can be opened again
    EXPECT_TRUE(window.Texts(WM_REPORT_TEXT).empty());
    EXPECT_TRUE(answers.asked.empty());
}

} // namespace

bool UseSerialContractLine(SerialContractLineFactory factory)
{
    // A later call replaces the earlier choice. The bool result lets the call initialise a
    // namespace-scope constant.
    chosenFactory = factory;
    return factory != nullptr;
}

int FirstUnpacedArrival(std::chrono::steady_clock::time_point start,
                        const std::vector<std::chrono::steady_clock::time_point>& arrivals)
{
    // The i-th arrival may come no earlier than start plus i pacing intervals. Arrival 0 passes at
    // any time after start, and arrival 2 fails when it comes before start + 2 × kPacing. An empty
    // list gives -1.
    for (size_t i = 0; i < arrivals.size(); ++i)
        if (arrivals[i] < start + static_cast<int>(i) * kPacing)
            return static_cast<int>(i);
    return -1;
}

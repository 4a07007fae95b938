// A write to a far end that never reads: reported once the driver has taken nothing for longer than
// the line needs to drain it, instead of waiting for ever.
#include "serial/SerialPort.h"
#include "serial/SerialRules.h"

#include "model/ErrorText.h"
#include "model/Format.h"
#include "platform/LastError.h"
#include "platform/TextConversion.h"

#include "PtyPair.h"
#include "ScriptedAnswers.h"
#include "WaitingTarget.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(SerialPortWriteStall, AWriteTheFarEndNeverTakesIsReportedAsTimedOut)
{
    PtyPair far; // its master is never read: the terminal's buffers fill and stay full
    ASSERT_TRUE(far.IsOpen());
    const std::wstring name = FromUtf8(far.SlavePath());
    ScriptedAnswers answers{{}, ANSWER_OK};
    WaitingTarget window;
    CSerialPort port;
    port.SetMessageWindow(&window);
    ASSERT_TRUE(port.Open(name));
    ASSERT_EQ(port.SetSpeed(38400), 1u); // the shortest stall limit of the line's speeds

    // Far more than a pseudo-terminal holds.
    const std::vector<uint8_t> bytes(4u << 20, ';');
    uint32_t written = 0;
    EXPECT_FALSE(port.Write(bytes.data(), static_cast<uint32_t>(bytes.size()), written));
    EXPECT_EQ(GetLastErrorCode(), ERROR_CODE_TIMEOUT);
    EXPECT_GT(written, 0u);
    EXPECT_LT(written, bytes.size());
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked[0].text, Format(L"WriteFile failed on \"%s\"\r\nError 0x%08X: %s", name,
                                            ERROR_CODE_TIMEOUT, ErrorText(ERROR_CODE_TIMEOUT)));
    EXPECT_TRUE(port.IsOpen()) << "a stalled line is not a device gone";
}

} // namespace

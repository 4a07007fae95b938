// The serial port's portable rules: speeds, line-settings values, device-gone errors, WriteText.
#include "serial/SerialRules.h"

#include "FakeSerialPort.h"

#include <gtest/gtest.h>

namespace {

// Only 4800, 9600, 19200 and 38400 pass. Zero, the common slower and faster speeds, and the
// neighbours one off (4799, 9601) are all refused.
TEST(SerialRules, OnlyTheFourModuleSpeedsAreAccepted)
{
    struct Case {
        uint32_t speed;
        bool accepted;
    };
    const Case cases[] = {{4800, true},  {9600, true},    {19200, true},  {38400, true}, {0, false},
                          {1200, false}, {2400, false},   {57600, false}, {115200, false}, {9601, false},
                          {4799, false}, {0xFFFFFFFF, false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsSupportedSpeed(c.speed), c.accepted) << c.speed;
}

// The written word is the read word with bits 1 to 14 cleared and bit 0 set. For example,
// 0xFFFFFFFF becomes 0xFFFF8001, because bits 15 to 31 pass through unchanged.
TEST(SerialRules, FlagWordSetsBinaryClearsControlBitsAndKeepsTheRest)
{
    struct Case {
        uint32_t read;
        uint32_t written;
    };
    const Case cases[] = {
        {0x00000000, 0x00000001}, // nothing set: binary mode only
        {0x00007FFE, 0x00000001}, // every control bit (parity, flow control, DTR/RTS, abort) cleared
        {0x00000001, 0x00000001},
        {0xFFFFFFFF, 0xFFFF8001}, // bits 15 to 31 kept as read
        {0x00008010, 0x00008001}, // DTR control enable (bit 4) cleared, bit 15 kept
        {0xA5A50000, 0xA5A50001},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LineSettingsFlagWord(c.read), c.written) << std::hex << c.read;
}

// The limit is queue / 4, raised to at least 8 and capped at 65535. 35 gives 8 (35/4 is 8), 36
// gives 9, 262140 gives exactly 65535, and every larger queue stays at the cap.
TEST(SerialRules, FlowControlLimitIsAQuarterOfTheQueueAtLeastEightAndFitsSixteenBits)
{
    struct Case {
        uint32_t queue;
        uint16_t limit;
    };
    const Case cases[] = {{0, 8},        {16, 8},          {35, 8},        {36, 9},
                          {4096, 1024},  {262140, 65535},  {262144, 65535}, {0xFFFFFFFF, 65535}};
    for (const Case& c : cases)
        EXPECT_EQ(FlowControlLimit(c.queue), c.limit) << c.queue;
}

TEST(SerialRules, CommEventParameterPutsLineErrorsAboveTheEventMask)
{
    EXPECT_EQ(CommEventParameter(0, SERIAL_EVENT_RXCHAR), 0x00000001u);
    EXPECT_EQ(CommEventParameter(0x0002, 0x0001), 0x00020001u);
    // Each half is cut to 16 bits: 0x12345 leaves 0x2345 for the high half and 0x10001 leaves
    // 0x0001 for the low half, giving 0x23450001.
    EXPECT_EQ(CommEventParameter(0x12345, 0x10001), 0x23450001u); // each half keeps its low 16 bits
    EXPECT_EQ(CommEventParameter(0, 0), 0u);
}

// Only the codes in the first list count as a vanished device and close the port. Zero, the other
// small codes and the values with high bits set leave it open.
TEST(SerialRules, ErrorsOfAVanishedDeviceCloseThePortOthersDoNot)
{
    for (uint32_t code : {5u, 21u, 109u, 1167u, 1617u})
        EXPECT_TRUE(IsDeviceGoneError(code)) << code;
    for (uint32_t code : {0u, 2u, 6u, 31u, 87u, 995u, 997u, 1460u, 0x80070005u, 0xE200000Fu})
        EXPECT_FALSE(IsDeviceGoneError(code)) << code;
}

// The text goes out as UTF-8. U+00E9 becomes the two bytes C3 A9, and an empty text writes nothing
// yet still reports success.
TEST(WriteText, WritesTheUtf8BytesOfTheText)
{
    struct Case {
        std::wstring text;
        std::string bytes;
    };
    const Case cases[] = {{L"V", "V"}, {L";", ";"}, {L"V1.23;", "V1.23;"}, {L"\u00e9", "\xC3\xA9"}, {L"", ""}};
    for (const Case& c : cases) {
        FakeSerialPort port;
        port.ForceOpen();
        EXPECT_TRUE(port.WriteText(c.text));
        EXPECT_EQ(port.written, c.bytes);
    }
}

// With a write limit of 2, only "ab" goes out and WriteText reports failure for the short write. A
// port that was never opened writes nothing and fails.
TEST(WriteText, FailsWhenNotEveryByteIsWritten)
{
    FakeSerialPort port;
    port.ForceOpen();
    port.writeLimit = 2;
    EXPECT_FALSE(port.WriteText(L"abc"));
    EXPECT_EQ(port.written, "ab");

    FakeSerialPort closed;
    EXPECT_FALSE(closed.WriteText(L"V"));
    EXPECT_EQ(closed.written, "");
}

} // namespace

// At 9600 bit/s a ten-bit byte takes 1'041'666 ns. The bytes start at the later of now and the old
// free time, and the line frees after the last of them. The answer is due one more byte time after
// that. In the third case the start is 50 ms, not 10 ms. A count of zero or a speed of zero
// returns 0 and leaves the free time as it was.
TEST(SerialRules, AnAnswerIsDueOnceTheWrittenBytesAndOneMoreHaveCrossedTheWire)
{
    constexpr uint64_t ms = 1'000'000;
    struct Case {
        const char* what;
        uint64_t lineFreeNs;
        uint64_t nowNs;
        uint32_t count;
        uint32_t speed;
        uint64_t due;
        uint64_t lineFreeAfter;
    } cases[] = {
        {"idle line, one byte at 9600", 0, 100 * ms, 1, 9600, 100 * ms + 2 * 1'041'666, 100 * ms + 1'041'666},
        {"a block of 68 at 9600", 0, 0, 68, 9600, 69 * 1'041'666, 68 * 1'041'666},
        {"queued behind bytes still leaving", 50 * ms, 10 * ms, 10, 38400, 50 * ms + 11 * 260'416, 50 * ms + 10 * 260'416},
        {"nothing written", 5 * ms, 10 * ms, 0, 9600, 0, 5 * ms},
        {"speed unknown", 5 * ms, 10 * ms, 4, 0, 0, 5 * ms},
    };
    for (const Case& c : cases) {
        uint64_t lineFree = c.lineFreeNs;
        EXPECT_EQ(NoteBytesWritten(lineFree, c.nowNs, c.count, c.speed), c.due) << c.what;
        EXPECT_EQ(lineFree, c.lineFreeAfter) << c.what;
    }
}

// The limit is the time in milliseconds for 4096 ten-bit bytes, rounded up, plus the margin. At
// 9600 bit/s, 40960 bits take 4266.7 ms, which rounds to 4267. At 4800 bit/s they take 8533.3 ms,
// which gives 8534. A speed of zero is taken as that slowest case.
TEST(SerialRules, AWriteMayStallForAFullQueueOnTheWireAndAMargin)
{
    struct Case {
        uint32_t speed;
        uint32_t limitMs;
    } cases[] = {
        {9600, 4267 + kWriteStallMarginMs},  // 4096 bytes of 10 bits, rounded up
        {38400, 1067 + kWriteStallMarginMs},
        {4800, 8534 + kWriteStallMarginMs},
        {0, 8534 + kWriteStallMarginMs},     // unknown: as slow as the line can be
    };
    for (const Case& c : cases)
        EXPECT_EQ(WriteStallLimitMs(c.speed), c.limitMs) << c.speed;
}

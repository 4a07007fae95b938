// The portable rules of the serial port.
#include "serial/SerialRules.h"

#include <algorithm>
#include <chrono>

bool IsSupportedSpeed(uint32_t bitsPerSecond)
{
    return bitsPerSecond == 4800 || bitsPerSecond == 9600 || bitsPerSecond == 19200 || bitsPerSecond == 38400;
}

uint32_t LineSettingsFlagWord(uint32_t flagsAsRead)
{
    constexpr uint32_t kBinaryMode = 0x0001;
    constexpr uint32_t kControlBits = 0x7FFE; // bits 1 to 14
    return (flagsAsRead & ~kControlBits) | kBinaryMode;
}

uint16_t FlowControlLimit(uint32_t receiveQueueSize)
{
    // A 4096-byte queue gives 1024, and any queue under 32 bytes, 0 included, gives 8.
    return static_cast<uint16_t>(std::clamp<uint32_t>(receiveQueueSize / 4, 8, 0xFFFF));
}

bool IsDeviceGoneError(uint32_t code)
{
    switch (code) {
    case 5:    // access denied: the handle of a removed device
    case 21:   // device not ready
    case 109:  // broken pipe: the far end has closed
    case 1167: // device not connected
    case 1617: // device removed
        return true;
    default:
        return false;
    }
}

uint64_t SteadyNowNs()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
}

uint64_t NoteBytesWritten(uint64_t& lineFreeNs, uint64_t nowNs, uint32_t count, uint32_t bitsPerSecond)
{
    if (count == 0 || bitsPerSecond == 0)
        return 0;
    // Ten bits a byte: at 9600 bit/s, 10,000,000,000 / 9600 = 1,041,666 ns, so three bytes written
    // to an idle line free it 3,124,998 ns from now and the answer is due 1,041,666 ns after that.
    const uint64_t byteNs = 10'000'000'000ULL / bitsPerSecond;
    // New bytes queue behind any still on the wire, so they start at the later of now and
    // lineFreeNs and back-to-back writes add up.
    lineFreeNs = std::max(lineFreeNs, nowNs) + count * byteNs;
    return lineFreeNs + byteNs;
}

uint32_t WriteStallLimitMs(uint32_t bitsPerSecond)
{
    constexpr uint32_t kSlowestSpeed = 4800;
    const uint32_t speed = bitsPerSecond != 0 ? bitsPerSecond : kSlowestSpeed;
    // Rounded up to whole milliseconds: at 4800, 40,960,000 / 4800 gives 8534, so the limit is
    // 9534 ms.
    const uint64_t queueMs = (uint64_t{SERIAL_QUEUE_SIZE} * 10 * 1000 + speed - 1) / speed;
    return static_cast<uint32_t>(queueMs) + kWriteStallMarginMs;
}

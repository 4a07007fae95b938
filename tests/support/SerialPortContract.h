// The behaviour every CSerialPort must show, whatever the platform: one suite that each platform's
// test program runs against a line of its own.
#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A line for the contract tests: a port CSerialPort can open, with a far end the test drives.
class ISerialContractLine {
public:
    virtual ~ISerialContractLine() = default;

    // Whether the line could be set up; the suite stops at once when not.
    virtual bool IsReady() const = 0;
    // The near end, to be opened by the port under test.
    virtual std::wstring PortName() const = 0;
    // A name that opens nothing on this platform.
    virtual std::wstring MissingPortName() const = 0;
    // Bytes the far end sends to the port.
    virtual bool FarSend(const std::string& bytes) = 0;
    // What the far end has received: up to `wanted` bytes, waiting up to about a second.
    virtual std::string FarReceive(size_t wanted) = 0;
    // The speed the device itself is set to, looked at from outside the port; false when the
    // platform gives no such look.
    virtual bool DeviceSpeed(uint32_t& bitsPerSecond) = 0;
    // How many descriptors or handles the process holds; false when the platform gives no count
    // (Wine answers 0 for every process), and the suite then leaves that check out.
    virtual bool CountOpenHandles(size_t& count) const = 0;
};

using SerialContractLineFactory = std::unique_ptr<ISerialContractLine> (*)();

// Chooses the line the suite runs on. A test program calls it once, at namespace scope:
//     const bool kContract = UseSerialContractLine(&MakeLine);
// (The call also links the suite into the program.)
bool UseSerialContractLine(SerialContractLineFactory factory);

// The waiter's pacing, checked from the arrival times of its WM_COMM_EVENT posts: the i-th arrival
// (0-based) is no earlier than `start` plus i re-arm time-outs, as long as nothing read in between.
// Each time-out counts one millisecond short for the gate's whole-millisecond clock. This holds
// however late each arrival is recorded, so it cannot fail on a slow machine, only on a flood.
// Returns the first arrival that came too early, or -1.
int FirstUnpacedArrival(std::chrono::steady_clock::time_point start,
                        const std::vector<std::chrono::steady_clock::time_point>& arrivals);

// Low-latency mode of a Linux serial driver while the port is open: a USB adapter otherwise holds
// a short reply in its latency timer (16 ms on the common chips) before the program sees it, which
// for one acknowledgement per block adds seconds to a load.
#pragma once
#include <linux/serial.h>

#include <functional>

// The driver's two requests (TIOCGSERIAL, TIOCSSERIAL); each answers 0, or -1 with errno set.
struct SerialInfoCalls {
    std::function<int(int fd, serial_struct& info)> get;
    std::function<int(int fd, const serial_struct& info)> set;
};
SerialInfoCalls DriverSerialInfoCalls();

// Asks for low latency when the port opens and puts the driver's flags back when it closes, so
// the device is left as it was found. A driver without the mode (a pseudo-terminal, a device
// without it, no permission) is left alone.
class CLowLatencyMode {
public:
    explicit CLowLatencyMode(SerialInfoCalls calls = DriverSerialInfoCalls()) : calls_(std::move(calls)) {}

    // 0 when the mode is on (it may have been already), else the errno of the refusal.
    int Enable(int fd);
    // The flags as Enable found them, when Enable changed them; nothing otherwise.
    void Restore(int fd);

private:
    SerialInfoCalls calls_;
    bool changed_ = false;
    int foundFlags_ = 0;
};

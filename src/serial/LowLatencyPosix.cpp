// Low-latency mode of a Linux serial driver, asked for and given back.
#include "serial/LowLatencyPosix.h"

#include <sys/ioctl.h>

#include <cerrno>

SerialInfoCalls DriverSerialInfoCalls()
{
    return {[](int fd, serial_struct& info) { return ::ioctl(fd, TIOCGSERIAL, &info); },
            [](int fd, const serial_struct& info) { return ::ioctl(fd, TIOCSSERIAL, &info); }};
}

int CLowLatencyMode::Enable(int fd)
{
    changed_ = false;
    serial_struct info{};
    if (calls_.get(fd, info) != 0)
        return errno;
    if ((info.flags & ASYNC_LOW_LATENCY) != 0)
        return 0;
    foundFlags_ = info.flags;
    info.flags |= ASYNC_LOW_LATENCY;
    if (calls_.set(fd, info) != 0)
        return errno;
    changed_ = true;
    return 0;
}

void CLowLatencyMode::Restore(int fd)
{
    if (!changed_)
        return;
    changed_ = false;
    serial_struct info{};
    if (calls_.get(fd, info) != 0)
        return; // the device is going away: nothing to give back to
    info.flags = foundFlags_;
    calls_.set(fd, info);
}

// A pseudo-terminal the test holds the master of.
#include "PtyPair.h"

#include <climits>
#include <cstdlib>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

PtyPair::PtyPair()
{
    // The master is opened non-blocking, so a write the terminal cannot fully take comes back
    // short and Send returns false. O_NOCTTY keeps it from becoming the process's controlling
    // terminal.
    master_.Reset(::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    const int master = master_.Get();
    char name[PATH_MAX];
    // If any step fails, HangUp closes the master. IsOpen then reports false and slavePath_ stays
    // empty.
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name, sizeof(name)) != 0) {
        HangUp();
        return;
    }
    slavePath_ = name;
}

bool PtyPair::Send(std::string_view bytes)
{
    return ::write(master_.Get(), bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

std::string PtyPair::Receive(size_t wanted, std::chrono::milliseconds timeout, std::chrono::milliseconds settle)
{
    std::string received;
    std::chrono::milliseconds wait = timeout;
    while (received.size() < wanted) {
        pollfd readable{master_.Get(), POLLIN, 0};
        if (::poll(&readable, 1, static_cast<int>(wait.count())) <= 0 || !(readable.revents & POLLIN))
            break;
        char buffer[256];
        ssize_t n = ::read(master_.Get(), buffer, sizeof(buffer));
        if (n <= 0)
            break;
        received.append(buffer, static_cast<size_t>(n));
        // After the first bytes, each later poll waits only `settle`. With wanted 6 and settle 50
        // ms, "V1." followed by 50 quiet milliseconds returns "V1.".
        wait = settle;
    }
    return received;
}

bool PtyPair::SlaveClosed() const
{
    pollfd state{master_.Get(), POLLIN, 0};
    // A zero timeout only samples the state. POLLHUP on the master means no descriptor for the
    // slave side is open.
    return ::poll(&state, 1, 0) > 0 && (state.revents & POLLHUP);
}

void PtyPair::HangUp()
{
    master_.Reset();
}

// Ctrl+C as a message off Windows: SIGINT, SIGTERM and SIGHUP through a self-pipe and a thread that posts.
#include "cli/StopRequest.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "platform/LastError.h"
#include "platform/MessageTarget.h"

namespace {

// The write end of the self-pipe, for the signal handler (which may touch nothing else).
std::atomic<int> signalPipe{-1};

// Runs in signal context, so it only writes one byte and keeps errno as the interrupted code left
// it. The pipe is non-blocking: when it is full the write fails and the byte is dropped, but a
// request is then already waiting to be posted.
void OnStopSignal(int)
{
    const int saved = errno;
    const int fd = signalPipe.load();
    if (fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] ssize_t n = ::write(fd, &byte, 1);
    }
    errno = saved;
}

// Owns one end of a pipe.
class CPipeEnd {
public:
    CPipeEnd() = default;
    ~CPipeEnd() { Reset(); }
    CPipeEnd(const CPipeEnd&) = delete;
    CPipeEnd& operator=(const CPipeEnd&) = delete;
    void Reset(int fd = -1)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }
    int Get() const { return fd_; }

private:
    int fd_ = -1;
};

// Both ends are non-blocking and closed across exec. On failure the ends keep what they held and
// errno becomes the last error.
bool MakePipe(CPipeEnd& read, CPipeEnd& write)
{
    int fds[2];
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
        SetLastErrorCode(ErrnoToSystemError(errno));
        return false;
    }
    read.Reset(fds[0]);
    write.Reset(fds[1]);
    return true;
}

// Reads until the pipe is empty, when the non-blocking read fails. Several signals that come
// before the thread wakes therefore give a single post.
void Drain(int fd)
{
    char buffer[64];
    while (::read(fd, buffer, sizeof buffer) > 0) {
    }
}

} // namespace

struct CStopRequests::Impl {
    IMessageTarget& target;
    uint32_t message;
    CPipeEnd signalRead, signalWrite; // written by the signal handler
    CPipeEnd quitRead, quitWrite;     // ends the thread
    struct sigaction previousInt {};
    struct sigaction previousTerm {};
    struct sigaction previousHup {}; // a closed terminal stops the load like Ctrl+C
    std::thread poster;
    bool valid = false;

    Impl(IMessageTarget& target, uint32_t message) : target(target), message(message) {}

    // The thread's body. Retries poll on EINTR and ends on any other poll failure. The quit pipe
    // is checked before the signal pipe, so a stop request still waiting at destruction is not
    // posted.
    void Post()
    {
        for (;;) {
            pollfd fds[] = {{signalRead.Get(), POLLIN, 0}, {quitRead.Get(), POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (fds[1].revents != 0)
                return;
            if (fds[0].revents != 0) {
                Drain(signalRead.Get());
                target.Post(message, 0, 0);
            }
        }
    }
};

// The pipes and the thread come before the handlers. If any of these steps fails, the handlers
// stay untouched and valid stays false.
CStopRequests::CStopRequests(IMessageTarget& target, uint32_t message) : impl_(std::make_unique<Impl>(target, message))
{
    Impl& impl = *impl_;
    if (!MakePipe(impl.signalRead, impl.signalWrite) || !MakePipe(impl.quitRead, impl.quitWrite))
        return;
    try {
        impl.poster = std::thread([&impl] { impl.Post(); });
    } catch (const std::system_error& error) {
        SetLastErrorCode(ErrnoToSystemError(error.code().value()));
        return;
    }
    // Set before the handlers are installed, so the first signal already finds the pipe.
    signalPipe = impl.signalWrite.Get();
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes system calls that a signal interrupts elsewhere, instead of failing them
    // with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, &impl.previousInt);
    ::sigaction(SIGTERM, &action, &impl.previousTerm);
    ::sigaction(SIGHUP, &action, &impl.previousHup);
    impl.valid = true;
}

// Restores the handlers and clears signalPipe first, so no byte is written after this point. A
// byte on the quit pipe then wakes the thread, and join waits for it. The pipe ends close
// afterwards, with Impl.
CStopRequests::~CStopRequests()
{
    Impl& impl = *impl_;
    if (impl.valid) {
        ::sigaction(SIGINT, &impl.previousInt, nullptr);
        ::sigaction(SIGTERM, &impl.previousTerm, nullptr);
        ::sigaction(SIGHUP, &impl.previousHup, nullptr);
        signalPipe = -1;
    }
    if (impl.poster.joinable()) {
        const char byte = 1;
        [[maybe_unused]] ssize_t n = ::write(impl.quitWrite.Get(), &byte, 1);
        impl.poster.join();
    }
}

bool CStopRequests::IsValid() const
{
    return impl_->valid;
}

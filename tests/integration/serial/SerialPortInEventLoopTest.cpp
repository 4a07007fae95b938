// The real CSerialPort on Linux when its message window's event loop waits on the device itself.
#include "serial/SerialPort.h"

#include "platform/EventLoop.h"
#include "platform/LastError.h"
#include "platform/TextConversion.h"
#include "platform/UserQuestions.h"

#include "PtyPair.h"
#include "ScriptedAnswers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>

namespace {

// Adds user and system time, joining the microsecond parts before dividing. For example, 1 s
// 600000 µs of user time and 0 s 500000 µs of system time give 1 + 1.1 = 2.1 s.
double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

class SerialPortInEventLoop : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The far end must exist before the port can open its slave path. The window is set before
        // Open.
        ASSERT_TRUE(far.IsOpen());
        port.SetMessageWindow(&window);
        ASSERT_TRUE(port.Open(FromUtf8(far.SlavePath())));
        // The guard ends a run that would otherwise wait for good.
        loop.SetTimer(guard, 1, 5000);
    }

    // Reads what waits; true when the port reported a failure.
    bool ReadAll()
    {
        uint8_t buffer[64];
        uint32_t count = 0;
        // On failure, the last error code is kept for the tests to check. On success, the `count`
        // bytes read are added to `received`.
        if (!port.Read(buffer, sizeof buffer, count)) {
            failures.push_back(GetLastErrorCode());
            return true;
        }
        received.append(reinterpret_cast<const char*>(buffer), count);
        return false;
    }

    PtyPair far;
    // Every question is answered with ANSWER_OK and recorded in `asked`, which the hang-up test
    // counts.
    ScriptedAnswers answers{{}, ANSWER_OK};
    CEventLoop loop;
    std::function<void()> onEvent;
    std::vector<std::thread::id> eventThreads;
    std::string received;
    std::vector<uint32_t> failures;
    // Each WM_COMM_EVENT records the thread that delivered it, then runs the test's onEvent. Other
    // messages are ignored.
    CEventLoop::CTarget window{loop, [this](uint32_t message, uintptr_t, intptr_t) -> intptr_t {
                                   if (message == WM_COMM_EVENT) {
                                       eventThreads.push_back(std::this_thread::get_id());
                                       if (onEvent)
                                           onEvent();
                                   }
                                   return 0;
                               }};
    // This fires 5000 ms after SetUp if nothing has quit. Quit(1) makes Run return 1, so the
    // test's EXPECT_EQ(loop.Run(), 0) fails as well.
    CEventLoop::CTarget guard{loop, [this](uint32_t, uintptr_t, intptr_t) -> intptr_t {
                                  ADD_FAILURE() << "the loop was still waiting after 5 s";
                                  loop.Quit(1);
                                  return 0;
                              }};
    // Members are destroyed in reverse order, so the port goes before the targets and the loop it
    // was given.
    CSerialPort port;
};

TEST_F(SerialPortInEventLoop, ArrivingBytesAreAnnouncedOnTheLoopThreadWithoutAWaiterThread)
{
    // A zero wait that succeeds means there is no waiter thread to wait for.
    EXPECT_TRUE(port.WaitForWaiterExit(0)); // no waiter thread runs
    onEvent = [&] {
        ReadAll();
        if (received == "V1.12;")
            loop.Quit(0);
    };
    // The bytes may be announced in several pieces. onEvent therefore quits only once all six have
    // been read.
    std::thread sender([&] { far.Send("V1.12;"); });
    EXPECT_EQ(loop.Run(), 0);
    sender.join();
    EXPECT_EQ(received, "V1.12;");
    ASSERT_FALSE(eventThreads.empty());
    // Every announcement must have run on this thread, the one running the loop.
    for (std::thread::id id : eventThreads)
        EXPECT_EQ(id, std::this_thread::get_id());

    // The next arrival is announced again once read.
    received.clear();
    // The second run checks that a new arrival is announced again after the earlier bytes were
    // read.
    onEvent = [&] {
        ReadAll();
        loop.Quit(0);
    };
    ASSERT_TRUE(far.Send(";"));
    EXPECT_EQ(loop.Run(), 0);
    EXPECT_EQ(received, ";");
}

TEST_F(SerialPortInEventLoop, AHangUpIsLeftToTheNextReadWithoutTheLoopSpinningOnIt)
{
    far.HangUp();
    CEventLoop::CTarget after(loop, [&](uint32_t, uintptr_t, intptr_t) -> intptr_t {
        loop.Quit(0);
        return 0;
    });
    // The loop has nothing to do for 300 ms except this timer. A busy loop would use most of that
    // time, so the CPU bound is set at 0.15 s.
    loop.SetTimer(after, 2, 300);
    const double cpuBefore = ProcessCpuSeconds();
    EXPECT_EQ(loop.Run(), 0);
    // A hung-up device polls ready for good: watched on, it would have kept the loop busy.
    EXPECT_LT(ProcessCpuSeconds() - cpuBefore, 0.15);
    EXPECT_TRUE(eventThreads.empty());
    EXPECT_TRUE(port.IsOpen());

    // The read finds the hang-up. It reports DEVICE_NOT_CONNECTED once, with one question box, and
    // closes the port.
    EXPECT_TRUE(ReadAll());
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], ERROR_CODE_DEVICE_NOT_CONNECTED);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(answers.asked.size(), 1u); // the one "COM Port Error" box
}

TEST_F(SerialPortInEventLoop, ClosingThePortWhileHandlingItsEventIsSafeAndTheLoopGoesOn)
{
    onEvent = [&] {
        ReadAll();
        port.Close(); // destroys the device whose announcement is being handled
    };
    ASSERT_TRUE(far.Send("A"));
    CEventLoop::CTarget after(loop, [&](uint32_t, uintptr_t, intptr_t) -> intptr_t {
        loop.Quit(0);
        return 0;
    });
    // The 100 ms timer ends the run. A single entry in eventThreads shows that nothing was
    // announced after Close.
    loop.SetTimer(after, 2, 100);
    EXPECT_EQ(loop.Run(), 0);
    EXPECT_EQ(received, "A");
    EXPECT_EQ(eventThreads.size(), 1u);
    EXPECT_FALSE(port.IsOpen());
    // After Close, the master sees POLLHUP, so the port's descriptor for the device was released.
    EXPECT_TRUE(far.SlaveClosed());
}

} // namespace
